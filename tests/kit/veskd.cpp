/*
 * Implements the scripted test server. Each accepted socket becomes a numbered VeskdConnection.
 * Its incoming bytes pass through the optional AES decryptor into a stream reader, and each parsed
 * root, stanza, end or error is logged and answered in turn. Handling runs root answer, then the
 * optional cipher exchange, then login; only a logged-in connection has its stanzas filtered and
 * dispatched to the presence, iq, message and conference handlers. Output takes the reverse path
 * through sendBytes (padding, encryption) and write (direct or trickled). The public Veskd methods
 * read and drive connections by index, with -1 meaning the newest.
 */
#include "veskconstrange.h"
#include "veskd_p.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

// Draws each character from the 36 digits and capital letters; this gives the session ids when the
// options set none.
QString randomId(int length)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString id;
    for (int i = 0; i < length; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(36)]);
    return id;
}

// What a client's padding leaves in the decrypted stream: bytes no XML text carries.
QByteArray withoutPadding(const QByteArray &plain)
{
    // Drops bytes below 0x20 except tab, newline and carriage return, so zero or PKCS#7 pad bytes
    // (values 1 to 16) vanish while blank padding passes as whitespace.
    QByteArray out;
    out.reserve(plain.size());
    for (char c : plain) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
            out += c;
    }
    return out;
}

} // namespace

VeskdPrivate::VeskdPrivate(Veskd *q)
    : q(q)
{ }

int VeskdPrivate::index(int connection) const
{
    // A negative number means the newest connection: with three connections, -1 gives 2. Out of
    // range, including -1 with no connections, gives -1.
    const int i = connection < 0 ? connections.size() - 1 : connection;
    return i >= 0 && i < connections.size() ? i : -1;
}

void VeskdPrivate::incomingConnection(qintptr descriptor)
{
    // The socket is parented to this object; if the descriptor cannot be taken, the socket is
    // deleted and no connection number is used.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    accept(socket);
}

void VeskdPrivate::accept(QTcpSocket *socket)
{
    // The number is the list position. Entries are only appended while the server runs, so the
    // lambdas can capture it and look the connection up later.
    const int i = connections.size();
    auto *c = new VeskdConnection;
    c->socket = socket;
    connections.append(c);
    connect(socket, &QTcpSocket::readyRead, this, [this, i] { readyRead(i); });
    connect(socket, &QTcpSocket::disconnected, this, [this, i] { closed(i); });
    emit q->connectionAccepted(i);
}

void VeskdPrivate::logEntry(int i, VeskdLogEntry::Direction direction, VeskdLogEntry::Kind kind, const QByteArray &data)
{
    connections[i]->log.append({direction, kind, data});
}

void VeskdPrivate::readyRead(int i)
{
    VeskdConnection *c = connections[i];
    // Reads after a close, or without a socket, are ignored.
    if (!c->open || !c->socket)
        return;
    const QByteArray raw = c->socket->readAll();
    logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Raw, raw);
    // Raw bytes are logged as received, before decryption; once encryption is on, the reader gets
    // decrypted text with the padding stripped.
    c->reader.addData(c->decryptor ? withoutPadding(c->decryptor->process(raw)) : raw);
    // The loop rechecks open on each turn because a handler may close the connection; NeedMore
    // returns to wait for more bytes.
    while (c->open) {
        switch (c->reader.next()) {
        case VeskdStreamReader::NeedMore:
            return;
        case VeskdStreamReader::Root:
            answerRoot(i, c->reader.element);
            break;
        case VeskdStreamReader::Stanza: {
            const VeskdElement stanza = c->reader.element;
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Stanza, stanza.toXml());
            c->stanzas.append(stanza);
            emit q->stanzaReceived(i, stanza.name);
            handle(i, stanza);
            break;
        }
        case VeskdStreamReader::End:
            // On the client's end of stream the server sends its own closing tag and disconnects;
            // any bytes buffered after it are not parsed.
            c->endedByClient = true;
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "end of stream");
            emit q->streamEnded(i);
            write(i, "</s>");
            if (c->socket)
                c->socket->disconnectFromHost();
            return;
        case VeskdStreamReader::Error:
            // A parse error disconnects without sending a closing tag.
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "parse error: " + c->reader.errorString().toUtf8());
            if (c->socket)
                c->socket->disconnectFromHost();
            return;
        }
    }
}

