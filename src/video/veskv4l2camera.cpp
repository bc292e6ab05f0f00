/*
 * Drives a Video4Linux2 capture node through the VeskV4l2Io calls. loadFormats enumerates formats
 * and their sizes. start opens the node, checks that it can capture and stream, negotiates a
 * format and size, maps and queues a ring of driver buffers, then starts streaming and a capture
 * thread. The thread polls the device and an eventfd; each ready buffer is dequeued, checked,
 * handed to the capture helper (through a staging copy when rows are padded) and requeued. stop
 * signals the eventfd and joins the thread, and release then undoes every step of start, leaving
 * the camera ready to start again.
 */
#include "veskv4l2camera.h"

#include "veskbuffer.h"
#include "veskcamerahelper.h"
#include "veskimagetype.h"
#include "veskv4l2io.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Bounds on what a device reports, checked before anything is allocated or walked.
const int MaxFormats = 64;
const int MaxSizesPerFormat = 64;
const quint32 MaxBufferCount = 32;
// Asked of REQBUFS; the driver may grant a different count, which is accepted from 1 up to
// MaxBufferCount.
const quint32 WantedBufferCount = 4;
// The largest mapping accepted: a MaxSide square at four bytes per pixel.
const size_t MaxBufferBytes = size_t(VeskVideoLimits::MaxSide) * VeskVideoLimits::MaxSide * 4;
// DQBUF errors in a row (EIO: signal lost, a hiccup of the bus) before capture gives up.
const int MaxErrorsInRow = 30;

// Sizes tried inside a stepwise or continuous range; the driver adjusts what is asked.
const QSize CommonSizes[] = {{160, 120}, {176, 144},  {320, 240},  {352, 288},  {640, 480},
                             {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}};

bool sideOk(quint32 side)
{
    return side >= 1 && side <= quint32(VeskVideoLimits::MaxSide);
}

int bytesPerPixel(int code)
{
    // Only the packed 4:2:2 codes have a fixed pixel size. The 0 returned for JPEG and unknown
    // codes makes negotiate refuse uncompressed capture.
    switch (code) {
    case ImageType::YUYV:
    case ImageType::UYVY:
    case ImageType::YVYU:
        return 2;
    default:
        return 0;
    }
}

bool onStep(quint32 value, quint32 min, quint32 step)
{
    // A step of 0 accepts any value at or above min. With min 160 and step 16, 320 passes because
    // (320 - 160) % 16 == 0, while 330 fails.
    return value >= min && (step == 0 || (value - min) % step == 0);
}

void appendOnce(QList<QSize> &sizes, const QSize &size)
{
    if (!sizes.contains(size))
        sizes.append(size);
}

} // namespace

VeskV4l2Camera::VeskV4l2Camera(std::shared_ptr<VeskV4l2Io> io, const QString &node)
    : m_io(std::move(io))
    , m_node(node)
{ }

VeskV4l2Camera::~VeskV4l2Camera()
{
    stop();
}

int VeskV4l2Camera::codeOf(quint32 pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return ImageType::JPEG;
    case V4L2_PIX_FMT_YUYV:
        return ImageType::YUYV;
    case V4L2_PIX_FMT_UYVY:
        return ImageType::UYVY;
    case V4L2_PIX_FMT_YVYU:
        return ImageType::YVYU;
    default:
        // RGB24 and 4:2:0 frames run top-down; the converters of those read bottom-up.
        return ImageType::UnknownFormat;
    }
}

QSize VeskV4l2Camera::chooseCaptureSize(const QList<QSize> &sizes, int width, int height)
{
    if (sizes.isEmpty())
        return QSize(-1, -1);
    // Sizes [640x480, 1280x720, 1920x1080] asked for 800x600 return 1920x1080, the last one larger
    // in both sides. Asked for 2000x2000, none is larger, so the first, 640x480, is returned.
    QSize chosen = sizes.first();
    for (const QSize &size : sizes) {
        if (size.width() == width && size.height() == height)
            return size;
        if (size.width() > width && size.width() < INT_MAX && size.height() > height && size.height() < INT_MAX)
            chosen = size;
    }
    return chosen;
}

