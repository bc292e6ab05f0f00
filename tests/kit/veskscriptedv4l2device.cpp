/*
 * Emulates V4L2 capture devices in memory. VeskScriptedV4l2Bus maps /dev paths and id links to
 * VeskScriptedV4l2Device objects and stands in for open, close, ioctl, mmap, munmap and poll,
 * using a nonblocking eventfd as each handle's number. A device answers ioctls from its format
 * list and from a buffer set owned by the handle that requested it. While streaming it fills
 * queued buffers with a generated picture, and it writes to every handle's eventfd on each change
 * so that poll wakes. Tests can script faults, short or damaged frames, frame limits and
 * unplugging. Each class guards its own state with its own mutex, and the bus calls into devices
 * outside its lock.
 */
#include "veskscriptedv4l2device.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Eight BGR entries, one per vertical band of the generated picture. colourAt picks an entry by x,
// and barColour by index modulo 8.
const unsigned char Bars[8][3] = {
    // B, G, R
    {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0}, {255, 0, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0},
};

// REQBUFS grants at least 2 buffers and at most this many.
const quint32 MaxBuffers = 32;
// Buffer lengths are rounded up to whole multiples of this size, and mmap offsets must be
// multiples of it.
const quint32 PageSize = 4096;
// Buffer offsets are cookies; each buffer gets its own window.
const quint32 OffsetStride = 1u << 26;

bool isCompressed(quint32 pixelFormat)
{
    return pixelFormat == V4L2_PIX_FMT_MJPEG || pixelFormat == V4L2_PIX_FMT_JPEG;
}

// Copies at most N - 1 bytes, counted in bytes rather than characters, and zero-fills the rest, so
// the field always ends with a NUL.
template<size_t N> void copyText(__u8 (&field)[N], const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N - 1));
}

unsigned char clampByte(double v)
{
    // Rounds to the nearest value and clamps to 0..255.
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5));
}

// Full-range BT.601 (the JPEG colorspace).
void toYCbCr(const unsigned char bgr[3], unsigned char &y, unsigned char &cb, unsigned char &cr)
{
    // Example: an entry of 255, 255, 255 gives y 255, and cb and cr both 128.
    const double b = bgr[0], g = bgr[1], r = bgr[2];
    y = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
    cb = clampByte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    cr = clampByte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
}

const unsigned char *colourAt(int x, int y, int width, int height)
{
    static const unsigned char black[3] = {0, 0, 0};
    // The bottom eighth of the rows is black. Example: with height 480, rows from 420 down.
    if (y >= height - height / 8)
        return black;
    // Example: with width 640, x 0 to 79 use entry 0 and x 639 uses entry 7.
    return Bars[x * 8 / width];
}

// An interchange-format JPEG without its DHT segments: the decoder falls back on the
// standard tables of the JPEG standard's annex K, as MJPEG streams rely on.
QByteArray withoutHuffmanTables(const QByteArray &jpeg)
{
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const int size = jpeg.size();
    // Input that does not start with the SOI marker FF D8, or a segment that runs past the end,
    // gives an empty result.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return QByteArray();
    QByteArray out = jpeg.left(2);
    int pos = 2;
    // Walks the header segments one by one. It stops at a byte that does not begin a marker, and
    // from there everything is copied untouched.
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const unsigned char marker = data[pos + 1];
        // SOS starts the entropy-coded scan, which has no length field to skip, so the walk ends
        // and the scan is copied whole.
        if (marker == 0xDA)
            break;
        // The big-endian length counts its own two bytes but not the marker. Example: a length of
        // 16 at pos 2 puts the next marker at 20.
        const int length = (data[pos + 2] << 8) | data[pos + 3];
        if (pos + 2 + length > size)
            return QByteArray();
        // Only DHT segments are dropped; every other segment is copied as it is.
        if (marker != 0xC4)
            out.append(jpeg.mid(pos, 2 + length));
        pos += 2 + length;
    }
    out.append(jpeg.mid(pos));
    return out;
}

} // namespace

VeskScriptedV4l2Device::VeskScriptedV4l2Device(const QString &card, const QString &driver, const QString &busInfo,
                                               quint32 deviceCaps)
    : m_card(card)
    , m_driver(driver)
    , m_busInfo(busInfo)
    , m_deviceCaps(deviceCaps)
{ }

VeskScriptedV4l2Device::~VeskScriptedV4l2Device() = default;

void VeskScriptedV4l2Device::barColour(int i, unsigned char bgr[3])
{
    // Example: i = 9 gives entry 1.
    std::memcpy(bgr, Bars[i & 7], 3);
}

