/*
 * Records through a QAudioInput that lives on a thread of its own. start moves a context object to
 * that thread and builds the input there in a blocking queued call, so it returns only once the
 * input has started or failed. Each readyRead on that thread feeds the bytes read to the framer,
 * which calls the receiver on the same thread. stop deletes the input there, ends the thread and
 * returns the last delivered id.
 */
#include "veskqtrawaudiorecorder.h"

#include "veskqtaudioformat.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>

VeskQtRawAudioRecorder::VeskQtRawAudioRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes)
    : m_rate(rate)
    , m_framer(receiver, bufferBytes)
{
    m_thread.setObjectName(QStringLiteral("audio recorder"));
}

VeskQtRawAudioRecorder::~VeskQtRawAudioRecorder()
{
    stop();
}

bool VeskQtRawAudioRecorder::start()
{
    stop();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    const QAudioFormat format = veskMonoAudioFormat(m_rate);
    if (device.isNull() || !device.isFormatSupported(format))
        return false;
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Captured by reference: the blocking call waits for the lambda, so this local still exists
    // when the other thread writes it.
    bool started = false;
    QMetaObject::invokeMethod(
        m_context,
        [this, device, format, &started] {
            m_input = new QAudioInput(device, format);
            QIODevice *source = m_input->start();
            if (!source)
                return;
            // The context object as receiver makes the slot run on the recorder thread.
            QObject::connect(source, &QIODevice::readyRead, m_context, [this, source] {
                const QByteArray samples = source->readAll();
                m_framer.append(samples.constData(), samples.size());
            });
            started = true;
        },
        Qt::BlockingQueuedConnection);
    // The thread and context are already running after a failed start; stop takes them down again.
    if (!started)
        stop();
    return started;
}

void VeskQtRawAudioRecorder::setBufferSize(int bytes)
{
    m_framer.setBufferSize(bytes);
}

qint64 VeskQtRawAudioRecorder::stop()
{
    if (m_context) {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                if (m_input)
                    m_input->stop();
                delete m_input;
                m_input = nullptr;
            },
            Qt::BlockingQueuedConnection);
        // Deleted as the thread finishes.
        m_context->deleteLater();
        m_context = nullptr;
        m_thread.quit();
        // After wait the thread has ended, so no slot can still be feeding the framer.
        m_thread.wait();
    }
    return m_framer.lastDeliveredId();
}
