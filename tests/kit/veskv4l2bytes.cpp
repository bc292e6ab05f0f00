/*
 * Replays and records V4L2 traffic as a byte string. VeskV4l2ByteIo plays one device, /dev/video0.
 * Its answers to ioctl and poll are read in turn from its bytes at m_pos under a lock, and its
 * mmap hands out heap buffers that a successful DQBUF fills with frame bytes. VeskV4l2RecordingIo
 * wraps another io, passes each call through and appends the answer in the same layout. It keeps
 * its own lists of mapped addresses and opened descriptors, so its recording can be fed to a
 * VeskV4l2ByteIo.
 */
#include "veskv4l2bytes.h"

#include <QMutexLocker>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// A status byte n below 8 stands for the errno at index n: status 3 gives ENODEV.
const int Errors[8] = {EINVAL, EAGAIN, EIO, ENODEV, EBUSY, ENOTTY, EINTR, ENOMEM};
// Any byte of 8 or more reads as success; this is the byte the recorder writes.
const unsigned char Success = 0x80;

size_t argumentSize(unsigned long request)
{
    // The argument size is encoded in the request number itself, as the Linux _IOC macros define
    // it.
    return _IOC_SIZE(request);
}

} // namespace

int VeskV4l2ByteIo::errorOf(unsigned char status)
{
    // Bytes of 8 and up map to 0. ioctl never reaches that case, since it treats such bytes as
    // success.
    return status < 8 ? Errors[status] : 0;
}

unsigned char VeskV4l2ByteIo::statusOf(int error)
{
    for (unsigned char i = 0; i < 8; ++i) {
        // An errno that is not in the table comes back as 0, so it replays as EINVAL.
        if (Errors[i] == error)
            return i;
    }
    return 0;
}

VeskV4l2ByteIo::VeskV4l2ByteIo(const QByteArray &bytes)
    : m_bytes(bytes)
{ }

VeskV4l2ByteIo::~VeskV4l2ByteIo() = default;

QStringList VeskV4l2ByteIo::videoNodeNames()
{
    return {QStringLiteral("video0")};
}

QMap<QString, QString> VeskV4l2ByteIo::idLinks()
{
    return {};
}

int VeskV4l2ByteIo::open(const QString &path)
{
    // Any other path fails with ENOENT, returned negated, as every call here returns its errors.
    return path == QLatin1String("/dev/video0") ? DeviceFd : -ENOENT;
}

int VeskV4l2ByteIo::close(int fd)
{
    return fd == DeviceFd ? 0 : -EBADF;
}

int VeskV4l2ByteIo::ioctl(int fd, unsigned long request, void *arg)
{
    QMutexLocker lock(&m_lock);
    if (fd != DeviceFd)
        return -EBADF;
    // Once the bytes run out, every ioctl fails with ENODEV, so any input, however short, gives a
    // defined answer.
    if (m_pos >= m_bytes.size())
        return -ENODEV;
    const unsigned char status = static_cast<unsigned char>(m_bytes.at(m_pos++));
    if (status < 8)
        return -errorOf(status);
    // If fewer bytes remain than the argument holds, only those are copied, and the rest of arg
    // keeps what the caller put there. A 16-byte request with 10 bytes left fills 10 bytes and
    // leaves m_pos at the end.
    const size_t size = std::min(argumentSize(request), size_t(m_bytes.size() - m_pos));
    std::memcpy(arg, m_bytes.constData() + m_pos, size);
    m_pos += int(size);
    if (request == VIDIOC_DQBUF) {
        const auto *buffer = static_cast<const v4l2_buffer *>(arg);
        // index is taken from the bytes just copied. An index at or past the number of mappings
        // gets no frame bytes and consumes none.
        if (buffer->index < m_buffers.size()) {
            std::vector<unsigned char> &memory = *m_buffers[buffer->index];
            // The frame is bounded by whichever is least of the reported bytesused, the mapping's
            // size and the bytes left.
            const size_t frame = std::min({size_t(buffer->bytesused), memory.size(), size_t(m_bytes.size() - m_pos)});
            std::memcpy(memory.data(), m_bytes.constData() + m_pos, frame);
            m_pos += int(frame);
        }
    }
    return 0;
}

int VeskV4l2ByteIo::mmap(int fd, size_t length, long offset, void **address)
{
    Q_UNUSED(offset)
    QMutexLocker lock(&m_lock);
    *address = nullptr;
    if (fd != DeviceFd)
        return -EBADF;
    // The client bounds what the device reports before it maps anything.
    if (length == 0 || length > MaxMapping)
        std::abort();
    // Reached only for lengths from 1 to MaxMapping, which is 4096 * 4096 * 4 = 67108864 bytes.
    // The mapping is zero-filled heap memory owned by m_maps, with the same pointer kept in
    // m_buffers by index.
    auto memory = std::make_unique<std::vector<unsigned char>>(length, 0);
    *address = memory->data();
    m_buffers.push_back(memory.get());
    m_maps[*address] = std::move(memory);
    return 0;
}

int VeskV4l2ByteIo::munmap(void *address, size_t length)
{
    QMutexLocker lock(&m_lock);
    const auto found = m_maps.find(address);
    // Unmapping what was never mapped, or with another length, is a fault of the client's.
    if (found == m_maps.end() || found->second->size() != length)
        std::abort();
    // Later mappings move down one index, since buffer indices are positions in m_buffers.
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), found->second.get()), m_buffers.end());
    m_maps.erase(found);
    return 0;
}

