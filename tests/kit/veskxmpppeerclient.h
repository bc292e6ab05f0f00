#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// A small XMPP client written from RFC 6120 and RFC 6121 that plays a contact in tests
// against the kit's prosody: STARTTLS (trusting the kit's authority for "localhost"),
// SASL PLAIN, resource binding, the session and the roster request (which makes it an
// interested resource), then raw stanzas out and every stanza in
// recorded as the text the server sent. It never answers anything by itself.
class VeskXmppPeerClient : public QObject
{
    Q_OBJECT

public:
    explicit VeskXmppPeerClient(QObject *parent = nullptr);
    ~VeskXmppPeerClient() override;

    // Starts the login of user@localhost on the loopback port; loggedIn follows.
    void logIn(quint16 port, const QString &user, const QString &password,
               const QString &resource = QStringLiteral("peer"));
    // logIn, then waits for the login (or the time-out); true when logged in.
    bool logInAndWait(quint16 port, const QString &user, const QString &password,
                      const QString &resource = QStringLiteral("peer"), int timeout = 20000);
    bool isLoggedIn() const { return m_state == LoggedIn; }
    // The full JID the server bound, the bare one before it.
    QString jid() const { return m_jid; }
    QString bareJid() const { return m_user + QStringLiteral("@localhost"); }

    void send(const QByteArray &xml);
    // Ends the stream and waits for the server to close the connection.
    void close(int timeout = 10000);

    // Every stanza received after the login, as the server wrote it.
    QStringList stanzas() const { return m_stanzas; }
    // Received stanzas that contain every one of the texts.
    QStringList stanzasWith(const QStringList &texts) const;
    // Waits until a received stanza contains every one of the texts (including stanzas
    // received before the call); true when one did.
    bool waitFor(const QStringList &texts, int timeout = 10000);

signals:
    void loggedIn();
    void stanzaReceived(const QString &stanza);
    void failed(const QString &why);

private:
    enum State { Idle, Negotiating, LoggedIn, Failed };

    void openStream();
    void onReadyRead();
    void onElement(const QString &name, const QString &text);
    void requestRoster();
    void fail(const QString &why);

    QSslSocket m_socket;
    QXmlStreamReader m_reader;
    QString m_text;
    QByteArray m_pending;
    qint64 m_elementStart = -1;
    int m_depthOpen = 0;
    State m_state = Idle;
    bool m_authenticated = false;
    bool m_sessionWanted = false;
    QString m_user;
    QString m_password;
    QString m_resource;
    QString m_jid;
    QStringList m_stanzas;
};
