#pragma once

#include "veskgui.h"
#include "veskguieventsreceiver.h"
#include "veskp2pengine.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmission.h"
#include "veskvvstreamtransmitter.h"

#include <QObject>
#include <QPointer>

class QTimer;
class VeskSignalEmiter;
class VeskVideoEngine;
class VeskVoipEngine;

// The media session of one video or voice chat request: runs the video and voice engines
// over the request's one transmission, multiplexes their packets, measures congestion once
// a second and ends the session in an order that lets camera and recorder finish first.
// From start it owns the transmission.
class VeskVideoVoipEngine : public QObject,
                            public VeskVVStreamTransmitter,
                            public VeskGuiEventsReceiver,
                            public VeskP2PEngine
{
    Q_OBJECT

public:
    enum Media { VideoMedia = 1, VoiceMedia = 2 };
    // In flight at a tick from which both engines are told to reduce.
    static constexpr int CongestionLimit = 5;

    VeskVideoVoipEngine(VeskSignalEmiter *emiter, VeskP2PSingleConnectionInfo *info, int media,
                        QObject *parent = nullptr);
    ~VeskVideoVoipEngine() override;

    void setGui(const VeskGui &gui);
    // The plug-in that made the engine goes: nothing is told to it any more, also not by an
    // engine whose deletion is still to come.
    void dropEmiter() { m_emiter = nullptr; }

    void send(QByteArray &packet, int source) override;
    int headerSize() override;
    void close() override;
    void finished(int source) override;

    void guiValueChanged(QString guiName, QString widget, VeskArg value) override;
    void guiClosed(QString guiName) override;

    void start(VeskP2PTransmission *transmission) override;
    void stop() override;
    void deleteLater() override;

    void setVideoPaused(bool pause);
    void setVoicePaused(bool pause);

    VeskVideoEngine *video() const { return m_video; }
    VeskVoipEngine *voice() const { return m_voice; }
    int media() const { return m_media; }
    int packetsInFlight() const { return m_packetsInFlight; }
    bool isRunning() const { return m_running; }
    VeskP2PTransmission *transmission() const { return m_transmission; }

public slots:
    void receiveData(QByteArray &packet);
    void connected(VeskP2PTransmission *transmission);
    void disconnected();
    void sentData();
    void timeout();

private:
    void setChecked(const QString &widget, bool checked);
    void stopEngines();

    VeskSignalEmiter *m_emiter;
    VeskP2PSingleConnectionInfo::Handle m_info;
    VeskVideoEngine *m_video;
    VeskVoipEngine *m_voice;
    int m_media;
    QPointer<VeskP2PTransmission> m_transmission;
    VeskGui m_gui;
    int m_packetsInFlight = 0;
    bool m_running = false;
    bool m_videoStarted = false;
    bool m_voiceStarted = false;
    bool m_enginesStopped = false;
    QTimer *m_timer = nullptr;
    // After our close packet: how long a silent peer may keep the channel.
    QTimer *m_closeWait = nullptr;
};
