#pragma once

#include "vesk_protocol_plugin_export.h"

#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>

class Cipher;
class QTimer;
class VeskEmailLauncher;
struct VeskNetConnectionState;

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
    void requestAuthorization(const VeskBuddyContact &contact) override;

    // A non-empty host and a port other than -1 replace the server's.
    void setCustomHostAndPort(const QString &host, int port);
    QString serverHost() const { return m_serverHost; }
    int serverPort() const { return m_serverPort; }

    // The launcher and the resend timer that load makes; null before load and after unload.
    VeskEmailLauncher *emailLauncher() const { return launcher; }
    QTimer *resendTimerObject() const { return resendTimer; }

    // The connection's cipher once the server has accepted it; null before and without one.
    Cipher *getCipher(VeskAccountConnection *connection) const;

    // The answer of an authorization question: Bool granted, String id, Account.
    void authorizationReply(QList<VeskArg> &args);

    // Bus receivers.
    void rosterContextMenu(const QString &ownerId, QList<VeskArg> &args);
    void chatWindowCreated(const QString &ownerId, QList<VeskArg> &args);
    void accountEnabled(const QString &ownerId, QList<VeskArg> &args);
    void accountDisabled(const QString &ownerId, QList<VeskArg> &args);

    // The network's %XX text coding over ISO 8859-2.
    static QString encodeString(const QString &text);
    static QString decodeString(const QString &coded);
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
    virtual void parseConfiguration(const VeskXmlNode &query, VeskAccountConnection *connection);
    virtual void parseChatsNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void notifyReceived(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void parseMessageNode(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void setAvatarToken(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void notifyAboutNewMail(const VeskXmlNode &node, VeskAccountConnection *connection);
    virtual void getAvatar(const VeskBuddyContact &contact, const QString &type, const QString &digest);

    // The private-storage answer kept for accounts enabled later; null until one arrives.
    VeskXmlNode lastStorageReply;
    virtual void parsePrivateXmlStorage(const VeskXmlNode &store, VeskAccountConnection *connection);

private:
    Q_DISABLE_COPY(VeskProtocolPlugin)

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

    VeskNetConnectionState &state(VeskAccountConnection *connection);
    void dropState(VeskAccountConnection *connection);
    // Ends the stream at once: "</s>", the socket closed, a warning naming the account.
    void endStream(VeskAccountConnection *connection, const QString &reason);

    QHash<VeskAccountConnection *, VeskNetConnectionState *> connections;
    quint64 nextSerial = 1;
    QTimer *resendTimer = nullptr;
    VeskEmailLauncher *launcher = nullptr;
    QString m_serverHost;
    int m_serverPort;
};
