/*
 * Declares the callback interface through which the packet reader hands decoded server traffic to
 * the account session, with one pure virtual method per event. The events are login progress,
 * contact statuses, messages and their acknowledgements, contact list replies, pictures,
 * file-transfer negotiation, typing, XML actions, user data, multilogon, disconnection and raw
 * packets. VeskGaduSessionInfo carries one entry of the multilogon list, and its id is what the
 * menu's logout entries send back to the server.
 */
#pragma once

#include "veskgadutypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

class VeskXmlNode;

// Another session of the same account, as the multilogon information lists it.
struct VeskGaduSessionInfo
{
    QString text; // client name, " ip:", dotted address
    // The id logoutSession sends back to end that session. The menu passes it as a signed 64-bit
    // argument, and logoutSession casts it back to unsigned.
    quint64 id = 0;
};

// What the packet reader delivers; the account session implements it. Contacts built by
// the reader carry user type 3.
class VeskGaduProtocolHandler
{
public:
    // Virtual so that deleting an implementer through this interface also runs the implementer's
    // destructor.
    virtual ~VeskGaduProtocolHandler();

    virtual void welcomeReceived(quint32 seed) = 0;
    virtual void loginSucceeded() = 0;
    virtual void loginFailed() = 0;
    virtual void apiReplyReceived(const VeskXmlNode &root) = 0;
    virtual void contactStatusReceived(const VeskGaduUin &contact, const VeskGaduStatus &status) = 0;
    virtual void messageReceived(const VeskGaduUin &sender, const QString &text, quint32 time, quint32 packetType) = 0;
    virtual void conferenceMessageReceived(const VeskGaduUin &sender, const QList<VeskGaduUin> &recipients,
                                           const QString &text, quint32 time) = 0;
    virtual void userlistReplyReceived(const QByteArray &data) = 0;
    virtual void imageReferenceReceived(const VeskGaduUin &sender, quint32 size, quint32 crc) = 0;
    virtual void imageRequestReceived(const VeskGaduUin &sender, quint32 size, quint32 crc) = 0;
    virtual void imageDataReceived(const VeskGaduUin &sender, const QString &fileName, const QByteArray &data) = 0;
    virtual void messageAckReceived(const VeskGaduUin &recipient, quint32 status, quint32 sequence) = 0;
    virtual void dccIdReceived(quint64 transferId, quint32 kind) = 0;
    virtual void dccOfferReceived(quint64 transferId, const VeskGaduUin &sender, const QString &fileName,
                                  quint64 fileSize) = 0;
    virtual void dccAcceptReceived(quint64 transferId, const VeskGaduUin &peer, quint32 offset) = 0;
    virtual void dccRejectReceived(quint64 transferId, const VeskGaduUin &peer) = 0;
    virtual void dccAbortedReceived(quint64 transferId) = 0;
    virtual void dccPeerAddressReceived(quint64 transferId, const VeskGaduUin &peer, const QString &address,
                                        int port) = 0;
    virtual void dccRelayRequested(quint64 transferId, const VeskGaduUin &peer) = 0;
    virtual void xmlActionReceived(const QByteArray &payload) = 0;
    virtual void typingReceived(const VeskGaduUin &peer, int typingValue) = 0;
    virtual void rawPacketReceived(quint32 type, const QByteArray &payload) = 0;
    virtual void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &sessions) = 0;
    virtual void disconnectingReceived() = 0;
    virtual void userDataReceived(const QByteArray &payload) = 0;
};
