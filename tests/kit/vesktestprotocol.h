#pragma once

#include "veskprotocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A protocol for tests: it implements every required operation by recording its name,
// and makes the protected forms, registries and emitters of the base public so tests can
// drive them. Made with xml set, it counts as an XML protocol whose own receiver of
// "xml_protocol_on_node" is onXmlNode.
class VeskTestProtocol : public VeskProtocol
{
public:
    explicit VeskTestProtocol(const QString &name, bool xml = false);
    ~VeskTestProtocol() override;

    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QStringLiteral("tests"); }
    QString description() const override { return QString(); }
    int version() const override { return 0x010000; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }

    void loginAccount(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("loginAccount"), connection);
    }
    void changePresence(VeskAccountConnection *connection, const VeskPresence &) override
    {
        record(QStringLiteral("changePresence"), connection);
    }
    void sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text, const QString &resource,
                     const QString &extra) override
    {
        sentMessages << SentMessage {connection, to, text, resource, extra};
        record(QStringLiteral("sendMessage"), connection);
    }
    void sendAlert(VeskAccountConnection *connection, const QString &to, const QString &) override
    {
        record(QStringLiteral("sendAlert ") + to, connection);
    }
    void launchMail(VeskAccountConnection *connection, const QString &address) override
    {
        record(QStringLiteral("launchMail ") + address, connection);
    }
    void updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &) override
    {
        record(QStringLiteral("updateAccountPubdirInfo"), connection);
    }
    void sendTypingNotify(VeskAccountConnection *connection, const QString &to, VeskProtocol::TypingNotify state,
                          const QString &resource) override
    {
        typingNotices << TypingNotice {connection, to, state, resource};
        record(QStringLiteral("sendTypingNotify"), connection);
    }
    using VeskProtocol::searchPubdir;
    void searchPubdir(VeskAccountConnection *connection, const QString &text) override
    {
        pubdirSearches << qMakePair(connection, text);
        record(QStringLiteral("searchPubdir"), connection);
    }
    void searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page) override
    {
        pubdirFormSearches << PubdirFormSearch {connection, form, page};
        record(QStringLiteral("searchPubdirForm"), connection);
    }
    void getLastActivity(VeskAccountConnection *connection, const QString &id) override
    {
        lastActivityRequests << qMakePair(connection, id);
        record(QStringLiteral("getLastActivity"), connection);
    }
    bool contactActivated(const VeskBuddyContact &) override
    {
        record(QStringLiteral("contactActivated"), nullptr);
        return handlesActivation;
    }
    bool temporaryActivated(const VeskBuddyTemporary &) override
    {
        record(QStringLiteral("temporaryActivated"), nullptr);
        return handlesActivation;
    }
    void getAccountPubdirInfo(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("getAccountPubdirInfo"), connection);
    }
    void removeAccountPubdirInfo(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("removeAccountPubdirInfo"), connection);
    }
    void getAccountAvatar(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("getAccountAvatar"), connection);
    }
    void setAccountAvatar(VeskAccountConnection *connection, const QString &path) override
    {
        record(QStringLiteral("setAccountAvatar ") + path, connection);
        VeskProtocol::setAccountAvatar(connection, path);
    }
    void removeAccountAvatar(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("removeAccountAvatar"), connection);
        VeskProtocol::removeAccountAvatar(connection);
    }
    void socketConnected(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("socketConnected"), connection);
    }
    void socketDisconnected(VeskAccountConnection *connection) override
    {
        record(QStringLiteral("socketDisconnected"), connection);
    }
    void socketError(VeskAccountConnection *connection, VeskSocket::Error) override
    {
        record(QStringLiteral("socketError"), connection);
    }
    void ping(VeskAccountConnection *connection) override { record(QStringLiteral("ping"), connection); }
    using VeskProtocol::socketReadyRead;
    void socketReadyRead(VeskAccountConnection *connection, const QByteArray &data) override
    {
        received += data;
        record(QStringLiteral("socketReadyRead"), connection);
    }
    unsigned int pingInterval() const override { return pingSeconds; }
    int conferencePrivileges(const QString &) const override { return privileges; }
    int protocolFeatures() const override { return features; }
    QList<VeskField> roomConfiguration() override { return roomFields; }
    void setConferenceTopic(VeskAccountConnection *connection, const QString &room, const QString &topic) override
    {
        roomRequest(connection, {QStringLiteral("setConferenceTopic"), room, topic});
    }
    void enterConference(VeskAccountConnection *connection, const QString &room, const QString &nick) override
    {
        roomRequest(connection, {QStringLiteral("enterConference"), room, nick});
    }
    void leaveConference(VeskAccountConnection *connection, const QString &room) override
    {
        roomRequest(connection, {QStringLiteral("leaveConference"), room});
    }
    void kickFromConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                            const QString &reason, int seconds) override
    {
        roomRequest(connection, {QStringLiteral("kickFromConference"), room, nick, reason, QString::number(seconds)});
    }
    void conferenceListGroups(VeskAccountConnection *connection, const QString &parent) override
    {
        roomRequest(connection, {QStringLiteral("conferenceListGroups"), parent});
    }
    void conferenceListRooms(VeskAccountConnection *connection, const QString &group) override
    {
        roomRequest(connection, {QStringLiteral("conferenceListRooms"), group});
    }
    void createConferenceRoom(VeskAccountConnection *connection, const QString &name, const QString &group,
                              const QList<VeskField> &configuration, const QString &nick) override
    {
        roomRequest(connection,
                    {QStringLiteral("createConferenceRoom"), name, group, QString::number(configuration.size()), nick});
    }
    void listMyRooms(VeskAccountConnection *connection) override
    {
        roomRequest(connection, {QStringLiteral("listMyRooms")});
    }
    void listUsers(VeskAccountConnection *connection, const QString &room,
                   VeskConferenceUserStatus::Status status) override
    {
        roomRequest(connection, {QStringLiteral("listUsers"), room, QString::number(int(status))});
    }
    void deleteMyRoom(VeskAccountConnection *connection, const QString &room) override
    {
        roomRequest(connection, {QStringLiteral("deleteMyRoom"), room});
    }
    void registerNick(VeskAccountConnection *connection, const QString &nick) override
    {
        roomRequest(connection, {QStringLiteral("registerNick"), nick});
    }
    void unregisterNick(VeskAccountConnection *connection, const QString &nick) override
    {
        roomRequest(connection, {QStringLiteral("unregisterNick"), nick});
    }
    void getRegisteredNicks(VeskAccountConnection *connection) override
    {
        roomRequest(connection, {QStringLiteral("getRegisteredNicks")});
    }
    void grantBuddyConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                              VeskConferenceUserStatus::Status status) override
    {
        roomRequest(connection, {QStringLiteral("grantBuddyConference"), room, nick, QString::number(int(status))});
    }
    void startConference(VeskAccountConnection *connection, const QStringList &ids) override
    {
        roomRequest(connection, QStringList {QStringLiteral("startConference")} + ids);
    }
    void inviteToConference(VeskAccountConnection *connection, const QString &room, const QString &id) override
    {
        roomRequest(connection, {QStringLiteral("inviteToConference"), room, id});
    }
    void sendConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &text,
                               const QList<VeskTextFormat> &) override
    {
        roomRequest(connection, {QStringLiteral("sendConferenceMessage"), room, text});
    }
    void sendPrivateConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &nick,
                                      const QString &text, const QList<VeskTextFormat> &) override
    {
        roomRequest(connection, {QStringLiteral("sendPrivateConferenceMessage"), room, nick, text});
    }
    QStringList predefinedConfigurations() override { return configurations; }
    int maxDescriptionLength() override { return maxDescription; }
    QString getProtocolUrl() override { return protocolUrl; }

    // Completes an id without a domain with "@" and fullIdDomain when that is set, as
    // protocols with user@host ids do.
    QString toFullId(const QString &id) override;
    // idMask when it is set, else the base's mask.
    QString validIdMask() override;
    void requestAuthorization(const VeskBuddyContact &contact) override;
    void addContact(const VeskBuddyContact &contact) override;
    void exportAdditionalContactsInfo(VeskProtocol::InfoType type, VeskAccountConnection *connection) override;
    void updateContact(const VeskBuddyContact &contact) override;
    void removeContact(const VeskBuddyContact &contact) override;
    // Available (priority from the base), away, unavailable; "both" and "none" subscriptions.
    void addStandardTypes();

    // The receiver of the protocol's own "xml_protocol_on_node" when it is an XML protocol.
    void onXmlNode(const QString &ownerId, QList<VeskArg> &args);

    using VeskProtocol::addAccountSettingsField;
    using VeskProtocol::addBuddyExtraInfoField;
    using VeskProtocol::addPresenceType;
    using VeskProtocol::addProtocolSettingsField;
    using VeskProtocol::addPubdirAccountField;
    using VeskProtocol::addPubdirAdvancedSearchField;
    using VeskProtocol::addPubdirBaseSearchField;
    using VeskProtocol::addPubdirResultColumn;
    using VeskProtocol::addResourceType;
    using VeskProtocol::addSubscriptionType;
    using VeskProtocol::checkPresence;
    using VeskProtocol::createResourceWithId;
    using VeskProtocol::getProtocolPresenceIcon;
    using VeskProtocol::getSubscriptionWithId;
    using VeskProtocol::resourceTypeExists;

    using VeskProtocol::accountAuthorizationError;
    using VeskProtocol::accountAvatarReceived;
    using VeskProtocol::accountAvatarRemoved;
    using VeskProtocol::accountAvatarSet;
    using VeskProtocol::accountAvatarSetError;
    using VeskProtocol::accountEndedForGood;
    using VeskProtocol::accountLoggedIn;
    using VeskProtocol::accountLoggedOut;
    using VeskProtocol::accountPresenceChanged;
    using VeskProtocol::accountPubdirInfoEdited;
    using VeskProtocol::accountPubdirInfoReceived;
    using VeskProtocol::accountPubdirInfoRemoved;
    using VeskProtocol::accountResourceChanged;
    using VeskProtocol::accountSessionRefused;
    using VeskProtocol::alertReceived;
    using VeskProtocol::conferenceBuddyChanged;
    using VeskProtocol::conferenceBuddyJoined;
    using VeskProtocol::conferenceBuddyLeft;
    using VeskProtocol::conferenceInvited;
    using VeskProtocol::conferenceListedUsers;
    using VeskProtocol::conferenceMessageReceived;
    using VeskProtocol::conferenceMessageSent;
    using VeskProtocol::conferencePrivilegesChanged;
    using VeskProtocol::conferenceReceivedGroups;
    using VeskProtocol::conferenceReceivedMyNicks;
    using VeskProtocol::conferenceReceivedMyRooms;
    using VeskProtocol::conferenceReceivedRooms;
    using VeskProtocol::conferenceStarted;
    using VeskProtocol::conferenceTopicChanged;
    using VeskProtocol::emailOpened;
    using VeskProtocol::emailReceived;
    using VeskProtocol::lastActivityReceived;
    using VeskProtocol::messageReceived;
    using VeskProtocol::messageSent;
    using VeskProtocol::pubdirSearchResultReceived;
    using VeskProtocol::typingNotifyReceived;
    using VeskProtocol::xmlNodeSent;

    using VeskProtocol::signalEmit;
    using VeskProtocol::slotConnect;

    // Enters this protocol in the plug-in manager's plug-in table under its id.
    void enterTable();
    void leaveTable();

    QStringList calls;
    // The ids of the contacts passed to updateContact and removeContact, in call order.
    QStringList updatedContacts;
    QStringList removedContacts;
    // The ids of the contacts passed to addContact and requestAuthorization, in call order.
    QStringList addedContacts;
    QStringList authorizationRequests;
    // Every export of extra contact data: its kind and the account it was asked for.
    QList<QPair<VeskProtocol::InfoType, VeskAccountConnection *>> exports;
    // What validIdMask answers when it is not null.
    QString idMask;
    QString fullIdDomain;
    // The account and the text of every directory search by text, in call order.
    QList<QPair<VeskAccountConnection *, QString>> pubdirSearches;
    // The account and the contact id of every last-activity request, in call order.
    QList<QPair<VeskAccountConnection *, QString>> lastActivityRequests;
    // What contactActivated and temporaryActivated answer: true opens no chat window.
    bool handlesActivation = false;
    // Every directory search by form, in call order.
    struct PubdirFormSearch
    {
        VeskAccountConnection *connection;
        QList<VeskField> form;
        int page;
    };
    QList<PubdirFormSearch> pubdirFormSearches;
    // Every chat message sent, in call order.
    struct SentMessage
    {
        VeskAccountConnection *connection;
        QString to;
        QString text;
        QString resource;
        QString extra;
    };
    QList<SentMessage> sentMessages;
    // Every typing state sent, in call order.
    struct TypingNotice
    {
        VeskAccountConnection *connection;
        QString to;
        VeskProtocol::TypingNotify state;
        QString resource;
    };
    QList<TypingNotice> typingNotices;
    // The arguments onXmlNode received, one list per call.
    QList<QList<VeskArg>> xmlNodes;
    unsigned int pingSeconds = 0;
    int maxDescription = 255;
    // What predefinedConfigurations answers.
    QStringList configurations;
    // What getProtocolUrl answers: the scheme of the protocol's links.
    QString protocolUrl;
    // What conferencePrivileges answers for every room.
    int privileges = 0;
    // Each chat-room request: its name, then its arguments after the account (numbers as
    // text, a room configuration as its field count).
    QList<QStringList> roomRequests;
    // The accounts the chat-room requests named, in the same order.
    QList<VeskAccountConnection *> roomAccounts;
    // What protocolFeatures and roomConfiguration answer.
    int features = 0;
    QList<VeskField> roomFields;
    // Every byte the protocol was given from its accounts' sockets.
    QByteArray received;
    // Runs after a call is recorded: a test makes the protocol act here, for example
    // connect the account's socket on "loginAccount".
    std::function<void(const QString &call, VeskAccountConnection *connection)> reaction;

private:
    void roomRequest(VeskAccountConnection *connection, const QStringList &request)
    {
        roomRequests << request;
        roomAccounts << connection;
        record(request.first(), connection);
    }
    void record(const QString &call, VeskAccountConnection *connection)
    {
        calls << call;
        if (reaction)
            reaction(call, connection);
    }

    QString m_name;
};
