#pragma once

#include "vesk_protocol_plugin_export.h"

#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class Cipher;
class QTimer;
class VeskAvatarDownload;
class VeskEmailLauncher;
struct VeskNetConnectionState;
struct VeskNetRoomTables;

// The plug-in of the home network ("VeskNet"): its XML stream under RSA/AES encryption,
// the login and the text coding of the network. One instance per process, reached
// through getInstance; the application enters it in the plug-in table under its name,
// loads it and registers it as a protocol, and deletes it at shutdown.
class VESK_PROTOCOL_PLUGIN_EXPORT VeskProtocolPlugin : public VeskXmlProtocol
{
public:
    static VeskProtocolPlugin *getInstance();
    static VeskProtocolPlugin *instance;
    ~VeskProtocolPlugin() override;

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
    QString getProtocolUrl() override;
    void loginAccount(VeskAccountConnection *connection) override;
    void changePresence(VeskAccountConnection *connection, const VeskPresence &presence) override;
    void sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text, const QString &resource,
                     const QString &extra) override;
    void sendTypingNotify(VeskAccountConnection *connection, const QString &to, VeskProtocol::TypingNotify state,
                          const QString &resource) override;
    void sendAlert(VeskAccountConnection *connection, const QString &to, const QString &resource) override;
    void requestUserVersion(VeskAccountConnection *connection, const QString &id, const QString &resource) override;
    void searchPubdir(VeskAccountConnection *connection, const QString &id) override;
    void searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page) override;
    void updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields) override;
    void getAccountPubdirInfo(VeskAccountConnection *connection) override;
    void removeAccountPubdirInfo(VeskAccountConnection *connection) override;
    void socketConnected(VeskAccountConnection *connection) override;
    void socketDisconnected(VeskAccountConnection *connection) override;
    void socketError(VeskAccountConnection *connection, VeskSocket::Error error) override;
    void socketReadyRead(VeskAccountConnection *connection, const QByteArray &data) override;
    using VeskXmlProtocol::socketReadyRead;
    void ping(VeskAccountConnection *connection) override;
    unsigned int pingInterval() const override;
    void writeData(VeskAccountConnection *connection, const VeskXmlNode &node) override;
    void writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length) override;
    QString toFullId(const QString &id) override;
    QString toShortId(const QString &id) override;
    QString validIdMask() override;
    int maxDescriptionLength() override;
    void launchMail(VeskAccountConnection *connection, const QString &mail) override;
    void setAccountAvatar(VeskAccountConnection *connection, const QString &path) override;
    void getAccountAvatar(VeskAccountConnection *connection) override;
    void removeAccountAvatar(VeskAccountConnection *connection) override;
    void requestAuthorization(const VeskBuddyContact &contact) override;
    void addContact(const VeskBuddyContact &contact) override;
    void removeContact(const VeskBuddyContact &contact) override;
    void updateContact(const VeskBuddyContact &contact) override;
    void exportAdditionalContactsInfo(VeskProtocol::InfoType type, VeskAccountConnection *connection) override;

    // Chat rooms.
    int conferencePrivileges(const QString &room) const override;
    QList<VeskField> roomConfiguration() override;
    void sendConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &text,
                               const QList<VeskTextFormat> &formats) override;
    void sendPrivateConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &nick,
                                      const QString &text, const QList<VeskTextFormat> &formats) override;
    void setConferenceTopic(VeskAccountConnection *connection, const QString &room, const QString &topic) override;
    void startConference(VeskAccountConnection *connection, const QStringList &ids) override;
    void enterConference(VeskAccountConnection *connection, const QString &room, const QString &nick) override;
    void leaveConference(VeskAccountConnection *connection, const QString &room) override;
    void inviteToConference(VeskAccountConnection *connection, const QString &room, const QString &id) override;
    void kickFromConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                            const QString &reason, int minutes) override;
    void conferenceListGroups(VeskAccountConnection *connection, const QString &parent) override;
    void conferenceListRooms(VeskAccountConnection *connection, const QString &group) override;
    void createConferenceRoom(VeskAccountConnection *connection, const QString &name, const QString &group,
                              const QList<VeskField> &configuration, const QString &nick) override;
    void listMyRooms(VeskAccountConnection *connection) override;
    using VeskProtocol::listUsers;
    void listUsers(VeskAccountConnection *connection, const QString &room,
                   VeskConferenceUserStatus::Status status) override;
    void deleteMyRoom(VeskAccountConnection *connection, const QString &room) override;
    void registerNick(VeskAccountConnection *connection, const QString &nick) override;
    void unregisterNick(VeskAccountConnection *connection, const QString &nick) override;
    void getRegisteredNicks(VeskAccountConnection *connection) override;
    void grantBuddyConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                              VeskConferenceUserStatus::Status status) override;
    // The own nick in a room on that account ("~" and the nick, or the account's id); empty
    // when not entered.
    QString roomNick(VeskAccountConnection *connection, const QString &room) const;
    // The nicks present in a room as the account has seen them join, in order of arrival.
    QStringList roomParticipants(VeskAccountConnection *connection, const QString &room) const;
    // The answer of an invitation question: Int pressed button, Account, String room id.
    void joinConference(QList<VeskArg> &args);
    // The box of a chat-room service error, when the code has one; open or not.
    static QString conferenceErrorText(const QString &code);
    // The font number, size, style and colour of a room message's "b", in that order.
    static QStringList roomTextFormat(const QList<VeskTextFormat> &formats);

    // A non-empty host and a port other than -1 replace the server's.
    void setCustomHostAndPort(const QString &host, int port);
    QString serverHost() const { return m_serverHost; }
    int serverPort() const { return m_serverPort; }

    // The launcher and the resend timer that load makes; null before load and after unload.
    VeskEmailLauncher *emailLauncher() const { return launcher; }
    QTimer *resendTimerObject() const { return resendTimer; }

    // A link of the connection's server configuration ("msg", "base", "web-mail.base",
    // "avatar-token", ...); empty before the answer.
    QString configurationUrl(VeskAccountConnection *connection, const QString &key) const;
    QString configurationMethod(VeskAccountConnection *connection, const QString &key) const;
    // Whether the connection's server configuration holds every one of the keys.
    bool hasConfiguration(VeskAccountConnection *connection, const QStringList &keys) const;

    // Downloads of contacts' pictures under way, by digest; the downloads own themselves
    // and leave the table when they end.
    QHash<QString, VeskAvatarDownload *> avatarDownloads;
    // Where pictures are cached by their digest.
    QString avatarCacheDir() const;
    // Contacts announce pictures at will: an account runs this many downloads at a time and
    // the other announcements wait, one per contact, up to maxWaitingAvatars.
    static constexpr int maxAvatarDownloadsPerAccount = 4;
    static constexpr int maxWaitingAvatars = 4096;
    int waitingAvatarCount(VeskAccountConnection *connection) const;
    // Starts what waits for the account while it has room; a download calls it when it ends.
    void startWaitingAvatars(VeskAccountConnection *connection);

    // The connection's cipher once the server has accepted it; null before and without one.
    Cipher *getCipher(VeskAccountConnection *connection) const;

    // The answer of an authorization question: Bool granted, String id, Account.
    void authorizationReply(QList<VeskArg> &args);
    // The "Request authorization" entries: a Buddy, or a Pointer to the chat window.
    void requestAuthorizationAction(QList<VeskArg> &args);

    // Bus receivers.
    void rosterContextMenu(const QString &ownerId, QList<VeskArg> &args);
    void chatWindowCreated(const QString &ownerId, QList<VeskArg> &args);
    void accountEnabled(const QString &ownerId, QList<VeskArg> &args);
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);

    // The network's %XX text coding over ISO 8859-2.
    static QString encodeString(const QString &text);
    static QString decodeString(const QString &coded);
    // A stored value's bytes: QByteArray::fromPercentEncoding of its UTF-8 form, in one pass.
    static QByteArray percentDecoded(const QString &value);
    // Cuts coded text into parts of at most limit characters: after the last "+" of the
    // window, else at the limit but never inside a %XX escape.
    static QStringList splitEncoded(const QString &coded, int limit);
    // The wire's offline stamp "yyyyMMddTHH:mm:ss" as "ddMMyyyyHHmmss"; empty when malformed.
    static QString offlineStamp(const QString &stamp);

    // Stanzas sent that wait for the server's "server-ack", oldest first.
    struct UnconfirmedStanza
    {
        VeskAccountConnection *connection = nullptr;
        VeskXmlNode stanza;
        qint64 sent = 0; // seconds since the epoch
    };
    QList<std::shared_ptr<UnconfirmedStanza>> resendList;
    // Puts a stanza under its id until the server acknowledges it. Nothing in the plug-in
    // does so yet: resending chat text to a server that does not acknowledge it would
    // show it twice at the peer.
    void awaitAcknowledgement(VeskAccountConnection *connection, const QString &id, const VeskXmlNode &stanza);
    bool awaitsAcknowledgement(const QString &id) const { return awaitingAck.contains(id); }
    static VeskConferenceUserStatus::Status idToStatus(int id);
    static int statusToId(VeskConferenceUserStatus::Status status);
    // The login digest of a password and a session id (both read as Latin-1).
    static QString veskHash(const QString &password, const QString &sessionId);

