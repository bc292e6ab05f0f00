#pragma once

#include "veskcallout.h"

#include "veskbuddycontact.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;
class VeskAccountConnection;
class VeskGaduProtocolNew;

// The multipart form that uploads an avatar: a "_method" field of PUT and the picture. The
// boundary grows digits until the picture no longer holds it; the part's type is the
// lower-cased suffix of the file name when it is 1 to 8 letters or digits, else png.
QByteArray veskGaduAvatarUploadBody(quint32 uin, const QString &fileName, const QByteArray &picture,
                                    QString *contentType);

// The cache extension of a picture: "." and the lower-cased text after the origin
// address's last dot when it is 1 to 8 letters or digits, else none.
QString veskGaduAvatarExtension(const QString &origin);

// One fetch of the account's own avatar: its description, then the small picture, stored
// in the avatar cache under its MD5; the object deletes itself when done.
class VeskGaduAccountAvatar : public QObject
{
    Q_OBJECT

public:
    VeskGaduAccountAvatar(VeskAccountConnection *account, VeskGaduProtocolNew *protocol);
    ~VeskGaduAccountAvatar() override;

protected slots:
    void requestFinished(QNetworkReply *reply);

private:
    // Only http and https addresses are fetched.
    bool get(const QUrl &address, qint64 maxBytes);
    void finish(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    VeskAccountConnection *m_account;
    VeskLifeWatch m_watch;
    bool m_picturePhase = false;
    VeskGaduProtocolNew *m_protocol;
    QString m_extension;
    int m_redirects = 0;
};

// Keeps the contacts' avatars of one account up to date, one contact at a time with a
// pause between contacts; owned by the account session.
class VeskGaduAvatars : public QObject
{
    Q_OBJECT

public:
    enum Phase { Idle = 0, DescriptionAsked = 1, PictureAsked = 2 };

    explicit VeskGaduAvatars(VeskGaduProtocolNew *protocol);
    ~VeskGaduAvatars() override;

    // At the front of the queue unless queued already; starts at once when idle.
    void queueContact(const VeskBuddyContact &contact);
    int phase() const { return m_phase; }
    int queueSize() const { return m_queue.size(); }

protected slots:
    void requestFinished(QNetworkReply *reply);
    // Does nothing while a fetch runs: one current contact at a time.
    void getNextAvatar();

private:
    bool get(const QUrl &address, qint64 maxBytes);
    void pause();

    int m_phase = Idle;
    QList<VeskBuddy> m_queue;
    VeskBuddyContact m_current;
    QString m_timestamp;
    QString m_extension;
    // The current picture's address and time stamp.
    QString m_announcedAs;
    QNetworkAccessManager *m_network;
    VeskGaduProtocolNew *m_protocol;
    QTimer *m_pause;
    int m_redirects = 0;
};

// One fetch of a contact's graphic status: the package named by its description, whose
// "about" picture becomes a picture message from the contact. Cache names come from the
// MD5 of the status id, never from the description itself. Deletes itself when done.
class VeskGaduGfxStatus : public QObject
{
    Q_OBJECT

public:
    VeskGaduGfxStatus(const VeskBuddyContact &contact, VeskGaduProtocolNew *protocol);
    ~VeskGaduGfxStatus() override;

    // The status id of a description: the graphic-status heading removed.
    static QString statusId(const QString &description);

protected slots:
    void requestFinished(QNetworkReply *reply);

private:
    QNetworkAccessManager *m_network = nullptr;
    VeskBuddyContact m_contact;
    QString m_id;
    VeskGaduProtocolNew *m_protocol;
};
