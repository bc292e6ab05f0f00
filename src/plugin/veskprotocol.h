#pragma once

#include "veskplugin.h"

#include "veskbuddyresource.h"
#include "veskpresence.h"
#include "vesksocket.h"
#include "vesksubscriptiontype.h"
#include "vesktextformat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QDebug;
class VeskAccountConnection;
class VeskBuddyContact;
class VeskBuddyTemporary;
class VeskProtocolPrivate;
class VeskXmlNode;

// Bits of VeskProtocol::protocolFeatures().
struct VeskProtocolFeatures
{
    enum Feature {
        Conferences = 0x01,
        ConferenceEcho = 0x02,
        ChatRooms = 0x04,
        Alerts = 0x08,
        PubdirSearch = 0x10,
        MessageSubject = 0x20,
        SingleBuddyConference = 0x40
    };
};

// Bits of VeskProtocol::conferencePrivileges(room): what the user may do in a room.
struct VeskConferencePrivileges
{
    enum Privilege {
        Kick = 0x02,
        KickWithReason = 0x04,
        KickPlain = 0x08,
        ShowTopic = 0x10,
        ChangeTopic = 0x20,
        GrantAdmin = 0x40,
        GrantOwner = 0x80,
        DeleteRoom = 0x100,
        ListUsers = 0x200
    };
};

// The role of a conference participant. Values without a name here (0, 1, 6) are roles
// that pass unchanged between a protocol and the windows.
struct VeskConferenceUserStatus
{
    enum Status { Owner = 2, Admin = 3, Banned = 5, BannedGlobally = 7 };
};

// The base of every protocol plug-in. The rest of the program asks a protocol for its work
// through the virtual operations, reads its forms and presence vocabulary, and hears about
// its events through the bus signals it owns, which the plug-in manager registers for it.
// The order of the virtual operations is part of the binary interface of protocol
// plug-ins: keep it.
class VESK_PLUGIN_EXPORT VeskProtocol : public VeskPlugin
{
public:
    enum TypingNotify { TypingStarted = 0, TypingPaused = 1, TypingStopped = 2 };
    enum InfoType { MetaGroups = 0, ContactTags = 1, ContactsExtraInfo = 2 };

    VeskProtocol();
    ~VeskProtocol() override;

    QStringList getSettingsTags() const override;

