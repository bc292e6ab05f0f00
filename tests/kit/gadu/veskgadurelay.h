#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// A scripted Gadu-Gadu relay server on loopback, written from the relay's wire format: it
// reads each connection's 20-byte request (10, 20, the transfer id, 1, 2; little-endian),
// answers with its meeting points (header 11, length, count; then per point the IPv4
// address first octet first, the port low byte first and the family byte 2) and closes.
// A request of another form is recorded and the connection closed without an answer.
class VeskGaduRelay : public QObject
{
    Q_OBJECT

public:
    struct MeetingPoint
    {
        QHostAddress address;
        quint16 port = 0;
    };

    explicit VeskGaduRelay(QObject *parent = nullptr);
    ~VeskGaduRelay() override;

    // On loopback; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "127.0.0.1:<port>", the form of the client's relay address setting.
    QString hostAndPort() const;

    void setMeetingPoints(const QList<MeetingPoint> &points) { m_points = points; }
    // Writes the answer this many bytes at a time, each piece after the last was sent (0: at once).
    void setTrickle(int bytes) { m_trickle = bytes; }

    // The requests received so far, 20 bytes each as sent; and the transfer ids of the
    // well-formed ones.
    QList<QByteArray> requests() const { return m_requests; }
    QList<quint64> transferIds() const { return m_ids; }

    // The answer to a request, as the relay writes it.
    static QByteArray reply(const QList<MeetingPoint> &points);

signals:
    void requestReceived(quint64 transferId);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void writeNext(QTcpSocket *socket);

    QTcpServer *m_server;
    QList<MeetingPoint> m_points;
    int m_trickle = 0;
    QList<QByteArray> m_requests;
    QList<quint64> m_ids;
};
