#pragma once

#include "veskplugin.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class VeskAccountConnection;
class VeskPicSocket;
class VeskProtocol;
class VeskXmlNode;

// Sends pictures to contacts of the home network and receives theirs. The two clients
// agree on a transfer with "pic" messages on the main connection; the bytes go through
// the picture server on a connection of their own (VeskPicSocket), and both sides keep
// the picture in the protocol's cache under "images/". Not a QObject: its timers hang on
// a receiver object of its own that goes with unload.
class VeskPicture : public VeskPlugin
{
public:
    VeskPicture();
    ~VeskPicture() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QList<VeskService> getProvidedServices() const override;

    bool load() override;
    void unload() override;

    // The "picsend" service: (Buddy) asks for the file, (Buddy, String path) sends it.
    void picSend(QList<VeskArg> &args);
    // (String path, Buddy).
    void sendPicture(QList<VeskArg> &args);
    // (Account, XmlNode) from the main protocol; the list is left as it came.
    void onXmlNode(const QString &ownerId, QList<VeskArg> &args);
    // (Int pressed button, Account, XmlNode answer, String sender, String idt).
    void sizeLimitAnswer(QList<VeskArg> &args);
    // (Account) from the core, before the account is deleted.
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);

    // From the transfers.
    QString serverHost() const;
    quint16 serverPort() const;
    void writeNode(VeskAccountConnection *account, const VeskXmlNode &node);
    void imageReceived(VeskAccountConnection *account, const QString &from, const QString &path,
                       const QString &resource);
    void imageSent(VeskAccountConnection *account, const QString &to, const QString &path, const QString &resource);
    void showTransferError();
    // The transfer is over: out of the tables now, deleted on the next turn of the loop.
    void release(VeskPicSocket *socket);

    int pendingCount() const;

private:
    void handleOffer(VeskAccountConnection *account, const VeskXmlNode &node);
    void handleAnswer(VeskAccountConnection *account, const VeskXmlNode &node);
    void handleServerNotice(VeskAccountConnection *account, const VeskXmlNode &node);
    void handleDownloadNotice(VeskAccountConnection *account, const VeskXmlNode &node);
    void refused(VeskAccountConnection *account, const VeskXmlNode &node);
    void showSizeLimit(qint64 size);
    // Boxes wait until the stanza or socket callback that asked for them has returned,
    // and come one at a time: false when one is already waiting or open.
    bool queueBox(std::function<void()> box);
    void releaseNow(VeskPicSocket *socket);
    void flushReleased();
    QString cacheFolder(VeskAccountConnection *account) const;
    VeskPicSocket *findIncoming(const QString &from, const QString &idt) const;

    VeskProtocol *protocol = nullptr;
    QHash<QString, QHash<QString, VeskPicSocket *>> incoming;
    QHash<QString, VeskPicSocket *> outgoing;
    QList<VeskPicSocket *> released;
    // Downloads whose answer waits for the user.
    QList<VeskPicSocket *> asking;
    QObject *receiver = nullptr;
    bool boxBusy = false;
};