    virtual int protocolFeatures() const;
    virtual int conferencePrivileges(const QString &room) const;
    virtual QStringList predefinedConfigurations();
    virtual QList<VeskField> predefinedConfiguration(const QString &name);
    virtual QList<VeskField> roomConfiguration();
    virtual QString getProtocolUrl();
    virtual void loginAccount(VeskAccountConnection *connection) = 0;
    virtual void changePresence(VeskAccountConnection *connection, const VeskPresence &presence) = 0;
    virtual void sendMessage(VeskAccountConnection *connection, const QString &to, const QString &text,
                             const QString &resource, const QString &extra) = 0;
    virtual void sendConferenceMessage(VeskAccountConnection *connection, const QString &room, const QString &text,
                                       const QList<VeskTextFormat> &formats);
    virtual void sendPrivateConferenceMessage(VeskAccountConnection *connection, const QString &room,
                                              const QString &nick, const QString &text,
                                              const QList<VeskTextFormat> &formats);
    virtual void setConferenceTopic(VeskAccountConnection *connection, const QString &room, const QString &topic);
    virtual void sendTypingNotify(VeskAccountConnection *connection, const QString &to,
                                  VeskProtocol::TypingNotify state, const QString &resource);
    virtual void sendAlert(VeskAccountConnection *connection, const QString &to, const QString &resource);
    virtual void requestUserVersion(VeskAccountConnection *connection, const QString &id, const QString &resource);
    virtual void setAccountAvatar(VeskAccountConnection *connection, const QString &path);
    virtual void getAccountAvatar(VeskAccountConnection *connection);
    virtual void removeAccountAvatar(VeskAccountConnection *connection);
    virtual void updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields) = 0;
    virtual void getAccountPubdirInfo(VeskAccountConnection *connection) = 0;
    virtual void removeAccountPubdirInfo(VeskAccountConnection *connection) = 0;
    virtual void searchPubdir(VeskAccountConnection *connection, const QString &text);
    virtual void searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page);
    virtual void getLastActivity(VeskAccountConnection *connection, const QString &id);
    // Socket events of an account connection.
    virtual void socketConnected(VeskAccountConnection *connection) = 0;
    virtual void socketDisconnected(VeskAccountConnection *connection) = 0;
    virtual void socketError(VeskAccountConnection *connection, VeskSocket::Error error) = 0;
    virtual void peerVerifyError(VeskAccountConnection *connection, const QList<VeskSocket::SslError> &errors);
    virtual void accountConnectionEncrypted(VeskAccountConnection *connection);
    virtual void socketReadyRead(VeskAccountConnection *connection, const QByteArray &data);
    // Reads everything received and passes it to the form above.
    virtual void socketReadyRead(VeskAccountConnection *connection);
    virtual void ping(VeskAccountConnection *connection);
    // Seconds between pings; 0 for none.
    virtual unsigned int pingInterval() const = 0;
    // True when the protocol handled the activation itself, so no chat window opens.
    virtual bool contactActivated(const VeskBuddyContact &contact);
    virtual bool temporaryActivated(const VeskBuddyTemporary &temporary);
    // Writes the node, then announces it as "xml_protocol_node_sent".
    virtual void writeData(VeskAccountConnection *connection, const VeskXmlNode &node);
    virtual void writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length);
    virtual QString toFullId(const QString &id);
    virtual QString toShortId(const QString &id);
    virtual QString validIdMask();
    virtual int maxDescriptionLength() = 0;
    virtual void launchMail(VeskAccountConnection *connection, const QString &address);
    virtual void requestAuthorization(const VeskBuddyContact &contact);
    virtual void startConference(VeskAccountConnection *connection, const QStringList &ids);
    virtual void enterConference(VeskAccountConnection *connection, const QString &room, const QString &nick);
    virtual void leaveConference(VeskAccountConnection *connection, const QString &room);
    virtual void inviteToConference(VeskAccountConnection *connection, const QString &room, const QString &id);
    virtual void kickFromConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                                    const QString &reason, int minutes);
    virtual void conferenceListGroups(VeskAccountConnection *connection, const QString &parent);
    virtual void conferenceListRooms(VeskAccountConnection *connection, const QString &group);
    virtual void createConferenceRoom(VeskAccountConnection *connection, const QString &name, const QString &group,
                                      const QList<VeskField> &configuration, const QString &password);
    virtual void listMyRooms(VeskAccountConnection *connection);
    virtual void listUsers(VeskAccountConnection *connection, const QString &room);
    virtual void listUsers(VeskAccountConnection *connection, const QString &room,
                           VeskConferenceUserStatus::Status status);
    virtual void deleteMyRoom(VeskAccountConnection *connection, const QString &room);
    virtual void registerNick(VeskAccountConnection *connection, const QString &nick);
    virtual void unregisterNick(VeskAccountConnection *connection, const QString &nick);
    virtual void getRegisteredNicks(VeskAccountConnection *connection);
    virtual void grantBuddyConference(VeskAccountConnection *connection, const QString &room, const QString &nick,
                                      VeskConferenceUserStatus::Status status);
    virtual void exportAdditionalContactsInfo(VeskProtocol::InfoType type, VeskAccountConnection *connection);

protected:
    virtual void addContact(const VeskBuddyContact &contact);
    virtual void removeContact(const VeskBuddyContact &contact);
    virtual void updateContact(const VeskBuddyContact &contact);