void VeskdPrivate::closed(int i)
{
    VeskdConnection *c = connections[i];
    // Makes a second call harmless: drop() calls this directly, and the socket's disconnected
    // signal may call it too.
    if (!c->open)
        return;
    c->open = false;
    logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "closed");
    // Contacts are told the account went offline only if it logged in and its last presence was
    // not already unavailable.
    if (c->loggedIn && !c->presence.isNull()
        && c->presence.attribute(QStringLiteral("type")) != QLatin1String("unavailable"))
        broadcast(
            i,
            VeskdElement::make(QStringLiteral("presence"), {{QStringLiteral("type"), QStringLiteral("unavailable")}}));
    conferenceClosed(i);
    if (c->socket)
        c->socket->deleteLater();
    emit q->connectionClosed(i);
}

void VeskdPrivate::answerRoot(int i, const VeskdElement &root)
{
    VeskdConnection *c = connections[i];
    logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "root " + root.toXml());
    // Only the first root is answered; later ones are only logged.
    if (c->rootAnswered)
        return;
    c->rootAnswered = true;
    // A session id set in the options is shared by every connection; otherwise each connection
    // gets 8 random characters.
    c->sid = options.sessionId.isNull() ? randomId(8) : options.sessionId;
    VeskdElement s = VeskdElement::make(QStringLiteral("s"), {{QStringLiteral("i"), c->sid}});
    if (options.offerEncryption) {
        // A fresh 16-byte server IV is filled as four 32-bit words; it seeds this connection's
        // encryptor if the cipher is accepted.
        QByteArray iv(16, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(iv.data()), 4);
        c->serverIv = iv;
        s.setAttribute(QStringLiteral("s"), QStringLiteral("1"));
        // Each key attribute carries the real value when its option is null and the option's bytes
        // verbatim otherwise, so a test can send an empty or altered value.
        s.setAttribute(QStringLiteral("k1"),
                       QString::fromLatin1(options.k1.isNull() ? VeskdKey::exponentHex() : options.k1));
        s.setAttribute(QStringLiteral("k2"),
                       QString::fromLatin1(options.k2.isNull() ? VeskdKey::modulusHex() : options.k2));
        s.setAttribute(QStringLiteral("k3"),
                       QString::fromLatin1(options.k3.isNull() ? iv.toHex().toUpper() : options.k3));
    }
    // The root goes out as an opening tag only: the stream stays open.
    QByteArray tag = s.toXml();
    // The last two bytes are replaced with ">", so the childless element goes out as an opening
    // tag.
    tag.chop(2);
    write(i, tag + ">");
}

void VeskdPrivate::answerCipher(int i, const VeskdElement &cipher)
{
    VeskdConnection *c = connections[i];
    // Allows one cipher exchange per connection, and none when encryption is not offered.
    if (c->cipherDone || !options.offerEncryption) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "cipher ignored");
        return;
    }
    c->cipherDone = true;
    const QByteArray key = VeskdKey::recoverKey(cipher.attribute(QStringLiteral("k1")).toLatin1());
    const QByteArray clientIv = QByteArray::fromHex(cipher.attribute(QStringLiteral("k2")).toLatin1());
    QString answer = options.cipherAnswer;
    // A configured "ok" becomes "no" when the key cannot be recovered or the client IV is not 16
    // bytes; any other configured answer goes out unchanged.
    if (answer == QLatin1String("ok") && (key.isEmpty() || clientIv.size() != 16))
        answer = QStringLiteral("no");
    logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Event, "cipher " + answer.toUtf8());
    // The answer is sent before the streams are set, so it travels in plain text; everything sent
    // after it is encrypted.
    sendBytes(i, VeskdElement::make(QStringLiteral("cipher"), {{QStringLiteral("type"), answer}}).toXml());
    if (answer != QLatin1String("ok"))
        return;
    // Each direction has its own IV: the server's from the root for output, and the client's from
    // k2 for input.
    c->encryptor.reset(new VeskdAesStream(key, c->serverIv, true));
    c->decryptor.reset(new VeskdAesStream(key, clientIv, false));
}