int VeskV4l2ByteIo::poll(pollfd *fds, int count, int timeoutMs)
{
    Q_UNUSED(timeoutMs)
    int ready = 0;
    std::vector<pollfd> others;
    for (int i = 0; i < count; ++i) {
        // revents is cleared first, so entries that match no event report none.
        fds[i].revents = 0;
        if (fds[i].fd != DeviceFd) {
            others.push_back(fds[i]);
            continue;
        }
        // The lock is taken per device entry. Each device entry consumes one byte, so two entries
        // for the descriptor read two bytes.
        QMutexLocker lock(&m_lock);
        if (m_pos >= m_bytes.size()) {
            fds[i].revents = POLLERR | POLLHUP;
        } else {
            const unsigned char events = static_cast<unsigned char>(m_bytes.at(m_pos++));
            // Byte 5 (bits 0 and 2) gives POLLIN | POLLHUP; other bits are ignored.
            fds[i].revents =
                short(((events & 1) ? POLLIN : 0) | ((events & 2) ? POLLERR : 0) | ((events & 4) ? POLLHUP : 0));
        }
        if (fds[i].revents)
            ++ready;
    }
    // Other descriptors are polled for real with a zero timeout, so the requested timeout never
    // makes this call wait. Their results are copied back in order, skipping the device entries.
    if (!others.empty() && ::poll(others.data(), nfds_t(others.size()), 0) > 0) {
        for (int i = 0, j = 0; i < count; ++i) {
            if (fds[i].fd == DeviceFd)
                continue;
            fds[i].revents = others[size_t(j++)].revents;
            if (fds[i].revents)
                ++ready;
        }
    }
    return ready;
}

VeskV4l2RecordingIo::VeskV4l2RecordingIo(std::shared_ptr<VeskV4l2Io> inner)
    : m_inner(std::move(inner))
{ }

QByteArray VeskV4l2RecordingIo::recorded() const
{
    QMutexLocker lock(&m_lock);
    return m_recorded;
}

QStringList VeskV4l2RecordingIo::videoNodeNames()
{
    return m_inner->videoNodeNames();
}

QMap<QString, QString> VeskV4l2RecordingIo::idLinks()
{
    return m_inner->idLinks();
}

int VeskV4l2RecordingIo::open(const QString &path)
{
    const int fd = m_inner->open(path);
    // Only descriptors the inner io opened are tracked, so poll records bytes just for them, as
    // the byte form expects.
    if (fd >= 0) {
        QMutexLocker lock(&m_lock);
        m_deviceFds.push_back(fd);
    }
    return fd;
}

int VeskV4l2RecordingIo::close(int fd)
{
    {
        QMutexLocker lock(&m_lock);
        m_deviceFds.erase(std::remove(m_deviceFds.begin(), m_deviceFds.end(), fd), m_deviceFds.end());
    }
    return m_inner->close(fd);
}

int VeskV4l2RecordingIo::ioctl(int fd, unsigned long request, void *arg)
{
    const int result = m_inner->ioctl(fd, request, arg);
    QMutexLocker lock(&m_lock);
    if (result < 0) {
        // A failed call records only its status byte, since ByteIo reads nothing more after an
        // error status.
        m_recorded.append(char(VeskV4l2ByteIo::statusOf(-result)));
        return result;
    }
    m_recorded.append(char(Success));
    // The whole argument is recorded as the inner io left it, sized from the request just as
    // ByteIo reads it.
    m_recorded.append(static_cast<const char *>(arg), int(argumentSize(request)));
    if (request == VIDIOC_DQBUF) {
        const auto *buffer = static_cast<const v4l2_buffer *>(arg);
        // The frame is read from the address the inner mmap returned for that index, bytesused
        // bytes long.
        if (buffer->index < m_buffers.size())
            m_recorded.append(reinterpret_cast<const char *>(m_buffers[buffer->index]), int(buffer->bytesused));
    }
    return result;
}

int VeskV4l2RecordingIo::mmap(int fd, size_t length, long offset, void **address)
{
    const int result = m_inner->mmap(fd, length, offset, address);
    if (result == 0) {
        QMutexLocker lock(&m_lock);
        // Kept in mapping order, so buffer indices match ByteIo's m_buffers.
        m_buffers.push_back(static_cast<unsigned char *>(*address));
    }
    return result;
}

int VeskV4l2RecordingIo::munmap(void *address, size_t length)
{
    {
        QMutexLocker lock(&m_lock);
        m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), address), m_buffers.end());
    }
    return m_inner->munmap(address, length);
}

int VeskV4l2RecordingIo::poll(pollfd *fds, int count, int timeoutMs)
{
    const int result = m_inner->poll(fds, count, timeoutMs);
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < count; ++i) {
        if (std::find(m_deviceFds.begin(), m_deviceFds.end(), fds[i].fd) == m_deviceFds.end())
            continue;
        // When the inner poll reports nothing ready, or an error, a 0 byte is written for each
        // device entry, which replays as no events.
        const short events = result > 0 ? fds[i].revents : 0;
        m_recorded.append(
            char(((events & POLLIN) ? 1 : 0) | ((events & POLLERR) ? 2 : 0) | ((events & POLLHUP) ? 4 : 0)));
    }
    return result;
}