VeskScriptedV4l2Device::Format VeskScriptedV4l2Device::discrete(quint32 pixelFormat, const QList<QSize> &sizes,
                                                                quint32 rowPadding)
{
    Format format;
    format.pixelFormat = pixelFormat;
    // A Format built here has listed sizes. stepwise leaves sizes empty, which is what sends
    // enumFrameSizes and adjust down their stepwise paths.
    format.sizes = sizes;
    format.rowPadding = rowPadding;
    return format;
}

VeskScriptedV4l2Device::Format VeskScriptedV4l2Device::stepwise(quint32 pixelFormat, const QSize &min, const QSize &max,
                                                                const QSize &step)
{
    Format format;
    format.pixelFormat = pixelFormat;
    format.minSize = min;
    format.maxSize = max;
    format.step = step;
    return format;
}

void VeskScriptedV4l2Device::addFormat(const Format &format)
{
    QMutexLocker lock(&m_lock);
    m_formats.append(format);
    // Only the first format sets the current format: its first listed size, or its maximum size if
    // stepwise, passed through adjust. Later formats leave it alone.
    if (m_formats.size() == 1) {
        v4l2_pix_format initial {};
        initial.pixelformat = format.pixelFormat;
        const QSize size = format.sizes.isEmpty() ? format.maxSize : format.sizes.first();
        initial.width = quint32(size.width());
        initial.height = quint32(size.height());
        m_format = adjust(initial);
    }
}

void VeskScriptedV4l2Device::setTimePerFrameControl(bool supported)
{
    QMutexLocker lock(&m_lock);
    m_timePerFrameControl = supported;
}

void VeskScriptedV4l2Device::failNext(unsigned long request, int error, int times)
{
    QMutexLocker lock(&m_lock);
    // Replaces any earlier setting for the same request. With times of 0 or less the entry stays
    // but ioctl never fires it. Pollers are woken as well.
    m_faults[request] = {error, times};
    notify();
}

void VeskScriptedV4l2Device::sendShortFrames(int count)
{
    QMutexLocker lock(&m_lock);
    m_shortFrames = count;
}

void VeskScriptedV4l2Device::sendDamagedFrames(int count)
{
    QMutexLocker lock(&m_lock);
    m_damagedFrames = count;
}

void VeskScriptedV4l2Device::limitFrames(int count)
{
    QMutexLocker lock(&m_lock);
    // Compared with m_filled, which only ever grows. Once the limit is reached, queued buffers
    // stay queued.
    m_frameLimit = count;
}

void VeskScriptedV4l2Device::unplug()
{
    QMutexLocker lock(&m_lock);
    // From here on every device ioctl and map returns ENODEV, and pollEvents reports error and
    // hang-up.
    m_unplugged = true;
    notify();
}

bool VeskScriptedV4l2Device::isUnplugged() const
{
    QMutexLocker lock(&m_lock);
    return m_unplugged;
}

v4l2_pix_format VeskScriptedV4l2Device::format() const
{
    QMutexLocker lock(&m_lock);
    return m_format;
}

v4l2_fract VeskScriptedV4l2Device::timePerFrame() const
{
    QMutexLocker lock(&m_lock);
    return m_timePerFrame;
}

bool VeskScriptedV4l2Device::isStreaming() const
{
    QMutexLocker lock(&m_lock);
    return m_streaming;
}

int VeskScriptedV4l2Device::bufferCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_buffers.size());
}

int VeskScriptedV4l2Device::framesFilled() const
{
    QMutexLocker lock(&m_lock);
    return m_filled;
}

void VeskScriptedV4l2Device::notify()
{
    const quint64 one = 1;
    // Every caller shown holds m_lock. Each open handle's eventfd counter goes up by one, which
    // makes it readable for the bus's poll.
    for (const int fd : qAsConst(m_notifyFds)) {
        if (::write(fd, &one, sizeof one) < 0) {
            // The counter is full: the poller wakes anyway.
        }
    }
}

void VeskScriptedV4l2Device::opened(int handle, int notifyFd)
{
    QMutexLocker lock(&m_lock);
    // The bus passes the same eventfd as both the handle number and the notify fd.
    m_notifyFds.insert(handle, notifyFd);
}

void VeskScriptedV4l2Device::closed(int handle)
{
    QMutexLocker lock(&m_lock);
    m_notifyFds.remove(handle);
    // A handle that does not own the buffers only stops being notified.
    if (m_owner != handle)
        return;
    // Closing the owner's file stops streaming and frees the queue.
    m_streaming = false;
    m_queued.clear();
    m_done.clear();
    // Memory of buffers that are still mapped is kept in m_orphans, so those mappings stay
    // readable after the buffer list is cleared.
    for (const Buffer &buffer : m_buffers) {
        if (buffer.mappings > 0)
            m_orphans.push_back(buffer.memory);
    }
    m_buffers.clear();
    m_owner = -1;
}