void VeskdPrivate::login(int i, const VeskdElement &iq)
{
    VeskdConnection *c = connections[i];
    const VeskdElement query = iq.child(QStringLiteral("query"));
    const QString username = query.child(QStringLiteral("username")).text.trimmed().toLower();
    const QString host = query.child(QStringLiteral("host")).text.trimmed().toLower();
    const QString resource = query.child(QStringLiteral("resource")).text;
    const QString account =
        username.contains(QLatin1Char('@')) ? username : username + QLatin1Char('@') + (host.isEmpty() ? domain : host);

    QString reason;
    // Checks run in order and the first failure names the reason: wrong type or an id other than
    // the session id, unknown account, wrong digest, then a refusal forced by the options.
    if (iq.attribute(QStringLiteral("type")) != QLatin1String("set") || iq.attribute(QStringLiteral("id")) != c->sid)
        reason = QStringLiteral("not a login of this stream");
    else if (!accounts.contains(account))
        reason = QStringLiteral("no such account");
    else if (query.child(QStringLiteral("digest")).text != veskdLoginDigest(accounts.value(account).password, c->sid))
        reason = QStringLiteral("wrong digest");
    else if (options.loginAnswer == Veskd::AnswerError)
        reason = QStringLiteral("refused by the test");

    if (!reason.isEmpty()) {
        logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Login, "refused " + username.toUtf8() + ": " + reason.toUtf8());
        VeskdElement error = VeskdElement::make(
            QStringLiteral("iq"), {{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("id"), c->sid}});
        // The refusal carries error code 401 and leaves the connection open and not logged in, so
        // a further auth iq is handled as a fresh login.
        error.append(VeskdElement::make(QStringLiteral("error"), {{QStringLiteral("code"), QStringLiteral("401")}}));
        send(i, error);
        emit q->loginRefused(i, username);
        return;
    }
    c->loggedIn = true;
    c->account = account;
    c->resource = resource;
    logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Login,
             "accepted " + account.toUtf8() + "/" + resource.toUtf8() + " host " + host.toUtf8());
    // AnswerNone logs the account in without any reply; AnswerSet replies with type "set" instead
    // of "result".
    if (options.loginAnswer != Veskd::AnswerNone) {
        const QString type = options.loginAnswer == Veskd::AnswerSet ? QStringLiteral("set") : QStringLiteral("result");
        send(
            i,
            VeskdElement::make(QStringLiteral("iq"), {{QStringLiteral("type"), type}, {QStringLiteral("id"), c->sid}}));
    }
    emit q->loggedIn(i, account);
}

void VeskdPrivate::handle(int i, const VeskdElement &stanza)
{
    VeskdConnection *c = connections[i];
    // Cipher and auth stanzas are handled before the login check; anything else from a client that
    // has not logged in is logged and ignored.
    if (stanza.name == QLatin1String("cipher")) {
        answerCipher(i, stanza);
        return;
    }
    if (stanza.name == QLatin1String("iq")
        && stanza.child(QStringLiteral("query")).attribute(QStringLiteral("xmlns"))
            == QLatin1String("jabber:iq:auth")) {
        // An auth iq after a successful login is logged and not processed.
        if (c->loggedIn)
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "second login ignored");
        else
            login(i, stanza);
        return;
    }
    if (!c->loggedIn) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "ignored before login: " + stanza.name.toUtf8());
        return;
    }
    // Only "iq" and "message" reach the filter, and it works on a copy. If the copy's XML differs
    // afterwards, the rewritten stanza is dispatched in place of the original.
    if (options.filter && (stanza.name == QLatin1String("iq") || stanza.name == QLatin1String("message"))) {
        VeskdElement rewritten = stanza;
        if (!options.filter(rewritten)) {
            logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "dropped by the filter: " + stanza.name.toUtf8());
            return;
        }
        if (rewritten.toXml() != stanza.toXml()) {
            dispatch(i, rewritten);
            return;
        }
    }
    dispatch(i, stanza);
}

