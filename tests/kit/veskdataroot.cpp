/*
 * Points six environment variables (APPDATA, HOME and four XDG ones) at subfolders of a fresh
 * temporary folder for as long as the object lives. The constructor saves each variable's old
 * value and whether it was set, then points it at a subfolder that subdir makes on demand. The
 * destructor restores or unsets each variable in turn.
 */
#include "veskdataroot.h"

#include <QDir>

namespace {
// Kept in step with the folders array in the constructor: variable k is pointed at folder k.
const char *const redirected[] = {"APPDATA", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                  "XDG_RUNTIME_DIR"};
}

VeskDataRoot::VeskDataRoot()
    : m_dir(QDir::tempPath() + QStringLiteral("/vesk-test-XXXXXX"))
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary data root");
    const QString folders[] = {QStringLiteral("appdata"), QStringLiteral("home"), QStringLiteral("config"),
                               QStringLiteral("data"), QStringLiteral("cache"), QStringLiteral("runtime")};
    for (int i = 0; i < 6; ++i) {
        // wasSet tells an unset variable from one set to an empty value, so the destructor can
        // unset it instead of writing an empty string.
        m_saved.append({redirected[i], qgetenv(redirected[i]), qEnvironmentVariableIsSet(redirected[i])});
        qputenv(redirected[i], QFile::encodeName(subdir(folders[i])));
    }
    // The runtime folder is made private to its owner, as runtime folders are expected to be.
    QFile::setPermissions(subdir(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

VeskDataRoot::~VeskDataRoot()
{
    for (const auto &saved : qAsConst(m_saved)) {
        if (saved.wasSet)
            qputenv(saved.name.constData(), saved.value);
        else
            qunsetenv(saved.name.constData());
    }
}

bool VeskDataRoot::isValid() const
{
    return m_dir.isValid();
}

QString VeskDataRoot::path() const
{
    return m_dir.path();
}

QString VeskDataRoot::appData() const
{
    return subdir(QStringLiteral("appdata"));
}

QString VeskDataRoot::subdir(const QString &name) const
{
    const QString full = m_dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(full);
    return full;
}
