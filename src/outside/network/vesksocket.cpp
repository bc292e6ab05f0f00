/*
 * Implements VeskSocket over a QSslSocket owned by VeskSocketPrivate. The private object relays
 * each socket signal to the virtual callbacks through dispatch. It also decides certificate errors
 * against a process-wide table of SHA-256 fingerprints filled by trustCertificates. If the public
 * object is destroyed inside a callback, it only detaches its private part, which deletes itself
 * once the outermost callback returns. Each new connection first drops the old one along with the
 * errors it was told to ignore.
 */
#include "vesksocket.h"
#include "vesksocket_p.h"

#include "veskxmlnode.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QSet>

namespace {
QMutex trustMutex;  // clazy:exclude=non-pod-global-static used only after main(); no static initialiser reads it
// Two sets: the presented server certificate must be one trusted as a leaf, while each error may
// concern any certificate of an accepted chain.
struct TrustedChains
{
    QSet<QByteArray> servers; // the certificates the server itself may present
    QSet<QByteArray> chains; // every certificate of the accepted chains
};

// Peer name (lower case) -> SHA-256 digests of the certificates trusted for it.
QHash<QString, TrustedChains> &trustedCertificates()
{
    static QHash<QString, TrustedChains> table;
    return table;
}

QByteArray fingerprint(const QSslCertificate &certificate)
{
    // Certificates match by content digest, not by object identity.
    return certificate.digest(QCryptographicHash::Sha256);
}

QSsl::SslProtocol qtProtocol(VeskSocket::SslProtocol protocol)
{
    // Whatever an old caller asked for, only versions still considered secure are spoken.
    Q_UNUSED(protocol);
    return QSsl::SecureProtocols;
}
} // namespace

VeskSocketPrivate::VeskSocketPrivate(VeskSocket *q)
    : q(q)
    , socket(new QSslSocket(this))
{
    connect(socket, &QSslSocket::connected, this, [this] { dispatch([](VeskSocket *s) { s->connected(); }); });
    connect(socket, &QSslSocket::disconnected, this, [this] { dispatch([](VeskSocket *s) { s->disconnected(); }); });
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError socketError) {
        dispatch([socketError](VeskSocket *s) { s->error(static_cast<VeskSocket::Error>(socketError)); });
    });
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            &VeskSocketPrivate::verifyPeer);
    connect(socket, &QSslSocket::encrypted, this,
            [this] { dispatch([](VeskSocket *s) { s->connectionEncrypted(); }); });
    connect(socket, &QSslSocket::readyRead, this, [this] { dispatch([](VeskSocket *s) { s->readyRead(); }); });
}

// callbackDepth counts nested dispatches. When the destructor cleared q during the callback, only
// the outermost dispatch schedules deleteLater, so inner frames never free this while outer ones
// still use it. Returns false when no callback ran or the public object is gone.
template<typename Callback> bool VeskSocketPrivate::dispatch(Callback callback)
{
    if (!q)
        return false;
    ++callbackDepth;
    callback(q);
    --callbackDepth;
    if (q)
        return true;
    if (callbackDepth == 0)
        deleteLater();
    return false;
}

void VeskSocketPrivate::detach()
{
    // Cleared first so nothing from here on reaches a callback; disconnecting the relays keeps
    // abort's signals from arriving.
    q = nullptr;
    socket->disconnect(this);
    socket->abort();
}