void VeskV4l2Camera::loadFormats()
{
    // While capture runs, the open descriptor is reused and left open; otherwise the node is
    // opened just for this call. If that open fails, nothing is loaded and m_formatsLoaded stays
    // false, so the next query tries again.
    const bool opened = m_fd < 0;
    const int fd = opened ? m_io->open(m_node) : m_fd;
    if (fd < 0)
        return;
    std::vector<Format> formats;
    for (quint32 index = 0; index < quint32(MaxFormats); ++index) {
        v4l2_fmtdesc desc {};
        desc.index = index;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver answers with an error past its last index, which ends the list; MaxFormats
        // caps a device that never does.
        if (m_io->ioctl(fd, VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        Format format;
        format.pixelFormat = desc.pixelformat;
        format.code = codeOf(desc.pixelformat);
        for (quint32 sizeIndex = 0; sizeIndex < quint32(MaxSizesPerFormat); ++sizeIndex) {
            v4l2_frmsizeenum size {};
            size.index = sizeIndex;
            size.pixel_format = desc.pixelformat;
            if (m_io->ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                if (sideOk(size.discrete.width) && sideOk(size.discrete.height))
                    appendOnce(format.sizes, QSize(int(size.discrete.width), int(size.discrete.height)));
                continue;
            }
            // A range is one answer: the common sizes that lie on it, then its largest.
            const v4l2_frmsize_stepwise &range = size.stepwise;
            // A continuous range accepts every value, so a step of 1 is used for both sides.
            const bool continuous = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
            const quint32 stepW = continuous ? 1 : range.step_width, stepH = continuous ? 1 : range.step_height;
            for (const QSize &common : CommonSizes) {
                const quint32 w = quint32(common.width()), h = quint32(common.height());
                if (w <= range.max_width && h <= range.max_height && onStep(w, range.min_width, stepW)
                    && onStep(h, range.min_height, stepH))
                    appendOnce(format.sizes, common);
            }
            // The largest size is capped at MaxSide per side, and it is added only when the
            // range's minimum is a valid side not above that cap.
            const quint32 maxW = std::min(range.max_width, quint32(VeskVideoLimits::MaxSide));
            const quint32 maxH = std::min(range.max_height, quint32(VeskVideoLimits::MaxSide));
            if (sideOk(range.min_width) && sideOk(range.min_height) && maxW >= range.min_width
                && maxH >= range.min_height)
                appendOnce(format.sizes, QSize(int(maxW), int(maxH)));
            // A stepwise or continuous answer is the only one for its format, so the size
            // enumeration stops here.
            break;
        }
        // Formats are kept even when their code is unknown or they have no sizes.
        formats.push_back(format);
    }
    if (opened)
        m_io->close(fd);
    m_formats = std::move(formats);
    m_formatsLoaded = true;
}

QList<int> VeskV4l2Camera::getSupportedPixelFormats()
{
    if (!m_formatsLoaded)
        loadFormats();
    QList<int> codes;
    for (const Format &format : m_formats) {
        // Several driver formats can map to one code, such as MJPEG and JPEG; each code is listed
        // once.
        if (!codes.contains(format.code))
            codes.append(format.code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

QList<QSize> VeskV4l2Camera::getSupportedResolutions()
{
    if (!m_formatsLoaded)
        loadFormats();
    QList<QSize> sizes;
    for (const Format &format : m_formats) {
        // A negative m_pixelFormat means no format is chosen yet, so the sizes of every format are
        // merged.
        if (m_pixelFormat < 0 || format.code == m_pixelFormat) {
            for (const QSize &size : format.sizes)
                appendOnce(sizes, size);
        }
    }
    return sizes;
}

bool VeskV4l2Camera::negotiate(quint32 pixelFormat)
{
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The resolutions of the chosen code are matched against the size asked for in start.
    const QSize wanted = chooseCaptureSize(getSupportedResolutions(), m_neededWidth, m_neededHeight);
    if (wanted.width() < 0) {
        // The device lists no sizes: keep the one it has.
        if (m_io->ioctl(m_fd, VIDIOC_G_FMT, &format) < 0)
            return false;
    } else {
        format.fmt.pix.width = quint32(wanted.width());
        format.fmt.pix.height = quint32(wanted.height());
    }
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // A bytesperline of 0 leaves the row stride to the driver, which reports it in its answer.
    format.fmt.pix.bytesperline = 0;
    if (m_io->ioctl(m_fd, VIDIOC_S_FMT, &format) < 0)
        return false;

    // The driver's answer is outside input: its size and layout are checked here, before
    // the ring and the staging buffer are made from them.
    const v4l2_pix_format &pix = format.fmt.pix;
    if (pix.pixelformat != pixelFormat || !sideOk(pix.width) || !sideOk(pix.height))
        return false;
    // Interlaced field orders are refused; only none or any pass.
    if (pix.field != V4L2_FIELD_NONE && pix.field != V4L2_FIELD_ANY)
        return false;
    m_compressed = m_pixelFormat == ImageType::JPEG;
    m_bytesPerPixel = bytesPerPixel(m_pixelFormat);
    if (!m_compressed) {
        if (m_bytesPerPixel == 0)
            return false;
        // For example, 640-wide YUYV packs 1280 bytes per row. A driver stride of 1536 is accepted
        // and later makes start allocate the staging buffer, and a stride of 0 is taken as tightly
        // packed.
        const quint32 packed = pix.width * quint32(m_bytesPerPixel);
        const quint32 line = pix.bytesperline == 0 ? packed : pix.bytesperline;
        if (line < packed || line > quint32(VeskVideoLimits::MaxSide) * 4)
            return false;
        m_bytesPerLine = int(line);
    }
    // The real size is the driver's answer, which may differ from the size asked for.
    m_realWidth = int(pix.width);
    m_realHeight = int(pix.height);
    return true;
}

void VeskV4l2Camera::requestFrameRate(int fps)
{
    if (fps <= 0 || m_fd < 0)
        return;
    v4l2_streamparm parm {};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Nothing is asked of a device that does not report a settable time per frame.
    if (m_io->ioctl(m_fd, VIDIOC_G_PARM, &parm) < 0 || !(parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
        return;
    parm.parm.capture.timeperframe.numerator = 1;
    parm.parm.capture.timeperframe.denominator = quint32(fps);
    // A driver that cannot change the rate now (while streaming) keeps its own.
    m_io->ioctl(m_fd, VIDIOC_S_PARM, &parm);
}

bool VeskV4l2Camera::mapBuffers()
{
    v4l2_requestbuffers request {};
    request.count = WantedBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (m_io->ioctl(m_fd, VIDIOC_REQBUFS, &request) < 0)
        return false;
    // Set before the count checks, so release frees whatever the driver granted even when start
    // fails here.
    m_requested = true;
    if (request.count == 0 || request.count > MaxBufferCount)
        return false;
    // Rows of a packed frame up to the last pixel of the last row.
    const size_t needed = m_compressed
        ? 2
        : size_t(m_bytesPerLine) * size_t(m_realHeight - 1) + size_t(m_realWidth) * size_t(m_bytesPerPixel);
    m_buffers.reserve(request.count);
    for (quint32 index = 0; index < request.count; ++index) {
        v4l2_buffer buffer {};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_io->ioctl(m_fd, VIDIOC_QUERYBUF, &buffer) < 0)
            return false;
        // The offset must fit the long that mmap takes.
        if (buffer.length < needed || buffer.length > MaxBufferBytes || buffer.m.offset > quint32(LONG_MAX))
            return false;
        void *address = nullptr;
        if (m_io->mmap(m_fd, buffer.length, long(buffer.m.offset), &address) < 0 || !address)
            return false;
        // Each mapping is recorded as soon as it is made, so release can unmap a partial set after
        // a failure.
        m_buffers.push_back({static_cast<unsigned char *>(address), buffer.length});
    }
    // Queuing starts only after every buffer is mapped.
    for (quint32 index = 0; index < request.count; ++index) {
        v4l2_buffer buffer {};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (m_io->ioctl(m_fd, VIDIOC_QBUF, &buffer) < 0)
            return false;
    }
    return true;
}

bool VeskV4l2Camera::start(int width, int height, int fps)
{
    // A second start is refused while running or while the node is still open.
    if (m_helper || m_fd >= 0)
        return false;
    m_neededWidth = width;
    m_neededHeight = height;
    m_fps = fps;
    m_fd = m_io->open(m_node);
    if (m_fd < 0) {
        // open returns -errno; it is stored back as -1, the value the rest of the code tests.
        m_fd = -1;
        return false;
    }
    v4l2_capability capability {};
    if (m_io->ioctl(m_fd, VIDIOC_QUERYCAP, &capability) < 0) {
        release();
        return false;
    }
    // When the driver reports per-node capabilities they are used, since the capabilities field
    // covers the whole device rather than this node.
    const quint32 caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        release();
        return false;
    }
    // The device may have changed since it was last asked (another camera on the port).
    m_pixelFormat = -1;
    loadFormats();
    // From here on every failure path calls release, which also deletes this helper.
    m_helper = new VeskCameraHelper(this);
    quint32 pixelFormat = 0;
    // Looks up the driver format whose device code equals m_pixelFormat; if none matches,
    // pixelFormat stays 0 and start fails.
    for (const Format &format : m_formats) {
        if (format.code == m_pixelFormat) {
            pixelFormat = format.pixelFormat;
            break;
        }
    }
    if (!pixelFormat || !negotiate(pixelFormat) || !m_helper->prepare()) {
        release();
        return false;
    }
    requestFrameRate(fps);
    if (!mapBuffers()) {
        release();
        return false;
    }
    // Staging is needed only when rows carry padding; tightly packed rows are handed over straight
    // from the mapping.
    if (!m_compressed && m_bytesPerLine > m_realWidth * m_bytesPerPixel)
        m_staging.assign(size_t(m_realWidth) * size_t(m_realHeight) * size_t(m_bytesPerPixel), 0);
    // A non-blocking eventfd that stop writes to in order to wake the capture thread's poll.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_wakeFd < 0 || m_io->ioctl(m_fd, VIDIOC_STREAMON, &type) < 0) {
        release();
        return false;
    }
    // Set only after STREAMON succeeds, so release issues STREAMOFF only for a stream that
    // started.
    m_streaming = true;
    m_errorsInRow = 0;
    setStarted(true);
    m_thread = std::thread([this] { captureLoop(); });
    return true;
}

void VeskV4l2Camera::setFrameRate(int fps)
{
    m_fps = fps;
    requestFrameRate(fps);
}

std::unique_ptr<VeskBuffer> VeskV4l2Camera::getFrame()
{
    // Frames reach the helper from the capture thread, so polling always yields an empty buffer.
    return std::make_unique<VeskBuffer>();
}

void VeskV4l2Camera::captureLoop()
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        fds[0].revents = 0;
        fds[1].revents = 0;
        // Waits without a timeout, so only a device event, the eventfd or a signal wakes it.
        const int ready = m_io->poll(fds, 2, -1);
        // The io layer returns -EINTR instead of repeating an interrupted poll, so the loop
        // repeats it here.
        if (ready == -EINTR)
            continue;
        // Any other poll failure, or a readable eventfd, ends the loop; the eventfd is checked
        // first, so a stop wins over a ready frame.
        if (ready < 0 || fds[1].revents)
            break;
        // An error, hang-up or invalid descriptor on the device, as when it is unplugged, ends
        // capture.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        if ((fds[0].revents & POLLIN) && takeFrame() != 0)
            break;
    }
    // Unplugged, failed or stopped: the owner sees it and stops the camera.
    setStarted(false);
}

int VeskV4l2Camera::takeFrame()
{
    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    const int result = m_io->ioctl(m_fd, VIDIOC_DQBUF, &buffer);
    // EAGAIN means the non-blocking node had nothing to dequeue, so the loop polls again.
    if (result == -EAGAIN)
        return 0;
    if (result == -EIO)
        return ++m_errorsInRow > MaxErrorsInRow ? result : 0;
    if (result < 0)
        return result;
    m_errorsInRow = 0;
    // An index outside the mapped ring is treated as an I/O error.
    if (buffer.index >= m_buffers.size())
        return -EIO;

    const Mapping &mapping = m_buffers[buffer.index];
    const size_t used = buffer.bytesused;
    // A frame flagged as errored, or claiming more bytes than its mapping holds, is not delivered.
    bool whole = !(buffer.flags & V4L2_BUF_FLAG_ERROR) && used <= mapping.length;
    if (whole && m_compressed) {
        // A picture begins with its start-of-image marker.
        whole = used >= 2 && mapping.data[0] == 0xFF && mapping.data[1] == 0xD8;
        if (whole) {
            VeskBuffer frame(long(used), mapping.data, false);
            m_helper->onGetFrame(&frame);
        }
    } else if (whole) {
        const size_t packed = size_t(m_realWidth) * size_t(m_bytesPerPixel);
        // The same bound as in mapBuffers: the last row need not carry its padding.
        whole = used >= size_t(m_bytesPerLine) * size_t(m_realHeight - 1) + packed;
        if (whole && !m_staging.empty()) {
            // Copies the packed bytes of each row and drops the stride padding, for example
            // keeping 1280 of every 1536 bytes for 640-wide YUYV.
            for (int row = 0; row < m_realHeight; ++row)
                std::memcpy(m_staging.data() + size_t(row) * packed, mapping.data + size_t(row) * m_bytesPerLine,
                            packed);
            VeskBuffer frame(long(m_staging.size()), m_staging.data(), false);
            m_helper->onGetFrame(&frame);
        } else if (whole) {
            VeskBuffer frame(long(packed * size_t(m_realHeight)), mapping.data, false);
            m_helper->onGetFrame(&frame);
        }
    }
    // A short or damaged frame is dropped; its buffer goes back either way.
    v4l2_buffer requeue {};
    requeue.index = buffer.index;
    requeue.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    requeue.memory = V4L2_MEMORY_MMAP;
    // The buffer is requeued after the helper returns; a failing QBUF is returned, which ends
    // capture.
    return m_io->ioctl(m_fd, VIDIOC_QBUF, &requeue);
}

quint64 VeskV4l2Camera::stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ends the capture loop's poll.
        if (::write(m_wakeFd, &one, sizeof one) < 0) {
            // An eventfd write fails only on overflow: the thread is woken already.
        }
        // The thread is joined before release, so it no longer reads the descriptors or mappings
        // that release frees.
        m_thread.join();
    }
    setStarted(false);
    // Read before release deletes the helper.
    const quint64 last = m_helper ? m_helper->getLastFrameId() : 0;
    release();
    return last;
}

void VeskV4l2Camera::release()
{
    // Every step checks its own flag or descriptor, so release works after a partial start and
    // again on an already released camera.
    if (m_fd >= 0) {
        if (m_streaming) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            m_io->ioctl(m_fd, VIDIOC_STREAMOFF, &type);
        }
        for (const Mapping &mapping : m_buffers)
            m_io->munmap(mapping.data, mapping.length);
        if (m_requested) {
            v4l2_requestbuffers request {};
            request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            request.memory = V4L2_MEMORY_MMAP;
            m_io->ioctl(m_fd, VIDIOC_REQBUFS, &request);
        }
        m_io->close(m_fd);
    }
    m_fd = -1;
    m_streaming = false;
    m_requested = false;
    m_buffers.clear();
    m_staging.clear();
    // shrink_to_fit gives the staging memory back instead of only emptying the vector.
    m_staging.shrink_to_fit();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
    delete m_helper;
    m_helper = nullptr;
}

bool VeskV4l2Camera::isCpuOverloaded()
{
    return m_helper && m_helper->isCpuOverloaded();
}
