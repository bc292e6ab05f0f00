#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;
class Veskd;

// The picture server of the home network on loopback, written from the protocol's
// definition. Upload: the client asks with <pic auth idt to t="p" size/>; the server has
// veskd hand the sender the notice <message type="pic" from="ps" idt st rt pid/>, waits
// for <pic st idt/> with that st, acknowledges with "<pic err=0 />", reads size bytes and
// closes. Download: <pic auth idt from pid rt t="g"/> with a known pid and rt gets
// <pic size="N" /> and the picture, then the close. The options script faults.
class VeskPictureServer : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QByteArray acknowledgement = QByteArrayLiteral("<pic err=0 />");
        bool splitAcknowledgement = false; // in two writes, one event-loop turn apart
        bool silent = false; // reads requests, writes nothing, never closes
        int bodyDelta = 0; // download: bytes fewer (< 0) or more (> 0) than announced
        bool otherBytes = false; // download: the announced number of bytes, not the picture
    };

    struct Picture
    {
        QString rt;
        QString uploader;
        QString recipient;
        QByteArray bytes;
    };

    explicit VeskPictureServer(Veskd *notices, QObject *parent = nullptr);
    ~VeskPictureServer() override;

    bool listen();
    quint16 port() const;
    Options &options() { return m_options; }

    // Stored uploads by pid.
    QHash<QString, Picture> pictures() const { return m_pictures; }
    void addPicture(const QString &pid, const Picture &picture) { m_pictures.insert(pid, picture); }
    // Every request element received, as raw text.
    QList<QByteArray> requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Connections not yet closed by either side.
    int openConnections() const { return m_sessions.size(); }

signals:
    void uploaded(const QString &pid);
    void served(const QString &pid);

private:
    struct Session;
    void accept();
    void readFrom(QTcpSocket *socket);
    void handleElement(QTcpSocket *socket, Session &session, const QByteArray &element);
    void serve(QTcpSocket *socket, const QString &pid, const QString &rt);

    QPointer<Veskd> m_veskd;
    QTcpServer *m_server;
    Options m_options;
    QHash<QString, Picture> m_pictures;
    QHash<QTcpSocket *, Session *> m_sessions;
    QList<QByteArray> m_requests;
    int m_connections = 0;
};
