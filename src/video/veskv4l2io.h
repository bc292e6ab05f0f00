#pragma once

#include "vesk_video_export.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>

struct pollfd;

// The calls the V4L2 cameras make on device nodes. The machine's kernel answers them in
// the product; tests put a scripted device in its place. Every call returns a negative
// errno value on failure instead of setting errno.
class VESK_VIDEO_EXPORT VeskV4l2Io
{
public:
    virtual ~VeskV4l2Io();

    // The names in /dev that begin with "video", in no particular order.
    virtual QStringList videoNodeNames() = 0;
    // The links of /dev/v4l/by-id, each with the node it points at (canonical path).
    virtual QMap<QString, QString> idLinks() = 0;

    // Opens a node read-write, non-blocking: a descriptor, or -errno.
    virtual int open(const QString &path) = 0;
    virtual int close(int fd) = 0;
    // 0 or -errno; an interrupted call is repeated.
    virtual int ioctl(int fd, unsigned long request, void *arg) = 0;
    // Maps `length` bytes of the device's memory at `offset` shared, read and write.
    virtual int mmap(int fd, size_t length, long offset, void **address) = 0;
    virtual int munmap(void *address, size_t length) = 0;
    // As poll(2): the count of descriptors with events, or -errno. The set may hold
    // descriptors that are not the device's (a wake-up descriptor of the caller).
    virtual int poll(pollfd *fds, int count, int timeoutMs) = 0;

    // The machine's own device nodes.
    static std::shared_ptr<VeskV4l2Io> system();
};
