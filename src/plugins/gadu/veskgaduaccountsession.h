#pragma once

#include "veskgaduprotocolhandler.h"

#include <QList>
#include <QObject>

class VeskAccountConnection;
class VeskGaduPacketReader;
class VeskGaduProtocolNew;

// One account's login and life on the server: the packet reader's handler. The protocol's
// session table owns it; it is deleted later, never from under its own reader.
class VeskGaduAccountSession : public QObject, public VeskGaduProtocolHandler
{
    Q_OBJECT

public:
    VeskGaduAccountSession(VeskAccountConnection *connection, VeskGaduProtocolNew *protocol);
    ~VeskGaduAccountSession() override;

    VeskAccountConnection *connection() const { return m_connection; }
    void feed(const QByteArray &bytes);
    // Taken out of the table: reads and answers nothing any more.
    void retire();
    bool isRetired() const { return m_retired; }
    QList<VeskGaduSessionInfo> otherSessions() const { return m_otherSessions; }

    void welcomeReceived(quint32 seed) override;
    void loginSucceeded() override;
    void loginFailed() override;
    void apiReplyReceived(const VeskXmlNode &root) override;
    void contactStatusReceived(const VeskGaduUin &contact, const VeskGaduStatus &status) override;
    void messageReceived(const VeskGaduUin &sender, const QString &text, quint32 time, quint32 packetType) override;
    void conferenceMessageReceived(const VeskGaduUin &sender, const QList<VeskGaduUin> &recipients, const QString &text,
                                   quint32 time) override;
    void userlistReplyReceived(const QByteArray &data) override;
    void imageReferenceReceived(const VeskGaduUin &sender, quint32 size, quint32 crc) override;
    void imageRequestReceived(const VeskGaduUin &sender, quint32 size, quint32 crc) override;
    void imageDataReceived(const VeskGaduUin &sender, const QString &fileName, const QByteArray &data) override;
    void messageAckReceived(const VeskGaduUin &recipient, quint32 status, quint32 sequence) override;
    void dccIdReceived(quint64 transferId, quint32 kind) override;
    void dccOfferReceived(quint64 transferId, const VeskGaduUin &sender, const QString &fileName,
                          quint64 fileSize) override;
    void dccAcceptReceived(quint64 transferId, const VeskGaduUin &peer, quint32 offset) override;
    void dccRejectReceived(quint64 transferId, const VeskGaduUin &peer) override;
    void dccAbortedReceived(quint64 transferId) override;
    void dccPeerAddressReceived(quint64 transferId, const VeskGaduUin &peer, const QString &address, int port) override;
    void dccRelayRequested(quint64 transferId, const VeskGaduUin &peer) override;
    void xmlActionReceived(const QByteArray &payload) override;
    void typingReceived(const VeskGaduUin &peer, int typingValue) override;
    void rawPacketReceived(quint32 type, const QByteArray &payload) override;
    void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &sessions) override;
    void disconnectingReceived() override;
    void userDataReceived(const QByteArray &payload) override;

private:
    void readerFailed();
    bool live() const;

    VeskGaduPacketReader *m_reader;
    VeskAccountConnection *m_connection;
    VeskGaduProtocolNew *m_protocol;
    QList<VeskGaduSessionInfo> m_otherSessions;
    bool m_retired = false;
};
