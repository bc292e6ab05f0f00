/*
 * Sits between a camera and its frame receiver, turning raw frames into RGB32 pictures of the
 * needed size. The constructor picks the camera's pixel format and a converter for it; prepare
 * checks the sizes, adds an RGB32 scaler when the converter cannot resize, and allocates the ring
 * of buffers; onGetFrame converts one frame into a ring buffer and passes it on with a rising id.
 * When run as a thread it polls the camera while it is started, pausing between polls at the rate
 * setFps set, under the mutex the two share.
 */
#include "veskcamerahelper.h"

#include "veskbuffer.h"
#include "veskcamera.h"
#include "veskgarbagecollector.h"
#include "veskimageconverter.h"
#include "veskimagetype.h"
#include "veskringbuffer.h"

#include <QMutexLocker>

#include <algorithm>

VeskCameraHelper::VeskCameraHelper(VeskCamera *camera)
    : m_camera(camera)
{
    // The format has to be set first because the converter is looked up from it; a format of -1
    // yields no converter, and prepare then fails.
    choosePixelFormat();
    m_converter = VeskImageConverterFactory::getImageConverter(m_camera->getPixelFormat(), ImageType::RGB32);
}

VeskCameraHelper::~VeskCameraHelper()
{
    // Waits for the polling loop to end before freeing the converter and scaler it uses.
    wait();
    if (m_ring)
        VeskGarbageCollector::getInstance()->add(m_ring);
    delete m_converter;
    delete m_scaler;
}

void VeskCameraHelper::choosePixelFormat()
{
    int chosen = -1;
    const QList<int> formats = m_camera->getSupportedPixelFormats();
    for (int code : formats) {
        // The first code in the camera's own order that falls within 0 to 12 wins.
        if (code >= 0 && code <= 12) {
            chosen = code;
            break;
        }
    }
    m_camera->setPixelFormat(chosen);
}

bool VeskCameraHelper::prepare()
{
    if (!m_converter)
        return false;
    const QSize in = m_camera->getRealDimensions();
    const QSize out = m_camera->getNeededDimensions();
    // The 4096 bound also keeps the buffer size within int: 4096 x 4096 x 4 is 67,108,864.
    if (in.width() <= 0 || in.height() <= 0 || out.width() <= 0 || out.height() <= 0
        || std::max({in.width(), in.height(), out.width(), out.height()}) > VeskVideoLimits::MaxSide)
        return false;
    m_inWidth = in.width();
    m_inHeight = in.height();
    m_outWidth = out.width();
    m_outHeight = out.height();
    // Example: a 1280 x 720 YUYV camera asked for 640 x 480 gets an RGB32 resizer, because its
    // converter cannot resize; a JPEG converter scales by itself.
    if (in != out && !m_converter->resizeAvailable()) {
        m_needsScaling = true;
        m_scaler = VeskImageConverterFactory::getImageConverter(ImageType::RGB32, ImageType::RGB32);
        if (!m_scaler)
            return false;
    }
    // Each buffer fits the larger of the input and output pictures because scaling happens in
    // place: 1280 x 720 x 4 = 3,686,400 bytes against 640 x 480 x 4 = 1,228,800.
    const int size = std::max(m_inWidth * m_inHeight * 4, m_outWidth * m_outHeight * 4);
    m_ring = new VeskRingBuffer(RingSize, size);
    return true;
}

void VeskCameraHelper::onGetFrame(VeskBuffer *frame)
{
    if (!m_ring || !frame)
        return;
    VeskBuffer *buffer = m_ring->tryGetBuffer();
    if (!buffer)
        return;
    if (m_needsScaling) {
        // The first pass writes at the input size, and the scaler then rewrites the same buffer at
        // the output size.
        m_converter->convert(m_inWidth, m_inHeight, frame, buffer, -1, -1);
        m_scaler->convert(m_inWidth, m_inHeight, buffer, buffer, m_outWidth, m_outHeight);
    } else {
        m_converter->convert(m_inWidth, m_inHeight, frame, buffer, m_outWidth, m_outHeight);
    }
    VeskCameraFrameReceiver *receiver = m_camera->getFrameReceiver();
    if (!receiver) {
        // With no receiver the buffer goes straight back to the ring.
        buffer->release();
        return;
    }
    // fetch_add returns the value before the increment, so the first frame gets id 0.
    const quint64 id = m_frameCounter.fetch_add(1);
    receiver->newFrame(buffer, m_outWidth, m_outHeight, id);
}

bool VeskCameraHelper::isCpuOverloaded() const
{
    // More than 3 of the 16 buffers still held means the receiver is falling behind.
    return m_ring && m_ring->countUsed() > 3;
}

void VeskCameraHelper::setFps(int fps)
{
    QMutexLocker lock(&m_mutex);
    m_pollingRate = fps;
}

void VeskCameraHelper::run()
{
    // prepare runs only on the first start; a later run reuses the ring.
    if (!m_ring && !prepare())
        return;
    while (m_camera->isStarted()) {
        std::unique_ptr<VeskBuffer> frame = m_camera->getFrame();
        if (frame && frame->isValid()) {
            m_invalidFrames = 0;
            onGetFrame(frame.get());
        } else if (++m_invalidFrames > 30) {
            m_camera->setStarted(false);
            return;
        }
        // The lock is held through the pause, so setFps waits until it ends. Example: 25 fps gives
        // 40,000 microseconds; a rate of zero or less means no pause.
        QMutexLocker lock(&m_mutex);
        if (m_pollingRate > 0)
            QThread::usleep(static_cast<unsigned long>(1000000.0 / m_pollingRate));
    }
}