bool VeskScriptedV4l2Device::busy(int handle) const
{
    // No owner means no handle is busy. Callers hold m_lock.
    return m_owner >= 0 && m_owner != handle;
}

short VeskScriptedV4l2Device::pollEvents(int handle)
{
    QMutexLocker lock(&m_lock);
    if (m_unplugged)
        return POLLERR | POLLHUP | POLLPRI;
    // A handle without the buffers, or any handle while not streaming, sees only POLLERR.
    if (busy(handle) || !m_streaming)
        return POLLERR;
    // Readable exactly when at least one filled buffer is waiting to be dequeued.
    return m_done.empty() ? 0 : (POLLIN | POLLRDNORM);
}

// Returns 0 or a negative errno, the same convention as the rest of the bus and device calls.
int VeskScriptedV4l2Device::ioctl(int handle, unsigned long request, void *arg)
{
    QMutexLocker lock(&m_lock);
    if (m_unplugged)
        return -ENODEV;
    // Injected faults are checked before the request is decoded, so they fire even for requests
    // the device does not know. Each firing uses up one of the counted times.
    auto fault = m_faults.find(request);
    if (fault != m_faults.end() && fault->second.second > 0) {
        const int error = fault->second.first;
        if (--fault->second.second == 0)
            m_faults.erase(fault);
        return -error;
    }
    const auto typeOk = [](quint32 type) { return type == V4L2_BUF_TYPE_VIDEO_CAPTURE; };
    switch (request) {
    case VIDIOC_QUERYCAP:
        return queryCap(static_cast<v4l2_capability *>(arg));
    case VIDIOC_ENUM_FMT:
        return enumFormat(static_cast<v4l2_fmtdesc *>(arg));
    case VIDIOC_ENUM_FRAMESIZES:
        return enumFrameSizes(static_cast<v4l2_frmsizeenum *>(arg));
    case VIDIOC_G_FMT: {
        auto *format = static_cast<v4l2_format *>(arg);
        if (!typeOk(format->type) || m_formats.isEmpty())
            return -EINVAL;
        format->fmt.pix = m_format;
        return 0;
    }
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto *format = static_cast<v4l2_format *>(arg);
        if (!typeOk(format->type) || m_formats.isEmpty())
            return -EINVAL;
        // TRY_FMT is always allowed. S_FMT is refused while another handle owns buffers or any
        // buffers exist.
        if (request == VIDIOC_S_FMT && (busy(handle) || !m_buffers.empty()))
            return -EBUSY;
        // TRY_FMT only reports the adjusted format; S_FMT also stores it.
        format->fmt.pix = adjust(format->fmt.pix);
        if (request == VIDIOC_S_FMT)
            m_format = format->fmt.pix;
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto *p = static_cast<v4l2_streamparm *>(arg);
        if (!typeOk(p->type))
            return -EINVAL;
        return parm(p, request == VIDIOC_S_PARM);
    }
    case VIDIOC_REQBUFS:
        return requestBuffers(handle, static_cast<v4l2_requestbuffers *>(arg));
    case VIDIOC_QUERYBUF:
        return queryBuffer(static_cast<v4l2_buffer *>(arg));
    case VIDIOC_QBUF:
        return queueBuffer(handle, static_cast<v4l2_buffer *>(arg));
    case VIDIOC_DQBUF:
        return dequeueBuffer(handle, static_cast<v4l2_buffer *>(arg));
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        // For STREAMON and STREAMOFF the argument points to the buffer type.
        if (!typeOk(*static_cast<quint32 *>(arg)))
            return -EINVAL;
        if (busy(handle))
            return -EBUSY;
        if (request == VIDIOC_STREAMOFF) {
            // All buffers return to the application, filled or not.
            m_streaming = false;
            m_queued.clear();
            m_done.clear();
            for (Buffer &buffer : m_buffers)
                buffer.state = Buffer::Dequeued;
            notify();
            return 0;
        }
        // STREAMON needs buffers from REQBUFS first.
        if (m_buffers.empty())
            return -EINVAL;
        m_streaming = true;
        // Buffers queued before STREAMON are filled straight away.
        fillQueued();
        return 0;
    }
    default:
        // Requests the device does not know get ENOTTY, as an unsupported ioctl does.
        return -ENOTTY;
    }
}

