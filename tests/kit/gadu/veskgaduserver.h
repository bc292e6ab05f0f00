#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QHostAddress;
class QTcpSocket;
class VeskGaduServerPrivate;

// A scripted Gadu-Gadu server on loopback, written from the protocol's wire tables: it
// greets every connection with a set seed, checks the login's SHA-1 hash against the
// passwords it knows, keeps each connection's notify list and reports the statuses a test
// sets, records every frame, and lets a test inject packets, trickle its bytes and drop
// connections. It routes messages, pictures and typing notices between its accounts and
// brokers direct transfers (ids, offers, answers and connection details). Plain TCP, TLS
// with the kit's "localhost" certificate behind an HTTP CONNECT proxy that the server
// plays itself (clients reach it as their proxy), or TLS straight away.
class VeskGaduServer : public QObject
{
    Q_OBJECT

public:
    enum Mode { Plain, Tls, TlsDirect };

    struct Frame
    {
        quint32 type = 0;
        QByteArray payload;
    };

    // What a login packet carried.
    struct Login
    {
        quint32 uin = 0;
        QByteArray hash; // 64 bytes as sent
        quint32 statusWord = 0;
        quint32 flags = 0;
        int maximumImageSize = 0;
        QString description;
        bool accepted = false;
        int connection = -1;
    };

    // A status the server reports for a number: the wire's status word and description.
    struct Status
    {
        quint32 word = 0x0001;
        QString description;
        bool ciphered = false;
    };

    // One other session in a multilogon report.
    struct OtherSession
    {
        quint32 address = 0; // first octet in the high byte: 0x7f000001 is 127.0.0.1
        quint64 id = 0;
        QByteArray name;
    };

    explicit VeskGaduServer(Mode mode = Plain, QObject *parent = nullptr);
    ~VeskGaduServer() override;

    bool listen();
    // On a chosen loopback address and port (port 443 needs the right to bind it).
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    void setSeed(quint32 seed) { m_seed = seed; }
    quint32 seed() const { return m_seed; }
    void addAccount(quint32 uin, const QByteArray &password);
    // Refuses every login whatever the hash says.
    void setRefuseAll(bool refuse) { m_refuseAll = refuse; }
    // Sends no welcome to new connections.
    void setSilent(bool silent) { m_silent = silent; }
    // Writes everything it sends this many bytes at a time (0: at once).
    void setTrickle(int bytes) { m_trickle = bytes; }

    // The status word of a code 0..6 with or without a description, as the wire has it.
    static quint32 statusWord(int code, bool withDescription);
    // Reports the status of uin to every connection whose notify list holds it (0x36),
    // and keeps it for notify replies (0x37).
    void setStatus(quint32 uin, const Status &status);

    int connectionCount() const;
    // Connections accepted so far, open or not (indexes from 0).
    int acceptedCount() const { return m_accepted; }
    bool isOpen(int connection) const;
    QList<Frame> frames(int connection) const;
    QList<quint32> frameTypes(int connection) const;
    QList<Login> logins() const { return m_logins; }
    // TLS mode: the targets of the CONNECT requests ("host:port"), and the connections
    // whose TLS handshake completed.
    QStringList connectTargets() const { return m_targets; }
    int encryptedCount() const { return m_encrypted; }
    // The notify list of a connection: uin to user type.
    QHash<quint32, int> notifyList(int connection) const;
    // Notify frames in order: types 0x0d, 0x0e, 0x0f, 0x10, 0x12.
    QList<Frame> notifyFrames(int connection) const;

    // Messages (0x2d) go to the recipient's connections as 0x2e and to the sender's other
    // connections as 0x5a; the sender gets 0x05 with this delivery status.
    void setAckStatus(quint32 status) { m_ackStatus = status; }
    // Keeps the acknowledgements back until released (in order).
    void setHoldAcks(bool hold) { m_holdAcks = hold; }
    void releaseAcks();
    // The user list kept by 0x2f puts; a get is answered with 0x30 frames of this many
    // data bytes, kind 4 for all but the last and kind 6 for the last.
    QByteArray userlist() const { return m_userlist; }
    void setUserlist(const QByteArray &data) { m_userlist = data; }
    void setUserlistChunk(int bytes) { m_userlistChunk = bytes; }

    // Direct transfers: 0x23 asks for an id (answered with the next one, counting up from
    // this), 0x20 offers go to the recipient unchanged, 0x21, 0x22 and 0x1f go to the peer
    // they name with the sender's number in its place; only ids this server gave out and
    // only between the two parties of the offer.
    void setFirstTransferId(quint64 id) { m_nextTransferId = id; }
    QList<quint64> transferIds() const { return m_transferIds; }
    // Tells both parties of a transfer that it was aborted (0x25).
    void abortTransfer(quint64 id);

    void inject(int connection, quint32 type, const QByteArray &payload);
    void injectRaw(int connection, const QByteArray &bytes);
    void sendMultilogon(int connection, const QList<OtherSession> &sessions);
    void drop(int connection);

    // The SHA-1 login hash of password and seed, 64 bytes.
    static QByteArray loginHash(const QByteArray &password, quint32 seed);

signals:
    void frameReceived(int connection, quint32 type);
    void loginChecked(int connection, bool accepted);
    void connectionClosed(int connection);
    void tunnelRequested(const QString &target);

private:
    struct Connection;
    void accept(QTcpSocket *socket);
    void readFrom(int index);
    void handle(int index, const Frame &frame);
    void write(int index, const QByteArray &bytes);
    QByteArray statusEntry(quint32 uin, const Status &status) const;
    // Writes the frame to every open, logged-in connection of the number but one.
    void route(quint32 uin, quint32 type, const QByteArray &payload, int except = -1);
    void routeMessage(int index, quint32 recipient, QByteArray routed);
    void broker(int index, const Frame &frame);

    struct Transfer
    {
        quint32 sender = 0;
        quint32 recipient = 0;
        bool offered = false;
    };

    Mode m_mode;
    std::unique_ptr<VeskGaduServerPrivate> d;
    QList<Connection *> m_connections;
    QList<Login> m_logins;
    QHash<quint32, QByteArray> m_passwords;
    QHash<quint32, Status> m_statuses;
    quint32 m_seed = 0x12345678;
    bool m_refuseAll = false;
    bool m_silent = false;
    int m_trickle = 0;
    int m_accepted = 0;
    quint32 m_ackStatus = 2;
    bool m_holdAcks = false;
    QList<QPair<int, QByteArray>> m_heldAcks;
    QByteArray m_userlist;
    int m_userlistChunk = 2048;
    QStringList m_targets;
    quint64 m_nextTransferId = 0x0100000000000001ULL;
    QList<quint64> m_transferIds;
    QHash<quint64, Transfer> m_transfers;
    int m_encrypted = 0;

    friend class VeskGaduServerPrivate;
};
