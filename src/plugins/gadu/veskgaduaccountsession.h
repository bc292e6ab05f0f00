#pragma once

#include "veskgadudcc.h"
#include "veskgaduprotocolhandler.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>

class VeskAccountConnection;
class VeskGaduPacketReader;
class VeskGaduProtocolNew;
class VeskGaduAvatars;
class VeskOAuth;

// A message waiting for the server's acknowledgement.
struct VeskGaduPendingMessage
{
    QString to;
    QString text;
    QString resource;
    // The send it came from (VeskSendTicket), reported with the acknowledgement.
    quint64 ticket = 0;
};

// One account's login and life on the server: the packet reader's handler. The protocol's
// session table owns it; it is deleted later, never from under its own reader.
class VeskGaduAccountSession : public QObject, public VeskGaduProtocolHandler
{
    Q_OBJECT

public:
    // Questions to the user: one box open per account at a time (each runs its own loop, so
    // a second would nest inside it); the rest wait, a bounded number of each kind. Offers
    // beyond are refused to the peer, messages of conferences beyond are dropped.
    static constexpr int maxQueuedOffers = 8;
    static constexpr int maxQueuedConferences = 8;
    // Messages kept for one conference while its question waits.
    static constexpr int maxHeldConferenceMessages = 50;
    // The oldest refusals are forgotten beyond this.
    static constexpr int maxDeclinedConferences = 256;
    // Picture requests this side has open at once, and how long one waits for its data.
    static constexpr int maxPictureRequests = 16;
    static constexpr int pictureRequestLifetime = 60000;

    VeskGaduAccountSession(VeskAccountConnection *connection, VeskGaduProtocolNew *protocol);
    ~VeskGaduAccountSession() override;

    VeskAccountConnection *connection() const { return m_connection; }
    void feed(const QByteArray &bytes);
    // Taken out of the table: reads and answers nothing any more.
    void retire();
    bool isRetired() const { return m_retired; }
    QList<VeskGaduSessionInfo> otherSessions() const { return m_otherSessions; }
    // The client of the network's HTTP interface, from the accepted login on.
    VeskOAuth *oauth() const { return m_oauth; }
    // The contacts' avatar queue; null once the session has ended.
    VeskGaduAvatars *avatars() const { return m_avatars; }

    // Message numbers rise strictly within a session, so that one acknowledgement settles
    // exactly one message: the clock's seconds, or the last number + 1 when not larger.
    quint32 nextSequence();
    void addPending(quint32 sequence, const VeskGaduPendingMessage &message);
    int pendingCount() const { return m_pending.size(); }
    // Every message still waiting, oldest first; the table is left empty.
    QList<VeskGaduPendingMessage> takePending();

    // Conference id to the numbers of the other participants.
    QHash<QString, QList<quint32>> conferences;
    QStringList declinedConferences;
    QStringList joinedConferences;

    // Pictures this account sent, by (peer, CRC-32), to answer that peer's requests.
    QHash<QPair<quint32, quint32>, QString> sentPictures;
    // Picture requests this session made, not yet answered and not expired.
    int pendingPictureCount() const;
    // Questions asked or waiting to be asked.
    int queuedQuestionCount() const { return m_questionQueue.size() + (m_asking ? 1 : 0); }

    // Direct transfers: the offer waiting for the server's id, the records and their
    // connections by transfer id. The connections end with the session.
    VeskGaduUin pendingOfferRecipient;
    QString pendingOfferPath;
    QHash<quint64, VeskGaduTransfer> transfers;
    QHash<quint64, QPointer<VeskGaduDcc>> dccs;
    // Forgets a transfer; its connection is deleted by the loop, or with the session when
    // that comes first (nothing of the library may wait for a loop that runs after unload).
    void forgetTransfer(quint64 id);
    QList<QPointer<VeskGaduDcc>> leavingDccs;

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
    struct HeldMessage
    {
        QString from;
        QString text;
        QString stamp;
    };
    struct ConferenceQuestion
    {
        QStringList names;
        QStringList sortedIds;
        QList<quint32> numbers;
        QList<HeldMessage> held;
    };

    void readerFailed();
    bool live() const;
    void askConference(const QString &id);
    // Opens an incoming conference: announced, its participants kept, marked as joined.
    // False when the session did not survive the announcement.
    bool openConference(const QString &id, const QStringList &sortedIds, const QList<quint32> &numbers);
    bool acceptedByRoster(const QString &id) const;
    void askOffer(quint64 id, const QString &shownName);
    struct QueuedQuestion
    {
        bool offer = false;
        quint64 transferId = 0;
        QString text; // the conference id, or the offered file's name as shown
    };
    int queued(bool offers) const;
    // Asks the next waiting question on a later turn of the loop, unless one is open.
    void scheduleQuestion();
    void askNext();
    void expirePictureRequests();
    void endTransfers();

    VeskOAuth *m_oauth = nullptr;
    QMultiHash<quint32, VeskGaduPendingMessage> m_pending;
    quint32 m_lastSequence = 0;
    QHash<QString, ConferenceQuestion> m_questions;
    QList<QueuedQuestion> m_questionQueue;
    bool m_asking = false;
    bool m_questionScheduled = false;
    // (peer, size, CRC-32) to the request's expiry.
    QHash<QString, QDeadlineTimer> m_pictureRequests;

    VeskGaduPacketReader *m_reader;
    VeskAccountConnection *m_connection;
    VeskGaduProtocolNew *m_protocol;
    VeskGaduAvatars *m_avatars;
    QList<VeskGaduSessionInfo> m_otherSessions;
    bool m_retired = false;
};