int VeskScriptedV4l2Device::queryCap(v4l2_capability *cap)
{
    std::memset(cap, 0, sizeof *cap);
    copyText(cap->driver, m_driver);
    copyText(cap->card, m_card);
    copyText(cap->bus_info, m_busInfo);
    cap->version = (6u << 16) | (1u << 8);
    cap->device_caps = m_deviceCaps;
    // The V4L2_CAP_DEVICE_CAPS bit tells the caller that device_caps is filled in.
    cap->capabilities = m_deviceCaps | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int VeskScriptedV4l2Device::enumFormat(v4l2_fmtdesc *desc)
{
    // An index past the last format gives EINVAL, which ends the caller's enumeration.
    if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index >= quint32(m_formats.size()))
        return -EINVAL;
    const Format &format = m_formats.at(int(desc->index));
    // The index is saved because the memset clears the whole struct.
    const quint32 index = desc->index;
    std::memset(desc, 0, sizeof *desc);
    desc->index = index;
    desc->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    desc->pixelformat = format.pixelFormat;
    desc->flags = isCompressed(format.pixelFormat) ? V4L2_FMT_FLAG_COMPRESSED : 0;
    // Only YUYV and MJPEG get their own description; every other format is "Other".
    const char *name = format.pixelFormat == V4L2_PIX_FMT_YUYV ? "YUYV 4:2:2"
        : format.pixelFormat == V4L2_PIX_FMT_MJPEG             ? "Motion-JPEG"
                                                               : "Other";
    std::strncpy(reinterpret_cast<char *>(desc->description), name, sizeof desc->description - 1);
    return 0;
}

int VeskScriptedV4l2Device::enumFrameSizes(v4l2_frmsizeenum *size)
{
    for (const Format &format : qAsConst(m_formats)) {
        if (format.pixelFormat != size->pixel_format)
            continue;
        // Only the first format with a matching pixel format is consulted. An unknown pixel format
        // gives EINVAL.
        if (!format.sizes.isEmpty()) {
            if (size->index >= quint32(format.sizes.size()))
                return -EINVAL;
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete.width = quint32(format.sizes.at(int(size->index)).width());
            size->discrete.height = quint32(format.sizes.at(int(size->index)).height());
            return 0;
        }
        // A stepwise range is described in a single entry, so only index 0 exists.
        if (size->index != 0)
            return -EINVAL;
        size->type = V4L2_FRMSIZE_TYPE_STEPWISE;
        size->stepwise.min_width = quint32(format.minSize.width());
        size->stepwise.min_height = quint32(format.minSize.height());
        size->stepwise.max_width = quint32(format.maxSize.width());
        size->stepwise.max_height = quint32(format.maxSize.height());
        size->stepwise.step_width = quint32(format.step.width());
        size->stepwise.step_height = quint32(format.step.height());
        return 0;
    }
    return -EINVAL;
}

v4l2_pix_format VeskScriptedV4l2Device::adjust(const v4l2_pix_format &asked) const
{
    // An unknown format is not an error: the driver picks one of its own.
    const Format *format = &m_formats.first();
    for (const Format &candidate : m_formats) {
        if (candidate.pixelFormat == asked.pixelformat) {
            format = &candidate;
            break;
        }
    }
    v4l2_pix_format pix {};
    pix.pixelformat = format->pixelFormat;
    if (!format->sizes.isEmpty()) {
        QSize nearest = format->sizes.first();
        long best = -1;
        for (const QSize &size : format->sizes) {
            // Picks the nearest listed size by the sum of width and height differences, and the
            // earlier size wins a tie. Example: for 640x480 and 1280x720, asking 1000x700 scores
            // 580 and 300, so 1280x720 is chosen.
            const long distance =
                std::labs(long(size.width()) - long(asked.width)) + std::labs(long(size.height()) - long(asked.height));
            if (best < 0 || distance < best) {
                best = distance;
                nearest = size;
            }
        }
        pix.width = quint32(nearest.width());
        pix.height = quint32(nearest.height());
    } else {
        const auto fit = [](quint32 value, int min, int max, int step) {
            const quint32 clamped = std::max(quint32(min), std::min(value, quint32(max)));
            // Clamps to the range, then rounds down to a whole number of steps above min. Example:
            // min 160, max 1920, step 16, asked 1000 gives 160 + 52 * 16 = 992.
            return step > 0 ? quint32(min) + (clamped - quint32(min)) / quint32(step) * quint32(step) : clamped;
        };
        pix.width = fit(asked.width, format->minSize.width(), format->maxSize.width(), format->step.width());
        pix.height = fit(asked.height, format->minSize.height(), format->maxSize.height(), format->step.height());
    }
    // If either dimension exceeds the grant limit, both are replaced by the limit. Example: a
    // 640x480 limit turns 1280x720 into 640x480.
    if (format->grantLimit.isValid()
        && (pix.width > quint32(format->grantLimit.width()) || pix.height > quint32(format->grantLimit.height()))) {
        pix.width = quint32(format->grantLimit.width());
        pix.height = quint32(format->grantLimit.height());
    }
    pix.field = V4L2_FIELD_NONE;
    if (isCompressed(pix.pixelformat)) {
        pix.bytesperline = 0;
        pix.sizeimage = pix.width * pix.height * 2;
    } else {
        // Two bytes per pixel plus the padding. Example: width 640 with padding 32 gives 1312
        // bytes per line and 629760 for 480 rows.
        pix.bytesperline = pix.width * 2 + format->rowPadding;
        pix.sizeimage = pix.bytesperline * pix.height;
    }
    pix.colorspace = V4L2_COLORSPACE_JPEG;
    pix.quantization = V4L2_QUANTIZATION_FULL_RANGE;
    return pix;
}

