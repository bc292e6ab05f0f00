#pragma once

#include "veskcallout.h"
#include "veskgadutypes.h"
#include "veskprotocol.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class VeskGaduAccountSession;
class VeskGaduDcc;
class VeskGaduHttp;
class QUrl;

// The Gadu-Gadu protocol: one object per library, shared by every account of the network.
// Per-account state lives in one session per account connection. The protocol base comes
// first so that the bus's member calls need no adjustment of the object address.
class VeskGaduProtocolNew : public VeskProtocol
{
public:
    VeskGaduProtocolNew();
    ~VeskGaduProtocolNew() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QList<VeskService> getProvidedServices() const override;
    bool load() override;
    void unload() override;

    int protocolFeatures() const override;
    QString getProtocolUrl() override;
    void loginAccount(VeskAccountConnection *connection) override;
    void changePresence(VeskAccountConnection *connection, const VeskPresence &presence) override;
    void sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text, const QString &resource,
                     const QString &extra) override;
    void sendTypingNotify(VeskAccountConnection *connection, const QString &to, VeskProtocol::TypingNotify state,
                          const QString &resource) override;
    void startConference(VeskAccountConnection *connection, const QStringList &ids) override;
    void leaveConference(VeskAccountConnection *connection, const QString &room) override;
    void sendConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &text,
                               const QList<VeskTextFormat> &formats) override;
    void searchPubdir(VeskAccountConnection *connection, const QString &text) override;
    void searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page) override;
    void updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields) override;
    void getAccountPubdirInfo(VeskAccountConnection *connection) override;
    void removeAccountPubdirInfo(VeskAccountConnection *connection) override;
    void setAccountAvatar(VeskAccountConnection *connection, const QString &path) override;
    void getAccountAvatar(VeskAccountConnection *connection) override;
    void removeAccountAvatar(VeskAccountConnection *connection) override;
    void socketConnected(VeskAccountConnection *connection) override;
    void socketDisconnected(VeskAccountConnection *connection) override;
    void socketError(VeskAccountConnection *connection, VeskSocket::Error error) override;
    void peerVerifyError(VeskAccountConnection *connection, const QList<VeskSocket::SslError> &errors) override;
    void socketReadyRead(VeskAccountConnection *connection, const QByteArray &data) override;
    void ping(VeskAccountConnection *connection) override;
    unsigned int pingInterval() const override;
    QString validIdMask() override;
    int maxDescriptionLength() override;
    void addContact(const VeskBuddyContact &contact) override;
    void removeContact(const VeskBuddyContact &contact) override;
    void updateContact(const VeskBuddyContact &contact) override;

    // Opens the account's connection: TLS to port 443 when a proxy is set or the port is
    // 443, else plain TCP to the port.
    void connectToServer(VeskAccountConnection *connection, const QString &host, int port);

    // The services "block" (String id, Bool block, Account) and "hide" (Buddy, Bool hide).
    void blockContact(QList<VeskArg> &args);
    void hideStatusFromContact(QList<VeskArg> &args);
    // Menu actions: (Account) and (Account, Int64 session id).
    void togglePrivateStatus(QList<VeskArg> &args);
    void logoutSession(QList<VeskArg> &args);

    // (Buddy): fetches the contact's graphic status package and shows its picture.
    void showGraphicStatus(QList<VeskArg> &args);
    // Pictures: (contact) opens the chooser, (contact, path) sends at once.
    void sendPictureAction(QList<VeskArg> &args);
    // (path, contact): checks and sends one picture; an empty path does nothing.
    void sendPicture(QList<VeskArg> &args);
    static constexpr qint64 pictureLimit = 261120;

    // Direct transfers. The "transfers" service: (contact) opens the chooser, (contact,
    // path) offers at once.
    void sendFileAction(QList<VeskArg> &args);
    // (path, contact): asks the server for a transfer id; an empty path does nothing.
    void offerFile(QList<VeskArg> &args);
    // (Int answer, Account, Int64 transfer id): the user's answer to an offer.
    void offerAnswered(QList<VeskArg> &args);
    // Forgets a transfer in every session, or only in the one holding that connection (both
    // ends of a transfer may live in this one object); the connection is deleted by the loop.
    void removeTransfer(quint64 id, const VeskGaduDcc *owner = nullptr);
    // Raises one of the plug-in's transfer-manager signals.
    void transferSignal(const QString &name, const QList<VeskArg> &args) { signalEmit(name, args); }
    // Asks the peer-to-peer core for a TCP address for the transfer.
    void requestAddress(const QString &idText);

    // The contact list's copy on the server and in files. Menu entries: (Account); the
    // answers of questions: (Int button, Account); of file dialogs: (String path, Account).
    void askImportUserList(QList<VeskArg> &args);
    void requestUserList(QList<VeskArg> &args);
    void askExportUserList(QList<VeskArg> &args);
    void exportUserList(QList<VeskArg> &args);
    void askEraseUserList(QList<VeskArg> &args);
    void eraseUserList(QList<VeskArg> &args);
    void chooseImportFile(QList<VeskArg> &args);
    void importUserListFromFile(QList<VeskArg> &args);
    void chooseExportFile(QList<VeskArg> &args);
    void exportUserListToFile(QList<VeskArg> &args);
    // Adds the contacts of a contact book to the account's roster and the server's notify
    // list; anything that is no contact book imports nothing.
    void importUserList(const QByteArray &document, VeskAccountConnection *connection);
    // The account's contacts as a contact book, and how many it holds.
    QByteArray buildContactBook(VeskAccountConnection *connection, int *count = nullptr);

    // Links of the directory page ("gg:<number>", "gg:<number>/action_add"), acting on the
    // account of the page opened last.
    void openLinkSlot(const QUrl &link);
    // (String address): opens an http or https address with the desktop's handler.
    void openLink(QList<VeskArg> &args);
    // (Account): the network's directory page in a window of its own.
    void openDirectoryPage(QList<VeskArg> &args);
    VeskAccountConnection *directoryPageAccount() const
    {
        return m_directoryWatch.isAlive() ? m_directoryAccount : nullptr;
    }

    VeskGaduAccountSession *session(VeskAccountConnection *connection) const;
    // The session of an account that is logged in, else null.
    VeskGaduAccountSession *loggedInSession(VeskAccountConnection *connection) const;
    // Received pictures live here.
    QString pictureFolder() const;
    void withFileFor(QList<VeskArg> &args, void (VeskGaduProtocolNew::*then)(QList<VeskArg> &), const QString &title,
                     const QString &filter);
    int sessionCount() const { return m_sessions.size(); }
    // One-shot requests (directory searches and look-ups, own-avatar fetches) still waiting
    // for their reply.
    int httpRequestCount() const { return m_requests.size() - m_requests.count(nullptr); }

    // What the sessions need of the protected base.
    void sendPacket(VeskAccountConnection *connection, const QByteArray &bytes);
    void loggedIn(VeskAccountConnection *connection) { accountLoggedIn(connection); }
    void authorizationError(VeskAccountConnection *connection) { accountAuthorizationError(connection); }
    void notify(const QString &title, const QString &text);
    VeskPresence presenceWithFlag(VeskPresence::Flag flag, const QString &description)
    {
        return createPresenceWithFlag(flag, description);
    }
    VeskPresence presenceWithId(const QString &id, const QString &description)
    {
        return createPresenceWithId(id, description);
    }
    VeskSubscriptionType subscription(const QString &id) { return getSubscriptionWithId(id); }
    void lookupFinished(VeskGaduHttp *lookup);