public:
    bool isXmlProtocol() const;

    // Presence vocabulary and services.
    VeskPresence createPresenceWithFlag(VeskPresence::Flag flag, const QString &description);
    // id is looked up as given; registered ids are lower case.
    VeskPresence createPresenceWithId(const QString &id, const QString &description);
    // Highest priority first.
    QList<VeskPresence> getAllPresences();
    bool hasRequiredPresenceTypes() const;
    bool hasRequiredPresenceType(VeskPresence::Flag flag) const;
    bool hasRequiredPresenceType(const QString &id) const;
    // Looks every presence icon up in the current roster theme again.
    void updateProtocolPresenceIcons();
    void addService(const VeskService &service);
    void removeService(const VeskService &service);
    bool hasService(const QString &id);
    VeskService getService(const QString &id);
    QList<VeskService> getServices();

    // Copies of the protocol's forms.
    QList<VeskField> getProtocolSettings();
    QList<VeskField> getAccountSettings();
    QList<VeskField> getPubdirAccountFields();
    QList<VeskField> getPubdirBaseSearchFields();
    QList<VeskField> getPubdirAdvancedSearchFields();
    QList<VeskField> getPubdirResultColumns();
    QList<VeskField> getBuddyExtraInfo();

    // Writes value into every protocol setting whose id is id in lower case; true when one
    // matched.
    bool setProtocolPref(const QString &id, const VeskArg &value);
    // Applies stored settings fields by their kinds.
    void setProtocolPrefs(const QList<VeskField> &stored);

    // Announce a picture as a message of the "image>id<image" form.
    void imageReceived(VeskAccountConnection *connection, const QString &from, const QString &image,
                       const QString &stamp, const QString &resource);
    void imageSent(VeskAccountConnection *connection, const QString &to, const QString &image, const QString &resource);