int VeskScriptedV4l2Device::parm(v4l2_streamparm *p, bool set)
{
    v4l2_captureparm &capture = p->parm.capture;
    // A set is ignored unless the frame-interval control is enabled and both terms are non-zero;
    // the current interval is still returned.
    if (set && m_timePerFrameControl && capture.timeperframe.numerator && capture.timeperframe.denominator) {
        // The nearest rate the sensor runs at.
        const double asked = double(capture.timeperframe.denominator) / capture.timeperframe.numerator;
        quint32 best = 30;
        for (const quint32 rate : {30u, 25u, 15u, 10u, 5u}) {
            // A tie keeps the earlier rate. Example: asking 24 fps gives 25; asking 20 fps ties 25
            // and 15 and keeps 25.
            if (std::abs(rate - asked) < std::abs(best - asked))
                best = rate;
        }
        m_timePerFrame = {1, best};
    }
    // The whole capture struct is overwritten, including fields the caller set.
    std::memset(&capture, 0, sizeof capture);
    capture.capability = m_timePerFrameControl ? V4L2_CAP_TIMEPERFRAME : 0;
    capture.timeperframe = m_timePerFrame;
    capture.readbuffers = 0;
    return 0;
}

int VeskScriptedV4l2Device::requestBuffers(int handle, v4l2_requestbuffers *request)
{
    if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP)
        return -EINVAL;
    // Buffers cannot be reallocated while streaming, and not by a handle other than the owner.
    if (busy(handle) || m_streaming)
        return -EBUSY;
    // A buffer that is still mapped blocks both reallocation and freeing.
    for (const Buffer &buffer : m_buffers) {
        if (buffer.mappings > 0)
            return -EBUSY;
    }
    m_buffers.clear();
    m_queued.clear();
    m_done.clear();
    std::memset(request->reserved, 0, sizeof request->reserved);
    request->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    // A count of 0 frees the buffers and gives up ownership.
    if (request->count == 0) {
        m_owner = -1;
        return 0;
    }
    // Example: asking 1 gives 2 buffers, and asking 100 gives 32.
    const quint32 count = std::max(2u, std::min(request->count, MaxBuffers));
    // Rounded up to whole pages. Example: a sizeimage of 153600 becomes 38 pages, 155648 bytes.
    const quint32 length = (m_format.sizeimage + PageSize - 1) / PageSize * PageSize;
    for (quint32 i = 0; i < count; ++i) {
        Buffer buffer;
        buffer.memory = std::make_shared<std::vector<unsigned char>>(length, 0);
        buffer.offset = i * OffsetStride;
        m_buffers.push_back(buffer);
    }
    request->count = count;
    // The requesting handle now owns the buffers, and other handles get EBUSY from the calls that
    // check busy.
    m_owner = handle;
    return 0;
}

void VeskScriptedV4l2Device::describe(int index, v4l2_buffer *out) const
{
    const Buffer &buffer = m_buffers[size_t(index)];
    std::memset(out, 0, sizeof *out);
    out->index = quint32(index);
    out->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    out->memory = V4L2_MEMORY_MMAP;
    out->length = quint32(buffer.memory->size());
    out->m.offset = buffer.offset;
    out->field = V4L2_FIELD_NONE;
    // buffer.flags contributes the error flag that fillQueued sets on damaged frames.
    out->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | (buffer.mappings > 0 ? V4L2_BUF_FLAG_MAPPED : 0);
    if (buffer.state == Buffer::Queued)
        out->flags |= V4L2_BUF_FLAG_QUEUED;
    if (buffer.state == Buffer::Done)
        out->flags |= V4L2_BUF_FLAG_DONE;
    out->flags |= buffer.flags;
    out->bytesused = buffer.bytesUsed;
    out->sequence = buffer.sequence;
}

