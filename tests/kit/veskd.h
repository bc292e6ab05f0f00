#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// One element of the home network's stream as veskd reads and writes it: no
// namespaces ("xmlns" is an attribute like any other), text joined.
struct VeskdElement
{
    QString name;
    QVector<QPair<QString, QString>> attributes;
    QString text;
    QVector<VeskdElement> children;

    bool isNull() const { return name.isEmpty(); }
    bool hasAttribute(const QString &key) const;
    QString attribute(const QString &key) const;
    VeskdElement &setAttribute(const QString &key, const QString &value);
    void removeAttribute(const QString &key);
    // The first child of that name, or a null element.
    VeskdElement child(const QString &childName) const;
    VeskdElement &append(const VeskdElement &element);
    QByteArray toXml() const;

    static VeskdElement make(const QString &name, const QVector<QPair<QString, QString>> &attributes = {},
                             const QString &text = QString());
    // Parses one complete element (a test's crafted stanza); null on malformed input.
    static VeskdElement parse(const QByteArray &xml);
};

// The network's %XX text coding over ISO 8859-2, "+" for a blank.
namespace VeskdText {
QString encode(const QString &text);
QString decode(const QString &coded);
} // namespace VeskdText

// The server's side of the stream crypto, on the kit's fixed RSA key
// (tests/kit/certs/veskd.key, 2048 bits, e = 65537).
namespace VeskdKey {
QByteArray modulusHex();
QByteArray exponentHex();
// The AES key a client sent as upper-case hex under the public key; empty when the
// value does not decrypt to a 16-byte key.
QByteArray recoverKey(const QByteArray &encryptedHex);
} // namespace VeskdKey

// AES-128-CBC over a whole stream, the chain running on across calls, no padding
// added or removed; a trailing partial block waits for the next call.
class VeskdAesStream
{
public:
    VeskdAesStream(const QByteArray &key, const QByteArray &iv, bool encrypting);
    ~VeskdAesStream();
    VeskdAesStream(const VeskdAesStream &) = delete;
    VeskdAesStream &operator=(const VeskdAesStream &) = delete;
    bool isValid() const;
    QByteArray process(const QByteArray &data);

private:
    void *ctx = nullptr;
};

// The login digest as the network defines it (old password scramble, SHA-1).
QString veskdLoginDigest(const QString &password, const QString &sessionId);

struct VeskdRosterItem
{
    QString jid;
    QString name; // plain text; veskd codes it on the wire
    QString subscription = QStringLiteral("none");
    QString ask;
    QString group;
};

struct VeskdLogEntry
{
    enum Direction { In, Out };
    enum Kind {
        Raw, // bytes as they crossed the socket
        Stanza, // a whole element, decrypted
        Login, // text "accepted <account>/<resource>" or "refused <username>: <reason>"
        Event // stream events: root, cipher, end, close, injection, parse error
    };
    Direction direction;
    Kind kind;
    QByteArray data;
};

class VeskdPrivate;

// The scripted server of the home network, written from the protocol's definition:
// stream root, RSA/AES key exchange, login digest, roster with subscriptions,
// presence, routing of "message" and "m", and the services "pxs", "tcfg", "tuba" and
// the conference service "c".
// Start it on loopback, port 0; connections are numbered from 0 in accept order.
class Veskd : public QObject
{
    Q_OBJECT

public:
    enum Padding { Pkcs7, Zeros, Blanks };
    enum LoginAnswer { AnswerResult, AnswerSet, AnswerError, AnswerNone };

    struct Options
    {
        bool offerEncryption = true;
        // Null: the real values; anything else (the empty text included) goes out as is.
        QByteArray k1, k2, k3;
        QString sessionId; // empty: 8 random digits and capital letters per connection
        QString cipherAnswer = QStringLiteral("ok");
        LoginAnswer loginAnswer = AnswerResult; // for a login whose digest is right
        Padding padding = Pkcs7;
        int trickle = 0; // > 0: output in pieces of that many bytes, one per event-loop turn
        bool answerStorage = true; // false: "pxs" requests are logged, neither applied nor answered
        // Sees every "iq" and "message" a logged-in client sends before it is served and may
        // rewrite it; false drops it (logged as an event).
        std::function<bool(VeskdElement &stanza)> filter;
    };

