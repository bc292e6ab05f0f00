#pragma once

#include "veskd.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

// Reads the client's stream incrementally: the root, then each complete child.
class VeskdStreamReader
{
public:
    VeskdStreamReader();
    void addData(const QByteArray &bytes);
    enum Event { NeedMore, Root, Stanza, End, Error };
    Event next();
    VeskdElement element; // the root or the stanza of the last event
    QString errorString() const { return reader.errorString(); }

private:
    QXmlStreamReader reader;
    QVector<VeskdElement> open; // the elements under construction, root first
    bool rootOpen = false;
};

struct VeskdConnection
{
    QPointer<QTcpSocket> socket;
    bool open = true;
    VeskdStreamReader reader;
    QString sid;
    bool rootAnswered = false;
    bool cipherDone = false;
    std::unique_ptr<VeskdAesStream> decryptor;
    std::unique_ptr<VeskdAesStream> encryptor;
    QByteArray serverIv;
    bool loggedIn = false;
    bool endedByClient = false;
    QString account;
    QString resource;
    VeskdElement presence; // the last broadcast presence, null before one
    QList<VeskdLogEntry> log;
    QList<VeskdElement> stanzas;
    QByteArray outQueue; // trickle mode
    bool trickleScheduled = false;
};

struct VeskdAccount
{
    QString password;
    QList<VeskdRosterItem> roster;
    QHash<QString, QString> storage;
    QHash<QString, QString> directory;
    int clientVersion = 0; // 0: version queries for the account go unanswered
};

// The conference service's state. Roles are wire numbers (1 owner, 2 administrator, ...).
struct VeskdRoomMember
{
    int connection;
    QString nick; // "~" and the chosen nick, or the account's user id
    int role;
};

struct VeskdRoom
{
    QString id;
    QString name;
    QString group;
    QString topic;
    QString owner;
    int flags = 0;
    QList<VeskdRoomMember> members;
    QHash<QString, int> roles; // by account
    QSet<QString> banned;
};

struct VeskdGroup
{
    QString id;
    QString name;
    QString parent;
    int flags;
};

class VeskdPrivate : public QTcpServer
{
public:
    explicit VeskdPrivate(Veskd *q);

    int index(int connection) const;
    void accept(QTcpSocket *socket);
    void readyRead(int i);
    void closed(int i);
    void handle(int i, const VeskdElement &stanza);
    void dispatch(int i, const VeskdElement &stanza);

    // Stream set-up and login.
    void answerRoot(int i, const VeskdElement &root);
    void answerCipher(int i, const VeskdElement &cipher);
    void login(int i, const VeskdElement &iq);

    // Services (veskdservices.cpp).
    void handleIq(int i, const VeskdElement &iq);
    void handlePresence(int i, VeskdElement presence);
    void route(int i, VeskdElement stanza, const QString &toAttribute, const QString &fromAttribute);
    void rosterGet(int i, const VeskdElement &iq);
    void rosterSet(int i, const VeskdElement &iq);
    void subscription(int i, const VeskdElement &presence);
    void storage(int i, const VeskdElement &iq);
    void configuration(int i, const VeskdElement &iq);
    void directory(int i, const VeskdElement &iq);
    void clientVersion(int i, const VeskdElement &iq);
    void broadcast(int i, const VeskdElement &presence);
    void sendContactsPresence(int i);
    void pushItem(const QString &account, const VeskdRosterItem &item);
    VeskdRosterItem *item(const QString &account, const QString &jid, bool create);

    // The conference service (veskdconference.cpp).
    bool isConferenceAddress(const QString &to) const;
    QString userId(const QString &account) const;
    void conferencePresence(int i, const VeskdElement &p);
    void conferenceMessage(int i, const VeskdElement &m);
    void conferenceIq(int i, const VeskdElement &iq);
    void conferenceClosed(int i);
    VeskdRoomMember *member(VeskdRoom &room, int i);
    void toMembers(const VeskdRoom &room, const VeskdElement &stanza, int except = -1);
    VeskdElement participantPresence(const VeskdRoom &room, const VeskdRoomMember &m) const;
    void joinRoom(int i, VeskdRoom &room, const QString &nick, bool confirm);
    // extra: the notice the others get (kickinfo); the one who goes gets kick.
    void leaveRoom(VeskdRoom &room, int i, const VeskdElement &extra);

    // Output.
    void send(int i, const VeskdElement &stanza);
    void sendBytes(int i, const QByteArray &stanza); // encrypted when the stream is
    void write(int i, const QByteArray &raw);
    void trickle(int i);
    void logEntry(int i, VeskdLogEntry::Direction direction, VeskdLogEntry::Kind kind, const QByteArray &data);

    QString fullId(const QString &id) const;
    QString bareOf(const QString &address) const;
    QList<int> connectionsOf(const QString &account) const;
    QString fullAddress(int i) const;

    Veskd *q;
    Veskd::Options options;
    QString domain = QStringLiteral("vesk.example");
    QHash<QString, VeskdAccount> accounts;
    QList<QPair<QString, VeskdElement>> configLinks; // section, link
    QList<VeskdConnection *> connections;
    QHash<QString, VeskdRoom> rooms;
    QList<VeskdGroup> groups;
    QHash<QString, QStringList> registeredNicks; // by account
    int nextRoom = 1;

protected:
    void incomingConnection(qintptr descriptor) override;
};