int VeskScriptedV4l2Device::queryBuffer(v4l2_buffer *buffer)
{
    if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->index >= m_buffers.size())
        return -EINVAL;
    describe(int(buffer->index), buffer);
    return 0;
}

int VeskScriptedV4l2Device::queueBuffer(int handle, v4l2_buffer *buffer)
{
    if (busy(handle))
        return -EBUSY;
    // Only a buffer the application holds can be queued; queueing it a second time gives EINVAL.
    if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP
        || buffer->index >= m_buffers.size() || m_buffers[buffer->index].state != Buffer::Dequeued)
        return -EINVAL;
    Buffer &queued = m_buffers[buffer->index];
    queued.state = Buffer::Queued;
    // Clears the previous fill's error flag and byte count.
    queued.flags = 0;
    queued.bytesUsed = 0;
    m_queued.push_back(int(buffer->index));
    describe(int(buffer->index), buffer);
    if (m_streaming)
        fillQueued();
    return 0;
}

int VeskScriptedV4l2Device::dequeueBuffer(int handle, v4l2_buffer *buffer)
{
    if (busy(handle))
        return -EBUSY;
    if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP || !m_streaming)
        return -EINVAL;
    // Like a nonblocking device, an empty done queue gives EAGAIN instead of waiting.
    if (m_done.empty())
        return -EAGAIN;
    // Filled buffers come back in the order they were filled.
    const int index = m_done.front();
    m_done.pop_front();
    m_buffers[size_t(index)].state = Buffer::Dequeued;
    describe(index, buffer);
    return 0;
}

QByteArray VeskScriptedV4l2Device::picture(const v4l2_pix_format &format)
{
    // The last picture is cached and reused while the whole format struct is byte-for-byte equal.
    if (!m_picture.isEmpty() && std::memcmp(&format, &m_pictureFormat, sizeof format) == 0)
        return m_picture;
    const int width = int(format.width), height = int(format.height);
    QByteArray picture;
    if (isCompressed(format.pixelformat)) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const unsigned char *bgr = colourAt(x, y, width, height);
                line[x] = qRgb(bgr[2], bgr[1], bgr[0]);
            }
        }
        QBuffer out(&picture);
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, "jpg");
        writer.setQuality(90);
        writer.write(image);
        // The JPEG from QImageWriter is stripped of its Huffman tables, as MJPEG frames arrive.
        picture = withoutHuffmanTables(picture);
    } else {
        // Row padding, and the last column when the width is odd, keep the fill byte.
        picture = QByteArray(int(format.sizeimage), char(0xEE));
        auto *data = reinterpret_cast<unsigned char *>(picture.data());
        for (int y = 0; y < height; ++y) {
            unsigned char *row = data + size_t(y) * format.bytesperline;
            // Each pair of pixels is written as Y0 Cb Y1 Cr; the chroma comes from the left pixel
            // only.
            for (int x = 0; x + 1 < width; x += 2) {
                unsigned char y0, y1, cb, cr, unused;
                toYCbCr(colourAt(x, y, width, height), y0, cb, cr);
                toYCbCr(colourAt(x + 1, y, width, height), y1, unused, unused);
                row[x * 2] = y0;
                row[x * 2 + 1] = cb;
                row[x * 2 + 2] = y1;
                row[x * 2 + 3] = cr;
            }
        }
    }
    m_pictureFormat = format;
    m_picture = picture;
    return picture;
}

void VeskScriptedV4l2Device::fillQueued()
{
    if (!m_streaming || m_queued.empty())
        return;
    // Every frame of one fill uses the current format's picture.
    const QByteArray frame = picture(m_format);
    while (!m_queued.empty() && (m_frameLimit < 0 || m_filled < m_frameLimit)) {
        const int index = m_queued.front();
        m_queued.pop_front();
        Buffer &buffer = m_buffers[size_t(index)];
        // A picture larger than the buffer is cut to the buffer's length.
        const size_t size = std::min(size_t(frame.size()), buffer.memory->size());
        std::memcpy(buffer.memory->data(), frame.constData(), size);
        buffer.bytesUsed = quint32(size);
        if (m_shortFrames > 0) {
            --m_shortFrames;
            // A short frame reports 1 byte if compressed, otherwise half the copied size. The
            // memory is still fully written.
            buffer.bytesUsed = isCompressed(m_format.pixelformat) ? 1 : quint32(size / 2);
        }
        if (m_damagedFrames > 0) {
            --m_damagedFrames;
            buffer.flags |= V4L2_BUF_FLAG_ERROR;
        }
        buffer.sequence = m_sequence++;
        buffer.state = Buffer::Done;
        m_done.push_back(index);
        ++m_filled;
    }
    // Pollers are woken even when the frame limit let nothing be filled.
    notify();
}