void VeskdPrivate::dispatch(int i, const VeskdElement &stanza)
{
    // Room addressing is checked first, so "p", "m" and "iq" sent to a room go to the conference
    // handlers. A "p" to any other address, and any stanza name not listed, is dropped without a
    // log entry.
    const bool toRooms = isConferenceAddress(stanza.attribute(QStringLiteral("to")));
    if (stanza.name == QLatin1String("p") && toRooms)
        conferencePresence(i, stanza);
    else if (stanza.name == QLatin1String("m") && toRooms)
        conferenceMessage(i, stanza);
    else if (stanza.name == QLatin1String("iq") && toRooms)
        conferenceIq(i, stanza);
    else if (stanza.name == QLatin1String("iq"))
        handleIq(i, stanza);
    else if (stanza.name == QLatin1String("presence"))
        handlePresence(i, stanza);
    else if (stanza.name == QLatin1String("message"))
        route(i, stanza, QStringLiteral("to"), QStringLiteral("from"));
    else if (stanza.name == QLatin1String("m"))
        route(i, stanza, QStringLiteral("to"), QStringLiteral("f"));
}

void VeskdPrivate::send(int i, const VeskdElement &stanza)
{
    sendBytes(i, stanza.toXml());
}

void VeskdPrivate::sendBytes(int i, const QByteArray &stanza)
{
    VeskdConnection *c = connections[i];
    // Nothing is sent or logged on a closed connection.
    if (!c->open)
        return;
    logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Stanza, stanza);
    if (!c->encryptor) {
        write(i, stanza);
        return;
    }
    QByteArray plain = stanza;
    // PKCS#7 always pads, adding a whole block of sixteen 16s when the size is already a multiple
    // of 16; zeros and blanks pad only a partial block. A 37-byte stanza leaves rest 5, so it gets
    // 11 bytes of value 11.
    const int rest = plain.size() % 16;
    switch (options.padding) {
    case Veskd::Pkcs7:
        plain += QByteArray(16 - rest, static_cast<char>(16 - rest));
        break;
    case Veskd::Zeros:
        if (rest)
            plain += QByteArray(16 - rest, '\0');
        break;
    case Veskd::Blanks:
        if (rest)
            plain += QByteArray(16 - rest, ' ');
        break;
    }
    write(i, c->encryptor->process(plain));
}

void VeskdPrivate::write(int i, const QByteArray &raw)
{
    VeskdConnection *c = connections[i];
    // Empty writes are skipped, so no trickle turn is scheduled for nothing.
    if (!c->open || !c->socket || raw.isEmpty())
        return;
    logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Raw, raw);
    // Bytes go straight to the socket only when trickling is off and nothing is queued, so new
    // data never overtakes queued bytes.
    if (options.trickle <= 0 && c->outQueue.isEmpty()) {
        c->socket->write(raw);
        return;
    }
    c->outQueue += raw;
    // At most one trickle call is pending per connection; later data just joins the queue.
    if (!c->trickleScheduled) {
        c->trickleScheduled = true;
        QTimer::singleShot(0, this, [this, i] { trickle(i); });
    }
}

void VeskdPrivate::trickle(int i)
{
    VeskdConnection *c = connections[i];
    c->trickleScheduled = false;
    if (!c->open || !c->socket)
        return;
    // With trickle 10 and 25 bytes queued, pieces of 10, 10 and 5 go out on three event-loop
    // turns. With trickle off and bytes still queued, the whole queue goes at once.
    const int piece = options.trickle > 0 ? options.trickle : c->outQueue.size();
    c->socket->write(c->outQueue.left(piece));
    c->socket->flush();
    c->outQueue.remove(0, piece);
    if (c->outQueue.isEmpty()) {
        // outputDrained is emitted only here; a direct write never emits it.
        emit q->outputDrained(i);
        return;
    }
    c->trickleScheduled = true;
    QTimer::singleShot(0, this, [this, i] { trickle(i); });
}

QString VeskdPrivate::fullId(const QString &id) const
{
    // Trims, lower-cases and adds the default domain to an id without "@": " Ala " becomes "ala@"
    // plus the domain, which setDomain stores in lower case.
    const QString lower = id.trimmed().toLower();
    return lower.contains(QLatin1Char('@')) ? lower : lower + QLatin1Char('@') + domain;
}

QString VeskdPrivate::bareOf(const QString &address) const
{
    // Strips any resource after the first slash before normalising.
    return fullId(address.section(QLatin1Char('/'), 0, 0));
}

