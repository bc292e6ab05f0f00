#pragma once

#include "veskplugin.h"
#include "veskxmlnode.h"

#include <QList>
#include <QPointer>
#include <QString>

class VeskAccountConnection;
class VeskP2PSingleConnectionInfo;
class VeskP2PTransmission;

// What the fixture clients of the P2P core offer the tests. "P2PTestClient" offers "p2p"
// and stands for a client plug-in: it makes and owns request records, emits the three
// requests when told and records the core's six signals. "DcTestClient" offers "dc" and
// asks for addresses. "P2PDcTestClient" offers both; "P2PNoTryClient" offers "p2p" but
// never registers "p2p_try_connect".
class VeskP2PFixtureClient : public VeskPlugin
{
public:
    struct Event
    {
        QString signal;
        QList<VeskArg> args;
    };

    // A record owned by the client until deleteRecord; the client answers offers whose
    // key is a record's key as the client base does (state 4, "p2p_init_connection").
    virtual VeskP2PSingleConnectionInfo *makeRecord(VeskAccountConnection *account, const QString &peerId,
                                                    const QString &key, int attemptFlag) = 0;
    virtual void deleteRecord(VeskP2PSingleConnectionInfo *record) = 0;
    virtual void tryConnect(VeskP2PSingleConnectionInfo *record) = 0;
    virtual void abortConnect(VeskP2PSingleConnectionInfo *record) = 0;
    // Aborts the record from inside the receiver of its first progress signal.
    virtual void abortOnProgress(VeskP2PSingleConnectionInfo *record) = 0;
    virtual void requestAddress(const QString &id, int kind) = 0;
    // Whether offers for known keys are answered with "p2p_init_connection" (on by default).
    virtual void setAnswerOffers(bool answer) = 0;

    // The core's signals heard so far, in order.
    virtual QList<Event> events() const = 0;
    virtual QList<Event> events(const QString &signal) const = 0;
    virtual void clearEvents() = 0;
    // The transmission handed over for a record; null when none or once it is gone.
    virtual QPointer<VeskP2PTransmission> transmission(VeskP2PSingleConnectionInfo *record) const = 0;
    // Payloads received over the record's transmission, and whether it disconnected.
    virtual QList<QByteArray> received(VeskP2PSingleConnectionInfo *record) const = 0;
    virtual bool disconnectedSeen(VeskP2PSingleConnectionInfo *record) const = 0;
};
