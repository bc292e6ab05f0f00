// vCards (vcard-temp): the own directory entry and picture, contacts' entries and pictures.
#include "veskxmppplugin.h"

#include "veskaccountconnection.h"
#include "veskboundedpicture.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "veskfilesystem.h"
#include "veskroster.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString vcardNs = QStringLiteral("vcard-temp");
// Received pictures are bounded by their decoded size; the Base64 bound below works out to
// (1048576 + 2) / 3 * 4 = 1398104 characters.
const int maxPhotoSize = 1024 * 1024;
// Base64 of maxPhotoSize bytes, whitespace removed.
const int maxEncodedPhotoSize = (maxPhotoSize + 2) / 3 * 4;
// At most this many contact vCard reads are in flight per stream; searchPubdir queues any further
// ids until takeVCardRequest frees a slot.
const int maxOutstandingVCards = 4;
// The own picture as sent: servers commonly take stanzas of up to 256 KiB, and the
// picture grows by a third in Base64.
const qint64 maxOwnPhotoSize = 128 * 1024;
// Larger files are not read to be scaled down.
const qint64 maxOwnPhotoFileSize = 64 * 1024 * 1024;

// Every whitespace character is dropped and any non-ASCII one becomes '?', which the strict Base64
// decoding in storeAvatar then refuses; the result is never longer than the text.
QByteArray withoutWhitespace(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            bytes += char(c.unicode() < 128 ? c.unicode() : '?');
    }
    return bytes;
}

// The picture's format name when the bytes are a picture within the pixel bound; empty
// otherwise.
QString photoFormat(const QByteArray &bytes)
{
    QByteArray format;
    if (!VeskBoundedPicture::isShowable(bytes, &format))
        return QString();
    // The format becomes a file extension in storeAvatar, so only 1 to 8 lower-case letters or
    // digits pass: "png" does, "svg+xml" does not.
    static const QRegularExpression shortName(QStringLiteral("^[a-z0-9]{1,8}$"));
    if (!shortName.match(QString::fromLatin1(format)).hasMatch())
        return QString();
    return QString::fromLatin1(format);
}

} // namespace

// An empty jid counts as own, and the bound jid is compared only when the stream has one; both
// comparisons ignore case.
bool VeskXmppPlugin::isOwnJid(VeskAccountConnection *connection, const QString &jid)
{
    return jid.isEmpty() || jid.compare(connection->getUid(), Qt::CaseInsensitive) == 0
        || (boundJids.contains(connection) && jid.compare(boundJids.value(connection), Qt::CaseInsensitive) == 0);
}

bool VeskXmppPlugin::streamLoggedIn(VeskAccountConnection *connection)
{
    // accountExists is checked first, so an unknown connection never reads a default Stream.
    return accountExists(connection) && streams.value(connection).loggedIn;
}

void VeskXmppPlugin::getAccountAvatar(VeskAccountConnection *connection)
{
    getAccountPubdirInfo(connection);
}

void VeskXmppPlugin::getAccountPubdirInfo(VeskAccountConnection *connection)
{
    requestOwnVCard(connection, false);
}

// The iq id goes into ownReads, and for a new avatar also into avatarReads, so the answer to this
// read can be told apart from other results.
void VeskXmppPlugin::requestOwnVCard(VeskAccountConnection *connection, bool forNewAvatar)
{
    if (!streamLoggedIn(connection))
        return;
    VeskXmlNode iq = makeIqGet(connection);
    iq.addChild(QStringLiteral("vCard"), vcardNs);
    const QString id = iq.getAttribute(QStringLiteral("id"));
    Stream &stream = streams[connection];
    stream.ownReads.insert(id);
    if (forNewAvatar)
        stream.avatarReads.insert(id);
    writeData(connection, iq);
}

void VeskXmppPlugin::removeAccountPubdirInfo(VeskAccountConnection *connection)
{
    if (!streamLoggedIn(connection))
        return;
    // The set carries an empty vCard element.
    VeskXmlNode iq = makeIqSet(connection);
    iq.addChild(QStringLiteral("vCard"), vcardNs);
    writeData(connection, iq);
}