int VeskScriptedV4l2Device::map(quint32 offset, size_t length, std::shared_ptr<std::vector<unsigned char>> &memory,
                                int &bufferIndex)
{
    QMutexLocker lock(&m_lock);
    if (m_unplugged)
        return -ENODEV;
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        Buffer &buffer = m_buffers[i];
        if (buffer.offset == offset) {
            // Any length from 1 up to the buffer size is accepted.
            if (length == 0 || length > buffer.memory->size())
                return -EINVAL;
            // Each mapping counts here until unmapped. REQBUFS refuses to run while any count is
            // above zero.
            ++buffer.mappings;
            memory = buffer.memory;
            bufferIndex = int(i);
            return 0;
        }
    }
    return -EINVAL;
}

void VeskScriptedV4l2Device::unmapped(int bufferIndex, const std::vector<unsigned char> *memory)
{
    QMutexLocker lock(&m_lock);
    // The memory must still be that buffer's. After buffers are reallocated or freed, unmapping an
    // old mapping does not touch the new buffer at that index.
    if (bufferIndex >= 0 && size_t(bufferIndex) < m_buffers.size()
        && m_buffers[size_t(bufferIndex)].memory.get() == memory)
        --m_buffers[size_t(bufferIndex)].mappings;
}

VeskScriptedV4l2Bus::~VeskScriptedV4l2Bus()
{
    // Eventfds still open are closed without notifying their devices.
    for (const auto &handle : m_handles)
        ::close(handle.first);
}

void VeskScriptedV4l2Bus::addNode(const QString &name, std::shared_ptr<VeskScriptedV4l2Device> device,
                                  const QString &idLink)
{
    QMutexLocker lock(&m_lock);
    const QString path = QStringLiteral("/dev/") + name;
    // Re-adding a name moves it to the end of the order and replaces its device. Example: adding
    // "video0" twice leaves one entry.
    m_order.removeAll(name);
    m_order.append(name);
    m_nodes.insert(path, std::move(device));
    if (!idLink.isEmpty())
        m_links.insert(idLink, path);
}

void VeskScriptedV4l2Bus::removeNode(const QString &name)
{
    std::shared_ptr<VeskScriptedV4l2Device> device;
    {
        QMutexLocker lock(&m_lock);
        const QString path = QStringLiteral("/dev/") + name;
        m_order.removeAll(name);
        device = m_nodes.take(path);
        // Every link that points to the removed path goes as well.
        for (auto link = m_links.begin(); link != m_links.end();) {
            if (link.value() == path)
                link = m_links.erase(link);
            else
                ++link;
        }
    }
    // Unplugged outside the bus lock. Handles that are still open keep the device alive through
    // their shared pointer and from now on get ENODEV.
    if (device)
        device->unplug();
}

int VeskScriptedV4l2Bus::openHandles() const
{
    QMutexLocker lock(&m_lock);
    return int(m_handles.size());
}

int VeskScriptedV4l2Bus::mappings() const
{
    QMutexLocker lock(&m_lock);
    return int(m_mappings.size());
}

QStringList VeskScriptedV4l2Bus::videoNodeNames()
{
    QMutexLocker lock(&m_lock);
    return m_order;
}

QMap<QString, QString> VeskScriptedV4l2Bus::idLinks()
{
    QMutexLocker lock(&m_lock);
    return m_links;
}

std::shared_ptr<VeskScriptedV4l2Device> VeskScriptedV4l2Bus::handleDevice(int fd) const
{
    QMutexLocker lock(&m_lock);
    const auto handle = m_handles.find(fd);
    return handle == m_handles.end() ? nullptr : handle->second;
}

int VeskScriptedV4l2Bus::open(const QString &path)
{
    std::shared_ptr<VeskScriptedV4l2Device> device;
    int fd;
    {
        QMutexLocker lock(&m_lock);
        // The path is looked up as an id link first and otherwise used as a device path.
        device = m_nodes.value(m_links.value(path, path));
        if (!device)
            return -ENOENT;
        // Nonblocking, so the drain read in poll returns at once when nothing is pending.
        fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0)
            return -errno;
        m_handles[fd] = device;
    }
    // Told outside the bus lock; the device takes its own.
    device->opened(fd, fd);
    return fd;
}

