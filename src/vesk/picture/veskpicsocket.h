#pragma once

#include "veskcallout.h"
#include "vesksocket.h"

#include <QByteArray>
#include <QString>

class QTimer;
class VeskAccountConnection;
class VeskPicture;

// One picture's trip through the picture server: an upload of a picture the user sends
// (ext empty) or a download of one a contact offered. The plug-in owns it and is told
// when it is over (finished), after which it must not be used.
class VeskPicSocket : public VeskSocket
{
public:
    // Download.
    VeskPicSocket(VeskPicture *owner, VeskAccountConnection *account, const QString &peer, const QString &idt,
                  const QString &ext, qint64 size, const QString &crc);
    // Upload.
    VeskPicSocket(VeskPicture *owner, VeskAccountConnection *account, const QString &peer, const QString &idt,
                  const QByteArray &picture, const QString &cachePath);
    ~VeskPicSocket() override;

    bool isUpload() const { return ext.isEmpty(); }
    bool isStarted() const { return started; }
    VeskAccountConnection *getAccount() const { return account; }
    QString getPeer() const { return peer; }
    QString getIdt() const { return idt; }

    void setRt(const QString &value) { rt = value; }
    void setPid(const QString &value) { pid = value; }
    // Connects once; a second call does nothing.
    void start(const QString &host, quint16 port);
    // Upload: tells the server which notice this connection belongs to.
    void writeServerToken(const QString &st);
    // Upload: the chat window shows the picture as sent.
    void reportSent();
    // Ends the transfer at once and quietly, its account being on its way out.
    void abandon() { finish(true); }

protected:
    void connected() override;
    void disconnected() override;
    void error(VeskSocket::Error socketError) override;
    void readyRead() override;

private:
    void restartTimer();
    void acknowledge();
    void complete();
    void finish(bool failed);

    VeskPicture *owner;
    VeskAccountConnection *account;
    QString peer;
    QString idt;
    QString ext;
    QString rt;
    QString pid;
    qint64 size = 0;
    QByteArray buffer;
    QByteArray data;
    QString crcOrPath;
    QString peerResource;
    QString peerBareId;
    QTimer *timer = nullptr;
    bool started = false;
    bool sent = false;
    bool done = false;
    VeskLife life;
};
