/*
 * Builds synthetic frames of eight colour bars over a black bottom band, as packed YUYV or
 * four-byte BGRx, and hands them out from getFrame. start creates a capture helper that drives the
 * polling, and stop waits for it, deletes it and returns its last frame id. Each frame draws one
 * row and copies it down, and a shift counter advanced per frame scrolls the bars. Tests can queue
 * valid and invalid answers under a mutex; each getFrame call consumes one.
 */
#include "vesktestpatterncamera.h"

#include "veskbuffer.h"
#include "veskcamerahelper.h"
#include "veskimagetype.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

const unsigned char Bars[8][3] = {
    // B, G, R
    {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0}, {255, 0, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0},
};

unsigned char clampByte(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Full-range BT.601, the inverse of what the packed 4:2:2 converters apply.
void toYuv(const unsigned char bgr[3], unsigned char &y, unsigned char &u, unsigned char &v)
{
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    // Coefficients are scaled by 256, with +128 to round. For white, Y = (256 * 255 + 128) >> 8 =
    // 255, and the U and V sums are 0, so both come out as 128.
    y = clampByte((77 * r + 150 * g + 29 * b + 128) >> 8);
    u = clampByte(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
    v = clampByte(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
}

} // namespace

VeskTestPatternCamera::VeskTestPatternCamera(int code, const QSize &size)
    : m_code(code)
    , m_size(size)
{ }

VeskTestPatternCamera::~VeskTestPatternCamera()
{
    stop();
}

void VeskTestPatternCamera::barColour(int i, unsigned char bgr[3])
{
    for (int c = 0; c < 3; ++c)
        bgr[c] = Bars[i & 7][c];
}

bool VeskTestPatternCamera::start(int width, int height, int fps)
{
    if (m_helper)
        return false;
    m_neededWidth = width;
    m_neededHeight = height;
    m_realWidth = m_size.width();
    m_realHeight = m_size.height();
    m_fps = fps;
    auto *helper = new VeskCameraHelper(this);
    if (!helper->prepare()) {
        delete helper;
        return false;
    }
    m_helper = helper;
    m_helper->setFps(fps);
    setStarted(true);
    m_helper->start();
    return true;
}

void VeskTestPatternCamera::setFrameRate(int fps)
{
    m_fps = fps;
    if (m_helper)
        m_helper->setFps(fps);
}

std::unique_ptr<VeskBuffer> VeskTestPatternCamera::getFrame()
{
    {
        QMutexLocker lock(&m_scriptLock);
        // A false entry returns null without drawing a frame, counting it or advancing the shift.
        if (!m_script.empty()) {
            const bool valid = m_script.front();
            m_script.pop_front();
            if (!valid)
                return nullptr;
        }
    }
    const int w = m_size.width(), h = m_size.height();
    // Any code other than YUYV is drawn as four bytes per pixel.
    const int bytesPerPixel = m_code == ImageType::YUYV ? 2 : 4;
    auto frame = std::make_unique<VeskBuffer>(static_cast<long>(w) * h * bytesPerPixel, false);
    unsigned char *row = frame->getData();
    for (int x = 0; x < w; ++x) {
        unsigned char bgr[3];
        // With w = 640 and m_shift = 0, columns 0..79 are bar 0 and columns 80..159 are bar 1;
        // each later frame moves the bars one column left.
        barColour(((x + m_shift) % w) * 8 / w, bgr);
        if (m_code == ImageType::YUYV) {
            unsigned char y, u, v;
            toYuv(bgr, y, u, v);
            row[x * 2] = y;
            // Pairs share their chroma: the left pixel's stands for both.
            if (!(x & 1)) {
                row[x * 2 + 1] = u;
                // Keeps the V of a trailing even pixel on an odd width inside the row.
                if (x + 1 < w)
                    row[x * 2 + 3] = v;
            }
        } else {
            row[x * 4] = bgr[0];
            row[x * 4 + 1] = bgr[1];
            row[x * 4 + 2] = bgr[2];
            row[x * 4 + 3] = 0;
        }
    }
    const long rowBytes = static_cast<long>(w) * bytesPerPixel;
    // The bottom eighth is black, so a picture upside down shows.
    const int barRows = h - h / 8;
    for (int y = 1; y < h; ++y) {
        unsigned char *target = frame->getData() + y * rowBytes;
        if (y < barRows) {
            std::copy(row, row + rowBytes, target);
        } else if (m_code == ImageType::YUYV) {
            for (long i = 0; i < rowBytes; i += 2) {
                // Black in YUYV is luma 0 with both chroma bytes at the neutral 128.
                target[i] = 0;
                target[i + 1] = 128;
            }
        } else {
            std::fill(target, target + rowBytes, 0);
        }
    }
    ++m_shift;
    m_served.fetch_add(1);
    return frame;
}

quint64 VeskTestPatternCamera::stop()
{
    if (!m_helper)
        return 0;
    setStarted(false);
    m_helper->wait();
    const quint64 last = m_helper->getLastFrameId();
    delete m_helper;
    m_helper = nullptr;
    return last;
}

bool VeskTestPatternCamera::isCpuOverloaded()
{
    return m_helper && m_helper->isCpuOverloaded();
}

QList<int> VeskTestPatternCamera::getSupportedPixelFormats()
{
    return {m_code};
}

QList<QSize> VeskTestPatternCamera::getSupportedResolutions()
{
    return {m_size};
}

void VeskTestPatternCamera::scriptFrames(const QList<bool> &valid)
{
    QMutexLocker lock(&m_scriptLock);
    // Entries are appended, so repeated calls extend the queue.
    m_script.insert(m_script.end(), valid.begin(), valid.end());
}
