#pragma once

#include "veskaudioframer.h"
#include "veskrawaudiorecorder.h"

#include <QThread>

class QAudioInput;
class VeskAudioFrameReceiver;

// Records with QAudioInput on a thread of its own, so receivers are called there and a
// busy GUI thread loses no samples.
class VeskQtRawAudioRecorder : public VeskRawAudioRecorder
{
public:
    VeskQtRawAudioRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes);
    ~VeskQtRawAudioRecorder() override;

    bool start() override;
    void setBufferSize(int bytes) override;
    qint64 stop() override;

private:
    int m_rate;
    VeskAudioFramer m_framer;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    QAudioInput *m_input = nullptr;
};
