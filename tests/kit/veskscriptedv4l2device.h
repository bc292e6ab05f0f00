#pragma once

#include "veskv4l2io.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSize>
#include <QString>

#include <linux/videodev2.h>

#include <deque>
#include <map>
#include <memory>
#include <vector>

// One Video4Linux2 capture node as the V4L2 API defines it: capabilities, formats with
// discrete or stepwise sizes, a format negotiation that adjusts what is asked, frame
// intervals, and memory-mapped streaming over buffers of its own. While streaming, a
// queued buffer is filled at once with colour bars (white, yellow, cyan, green, magenta,
// red, blue, black from left to right over the top seven eighths, black below), as YUYV
// in full-range BT.601 or as a baseline JPEG without Huffman tables, the way webcams send
// MJPEG. Faults are injected on request. Thread-safe.
class VeskScriptedV4l2Device
{
public:
    struct Format
    {
        quint32 pixelFormat = V4L2_PIX_FMT_YUYV;
        // Discrete sizes, in the order enumerated; empty for a stepwise range.
        QList<QSize> sizes;
        QSize minSize;
        QSize maxSize;
        QSize step;
        // Bytes after each row of packed pixels (uncompressed formats).
        quint32 rowPadding = 0;
        // The largest size S_FMT grants whatever is listed (the bandwidth left on the
        // bus); invalid for no limit.
        QSize grantLimit;
    };

    explicit VeskScriptedV4l2Device(const QString &card, const QString &driver = QStringLiteral("scripted"),
                                    const QString &busInfo = QStringLiteral("usb-0000:00:14.0-1"),
                                    quint32 deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
    ~VeskScriptedV4l2Device();

    void addFormat(const Format &format);
    static Format discrete(quint32 pixelFormat, const QList<QSize> &sizes, quint32 rowPadding = 0);
    static Format stepwise(quint32 pixelFormat, const QSize &min, const QSize &max, const QSize &step);
    // Without it G_PARM reports no frame-interval control and S_PARM changes nothing.
    void setTimePerFrameControl(bool supported);

    // The next `times` calls of the request fail with `error` (EIO, EAGAIN, ENODEV...).
    void failNext(unsigned long request, int error, int times = 1);
    // The next frames are shorter than their format needs.
    void sendShortFrames(int count);
    // The next frames carry V4L2_BUF_FLAG_ERROR.
    void sendDamagedFrames(int count);
    // The sensor falls silent after `count` frames in all: queued buffers stay queued.
    void limitFrames(int count);
    // Gone: every call on an open handle fails with ENODEV, poll reports POLLERR and
    // POLLHUP, mapped memory stays readable until unmapped.
    void unplug();
    bool isUnplugged() const;

    // What the client negotiated and left behind.
    v4l2_pix_format format() const;
    v4l2_fract timePerFrame() const;
    bool isStreaming() const;
    int bufferCount() const;
    int framesFilled() const;
    // The B, G, R of bar i (0..7).
    static void barColour(int i, unsigned char bgr[3]);

private:
    friend class VeskScriptedV4l2Bus;
    struct Buffer
    {
        std::shared_ptr<std::vector<unsigned char>> memory;
        quint32 offset = 0;
        enum State { Dequeued, Queued, Done } state = Dequeued;
        quint32 bytesUsed = 0;
        quint32 flags = 0;
        quint32 sequence = 0;
        int mappings = 0;
    };

    int ioctl(int handle, unsigned long request, void *arg);
    int map(quint32 offset, size_t length, std::shared_ptr<std::vector<unsigned char>> &memory, int &bufferIndex);
    void unmapped(int bufferIndex, const std::vector<unsigned char> *memory);
    short pollEvents(int handle);
    void opened(int handle, int notifyFd);
    void closed(int handle);

    int queryCap(v4l2_capability *cap);
    int enumFormat(v4l2_fmtdesc *desc);
    int enumFrameSizes(v4l2_frmsizeenum *size);
    v4l2_pix_format adjust(const v4l2_pix_format &asked) const;
    int requestBuffers(int handle, v4l2_requestbuffers *request);
    int queryBuffer(v4l2_buffer *buffer);
    int queueBuffer(int handle, v4l2_buffer *buffer);
    int dequeueBuffer(int handle, v4l2_buffer *buffer);
    int parm(v4l2_streamparm *parm, bool set);
    void describe(int index, v4l2_buffer *buffer) const;
    void fillQueued();
    QByteArray picture(const v4l2_pix_format &format);
    void notify();
    bool busy(int handle) const;

    mutable QMutex m_lock;
    QString m_card;
    QString m_driver;
    QString m_busInfo;
    quint32 m_deviceCaps;
    QList<Format> m_formats;
    bool m_timePerFrameControl = true;
    v4l2_pix_format m_format {};
    v4l2_fract m_timePerFrame {1, 30};
    std::vector<Buffer> m_buffers;
    // Memory of freed buffers the client had still mapped: the kernel keeps it too.
    std::vector<std::shared_ptr<std::vector<unsigned char>>> m_orphans;
    std::deque<int> m_queued;
    std::deque<int> m_done;
    int m_owner = -1;
    bool m_streaming = false;
    bool m_unplugged = false;
    quint32 m_sequence = 0;
    int m_filled = 0;
    int m_shortFrames = 0;
    int m_damagedFrames = 0;
    int m_frameLimit = -1;
    std::map<unsigned long, std::pair<int, int>> m_faults;
    QMap<int, int> m_notifyFds;
    // The last picture made, for its format.
    v4l2_pix_format m_pictureFormat {};
    QByteArray m_picture;
};

// The device nodes of a scripted machine, answering the V4L2 cameras' calls in place of
// the kernel. A node's descriptor is a real eventfd, so the client's poll can wait on it
// beside descriptors of its own.
class VeskScriptedV4l2Bus : public VeskV4l2Io
{
public:
    ~VeskScriptedV4l2Bus() override;

    // name: "video0"...; idLink: a /dev/v4l/by-id path pointing at the node, or empty.
    void addNode(const QString &name, std::shared_ptr<VeskScriptedV4l2Device> device,
                 const QString &idLink = QString());
    // Pulled out: the node and its link go, open handles see ENODEV.
    void removeNode(const QString &name);
    int openHandles() const;
    int mappings() const;

    QStringList videoNodeNames() override;
    QMap<QString, QString> idLinks() override;
    int open(const QString &path) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void *arg) override;
    int mmap(int fd, size_t length, long offset, void **address) override;
    int munmap(void *address, size_t length) override;
    int poll(pollfd *fds, int count, int timeoutMs) override;

private:
    struct Mapping
    {
        std::shared_ptr<VeskScriptedV4l2Device> device;
        std::shared_ptr<std::vector<unsigned char>> memory;
        int bufferIndex;
        size_t length;
    };
    std::shared_ptr<VeskScriptedV4l2Device> handleDevice(int fd) const;

    mutable QMutex m_lock;
    QStringList m_order;
    QMap<QString, std::shared_ptr<VeskScriptedV4l2Device>> m_nodes;
    QMap<QString, QString> m_links;
    std::map<int, std::shared_ptr<VeskScriptedV4l2Device>> m_handles;
    std::map<void *, Mapping> m_mappings;
};