// The whole vCard is built from the fields: FAMILY and GIVEN line edits go under N, and every
// other field becomes an element named by its id, followed by the current avatar as PHOTO.
void VeskXmppPlugin::updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields)
{
    if (!streamLoggedIn(connection))
        return;
    VeskXmlNode iq = makeIqSet(connection);
    VeskXmlNode vcard = iq.addChild(QStringLiteral("vCard"), vcardNs);
    // N is always sent, empty when no FAMILY or GIVEN field is given.
    VeskXmlNode n = vcard.addChild(QStringLiteral("N"));
    for (const VeskField &field : fields) {
        const QString id = field.getId();
        // The header of a list read from a vCard, not vCard data: a strict server would
        // refuse the whole vCard, picture included, for an element it does not know.
        if (id.isEmpty() || id == QLatin1String("id"))
            continue;
        if (field.getType() == VeskField::LineEdit && (id == QLatin1String("FAMILY") || id == QLatin1String("GIVEN"))) {
            n.addChild(id).insertData(field.getText());
            continue;
        }
        // Fields of other types, and dates that are null, still add an empty element of their id.
        VeskXmlNode child = vcard.addChild(id);
        if (field.getType() == VeskField::LineEdit)
            child.insertData(field.getText());
        else if (field.getType() == VeskField::Date && !field.getDate().isNull())
            child.insertData(field.getDate().toString(Qt::ISODate));
    }
    const QString avatar = connection->getCurrentAvatarPath();
    QFile file(avatar);
    if (!avatar.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // A server drops the stream for a stanza above its limit: a large picture goes
        // scaled down, and one that cannot be read or made small enough goes not at all.
        QByteArray format;
        // The file size is checked before readAll, so a file over 64 MiB is never read and takes
        // the warning branch; fitted is asked for at most 128 KiB, which is 174764 Base64
        // characters.
        const QByteArray bytes = file.size() > maxOwnPhotoFileSize
            ? QByteArray()
            : VeskBoundedPicture::fitted(file.readAll(), maxOwnPhotoSize, &format);
        if (bytes.isEmpty()) {
            qWarning() << "xmpp: the account's picture is not published: it is no picture of a size that can be sent";
        } else {
            VeskXmlNode photo = vcard.addChild(QStringLiteral("PHOTO"));
            // TYPE is built from the format fitted reports, as in "image/png".
            photo.addChild(QStringLiteral("TYPE")).insertData(QStringLiteral("image/") + QString::fromLatin1(format));
            photo.addChild(QStringLiteral("BINVAL")).insertData(QString::fromLatin1(bytes.toBase64()));
        }
    }
    // The set goes out whether or not a PHOTO element was added.
    writeData(connection, iq);
}

// The local avatar is set first; the account then waits in pendingAvatarAccounts while its vCard
// is read, and onVCardResult publishes the fields read together with the new picture. An empty
// path removes the picture.
void VeskXmppPlugin::setAccountAvatar(VeskAccountConnection *connection, const QString &path)
{
    if (!accountExists(connection))
        return;
    const VeskLifeWatch watch = vesk_watch(connection);
    accountAvatarSet(connection, path);
    // A receiver of accountAvatarSet may destroy the connection; nothing may touch it then.
    if (!watch.isAlive())
        return;
    // Published once the current vCard is read, so its other data is kept.
    pendingAvatarAccounts.append(connection);
    requestOwnVCard(connection, true);
}

void VeskXmppPlugin::removeAccountAvatar(VeskAccountConnection *connection)
{
    setAccountAvatar(connection, QString());
}

// vcardRequests maps each iq id to the contact asked for; an id already queued or in flight is not
// asked twice.
void VeskXmppPlugin::searchPubdir(VeskAccountConnection *connection, const QString &id)
{
    if (id.isEmpty() || !streamLoggedIn(connection))
        return;
    Stream &stream = streams[connection];
    if (stream.vcardQueued.contains(id))
        return;
    for (auto it = stream.vcardRequests.cbegin(); it != stream.vcardRequests.cend(); ++it) {
        if (it.value() == id)
            return;
    }
    // A large roster's login must not flood the server: the rest wait for answers.
    if (stream.vcardRequests.size() >= maxOutstandingVCards) {
        stream.vcardQueue.append(id);
        stream.vcardQueued.insert(id);
        return;
    }
    VeskXmlNode iq = makeIqGet(connection, id);
    iq.addChild(QStringLiteral("vCard"), vcardNs);
    stream.vcardRequests.insert(iq.getAttribute(QStringLiteral("id")), id);
    writeData(connection, iq);
}

int VeskXmppPlugin::outstandingVCardRequests(VeskAccountConnection *connection) const
{
    // An unknown connection reads a default Stream and gives 0.
    return streams.value(connection).vcardRequests.size();
}

// False when the id is no pending contact read, so the caller can handle the result otherwise; on
// success one slot is freed and the oldest queued id is sent.
bool VeskXmppPlugin::takeVCardRequest(VeskAccountConnection *connection, const QString &id)
{
    auto stream = streams.find(connection);
    if (stream == streams.end() || stream->vcardRequests.remove(id) == 0)
        return false;
    if (!stream->vcardQueue.isEmpty()) {
        const QString next = stream->vcardQueue.takeFirst();
        // Removed from vcardQueued before searchPubdir, whose duplicate check would otherwise drop
        // it.
        stream->vcardQueued.remove(next);
        searchPubdir(connection, next);
    }
    return true;
}

