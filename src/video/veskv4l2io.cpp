/*
 * Implements VeskV4l2Io with the kernel's own calls: directory listings of /dev, plus open, ioctl,
 * mmap and poll with failures turned into negative errno values. open and ioctl repeat calls that
 * a signal interrupted, while poll leaves -EINTR to its caller.
 */
#include "veskv4l2io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

VeskV4l2Io::~VeskV4l2Io() = default;

namespace {

class SystemIo : public VeskV4l2Io
{
public:
    QStringList videoNodeNames() override
    {
        // QDir::System is needed for device nodes to be listed at all.
        return QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::NoDotAndDotDot);
    }

    QMap<QString, QString> idLinks() override
    {
        QMap<QString, QString> links;
        const QFileInfoList entries = QDir(QStringLiteral("/dev/v4l/by-id")).entryInfoList(QDir::System | QDir::Files);
        for (const QFileInfo &entry : entries) {
            // Only symlinks are kept, and canonicalFilePath resolves the whole chain to the real
            // node path.
            if (entry.isSymLink())
                links.insert(entry.absoluteFilePath(), entry.canonicalFilePath());
        }
        return links;
    }

    int open(const QString &path) override
    {
        const QByteArray name = QFile::encodeName(path);
        int fd;
        do {
            fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        // A failed open yields -errno, which is always negative, so callers test fd < 0.
        return fd < 0 ? -errno : fd;
    }

    int close(int fd) override { return ::close(fd) < 0 ? -errno : 0; }

    int ioctl(int fd, unsigned long request, void *arg) override
    {
        int result;
        do {
            result = ::ioctl(fd, request, arg);
        } while (result < 0 && errno == EINTR);
        // Any non-negative ioctl result is reported as 0.
        return result < 0 ? -errno : 0;
    }

    int mmap(int fd, size_t length, long offset, void **address) override
    {
        void *mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        if (mapped == MAP_FAILED) {
            *address = nullptr;
            return -errno;
        }
        *address = mapped;
        return 0;
    }

    int munmap(void *address, size_t length) override { return ::munmap(address, length) < 0 ? -errno : 0; }

    int poll(pollfd *fds, int count, int timeoutMs) override
    {
        const int result = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        return result < 0 ? -errno : result;
    }
};

} // namespace

std::shared_ptr<VeskV4l2Io> VeskV4l2Io::system()
{
    // A single instance, made on the first call and shared by every caller.
    static const std::shared_ptr<VeskV4l2Io> io = std::make_shared<SystemIo>();
    return io;
}