protected:
    // For the XML protocol base: marks the protocol as one, with its own receiver of
    // "xml_protocol_on_node", which registration connects.
    explicit VeskProtocol(VeskPlugin::Slot xmlNodeReceiver);

    void addProtocolSettingsField(const VeskField &field);
    void addAccountSettingsField(const VeskField &field);
    void addBuddyExtraInfoField(const VeskField &field);
    void addPubdirAccountField(const VeskField &field);
    void addPubdirBaseSearchField(const VeskField &field);
    void addPubdirAdvancedSearchField(const VeskField &field);
    void addPubdirResultColumn(const VeskField &field);

    // An id already registered (in any letter case) is not added again.
    void addPresenceType(const QString &display, const QString &id, const QString &icon, unsigned int priority);
    // One of the standard types by its flag.
    void addPresenceType(const QString &icon, VeskPresence::Flag flag);
    // True when the presence points at the very type registered under its id.
    bool checkPresence(const VeskPresence &presence) const;
    void addSubscriptionType(const QString &display, const QString &id, unsigned int priority, const QString &icon);
    VeskSubscriptionType getSubscriptionWithId(const QString &id);
    void addResourceType(const QString &name, const QString &icon);
    bool resourceTypeExists(const QString &name) const;
    VeskBuddyResource createResourceWithId(const QString &name, const VeskPresence &presence);
    // The theme's file "<protocol>_<icon>" when the current roster theme has one, else icon.
    QString getProtocolPresenceIcon(const QString &icon);

    // Emitters of the protocol's bus signals.
    void messageReceived(VeskAccountConnection *connection, const QString &from, const QString &text,
                         const QString &stamp, const QString &resource, const QString &extra);
    void messageSent(VeskAccountConnection *connection, const QString &to, const QString &text,
                     const QString &resource);
    void typingNotifyReceived(VeskAccountConnection *connection, const QString &from, VeskProtocol::TypingNotify state,
                              const QString &resource);
    void alertReceived(VeskAccountConnection *connection, const QString &from, const QString &resource);
    void emailReceived(VeskAccountConnection *connection, const QString &from, const QString &subject,
                       const QString &text, const QString &address);
    void emailOpened(VeskAccountConnection *connection, const QString &text, const QByteArray &data);
    void accountResourceChanged(VeskAccountConnection *connection, const QString &resource);
    void accountLoggedIn(VeskAccountConnection *connection);
    void accountLoggedOut(VeskAccountConnection *connection);
    void accountPresenceChanged(VeskAccountConnection *connection);
    void accountAuthorizationError(VeskAccountConnection *connection);
    // Tells the user that the account's server (the connection's peer unless server names
    // another) could not be reached, and why; false for an error that says nothing about
    // reaching it (nothing is told then).
    bool accountConnectionError(VeskAccountConnection *connection, VeskSocket::Error error,
                                const QString &server = QString());
    // A server the account needs before it connects (a look-up service, say) could not be
    // reached: one more failed login of the run, told once for the run as an unreachable
    // server is. False when the connection did not survive the telling.
    bool accountServerUnreachable(VeskAccountConnection *connection, const QString &server, VeskSocket::Error error);
    // The server ended the account's session with an error (reason names it): the session
    // counts as a failed login, told once for the run like an unreachable server, and the
    // connection's retries go on with a growing pause. False when the connection did not
    // survive the telling.
    bool accountSessionRefused(VeskAccountConnection *connection, const QString &reason);
    // The server ended the account's session for good (the same account logged in elsewhere,
    // say) after the protocol set it unavailable: why (reason) stays on the account's status
    // until a presence that logs it in is set again.
    void accountEndedForGood(VeskAccountConnection *connection, const QString &reason);
    void accountAvatarSet(VeskAccountConnection *connection, const QString &path);
    void accountAvatarReceived(VeskAccountConnection *connection, const QString &path);
    void accountAvatarSetError(VeskAccountConnection *connection, const QString &text);
    void accountAvatarRemoved(VeskAccountConnection *connection);
    void accountPubdirInfoReceived(VeskAccountConnection *connection, const QList<VeskField> &fields);
    void accountPubdirInfoRemoved(VeskAccountConnection *connection);
    void accountPubdirInfoEdited(VeskAccountConnection *connection);
    // Each row is a field list; they travel as one list, each row starting at its "id" field.
    void pubdirSearchResultReceived(VeskAccountConnection *connection, int count, const QList<VeskArg> &rows,
                                    bool more);
    void lastActivityReceived(VeskAccountConnection *connection, const QString &id, int seconds);
    void xmlNodeSent(VeskAccountConnection *connection, const VeskXmlNode &node);
    void conferenceStarted(VeskAccountConnection *connection, const QString &id, const QString &nick,
                           const QString &room, const QString &extra, const QStringList &members);
    void conferenceMessageReceived(VeskAccountConnection *connection, const QString &id, const QString &sender,
                                   const QString &text, const QString &stamp, const QList<VeskTextFormat> &formats);
    void conferenceMessageSent(VeskAccountConnection *connection, const QString &id, const QString &text);
    void conferenceTopicChanged(VeskAccountConnection *connection, const QString &id, const QString &topic);
    void conferenceBuddyJoined(VeskAccountConnection *connection, const QString &id, const QString &participant,
                               VeskConferenceUserStatus::Status status, const QString &extra);
    void conferenceBuddyLeft(VeskAccountConnection *connection, const QString &id, const QString &participant,
                             const QString &extra);
    void conferenceBuddyChanged(VeskAccountConnection *connection, const QString &id, const QString &participant,
                                VeskConferenceUserStatus::Status status);
    void conferencePrivilegesChanged(VeskAccountConnection *connection, const QString &id, int privileges);
    void conferenceReceivedRooms(VeskAccountConnection *connection, const QString &text, const QList<VeskArg> &rooms);
    void conferenceReceivedGroups(VeskAccountConnection *connection, const QString &parent,
                                  const QList<VeskArg> &groups);
    void conferenceReceivedMyRooms(VeskAccountConnection *connection, const QList<VeskArg> &rooms);
    void conferenceReceivedMyNicks(VeskAccountConnection *connection, const QStringList &nicks);
    void conferenceListedUsers(VeskAccountConnection *connection, const QString &id,
                               VeskConferenceUserStatus::Status status, const QList<VeskArg> &users);
    void conferenceInvited(VeskAccountConnection *connection, const QString &id);

private:
    Q_DISABLE_COPY(VeskProtocol)
    friend class VeskPluginManagerPrivate;
    friend class VeskAccountConnection;
    friend class VeskAccountConnectionPrivate;
    friend class VeskRoster;
    friend class VeskHeldMessage;

    VeskProtocolPrivate *d;
};

VESK_PLUGIN_EXPORT QDebug operator<<(QDebug debug, const VeskProtocol *protocol);