    explicit Veskd(QObject *parent = nullptr);
    ~Veskd() override;

    bool listen();
    // On that address, port 0 (a test's own network namespace).
    bool listen(const QHostAddress &address);
    quint16 port() const;
    Options &options();
    // The network's default domain: a username without "@" belongs to it.
    void setDomain(const QString &domain);
    QString domain() const;

    // An account, by its full id (the default domain is added when it has no "@").
    void addAccount(const QString &id, const QString &password);
    void setRoster(const QString &account, const QList<VeskdRosterItem> &items);
    QList<VeskdRosterItem> roster(const QString &account) const;
    VeskdRosterItem rosterItem(const QString &account, const QString &jid) const;
    // Private storage ("pxs"): key values as the client stored them.
    QString storedKey(const QString &account, const QString &key) const;
    void setStoredKey(const QString &account, const QString &key, const QString &value);
    // Canned links of the configuration service ("tcfg"); section "mini-mail" or "web-mail".
    void addConfigurationLink(const QString &section, const QString &name, const QString &method, const QString &url);
    // The client version with which queries ("jabber:iq:info") for the account are
    // answered; 0, the default, leaves them unanswered.
    void setClientVersion(const QString &account, int version);
    // A directory entry ("tuba"): element name to plain text value.
    void setDirectoryEntry(const QString &account, const QHash<QString, QString> &fields);
    QHash<QString, QString> directoryEntry(const QString &account) const;

    // The conference service "c". Rooms ids end in "@c"; roles are wire numbers (1 owner,
    // 2 administrator, 3, 4 banned, 5, 7 banned globally); flags are the room option bits.
    void addConferenceGroup(const QString &id, const QString &name, const QString &parent = QString(), int flags = 0);
    void addConferenceRoom(const QString &id, const QString &name, const QString &group, int flags = 0);
    void setRoomRole(const QString &room, const QString &account, int wireRole);
    void banFromRoom(const QString &room, const QString &account);
    // Nicks present, in order of entry; the topic; every room, created ones included.
    QStringList roomMembers(const QString &room) const;
    QString roomTopic(const QString &room) const;
    QStringList roomIds() const;

    int connectionCount() const;
    bool isConnected(int connection = -1) const;
    bool isEncrypted(int connection = -1) const;
    bool isLoggedIn(int connection = -1) const;
    QString sessionId(int connection = -1) const;
    QString account(int connection = -1) const;
    QString resource(int connection = -1) const;
    // The latest connection logged in to that account, or -1.
    int connectionOf(const QString &account) const;

    QList<VeskdLogEntry> log(int connection = -1) const;
    QByteArray rawReceived(int connection = -1) const;
    QByteArray rawSent(int connection = -1) const;
    QList<VeskdElement> stanzasReceived(int connection = -1) const;
    // Decrypted stanzas received whose name is `name` (all when empty).
    QList<VeskdElement> received(const QString &name, int connection = -1) const;
    bool streamEndedByClient(int connection = -1) const;

    // Sends a crafted stanza (encrypted when the stream is) or raw bytes as they are.
    void inject(const QByteArray &stanza, int connection = -1);
    void inject(const VeskdElement &stanza, int connection = -1);
    void injectRaw(const QByteArray &bytes, int connection = -1);
    void drop(int connection = -1);

signals:
    void connectionAccepted(int connection);
    void stanzaReceived(int connection, const QString &name);
    void loggedIn(int connection, const QString &account);
    void loginRefused(int connection, const QString &username);
    void streamEnded(int connection);
    void connectionClosed(int connection);
    // Every write has left, with trickle mode all its pieces.
    void outputDrained(int connection);

private:
    std::unique_ptr<VeskdPrivate> d;
    friend class VeskdPrivate;
};
