#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

class VeskScriptedPeerPrivate;

// A TCP server on loopback that plays a fixed script to every client and records what
// it receives. Each accepted connection runs the whole script from its first step:
//
//     peer.expect("HELLO").send("WELCOME\n").close();
//
// A connection whose script has ended stays open and silent; an empty script is a peer
// that never says anything. Steps wait only on the client's bytes and on the TLS
// handshake, so tests wait on the signals, never on time.
class VeskScriptedPeer : public QObject
{
    Q_OBJECT

public:
    explicit VeskScriptedPeer(QObject *parent = nullptr);
    ~VeskScriptedPeer() override;

    // Waits until the bytes received after the previous match contain the pattern.
    VeskScriptedPeer &expect(const QByteArray &pattern);
    VeskScriptedPeer &send(const QByteArray &data);
    // Switches the connection to TLS as the server (at once for a TLS port, or after a
    // plain exchange for STARTTLS); the next step runs once the handshake is done.
    VeskScriptedPeer &startEncryption();
    // Closes the connection after everything sent has gone out.
    VeskScriptedPeer &close();

    // The certificate and key that startEncryption presents; the chain follows the
    // certificate in the handshake.
    void setCertificate(const QSslCertificate &certificate, const QSslKey &key,
                        const QList<QSslCertificate> &chain = QList<QSslCertificate>());

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;

    // Connections are numbered from 0 in the order they were accepted; -1 means the latest.
    int connectionCount() const;
    QByteArray received(int connection = -1) const;
    bool isConnected(int connection = -1) const;
    bool isEncrypted(int connection = -1) const;
    // Outside the script: write to, or drop, a connection now.
    void sendNow(const QByteArray &data, int connection = -1);
    void closeNow(int connection = -1);

signals:
    void connectionAccepted(int connection);
    void dataReceived(int connection);
    void encrypted(int connection);
    void scriptFinished(int connection);
    void connectionClosed(int connection);

private:
    std::unique_ptr<VeskScriptedPeerPrivate> d;
    friend class VeskScriptedPeerPrivate;
};