int VeskScriptedV4l2Bus::close(int fd)
{
    std::shared_ptr<VeskScriptedV4l2Device> device;
    {
        QMutexLocker lock(&m_lock);
        const auto handle = m_handles.find(fd);
        if (handle == m_handles.end())
            return -EBADF;
        device = handle->second;
        m_handles.erase(handle);
    }
    // The device forgets the handle before the number is closed, so a later open that reuses the
    // number cannot be confused with the old handle.
    device->closed(fd);
    ::close(fd);
    return 0;
}

int VeskScriptedV4l2Bus::ioctl(int fd, unsigned long request, void *arg)
{
    const std::shared_ptr<VeskScriptedV4l2Device> device = handleDevice(fd);
    return device ? device->ioctl(fd, request, arg) : -EBADF;
}

int VeskScriptedV4l2Bus::mmap(int fd, size_t length, long offset, void **address)
{
    *address = nullptr;
    const std::shared_ptr<VeskScriptedV4l2Device> device = handleDevice(fd);
    if (!device)
        return -EBADF;
    // Offsets must be non-negative multiples of PageSize, matching the offsets that REQBUFS hands
    // out.
    if (offset < 0 || offset % long(PageSize) != 0)
        return -EINVAL;
    std::shared_ptr<std::vector<unsigned char>> memory;
    int bufferIndex = -1;
    const int result = device->map(quint32(offset), length, memory, bufferIndex);
    if (result < 0)
        return result;
    QMutexLocker lock(&m_lock);
    *address = memory->data();
    // Keyed by address. The entry holds the device and the memory, so both stay alive until
    // munmap.
    m_mappings[memory->data()] = {device, memory, bufferIndex, length};
    return 0;
}

int VeskScriptedV4l2Bus::munmap(void *address, size_t length)
{
    Mapping mapping;
    {
        QMutexLocker lock(&m_lock);
        const auto found = m_mappings.find(address);
        // The length must equal the one given to mmap.
        if (found == m_mappings.end() || found->second.length != length)
            return -EINVAL;
        mapping = found->second;
        m_mappings.erase(found);
    }
    mapping.device->unmapped(mapping.bufferIndex, mapping.memory.get());
    return 0;
}

int VeskScriptedV4l2Bus::poll(pollfd *fds, int count, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Real fds are polled as the caller asked. Device handles are polled on their eventfd for
    // readability, which signals a change.
    std::vector<pollfd> waits(fds, fds + count);
    for (;;) {
        int ready = 0;
        bool own = false;
        for (int i = 0; i < count; ++i) {
            fds[i].revents = 0;
            waits[i] = fds[i];
            const std::shared_ptr<VeskScriptedV4l2Device> device = handleDevice(fds[i].fd);
            if (!device)
                continue;
            own = true;
            // The handle's eventfd says "something changed": drained, then the state is read.
            quint64 changes;
            // The nonblocking read resets the counter, so the next poll only wakes on a later
            // change.
            if (::read(fds[i].fd, &changes, sizeof changes) < 0) {
                // Nothing pending.
            }
            // The device state is masked to the caller's events, with the error bits always
            // allowed, as poll reports them.
            fds[i].revents = short(device->pollEvents(fds[i].fd) & (fds[i].events | POLLERR | POLLHUP | POLLNVAL));
            waits[i].events = POLLIN;
            if (fds[i].revents)
                ++ready;
        }
        int wait = timeoutMs;
        // Once a device handle is ready, a zero timeout still collects whatever the real fds have.
        if (ready > 0)
            wait = 0;
        else if (timeoutMs >= 0)
            wait = std::max(0, timeoutMs - int(clock.elapsed()));
        const int result = ::poll(waits.data(), nfds_t(count), wait);
        if (result < 0)
            return -errno;
        // Only handles that are not devices take their results from the real poll.
        for (int i = 0; i < count; ++i) {
            if (handleDevice(fds[i].fd))
                continue;
            fds[i].revents = waits[i].revents;
            if (fds[i].revents)
                ++ready;
        }
        // Returns once anything is ready, after a single pass when no device handles are involved,
        // or when the timeout has run out. A device wake that changed nothing the caller waits for
        // loops again with the time left. A negative timeout waits forever.
        if (ready > 0 || !own || (timeoutMs >= 0 && clock.elapsed() >= timeoutMs))
            return ready;
    }
}