// Returns the cache path of the stored picture, or an empty string at the first check that fails:
// empty text, encoded length, strict decoding, decoded size, format sniffing, or the write.
QString VeskXmppPlugin::storeAvatar(const VeskXmlNode &photo)
{
    const QByteArray encoded = withoutWhitespace(photo.getChild(QStringLiteral("BINVAL")).getData());
    if (encoded.isEmpty())
        return QString();
    // Checked before decoding, so oversized text is never decoded.
    if (encoded.size() > maxEncodedPhotoSize) {
        qWarning() << "xmpp: a vCard picture above" << maxPhotoSize << "bytes is not stored";
        return QString();
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The decoded size is checked again because 1398104 characters can decode to 1048578 bytes,
    // two more than the bound.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > maxPhotoSize) {
        qWarning() << "xmpp: a vCard picture that is not Base64 is not stored";
        return QString();
    }
    // The name comes from the bytes alone: the sender's TYPE never reaches a path.
    const QString format = photoFormat(decoded.decoded);
    if (format.isEmpty()) {
        qWarning() << "xmpp: a vCard picture that is no image is not stored";
        return QString();
    }
    // The file name is getArraySha1 of the decoded bytes plus the sniffed format.
    const QString path =
        getCacheDir() + QStringLiteral("avatars/") + getArraySha1(decoded.decoded) + QLatin1Char('.') + format;
    QString error;
    if (!vesk_writeWholeFile(path, decoded.decoded, &error)) {
        qWarning() << "xmpp: a vCard picture could not be stored:" << error;
        return QString();
    }
    return path;
}

// A result from the own jid updates the account's avatar and directory data; one from a contact
// not in the roster is dropped. keepAvatar makes the own picture in the result be ignored.
void VeskXmppPlugin::onVCardResult(const QString &from, const VeskXmlNode &vcard, VeskAccountConnection *connection,
                                   bool keepAvatar)
{
    if (!accountExists(connection))
        return;
    const bool own = isOwnJid(connection, from);
    VeskRoster *roster = VeskRoster::getInstance();
    VeskBuddyContact contact;
    if (!own) {
        contact = VeskBuddyContact(roster->getContactById(from, connection));
        if (!contact.isValid())
            return;
    }
    const VeskLifeWatch watch = vesk_watch(connection);
    // The first field is a header carrying the sender; updateAccountPubdirInfo skips it when these
    // fields are published again.
    QList<VeskField> fields {VeskField::lineEdit(QString(), QStringLiteral("id"), from, 32767)};
    for (const VeskXmlNode &child : vesk_constRange(vcard.getChildNodes())) {
        if (child.isNull())
            continue;
        const QString name = child.name();
        if (name == QLatin1String("PHOTO")) {
            // A picture set by the user waits to be published, or was published after this
            // read was asked for: the older one read back must not replace it.
            if (own && (keepAvatar || pendingAvatarAccounts.contains(connection)))
                continue;
            const QString path = storeAvatar(child);
            if (path.isEmpty())
                continue;
            if (own)
                accountAvatarSet(connection, path);
            else
                roster->updateContactAvatar(contact, path);
            // Avatar receivers may destroy the connection.
            if (!watch.isAlive())
                return;
        } else if (name == QLatin1String("N")) {
            // Only FAMILY and GIVEN are read from N, the same parts updateAccountPubdirInfo
            // writes.
            for (const char *part : {"FAMILY", "GIVEN"}) {
                const VeskXmlNode element = child.getChild(QLatin1String(part));
                if (!element.isNull())
                    fields << VeskField::lineEdit(QString(), QLatin1String(part), element.getData(), 32767);
            }
        } else if (pubdirFields.contains(name)) {
            // Only elements named in pubdirFields become fields, each a copy of its template
            // filled with the element's data.
            VeskField field = pubdirFields.value(name).deepCopy();
            if (field.getType() == VeskField::Date)
                field.setDate(QDate::fromString(child.getData(), Qt::ISODate));
            else
                field.setText(child.getData());
            fields << field;
        }
    }
    if (!own) {
        // A contact's vCard is reported as a search result with a count of 1.
        pubdirSearchResultReceived(connection, 1, {VeskArg(fields)}, false);
        return;
    }
    accountPubdirInfoReceived(connection, fields);
    if (!watch.isAlive() || !pendingAvatarAccounts.contains(connection))
        return;
    // The account is removed before publishing, and removeAll also drops repeated entries from
    // several avatar changes.
    pendingAvatarAccounts.removeAll(connection);
    updateAccountPubdirInfo(connection, fields);
}