QList<int> VeskdPrivate::connectionsOf(const QString &account) const
{
    QList<int> out;
    for (int i = 0; i < connections.size(); ++i) {
        const VeskdConnection *c = connections.at(i);
        // Only open, logged-in connections count, in ascending index order, so connectionOf takes
        // the newest with last().
        if (c->open && c->loggedIn && c->account == account)
            out.append(i);
    }
    return out;
}

QString VeskdPrivate::fullAddress(int i) const
{
    const VeskdConnection *c = connections.at(i);
    // Gives account/resource, or the bare account when the login had no resource.
    return c->resource.isEmpty() ? c->account : c->account + QLatin1Char('/') + c->resource;
}

// ---- the public face ----

Veskd::Veskd(QObject *parent)
    : QObject(parent)
    , d(new VeskdPrivate(this))
{ }

Veskd::~Veskd()
{
    // Each socket is disconnected from the private object before its connection is deleted, so no
    // readyRead or disconnected lambda runs against a freed entry.
    for (VeskdConnection *c : qAsConst(d->connections)) {
        if (c->socket)
            c->socket->disconnect(d.get());
        delete c;
    }
    d->connections.clear();
}

bool Veskd::listen()
{
    return listen(QHostAddress::LocalHost);
}

bool Veskd::listen(const QHostAddress &address)
{
    // Port 0 lets the system choose a free port; port() reports it.
    return d->listen(address, 0);
}

quint16 Veskd::port() const
{
    return d->serverPort();
}

Veskd::Options &Veskd::options()
{
    return d->options;
}

void Veskd::setDomain(const QString &domain)
{
    d->domain = domain.toLower();
}

QString Veskd::domain() const
{
    return d->domain;
}

void Veskd::addAccount(const QString &id, const QString &password)
{
    // The entry is created if missing. Adding an existing id again only replaces its password and
    // keeps its roster, storage and other data.
    d->accounts[d->fullId(id)].password = password;
}

void Veskd::setRoster(const QString &account, const QList<VeskdRosterItem> &items)
{
    QList<VeskdRosterItem> &roster = d->accounts[d->fullId(account)].roster;
    roster.clear();
    // Each jid is normalised like account ids, so "ala" and "ALA@" plus the domain name the same
    // contact.
    for (VeskdRosterItem item : items) {
        item.jid = d->fullId(item.jid);
        roster.append(item);
    }
}

QList<VeskdRosterItem> Veskd::roster(const QString &account) const
{
    // An unknown account reads as an empty roster and is not created.
    return d->accounts.value(d->fullId(account)).roster;
}

VeskdRosterItem Veskd::rosterItem(const QString &account, const QString &jid) const
{
    VeskdRosterItem *item = d->item(d->fullId(account), d->fullId(jid), false);
    // A missing item reads as a default item, whose subscription is "none".
    return item ? *item : VeskdRosterItem();
}

QString Veskd::storedKey(const QString &account, const QString &key) const
{
    return d->accounts.value(d->fullId(account)).storage.value(key);
}

void Veskd::setStoredKey(const QString &account, const QString &key, const QString &value)
{
    d->accounts[d->fullId(account)].storage.insert(key, value);
}

void Veskd::addConfigurationLink(const QString &section, const QString &name, const QString &method, const QString &url)
{
    // The url becomes the element's text in the network's %XX coding; the method attribute is
    // added only when one is given.
    VeskdElement link = VeskdElement::make(name, {}, VeskdText::encode(url));
    if (!method.isEmpty())
        link.setAttribute(QStringLiteral("method"), method);
    d->configLinks.append({section, link});
}

void Veskd::setClientVersion(const QString &account, int version)
{
    d->accounts[d->fullId(account)].clientVersion = version;
}

void Veskd::setDirectoryEntry(const QString &account, const QHash<QString, QString> &fields)
{
    d->accounts[d->fullId(account)].directory = fields;
}

QHash<QString, QString> Veskd::directoryEntry(const QString &account) const
{
    return d->accounts.value(d->fullId(account)).directory;
}

int Veskd::connectionCount() const
{
    return d->connections.size();
}