void VeskSocketPrivate::dropConnection()
{
    // QSslSocket keeps the errors it was told to ignore across connections: each new
    // connection must be judged by its own server and name.
    socket->ignoreSslErrors(QList<QSslError>());
    if (socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // The caller replaces the connection itself: no callback reports the old one's end.
    const QSignalBlocker blocker(socket);
    socket->abort();
}

bool VeskSocketPrivate::isTrusted(const QList<QSslError> &errors) const
{
    // Lower-cased to match the keys trustCertificates stores.
    const QString name = q->peerName().toLower();
    const QSslCertificate server = socket->peerCertificate();
    if (name.isEmpty() || server.isNull() || errors.isEmpty())
        return false;
    QMutexLocker locker(&trustMutex);
    const auto found = trustedCertificates().constFind(name);
    // Sets accumulate across calls for one name, so the leaf and the chain certificates may come
    // from different trusted chains.
    if (found == trustedCertificates().constEnd() || !found->servers.contains(fingerprint(server)))
        return false;
    for (const QSslError &error : errors) {
        // An error without a certificate refuses the whole list.
        if (error.certificate().isNull() || !found->chains.contains(fingerprint(error.certificate())))
            return false;
    }
    return true;
}

void VeskSocketPrivate::verifyPeer(const QList<QSslError> &errors)
{
    if (isTrusted(errors)) {
        // The handshake continues; these ignored errors stay set until dropConnection clears them.
        socket->ignoreSslErrors(errors);
        return;
    }
    QList<VeskSocket::SslError> codes;
    codes.reserve(errors.size());
    // The cast relies on SslError sharing QSslError::SslError's values.
    for (const QSslError &error : errors)
        codes.append(static_cast<VeskSocket::SslError>(error.error()));
    // Capturing codes by reference is fine because dispatch runs the callback synchronously.
    dispatch([&codes](VeskSocket *s) { s->peerVerifyError(codes); });
}

VeskSocket::VeskSocket()
    : d(new VeskSocketPrivate(this))
{ }

VeskSocket::~VeskSocket()
{
    d->detach();
    // dispatch still runs on d after this callback returns, so deleting d here would free memory
    // in use; dispatch sees q null and schedules deleteLater instead.
    if (d->callbackDepth > 0)
        return; // deleted from a callback: dispatch() finishes the private part
    delete d;
}

void VeskSocket::writeData(const VeskXmlNode &node)
{
    writeData(node.toByteArray(-1), -1);
}

void VeskSocket::writeData(const QByteArray &data, qint64 length)
{
    if (!d->socket->isOpen())
        return;
    // A negative length or one at or past the end sends everything; length 3 of "abcdef" sends
    // "abc".
    if (length < 0 || length >= data.size())
        d->socket->write(data);
    else
        d->socket->write(data.constData(), length);
}

void VeskSocket::connectToHost(const QString &host, quint16 port)
{
    d->dropConnection();
    d->hostName = host;
    d->socket->connectToHost(host, port);
}

void VeskSocket::connectToHostEncrypted(const QString &host, quint16 port, SslProtocol protocol)
{
    d->dropConnection();
    d->hostName = host;
    d->socket->setProtocol(qtProtocol(protocol));
    // Passing the current verify name keeps an earlier overridePeerName in force; when it is
    // empty, QSslSocket checks the host name.
    d->socket->connectToHostEncrypted(host, port, d->socket->peerVerifyName());
}

void VeskSocket::startClientEncryption(SslProtocol protocol)
{
    // Otherwise nothing happens and no callback reports it.
    if (d->socket->state() != QAbstractSocket::ConnectedState || d->socket->mode() != QSslSocket::UnencryptedMode)
        return;
    d->socket->setProtocol(qtProtocol(protocol));
    d->socket->startClientEncryption();
}

void VeskSocket::overridePeerName(const QString &name)
{
    d->socket->setPeerVerifyName(name);
}

bool VeskSocket::isConnectedToHost() const
{
    return d->socket->state() == QAbstractSocket::ConnectedState;
}

void VeskSocket::disconnectFromHost()
{
    d->socket->disconnectFromHost();
}

QByteArray VeskSocket::readRawData(qint64 maxSize)
{
    return maxSize < 0 ? d->socket->readAll() : d->socket->read(maxSize);
}

QString VeskSocket::peerName() const
{
    const QString overriding = d->socket->peerVerifyName();
    return overriding.isEmpty() ? d->hostName : overriding;
}

QSslCertificate VeskSocket::peerCertificate() const
{
    return d->socket->peerCertificate();
}

QList<QSslCertificate> VeskSocket::peerCertificateChain() const
{
    return d->socket->peerCertificateChain();
}

QHostAddress VeskSocket::peerAddress() const
{
    return d->socket->peerAddress();
}

QHostAddress VeskSocket::localAddress() const
{
    return d->socket->localAddress();
}

void VeskSocket::trustCertificates(const QString &peerName, const QList<QSslCertificate> &chain)
{
    if (peerName.isEmpty() || chain.isEmpty() || chain.first().isNull())
        return;
    QMutexLocker locker(&trustMutex);
    // operator[] creates the entry on first use.
    TrustedChains &trusted = trustedCertificates()[peerName.toLower()];
    trusted.servers.insert(fingerprint(chain.first()));
    for (const QSslCertificate &certificate : chain) {
        if (!certificate.isNull())
            trusted.chains.insert(fingerprint(certificate));
    }
}

// The default callbacks do nothing, so derived classes override only those they need.
void VeskSocket::connected() { }

void VeskSocket::disconnected() { }

void VeskSocket::error(VeskSocket::Error) { }

void VeskSocket::peerVerifyError(const QList<VeskSocket::SslError> &) { }

void VeskSocket::connectionEncrypted() { }

void VeskSocket::readyRead() { }
