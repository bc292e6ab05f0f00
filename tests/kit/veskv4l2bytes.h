#pragma once

#include "veskv4l2io.h"

#include <QByteArray>
#include <QMutex>

#include <map>
#include <memory>
#include <vector>

// A byte form of what a V4L2 node answers, for the fuzz target of the cameras' parsing:
// every call takes its answer from the bytes in turn.
//   ioctl: one status byte (below 8: the error of that number in errorOf, else success)
//          and on success the request's argument as the kernel writes it back; after a
//          successful DQBUF, the frame's bytesused bytes into the buffer it names.
//   poll of a device descriptor: one byte, bit 0 POLLIN, bit 1 POLLERR, bit 2 POLLHUP.
// The node is /dev/video0; used-up bytes answer ENODEV and POLLERR | POLLHUP.
class VeskV4l2ByteIo : public VeskV4l2Io
{
public:
    // The largest mapping a client may ask for; a larger one is a fault of the client's.
    static constexpr size_t MaxMapping = size_t(4096) * 4096 * 4;
    static int errorOf(unsigned char status);
    static unsigned char statusOf(int error);

    explicit VeskV4l2ByteIo(const QByteArray &bytes);
    ~VeskV4l2ByteIo() override;

    QStringList videoNodeNames() override;
    QMap<QString, QString> idLinks() override;
    int open(const QString &path) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    int mmap(int fd, size_t length, long offset, void **address) override;
    int munmap(void *address, size_t length) override;
    int poll(pollfd *fds, int count, int timeoutMs) override;

private:
    static const int DeviceFd = 1 << 20;
    QMutex m_lock;
    QByteArray m_bytes;
    int m_pos = 0;
    std::map<void *, std::unique_ptr<std::vector<unsigned char>>> m_maps;
    // The mapping of each buffer index, in the order mapped.
    std::vector<std::vector<unsigned char> *> m_buffers;
};

// Passes a client's calls on to another io and writes the answers in VeskV4l2ByteIo's
// form: a run against a scripted device becomes a fuzz seed.
class VeskV4l2RecordingIo : public VeskV4l2Io
{
public:
    explicit VeskV4l2RecordingIo(std::shared_ptr<VeskV4l2Io> inner);
    QByteArray recorded() const;

    QStringList videoNodeNames() override;
    QMap<QString, QString> idLinks() override;
    int open(const QString &path) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    int mmap(int fd, size_t length, long offset, void **address) override;
    int munmap(void *address, size_t length) override;
    int poll(pollfd *fds, int count, int timeoutMs) override;

private:
    std::shared_ptr<VeskV4l2Io> m_inner;
    mutable QMutex m_lock;
    QByteArray m_recorded;
    std::vector<int> m_deviceFds;
    std::vector<unsigned char *> m_buffers;
};
