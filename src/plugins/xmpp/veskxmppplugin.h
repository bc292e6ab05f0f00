#pragma once

#include "veskbuddycontact.h"
#include "veskfield.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The XMPP protocol: one XML stream per account over TCP, upgraded with STARTTLS,
// authenticated with SASL DIGEST-MD5 or PLAIN, then bound to a resource. One object serves
// every XMPP account; what belongs to one stream is kept per connection.
// Not a QObject: bus receivers are called through members of VeskPlugin, which must sit at
// the start of the object; Qt connections use a context object of its own.
class VeskXmppPlugin : public VeskXmlProtocol
{
    Q_DECLARE_TR_FUNCTIONS(VeskXmppPlugin)

public:
    // Preset account kinds: the services they stood for are gone, so the names are
    // reserved ones that resolve nowhere.
    static const char *const GTalkHost;
    static const char *const GTalkDomain;
    static const char *const AqqDomain;
    static const char *const FacebookDomain;
    static const char *const NkTalkHost;

    VeskXmppPlugin();
    ~VeskXmppPlugin() override;

    QString name() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    void unload() override;

    int protocolFeatures() const override;
    QStringList predefinedConfigurations() override;
    QList<VeskField> predefinedConfiguration(const QString &name) override;
    QString getProtocolUrl() override;
    void loginAccount(VeskAccountConnection *connection) override;
    void changePresence(VeskAccountConnection *connection, const VeskPresence &presence) override;
    void sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text, const QString &resource,
                     const QString &extra) override;
    void sendTypingNotify(VeskAccountConnection *connection, const QString &to, VeskProtocol::TypingNotify state,
                          const QString &resource) override;
    void sendAlert(VeskAccountConnection *connection, const QString &to, const QString &resource) override;
    QList<VeskService> getProvidedServices() const override;
    void setAccountAvatar(VeskAccountConnection *connection, const QString &path) override;
    void getAccountAvatar(VeskAccountConnection *connection) override;
    void removeAccountAvatar(VeskAccountConnection *connection) override;
    void updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields) override;
    void getAccountPubdirInfo(VeskAccountConnection *connection) override;
    void removeAccountPubdirInfo(VeskAccountConnection *connection) override;
    // Asks for a contact's vCard; at most a few requests of an account wait for answers at
    // once, the rest are queued (each id once) until the stream ends.
    void searchPubdir(VeskAccountConnection *connection, const QString &id) override;
    void searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page) override;
    void socketConnected(VeskAccountConnection *connection) override;
    void socketDisconnected(VeskAccountConnection *connection) override;
    void socketError(VeskAccountConnection *connection, VeskSocket::Error error) override;
    void peerVerifyError(VeskAccountConnection *connection, const QList<VeskSocket::SslError> &errors) override;
    void accountConnectionEncrypted(VeskAccountConnection *connection) override;
    void addContact(const VeskBuddyContact &contact) override;
    void updateContact(const VeskBuddyContact &contact) override;
    void removeContact(const VeskBuddyContact &contact) override;
    void requestAuthorization(const VeskBuddyContact &contact) override;
    void getLastActivity(VeskAccountConnection *connection, const QString &id) override;
    void ping(VeskAccountConnection *connection) override;
    unsigned int pingInterval() const override;
    int maxDescriptionLength() override;

    // Stanza utilities. An id is issued on one connection for one responder: an empty
    // responder stands for the own server (an answer without "from", or from the own bare or
    // full JID, or from the server domain).
    QString makeStanzaId(VeskAccountConnection *connection, const QString &prefix,
                         const QString &responder = QString());
    // True once for an id issued on the connection when from is its responder; an answer
    // from anyone else is dropped and leaves the id issued.
    bool takeIssuedId(VeskAccountConnection *connection, const QString &id, const QString &from);
    VeskXmlNode makeIq(VeskAccountConnection *connection, const QString &type, const QString &to = QString());
    VeskXmlNode makeIqGet(VeskAccountConnection *connection, const QString &to = QString());
    VeskXmlNode makeIqSet(VeskAccountConnection *connection, const QString &to = QString());
    QString serverDomain(VeskAccountConnection *connection);
    // Contacts' vCard requests of the connection that wait for an answer.
    int outstandingVCardRequests(VeskAccountConnection *connection) const;
    // Whether anything of the connection is still kept by the plug-in.
    bool holdsState(VeskAccountConnection *connection) const;

    // Run by the certificate window when the user accepted the server's certificate.
    void reconnectAfterCertificate(QList<VeskArg> &args);
    // The user's answer to a contact's subscription request: 0 Bool accepted, 1 String JID,
    // 2 Account.
    void answerSubscriptionRequest(QList<VeskArg> &args);
    // A delay stamp (XEP-0203, or the older XEP-0091 form) as UTC "ddMMyyyyHHmmss"; empty
    // when it is neither.
    static QString delayStamp(const QString &stamp);
    // Hides the user's presence from a contact or shows it again: 0 Buddy, 1 Bool hide.
    void hideStatusAction(QList<VeskArg> &args);
    // Appends a Bool to the arguments (0 Account): true when the account's server refused
    // the privacy list, so that hiding the status from a contact does nothing there.
    void hideRefusedAction(QList<VeskArg> &args);
    // Blocks or unblocks a contact's messages: 0 String contact id, 1 Bool block, 2 Account.
    void setBlocked(QList<VeskArg> &args);

    // Receiver of "account_disabled": the connection is about to be deleted.
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);

    // The services browser of the account that is argument 0: the action of its menu entry.
    void openServicesBrowser(QList<VeskArg> &args);
    // The services browser's window events.
    void showServices();
    void servicesClosed();
    void serviceActivated(QTreeWidgetItem *item, int column);

