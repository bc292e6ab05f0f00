/*
 * VeskScriptedPeer only appends steps and answers queries. VeskScriptedPeerPrivate, the QTcpServer
 * behind it, accepts sockets, keeps one Connection per socket, and moves that connection through
 * the shared script whenever bytes arrive or a handshake ends. A connection's number is fixed when
 * it is accepted and is never reused, because records are only appended. Signals and queries can
 * therefore name a connection by number even after it has closed.
 */
#include "veskscriptedpeer_p.h"

VeskScriptedPeerPrivate::VeskScriptedPeerPrivate(VeskScriptedPeer *q)
    : q(q)
{ }

int VeskScriptedPeerPrivate::index(int connection) const
{
    // Example: with three connections, -1 maps to 2. An index out of range, or -1 with no
    // connections, gives -1, which callers treat as no connection.
    const int i = connection < 0 ? connections.size() - 1 : connection;
    return i >= 0 && i < connections.size() ? i : -1;
}

void VeskScriptedPeerPrivate::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    // A descriptor that cannot be adopted leaves no Connection record and emits no signal.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The lambdas capture this number by value. It stays valid because connections is only ever
    // appended to.
    const int i = connections.size();
    Connection connection;
    connection.socket = socket;
    connections.append(connection);

    connect(socket, &QSslSocket::readyRead, this, [this, i] {
        Connection &c = connections[i];
        c.received += c.socket->readAll();
        emit q->dataReceived(i);
        // Each arrival can satisfy a waiting Expect, so the script is resumed here.
        runScript(i);
    });
    connect(socket, &QSslSocket::encrypted, this, [this, i] {
        connections[i].waitingForHandshake = false;
        emit q->encrypted(i);
        runScript(i);
    });
    connect(socket, &QSslSocket::disconnected, this, [this, i] {
        Connection &c = connections[i];
        // The open flag makes the closing work run once per connection.
        if (!c.open)
            return;
        c.open = false;
        // Bytes still buffered are kept before the socket is scheduled for deletion. The QPointer
        // then goes null.
        c.received += c.socket->readAll();
        c.socket->deleteLater();
        emit q->connectionClosed(i);
    });
    // A client that refuses the handshake only ends the connection.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this, [] {});

    emit q->connectionAccepted(i);
    // Run straight away so a script that starts with send or startEncryption acts before the
    // client sends anything.
    runScript(i);
}

void VeskScriptedPeerPrivate::runScript(int i)
{
    Connection &c = connections[i];
    // The loop stops when the connection closes, while a handshake is pending, at the end of the
    // script, or at an Expect that is not yet satisfied.
    while (c.open && !c.waitingForHandshake && c.nextStep < script.size()) {
        const Step step = script.at(c.nextStep);
        if (step.kind == Expect) {
            // The search starts after the previous match, so each pattern needs bytes not used by
            // an earlier Expect. Example: on "HELLOHELLO", two expect("HELLO") steps match at 0
            // and at 5, leaving matchedUpTo at 10.
            const int found = c.received.indexOf(step.data, c.matchedUpTo);
            if (found < 0)
                return;
            c.matchedUpTo = found + step.data.size();
        }
        ++c.nextStep;
        switch (step.kind) {
        case Expect:
            break;
        case Send:
            c.socket->write(step.data);
            break;
        case StartEncryption:
            c.socket->setLocalCertificate(certificate);
            c.socket->setPrivateKey(key);
            // Without a chain only the certificate is presented. With one, the certificate is
            // followed by the chain.
            if (!chain.isEmpty()) {
                QSslConfiguration configuration = c.socket->sslConfiguration();
                configuration.setLocalCertificateChain(QList<QSslCertificate>() << certificate << chain);
                c.socket->setSslConfiguration(configuration);
            }
            // Set before the handshake starts, so the loop halts and the encrypted handler resumes
            // it.
            c.waitingForHandshake = true;
            c.socket->startServerEncryption();
            break;
        case Close:
            c.socket->disconnectFromHost();
            break;
        }
        // Emitted by the step that reaches the end. An empty script never runs a step, so it never
        // emits scriptFinished.
        if (c.nextStep == script.size())
            emit q->scriptFinished(i);
    }
}

VeskScriptedPeer::VeskScriptedPeer(QObject *parent)
    : QObject(parent)
    , d(new VeskScriptedPeerPrivate(this))
{ }

VeskScriptedPeer::~VeskScriptedPeer()
{
    // The sockets are children of the server and must not report to a peer half gone.
    for (const auto &c : qAsConst(d->connections)) {
        // Sockets already deleted after disconnecting have null pointers and are skipped.
        if (c.socket)
            c.socket->disconnect(d.get());
    }
}

VeskScriptedPeer &VeskScriptedPeer::expect(const QByteArray &pattern)
{
    // Steps go into the one script that all connections share. Connections that have already
    // reached the end take up an appended step at their next event.
    d->script.append({VeskScriptedPeerPrivate::Expect, pattern});
    return *this;
}

VeskScriptedPeer &VeskScriptedPeer::send(const QByteArray &data)
{
    d->script.append({VeskScriptedPeerPrivate::Send, data});
    return *this;
}

VeskScriptedPeer &VeskScriptedPeer::startEncryption()
{
    d->script.append({VeskScriptedPeerPrivate::StartEncryption, QByteArray()});
    return *this;
}

VeskScriptedPeer &VeskScriptedPeer::close()
{
    d->script.append({VeskScriptedPeerPrivate::Close, QByteArray()});
    return *this;
}

void VeskScriptedPeer::setCertificate(const QSslCertificate &certificate, const QSslKey &key,
                                      const QList<QSslCertificate> &chain)
{
    d->certificate = certificate;
    d->key = key;
    d->chain = chain;
}

bool VeskScriptedPeer::listen(const QHostAddress &address, quint16 port)
{
    return d->listen(address, port);
}

quint16 VeskScriptedPeer::port() const
{
    return d->serverPort();
}

int VeskScriptedPeer::connectionCount() const
{
    return d->connections.size();
}

QByteArray VeskScriptedPeer::received(int connection) const
{
    const int i = d->index(connection);
    return i < 0 ? QByteArray() : d->connections.at(i).received;
}

bool VeskScriptedPeer::isConnected(int connection) const
{
    const int i = d->index(connection);
    return i >= 0 && d->connections.at(i).open;
}

bool VeskScriptedPeer::isEncrypted(int connection) const
{
    const int i = d->index(connection);
    // Checking open first means the socket is still alive when isEncrypted is called.
    return i >= 0 && d->connections.at(i).open && d->connections.at(i).socket->isEncrypted();
}

void VeskScriptedPeer::sendNow(const QByteArray &data, int connection)
{
    const int i = d->index(connection);
    // Closed or unknown connections are ignored, and the script position does not change.
    if (i >= 0 && d->connections.at(i).open)
        d->connections[i].socket->write(data);
}

void VeskScriptedPeer::closeNow(int connection)
{
    const int i = d->index(connection);
    if (i >= 0 && d->connections.at(i).open)
        d->connections[i].socket->disconnectFromHost();
}
