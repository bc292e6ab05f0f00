#pragma once

#include "veskgadutypes.h"

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QFile;
class QTcpServer;
class QTcpSocket;
class QTimer;
class VeskGaduProtocolNew;

// One direct transfer as the session knows it.
struct VeskGaduTransfer
{
    VeskGaduUin peer; // the recipient of an outgoing file, the sender of an incoming one
    quint64 id = 0;
    QString path; // the chosen file, or the target in the download folder
    quint64 size = 0;
    int direction = 0; // 0 sending, 1 receiving
};

// The data connection of one transfer: a handshake of the transfer id (after 0xC0DEBABE
// through a relay), then the file's bytes from the sender, nothing else. The receiver
// writes "<target>.part" and puts it in place only once every announced byte arrived.
class VeskGaduDcc : public QObject
{
    Q_OBJECT

public:
    static constexpr int blockSize = 8192;
    // Bytes the sending side keeps written ahead of the connection.
    static constexpr qint64 sendAhead = 8 * blockSize;
    static constexpr quint32 relayMagic = 0xC0DEBABE;
    // What the data connection holds unread, and what a receiver, who has nothing to say
    // after its handshake, may write before the transfer ends as broken.
    static constexpr qint64 readBufferLimit = 4 * blockSize;
    static constexpr qint64 maxStrayBytes = blockSize;

    VeskGaduDcc(const VeskGaduTransfer &transfer, VeskGaduProtocolNew *protocol);
    ~VeskGaduDcc() override;

    bool openFile();
    // The port in use (the chosen one for port 0), 0 when listening failed.
    int listen(const QString &address, int port);
    void connectTo(const QString &address, int port);
    void useRelay() { m_viaRelay = true; }
    bool isEstablished() const { return m_established; }
    // Ends the transfer from this side: the connection closes and the transfer is removed.
    void stop();
    // Ends with status 4 unless a data connection is established in time.
    void startTimeout();
    // The session ended: closes everything without a word on the bus; a partial file goes.
    void abandon();
    quint64 id() const { return m_id; }

private slots:
    void newConnection();
    void connected();
    void disconnected();
    void readyRead();
    void error(QAbstractSocket::SocketError socketError);
    void sentData(qint64 bytes);
    void timedOut();

private:
    void wire(QTcpSocket *socket);
    void writeHandshake();
    void sendBlocks();
    // False once this connection is gone (deleted by a call out).
    bool sendBlock();
    void receive();
    // The sending side reads and drops what its peer writes; false once that ended the transfer.
    bool dropStray();
    void complete();
    // Status 4 (when nothing else was reported), the connection closed, the partial file gone,
    // the transfer removed.
    void fail(const QString &text = QString());
    void finish();
    // Both answer whether this connection survived the bus call.
    bool emitStatus(int status, const QString &text = QString());
    bool emitProgress(quint64 bytes);
    QString partPath() const { return m_path + QStringLiteral(".part"); }

    VeskGaduUin m_peer;
    quint64 m_id;
    QString m_path;
    quint64 m_size;
    int m_direction;
    QTcpServer *m_listener = nullptr;
    QTcpSocket *m_socket = nullptr;
    bool m_established = false;
    QByteArray m_block;
    QFile *m_file = nullptr;
    VeskGaduProtocolNew *m_protocol;
    quint64 m_done = 0;
    QString m_idText;
    bool m_viaRelay = false;
    bool m_relayValueSkipped = false;
    qint64 m_strayBytes = 0;
    bool m_ended = false;
    bool m_completed = false;
    QTimer *m_timeout = nullptr;
};

// Asks the relay server for a meeting point and points the transfer's connection at the
// first one it names, once the server closed its connection.
class VeskGaduDccRelay : public QObject
{
    Q_OBJECT

public:
    // A child of the transfer's connection: it goes with it. The host is
    // "gadu_relay_address" ("host:port", port 80 by default).
    VeskGaduDccRelay(quint64 transferId, VeskGaduDcc *dcc);

    // The 20-byte request for a transfer.
    static QByteArray request(quint64 transferId);

private slots:
    void connected();
    void disconnected();
    void readyRead();
    void error(QAbstractSocket::SocketError socketError);

private:
    quint64 m_id;
    QTcpSocket *m_socket;
    bool m_headerRead = false;
    VeskGaduDcc *m_dcc;
    QStringList m_addresses;
    QList<int> m_ports;
};

// A peer's file name made safe to stand in the download folder: the last path component
// ("\" counts as "/"), without control characters, at most 255 bytes; "", "." and ".."
// become "file".
QString veskGaduOfferedFileName(const QString &name);
