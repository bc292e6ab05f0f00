#pragma once

#include "veskp2psingleconnectioninfo.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class VeskP2PConnection;
class VeskP2PCore;
class VeskP2PTransmission;

// Watches one request record from its first attempt to its end. The driving side (the
// client asked to connect) tries the methods of its list one after the other; the waiting
// side follows the peer's offers and gives up when none has succeeded for a while after
// the last one. The outcome becomes the core's progress, failure and establishment signals.
class VeskP2PTester : public QObject
{
    Q_OBJECT

public:
    static constexpr int WaitingTimeout = 120000;
    static constexpr int MethodCount = 6;

    VeskP2PTester(VeskP2PSingleConnectionInfo *info, VeskP2PCore *core);
    ~VeskP2PTester() override;

    // Driving side: starts the next method; false when the list is exhausted.
    bool tryNext();
    void attach(VeskP2PConnection *connection);
    // Ends the attempt at once: its connections and transmission go, nothing more is
    // emitted, and the record is left to its owner.
    void abort();
    // Unload: the same, without deferring anything.
    void shutDown();
    // The attempts attached so far go at once, and nothing is emitted; the watcher stays
    // for the next one. Not for a call out of one of those attempts.
    void dropAttempts() { dropConnections(true); }

    VeskP2PSingleConnectionInfo *record() const { return info.get(); }
    bool isEnded() const { return ended; }

private slots:
    void timeout();
    void connectionFailed();
    void connectionEstablished(VeskP2PTransmission *transmission);

private:
    void end();
    void dropConnections(bool now);
    int nextMethod() const;

    int method = 0;
    int step = 0;
    int total = 0;
    QTimer *timer = nullptr;
    VeskP2PCore *core;
    VeskP2PSingleConnectionInfo::Handle info;
    bool aborted = false;
    bool ended = false;
    QList<QPointer<VeskP2PConnection>> attached;
};