protected:
    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override;
    void onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onRootClose(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onError(VeskXmlProtocol::Error error, VeskAccountConnection *connection) override;

private:
    // What one connection's negotiation has reached.
    struct Stream
    {
        bool encrypted = false;
        bool authenticated = false;
        bool loggedIn = false;
        // Offered with <optional/>: the login needs no session request.
        bool sessionOptional = false;
        QByteArray rspauth;
        // The request that makes the list "invisible" active, while an invisible presence
        // waits for the server to accept it.
        QString activeListId;
        bool invisiblePending = false;
        // The server refused to make the list active: nothing is hidden from anyone.
        bool privacyRefused = false;
        // The user hid the status from a contact before the server had answered a list.
        bool hideAsked = false;
        bool hideRefusalTold = false;
        VeskPresence pendingPresence;
        // Issued id to its responder (empty for the server).
        QHash<QString, QString> issued;
        // Contacts' vCard requests: id to the contact asked, and the contacts still to ask.
        QHash<QString, QString> vcardRequests;
        QStringList vcardQueue;
        QSet<QString> vcardQueued;
        // Own vCard reads, and those of them asked for by a change of the account's picture.
        QSet<QString> ownReads;
        QSet<QString> avatarReads;
        // Bare JIDs (lower case) that sent chat states on this stream.
        QSet<QString> chatStatePeers;
    };

    // Negotiation steps.
    VeskXmlNode makeStreamHeader(VeskAccountConnection *connection);
    void openStream(VeskAccountConnection *connection);
    void onFeatures(const VeskXmlNode &features, VeskAccountConnection *connection);
    void chooseMechanism(const VeskXmlNode &mechanisms, VeskAccountConnection *connection);
    void sendDigestResponse(VeskAccountConnection *connection, const VeskXmlNode &challenge);
    void onSaslFailure(const VeskXmlNode &failure, VeskAccountConnection *connection);
    void onProceed(VeskAccountConnection *connection);
    void onBindResult(const VeskXmlNode &bind, VeskAccountConnection *connection);
    void onSessionEstablished(const QString &id, VeskAccountConnection *connection);
    // The server ends the stream with an error: a conflict (the same resource logged in
    // elsewhere) ends it for good, any other condition is a failed login that is retried.
    void onStreamError(const VeskXmlNode &error, VeskAccountConnection *connection);
    // Ends the stream for good: nothing more leaves, the account goes unavailable and
    // stays there until the user sets a presence again; why is logged and announced.
    void endStream(VeskAccountConnection *connection, const QString &reason, bool notify);
    // An "XMPP error" pop-up with the protocol's icon.
    void postError(const QString &text);
    void askNoMechanism(VeskAccountConnection *connection);
    bool setting(VeskAccountConnection *connection, const QString &id);

    static bool accountExists(VeskAccountConnection *connection);

    // Dispatch.
    void onIq(const VeskXmlNode &iq, VeskAccountConnection *connection);
    void answerRequest(const VeskXmlNode &iq, VeskAccountConnection *connection);
    bool isFromServer(VeskAccountConnection *connection, const QString &from);
    void onQueryResult(const VeskXmlNode &query, VeskAccountConnection *connection, const QString &from,
                       const QString &id);

    // Handlers of the other parts of the protocol.
    void onMessageNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    // Whether a chat state may go to the contact: it is online, or its presence is unknown
    // and it has sent chat states itself.
    bool hearsChatStates(VeskAccountConnection *connection, const QString &id);
    void onPresence(const VeskXmlNode &node, VeskAccountConnection *connection);
    // keepAvatar: the read was asked for by a change of the own picture, so a picture it
    // holds is older than the account's.
    void onVCardResult(const QString &from, const VeskXmlNode &vcard, VeskAccountConnection *connection,
                       bool keepAvatar = false);
    void requestOwnVCard(VeskAccountConnection *connection, bool forNewAvatar);
    // True when the id was a contact's vCard request of the connection; the next queued one
    // is then sent.
    bool takeVCardRequest(VeskAccountConnection *connection, const QString &id);
    // Writes a vCard's picture into the avatar cache; its path, or empty when it was not stored.
    QString storeAvatar(const VeskXmlNode &photo);
    bool isOwnJid(VeskAccountConnection *connection, const QString &jid);
    bool streamLoggedIn(VeskAccountConnection *connection);
    // Fills the browser window whose last request the answer (id) is.
    void onServicesItems(const VeskXmlNode &query, VeskAccountConnection *connection, const QString &id);
    void onServicesInfo(const VeskXmlNode &query, VeskAccountConnection *connection);
    void onRosterResult(const VeskXmlNode &query, VeskAccountConnection *connection);
    void onRosterItem(const VeskXmlNode &item, VeskAccountConnection *connection);
    // The subscription step of a presence; false when the presence is done with.
    bool onSubscription(const QString &type, const QString &jid, VeskAccountConnection *connection);
    void markSubscribed(const QString &jid, VeskAccountConnection *connection);
    void markUnsubscribed(const QString &jid, VeskAccountConnection *connection);
    bool rosterSyncDisabled(VeskAccountConnection *connection);
    // The ids of the account's contacts whose presence the user hides, in roster order.
    QStringList hiddenContacts(VeskAccountConnection *connection);
    // Writes the list "invisible" and makes it active; answers the id of the activation.
    QString writeActiveList(VeskAccountConnection *connection, bool invisible, const QStringList &hidden);
    VeskXmlNode makePresence(const VeskPresence &presence);
    void onIqError(const VeskXmlNode &iq, VeskAccountConnection *connection, bool issued);
    void onActiveListResult(VeskAccountConnection *connection);
    // Says once per stream that the server cannot hide the status from single contacts.
    void tellHideRefused(VeskAccountConnection *connection);
    void onLastActivity(VeskAccountConnection *connection, const QString &from, const QString &seconds);
    void requestRoster(VeskAccountConnection *connection);
    void contextMenuRequested(const QString &ownerId, QList<VeskArg> &args);

    QHash<VeskAccountConnection *, Stream> streams;
    QHash<QString, VeskField> pubdirFields;
    QHash<VeskAccountConnection *, QString> boundJids;
    // Kept across streams, until the account goes.
    QHash<VeskAccountConnection *, QSet<QString>> blockedJids;
    // Subscription questions open at once per account (keys in lower case); later requests
    // wait, up to a bound, the rest are dropped (a server repeats them at the next login).
    static constexpr int maxOpenSubscriptionQuestions = 3;
    static constexpr int maxQueuedSubscriptionRequests = 100;
    QHash<VeskAccountConnection *, QSet<QString>> openQuestions;
    QHash<VeskAccountConnection *, QStringList> queuedQuestions;
    bool openingQuestions = false;
    void askWaitingSubscriptions(VeskAccountConnection *connection);
    QList<VeskAccountConnection *> pendingAvatarAccounts;
    // Context of the plug-in's Qt connections and deferred calls; they end with it.
    QObject context;
    // Every open browser window keeps its account and the id of its last request.
    struct ServicesBrowser
    {
        VeskAccountConnection *account = nullptr;
        QString lastId;
        QLineEdit *server = nullptr;
        QTreeWidget *tree = nullptr;
    };
    void showServicesIn(QWidget *window);
    // Closes the account's browser windows, or all of them for null.
    void closeServicesBrowsers(VeskAccountConnection *connection);
    QHash<QWidget *, ServicesBrowser> servicesBrowsers;
    // The window opened last.
    QWidget *servicesWindow = nullptr;
    QTreeWidget *servicesTree = nullptr;
    VeskAccountConnection *servicesAccount = nullptr;
    QLineEdit *servicesServer = nullptr;
};
