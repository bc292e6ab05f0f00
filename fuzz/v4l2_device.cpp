// A camera's answers as the fuzzer sees them: capabilities, formats, sizes, the negotiated
// format, buffers and frames of a V4L2 node, in the byte form of VeskV4l2ByteIo.
#include "veskfuzz.h"

#include "veskbuffer.h"
#include "veskv4l2bytes.h"
#include "veskv4l2camera.h"
#include "veskv4l2camerafinder.h"

#include "vesktimescale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

class ReleasingReceiver : public VeskCameraFrameReceiver
{
public:
    void newFrame(VeskBuffer *frame, int, int, quint64) override { frame->release(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    // The capture helper's rings go to the garbage collector, which frees one a tick: a
    // tick of a millisecond, run below, keeps the fuzzer's memory flat.
    static const bool fastCollector = [] {
        VeskTimeScale::setFactor(0.001);
        return true;
    }();
    Q_UNUSED(fastCollector)
    auto io = std::make_shared<VeskV4l2ByteIo>(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    {
        VeskV4l2CameraFinder finder(io);
        qDeleteAll(finder.getCameras());
    }
    ReleasingReceiver receiver;
    VeskV4l2Camera camera(io, QStringLiteral("/dev/video0"));
    camera.setFrameReceiver(&receiver);
    if (camera.start(352, 288, 15)) {
        // Used-up bytes read as an unplugged device, which ends the capture thread.
        while (camera.isStarted())
            QThread::yieldCurrentThread();
    }
    camera.stop();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return 0;
}
