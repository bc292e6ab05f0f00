#pragma once

#include "veskheldmessage.h"
#include "veskplugin.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

class QHostAddress;
class QHostInfo;
class QNetworkAccessManager;
class QObject;
class QNetworkReply;

// Shows pictures that messages link to, inside the chat: a message with an image link is
// held back while the picture is fetched into the protocol's cache folder, then delivered
// again with the link replaced by the picture marker. Watch links of the video site put
// the site's player into the chat window ahead of the message. Not a QObject: its Qt
// connections hang on a receiver object of its own, which takes them all along when the
// plug-in unloads (and bus receivers of a class with QObject as its first base trip the
// sanitizer's member-call check).
class VeskShowImage : public VeskPlugin
{
public:
    static constexpr qint64 MaxImageSize = 10 * 1024 * 1024;
    // Before VeskTimeScale.
    static constexpr int TransferTimeoutMs = 30000;
    static constexpr int MaxRedirects = 5;
    static constexpr int MaxFailedLinks = 1000;
    // Messages held while their pictures are fetched, each with its one download: per
    // contact and in all. Beyond either, a message passes at once, unchanged.
    static constexpr int MaxHeldPerContact = 8;
    static constexpr int MaxHeld = 64;

    VeskShowImage();
    ~VeskShowImage() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    void unload() override;

    void onProtocolLoaded(const QString &ownerId, QList<VeskArg> &args);
    void onMessageReceived(const QString &ownerId, QList<VeskArg> &args);
    void onMessageSent(const QString &ownerId, QList<VeskArg> &args);
    // direction: 1 received, 0 sent. Works on the bus's own list.
    void processLinks(QList<VeskArg> &args, int direction);

private:
    void requestFinished(QNetworkReply *reply);

    struct Pending
    {
        VeskHeldMessage held;
        QString raw; // the link as it stands in the text
        QString link; // decoded, as requested
        QUrl url; // what is requested now: the link or a redirection's target
        int redirects = 0;
    };

    bool subscribe(const QString &protocolId);
    bool isChecked(const char *id) const;
    bool mayFetch(const QUrl &url) const;
    bool mayHold(const QList<VeskArg> &args) const;
    // Requests the link once its host's addresses are known to be public ones.
    void fetch(const QUrl &url, const Pending &pending);
    void resolved(const QHostInfo &host);
    // To the address given when there is one: the one the name was checked for.
    void request(const QUrl &url, const Pending &pending, const QHostAddress &address);
    void fail(const Pending &pending);
    void rememberFailed(const QString &link);
    // The picture's path in the cache, empty when the body is none or cannot be stored.
    QString store(const Pending &pending, const QByteArray &body) const;
    void deliver(const Pending &pending, const QString &text);
    void showVideos(QList<VeskArg> &args, int direction);

    QNetworkAccessManager *manager = nullptr;
    // The context of every Qt connection made here; exists while the manager does.
    QObject *receiver = nullptr;
    QHash<QNetworkReply *, Pending> pendingMessages;
    // Messages whose link's host is being looked up, by look-up id.
    QHash<int, Pending> resolving;
    QStringList failedLinks;
    // While a held message goes round the bus again, nothing is held a second time.
    bool redelivering = false;
};