private:
    friend class VeskGaduAccountSession;
    friend class VeskGaduHttp;
    friend class VeskGaduPubdir;
    friend class VeskGaduAccountAvatar;

    void endSession(VeskAccountConnection *connection);
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);
    void contextMenuRequested(const QString &ownerId, QList<VeskArg> &args);
    void transferStopped(const QString &ownerId, QList<VeskArg> &args);
    void addressAssigned(const QString &ownerId, QList<VeskArg> &args);
    void autoExport(VeskAccountConnection *connection);

    QHash<VeskAccountConnection *, VeskGaduAccountSession *> m_sessions;
    // Sessions taken out of the table, waiting for their deletion outside the reader.
    QList<QPointer<VeskGaduAccountSession>> m_retired;
    QList<QPointer<VeskGaduHttp>> m_lookups;
    QList<QPointer<QObject>> m_requests;
    // Directory pages still open; they go with the library.
    QList<QPointer<QObject>> m_directoryPages;
    VeskAccountConnection *m_directoryAccount = nullptr;
    VeskLifeWatch m_directoryWatch;
};

// A conference's id: the own number, then the other participants sorted as text, joined
// with full stops.
QString veskGaduConferenceId(const QString &ownUid, QStringList participants);

// The gender choice of the directory's forms, and the one of a wire code ("2" male,
// "1" female, anything else unspecified).
VeskField veskGaduGenderChoice(const QString &selectedId);
VeskField veskGaduGenderField(const QString &wireCode);

// The Gadu-Gadu status of a presence, and the presence of a status.
VeskGaduStatus statusFromPresence(const VeskPresence &presence);
VeskPresence presenceFromStatus(VeskGaduProtocolNew *protocol, const VeskGaduStatus &status);
