#pragma once

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// Writes fail while it lives: the folder is made read-only, and, for a user whom permissions
// do not bind, every file is limited to 0 bytes.
class VeskRefusedWrites
{
public:
    explicit VeskRefusedWrites(const QString &folder)
        : m_folder(folder)
        , m_permissions(QFile::permissions(folder))
    {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() == 0) {
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_limit);
            rlimit zero = m_limit;
            zero.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &zero);
        }
    }
    ~VeskRefusedWrites()
    {
        if (geteuid() == 0) {
            setrlimit(RLIMIT_FSIZE, &m_limit);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        QFile::setPermissions(m_folder, m_permissions);
    }

    VeskRefusedWrites(const VeskRefusedWrites &) = delete;
    VeskRefusedWrites &operator=(const VeskRefusedWrites &) = delete;

private:
    QString m_folder;
    QFileDevice::Permissions m_permissions;
    rlimit m_limit {};
    void (*m_oldHandler)(int) = SIG_DFL;
};