protected:
    VeskProtocolPlugin();

    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override;
    void onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onRootClose(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onError(VeskXmlProtocol::Error error, VeskAccountConnection *connection) override;

    void setupEncryption(const VeskXmlNode &node, VeskAccountConnection *connection);
    // The directory's field templates, its choice lists and the resource types.
    void setupPubdirFields();
    QStringList sexIds, occupationIds, lookingForIds;
    void authorizeAccount(VeskAccountConnection *connection);
    virtual void parseIqNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    // A new query id for the namespace, recorded as pending on the connection.
    QString getIdForQuery(const QString &nameSpace, VeskAccountConnection *connection, int length);

    // Presence and subscriptions.
    virtual void updatePresence(const VeskXmlNode &node, VeskAccountConnection *connection);
    void userRequestedAuthorization(const QString &id, VeskAccountConnection *connection);
    void userSubscriptionChange(const QString &id, VeskAccountConnection *connection, const QString &subscription,
                                const QString &ask);
    void userUnsubscribed(const QString &id, VeskAccountConnection *connection);
    void userSubscribed(const QString &id, VeskAccountConnection *connection);

    // The requests after a login and the handlers of the routes that other parts of the
    // network fill in: here they take their calls and do nothing yet.
    virtual void importRoster(VeskAccountConnection *connection);
    virtual void getConfiguration(VeskAccountConnection *connection);
    virtual void parseQuery(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseRosterItem(const VeskXmlNode &item, VeskAccountConnection *connection);
    virtual void parsePubdirInfo(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseSearchResult(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseInfoResult(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseConfiguration(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseChatsNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void notifyReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void parseMessageNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void setAvatarToken(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void notifyAboutNewMail(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void getAvatar(const VeskBuddyContact &contact, const QString &type, const QString &digest);
    // Whether the contact gets a "Request authorization" entry: one of this network whose
    // presence the user does not see.
    bool offersAuthorizationRequest(const VeskBuddyContact &contact) const;

    int roomConfigurationToFlags(const QList<VeskField> &options) const;
    // Shows the error's box once the stanza at hand is handled, without blocking; one box
    // per account and text at a time.
    void displayError(VeskAccountConnection *connection, const QString &code);
    void setConferencePrivileges(VeskAccountConnection *connection, const QString &room,
                                 VeskConferenceUserStatus::Status status);
    // The three kinds of chat-room stanza, and the invitation question once the stanza is
    // handled (one open per account and room).
    void roomPresenceReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    void roomMessageReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    void roomServiceReplyReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    void askToJoin(VeskAccountConnection *connection, const QString &room, const QString &inviter);
    // A request id of the chat-room service not pending on the connection.
    QString newRoomRequestId(VeskAccountConnection *connection);

    // The private-storage answer to a read, kept for accounts enabled later; null until one
    // arrives.
    VeskXmlNode lastStorageReply;
    virtual void parsePrivateXmlStorage(const VeskXmlNode &store, VeskAccountConnection *connection);
    // Takes a storage reply of the connection: a read's answer is kept and applied; one that
    // answers no outstanding read changes nothing.
    void storageReplyReceived(const VeskXmlNode &store, VeskAccountConnection *connection);
    // Writes the storage request of one operation ("get", "set", "del") with its keys.
    void writeStorageRequest(VeskAccountConnection *connection, const QString &op, const QStringList &keys,
                             const QString &value = QString());

private:
    Q_DISABLE_COPY(VeskProtocolPlugin)
    // The transfers and the launcher report through the protocol's signals.
    friend class VeskAvatarDownload;
    friend class VeskAvatarPut;
    friend class VeskAvatarRemove;
    friend class VeskAvatarSession;
    friend class VeskEmailLauncher;
    friend VESK_PROTOCOL_PLUGIN_EXPORT VeskLifeWatch vesk_watch(const VeskProtocolPlugin *plugin);
    VeskLife life;

    // Tells, after a call out, whether the connection's stream is still the one it was.
    class StreamGuard
    {
    public:
        StreamGuard(const VeskProtocolPlugin *plugin, VeskAccountConnection *connection);
        bool alive() const;

    private:
        const VeskProtocolPlugin *plugin;
        VeskAccountConnection *connection;
        quint64 serial;
    };

    // Whether the account keeps its contacts on the server.
    static bool rosterSyncEnabled(VeskAccountConnection *connection);

    // While the plug-in applies the server's own data to the roster, the roster's calls back
    // (updateContact, removeContact) must not send that data back to the server.
    class ServerDataScope
    {
    public:
        explicit ServerDataScope(VeskProtocolPlugin *plugin);
        ~ServerDataScope();

    private:
        VeskProtocolPlugin *plugin;
    };
    int applyingServerData = 0;

    struct WaitingAvatar
    {
        VeskBuddyContact contact;
        QString type;
        QString digest;
    };
    int runningAvatarDownloads(VeskAccountConnection *connection) const;
    // Takes the contact out of the downloads and the queue that wait for another picture.
    void forgetAvatarRequest(const VeskBuddyContact &contact, const QString &digest);
    void startAvatarDownload(const VeskBuddyContact &contact, const QString &type, const QString &digest);
    QHash<VeskAccountConnection *, QList<WaitingAvatar>> waitingAvatars;
    bool startingWaitingAvatars = false;

    VeskNetConnectionState &state(VeskAccountConnection *connection);
    void dropState(VeskAccountConnection *connection);
    VeskNetRoomTables &rooms(VeskAccountConnection *connection);
    const VeskNetRoomTables *roomsOf(VeskAccountConnection *connection) const;
    // Ends the stream at once: "</s>", the socket closed, a warning naming the account.
    void endStream(VeskAccountConnection *connection, const QString &reason);

    // Handles a message of a user (types "chat" and "normal", and untyped ones).
    void chatMessageReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    // Drops the stanzas of a connection that goes away (all of them for null).
    void forgetUnconfirmed(VeskAccountConnection *connection);

    QHash<QString, std::shared_ptr<UnconfirmedStanza>> awaitingAck;
    // Error boxes open, by account and text.
    QHash<QPair<VeskAccountConnection *, QString>, QPointer<QWidget>> errorBoxes;
    // Invitation questions asked or open, by account and room.
    QHash<QPair<VeskAccountConnection *, QString>, QPointer<QWidget>> invitationBoxes;
    QHash<VeskAccountConnection *, VeskNetConnectionState *> connections;
    // Kept from the first room request until the account is disabled.
    QHash<VeskAccountConnection *, VeskNetRoomTables *> roomTables;
    quint64 nextSerial = 1;
    QTimer *resendTimer = nullptr;
    VeskEmailLauncher *launcher = nullptr;
    QString m_serverHost;
    int m_serverPort;
};

// Transfers outlive calls out and may outlive the plug-in: see vesk_callOut.
VESK_PROTOCOL_PLUGIN_EXPORT VeskLifeWatch vesk_watch(const VeskProtocolPlugin *plugin);