// Resolves connection (-1 for the newest) into i and c, and returns fallback from the calling
// method when the index is out of range.
#define VESKD_CONNECTION(fallback)                                                                                     \
    const int i = d->index(connection);                                                                                \
    if (i < 0)                                                                                                         \
        return fallback;                                                                                               \
    const VeskdConnection *c = d->connections.at(i);

bool Veskd::isConnected(int connection) const
{
    VESKD_CONNECTION(false)
    return c->open;
}

bool Veskd::isEncrypted(int connection) const
{
    VESKD_CONNECTION(false)
    return c->encryptor != nullptr;
}

bool Veskd::isLoggedIn(int connection) const
{
    // loggedIn is not cleared on close, so open is checked as well.
    VESKD_CONNECTION(false)
    return c->open && c->loggedIn;
}

QString Veskd::sessionId(int connection) const
{
    VESKD_CONNECTION(QString())
    return c->sid;
}

QString Veskd::account(int connection) const
{
    VESKD_CONNECTION(QString())
    return c->account;
}

QString Veskd::resource(int connection) const
{
    VESKD_CONNECTION(QString())
    return c->resource;
}

int Veskd::connectionOf(const QString &account) const
{
    const QList<int> all = d->connectionsOf(d->fullId(account));
    // Returns -1 when no open, logged-in connection belongs to the account.
    return all.isEmpty() ? -1 : all.last();
}

QList<VeskdLogEntry> Veskd::log(int connection) const
{
    VESKD_CONNECTION(QList<VeskdLogEntry>())
    return c->log;
}

QByteArray Veskd::rawReceived(int connection) const
{
    VESKD_CONNECTION(QByteArray())
    QByteArray out;
    // Joins the incoming raw chunks in order; on an encrypted stream these are the ciphertext
    // bytes.
    for (const VeskdLogEntry &e : c->log) {
        if (e.direction == VeskdLogEntry::In && e.kind == VeskdLogEntry::Raw)
            out += e.data;
    }
    return out;
}

QByteArray Veskd::rawSent(int connection) const
{
    VESKD_CONNECTION(QByteArray())
    QByteArray out;
    for (const VeskdLogEntry &e : c->log) {
        if (e.direction == VeskdLogEntry::Out && e.kind == VeskdLogEntry::Raw)
            out += e.data;
    }
    return out;
}

QList<VeskdElement> Veskd::stanzasReceived(int connection) const
{
    VESKD_CONNECTION(QList<VeskdElement>())
    return c->stanzas;
}

QList<VeskdElement> Veskd::received(const QString &name, int connection) const
{
    QList<VeskdElement> out;
    for (const VeskdElement &e : vesk_constRange(stanzasReceived(connection))) {
        // An empty name keeps every stanza; an out-of-range connection gives an empty list.
        if (name.isEmpty() || e.name == name)
            out.append(e);
    }
    return out;
}

bool Veskd::streamEndedByClient(int connection) const
{
    VESKD_CONNECTION(false)
    return c->endedByClient;
}

#undef VESKD_CONNECTION

void Veskd::inject(const QByteArray &stanza, int connection)
{
    const int i = d->index(connection);
    if (i < 0)
        return;
    d->logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Event, "injected");
    // Goes through sendBytes, so once the cipher is on the stanza is padded and encrypted like any
    // server stanza; on a closed connection only the event is logged.
    d->sendBytes(i, stanza);
}

void Veskd::inject(const VeskdElement &stanza, int connection)
{
    inject(stanza.toXml(), connection);
}

void Veskd::injectRaw(const QByteArray &bytes, int connection)
{
    const int i = d->index(connection);
    if (i < 0)
        return;
    d->logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Event, "injected raw");
    // Skips padding and encryption but still queues when trickling is on.
    d->write(i, bytes);
}

void Veskd::drop(int connection)
{
    const int i = d->index(connection);
    if (i < 0 || !d->connections.at(i)->socket)
        return;
    d->logEntry(i, VeskdLogEntry::Out, VeskdLogEntry::Event, "dropped");
    // abort closes the socket at once. closed() runs directly so the unavailable presence and the
    // signals happen now, and a later disconnected signal finds the connection already closed.
    d->connections.at(i)->socket->abort();
    d->closed(i);
}
