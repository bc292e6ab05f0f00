// The contact list on the server: the roster exchange, and the client's own additions to
// the list (meta contacts, tags, extra information) in the server's private storage.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskconstrange.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"
#include "veskroster.h"
#include "veskxmlelement.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QXmlStreamReader>

#include <array>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The warnings of this file go to this logging category.
Q_DECLARE_LOGGING_CATEGORY(lcVeskNet)

namespace {

const QString rosterNamespace = QStringLiteral("jabber:iq:roster");
// Only these three storage keys are requested after a roster import and applied in
// parsePrivateXmlStorage; stored keys with any other name are skipped.
const QString metaGroupsKey = QStringLiteral("MetaGroups");
const QString tagsKey = QStringLiteral("Tags");
const QString extraInfoKey = QStringLiteral("ExtraInfo");

// An attribute of a stored key document: the writers store "<" and ">" as "%3C" and "%3E".
QString storedAttribute(const VeskXmlElement &element, const QString &name)
{
    // Only the upper-case forms are replaced, and only when the value contains a '%': "a%3Cb%3E"
    // becomes "a<b>".
    QString value = element.getAttribute(name);
    if (value.contains(QLatin1Char('%'))) {
        value.replace(QLatin1String("%3C"), QLatin1String("<"));
        value.replace(QLatin1String("%3E"), QLatin1String(">"));
    }
    return value;
}

// One entry of a stored key document: a meta group with its members, a contact's tags,
// or a contact's extra information.
struct StoredEntry
{
    // Points into the root filled by readKeyDocument, so it is valid only while that root lives.
    const VeskXmlElement *element = nullptr;
    // Its child elements other than "ExtraInfo".
    std::vector<const VeskXmlElement *> items;
    // Set by the first "fieldlist" of an "ExtraInfo" child; later field lists are ignored.
    bool hasFields = false;
    QList<VeskField> fields;
};

// Reads a key document (its root's name is not examined); false when it is not well formed.
// The key documents are large (thousands of contacts): they are read without a DOM, those
// of the plain form every writer of them produces by a reader of that form alone, anything
// else by QXmlStreamReader. Entries point into the root.
bool readKeyDocument(const QByteArray &xml, const QList<VeskField> &fieldTemplates, VeskXmlElement &root,
                     std::vector<StoredEntry> &entries)
{
    // Entries, their items and extra information, its field list, fields and their parts.
    const int levels = 5;
    // The plain reader is tried first. Only when it refuses does QXmlStreamReader read the same
    // bytes, without namespace processing, to the same depth. The rest of the document is then
    // drained so that an error anywhere in it is caught.
    if (!root.readPlain(xml, levels)) {
        QXmlStreamReader reader(xml);
        reader.setNamespaceProcessing(false);
        if (!reader.readNextStartElement())
            return false;
        root.read(reader, levels);
        // Only a whole document counts: nothing of a broken one is applied.
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            return false;
    }
    // Each child of the root becomes one entry, in document order. Its non-"ExtraInfo" children
    // become its items, and the fields come from the templates applied to the first field list.
    entries.reserve(root.getChildNodes().size());
    for (const VeskXmlElement &child : root.getChildNodes()) {
        StoredEntry entry;
        entry.element = &child;
        for (const VeskXmlElement &part : child.getChildNodes()) {
            if (part.name() != QLatin1String("ExtraInfo")) {
                entry.items.push_back(&part);
                continue;
            }
            for (const VeskXmlElement &list : part.getChildNodes()) {
                if (list.name() == QLatin1String("fieldlist") && !entry.hasFields) {
                    entry.fields = VeskField::fromXml(fieldTemplates, list);
                    entry.hasFields = true;
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

// Only the non-null children are kept.
QList<VeskXmlNode> childElements(const VeskXmlNode &node)
{
    QList<VeskXmlNode> elements;
    const QList<VeskXmlNode> children = node.getChildNodes();
    for (const VeskXmlNode &child : children) {
        if (!child.isNull())
            elements.append(child);
    }
    return elements;
}

// The group a contact sits in, also when it sits in a meta contact.
QString groupOf(const VeskBuddyContact &contact)
{
    const VeskBuddy parent = contact.getParent();
    if (parent.getType() == VeskBuddy::Meta)
        return VeskBuddyMeta(parent).getGroup().getDisplay();
    if (parent.getType() == VeskBuddy::Group)
        return parent.getDisplay();
    return QString();
}

// The meta contact's display name, or empty when the contact is not inside one.
QString metaOf(const VeskBuddyContact &contact)
{
    const VeskBuddy parent = contact.getParent();
    return parent.getType() == VeskBuddy::Meta ? parent.getDisplay() : QString();
}

// The contact must have an account; both callers skip contacts without one.
void setContactAttributes(VeskXmlNode &node, const VeskBuddyContact &contact)
{
    VeskAccountConnection *account = contact.getAccount();
    node.setAttribute(QStringLiteral("id"), contact.getId());
    node.setAttribute(QStringLiteral("proto"), account->getProtocolName());
    node.setAttribute(QStringLiteral("account"), account->getUid());
}

} // namespace

// A counter rather than a flag, so nested scopes (parseQuery around parseRosterItem) keep the
// plug-in quiet until the outermost scope ends. removeContact and updateContact return early while
// it is above zero, so roster changes taken from the server are not sent back to it.
VeskProtocolPlugin::ServerDataScope::ServerDataScope(VeskProtocolPlugin *plugin)
    : plugin(plugin)
{
    ++plugin->applyingServerData;
}

VeskProtocolPlugin::ServerDataScope::~ServerDataScope()
{
    --plugin->applyingServerData;
}

// False for a null connection and for an account whose "disable_roster_sync" setting is checked.
bool VeskProtocolPlugin::rosterSyncEnabled(VeskAccountConnection *connection)
{
    return connection && !connection->getAccountSetting(QStringLiteral("disable_roster_sync")).isChecked();
}

// The query id is registered under the roster namespace through getIdForQuery, which ties the
// answer to this request.
void VeskProtocolPlugin::importRoster(VeskAccountConnection *connection)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("id"), getIdForQuery(rosterNamespace, connection, 6));
    // A handle: the write reaches the shared node.
    iq.addChild(QStringLiteral("query")).setAttribute(QStringLiteral("xmlns"), rosterNamespace);  // clazy:exclude=writing-to-temporary
    writeData(connection, iq);
}

// A roster answer applies each item inside one quiet scope and stops if the stream ends. After the
// scope has closed, it requests the three storage keys, so meta contacts, tags and extra
// information are applied to contacts that already exist. The other known namespaces go to their
// own parsers, and any other is ignored.
void VeskProtocolPlugin::parseQuery(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    if (!connection || query.name() != QLatin1String("query"))
        return;
    const QString nameSpace = query.namespaceUri();
    if (nameSpace == rosterNamespace) {
        if (!rosterSyncEnabled(connection))
            return;
        const StreamGuard guard(this, connection);
        {
            const ServerDataScope quiet(this);
            const QList<VeskXmlNode> items = query.getChildNodes();
            for (const VeskXmlNode &item : items) {
                parseRosterItem(item, connection);
                if (!guard.alive())
                    return;
            }
        }
        writeStorageRequest(connection, QStringLiteral("get"), {metaGroupsKey, tagsKey, extraInfoKey});
    } else if (nameSpace == QLatin1String("jabber:iq:register")) {
        parsePubdirInfo(query, connection);
    } else if (nameSpace == QLatin1String("jabber:iq:search")) {
        parseSearchResult(query, connection);
    } else if (nameSpace == QLatin1String("jabber:iq:info")) {
        parseInfoResult(query, connection);
    }
}

// The jid is stored in full form, and a missing subscription counts as "none". "remove" deletes
// the contact and, if the stream survived, saves the roster. Otherwise the last "group" child
// wins, and the contact is added as unavailable.
void VeskProtocolPlugin::parseRosterItem(const VeskXmlNode &item, VeskAccountConnection *connection)
{
    if (!connection || item.isNull() || item.name() != QLatin1String("item"))
        return;
    const QString jid = item.getAttribute(QStringLiteral("jid"));
    if (jid.isEmpty())
        return;
    const QString id = toFullId(jid);
    QString subscription = item.getAttribute(QStringLiteral("subscription"));
    if (subscription.isEmpty())
        subscription = QStringLiteral("none");

    VeskRoster *roster = VeskRoster::getInstance();
    const StreamGuard guard(this, connection);
    const ServerDataScope quiet(this);
    if (subscription == QLatin1String("remove")) {
        const VeskBuddyContact contact = roster->getContactById(id, connection);
        if (contact.isValid())
            roster->removeContact(contact);
        if (guard.alive())
            roster->saveRoster(connection);
        return;
    }
    QString group;
    const QList<VeskXmlNode> children = item.getChildNodes();
    for (const VeskXmlNode &child : children) {
        if (!child.isNull() && child.name() == QLatin1String("group"))
            group = decodeString(child.getData());
    }
    roster->addContact(connection, id, decodeString(item.getAttribute(QStringLiteral("name"))),
                       createPresenceWithFlag(VeskPresence::Unavailable, QString()), group, QString(),
                       getSubscriptionWithId(subscription));
}

// A roster "set" carrying the contact's encoded name and group, which for a contact inside a meta
// contact is the meta contact's group. The "group" child is left out when the group is empty.
// Nothing is sent for the account's own id or when sync is disabled.
void VeskProtocolPlugin::addContact(const VeskBuddyContact &contact)
{
    if (!contact.isValid())
        return;
    VeskAccountConnection *account = contact.getAccount();
    if (!rosterSyncEnabled(account))
        return;
    if (toFullId(account->getUid()) == toFullId(contact.getId()))
        return;
    const QString group = groupOf(contact);

    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("set"));
    iq.setAttribute(QStringLiteral("id"), getIdForQuery(rosterNamespace, account, 6));
    VeskXmlNode query = iq.addChild(QStringLiteral("query"));
    query.setAttribute(QStringLiteral("xmlns"), rosterNamespace);
    VeskXmlNode item = query.addChild(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("jid"), contact.getId());
    item.setAttribute(QStringLiteral("name"), encodeString(contact.getDisplay()));
    if (!group.isEmpty())
        item.addChild(QStringLiteral("group")).insertData(encodeString(group));
    writeData(account, iq);
}

// Two stanzas in order: an "unsubscribed" presence to the full id, then a roster item with
// subscription "remove". The second is sent only if the first write left the stream alive.
void VeskProtocolPlugin::removeContact(const VeskBuddyContact &contact)
{
    if (applyingServerData > 0 || !contact.isValid())
        return;
    VeskAccountConnection *account = contact.getAccount();
    if (!rosterSyncEnabled(account))
        return;
    const QString id = contact.getId();

    VeskXmlNode presence(QStringLiteral("presence"));
    presence.setAttribute(QStringLiteral("to"), toFullId(id));
    presence.setAttribute(QStringLiteral("type"), QStringLiteral("unsubscribed"));
    const StreamGuard guard(this, account);
    writeData(account, presence);
    if (!guard.alive())
        return;

    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("set"));
    iq.setAttribute(QStringLiteral("id"), getIdForQuery(rosterNamespace, account, 6));
    VeskXmlNode query = iq.addChild(QStringLiteral("query"));
    query.setAttribute(QStringLiteral("xmlns"), rosterNamespace);
    VeskXmlNode item = query.addChild(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("subscription"), QStringLiteral("remove"));
    item.setAttribute(QStringLiteral("jid"), id);
    writeData(account, iq);
}

// A changed contact goes to the server as the same roster "set" that addContact sends, except
// while server data is being applied.
void VeskProtocolPlugin::updateContact(const VeskBuddyContact &contact)
{
    if (applyingServerData > 0)
        return;
    addContact(contact);
}

// Stored key documents are megabytes long: no UTF-8 copy first, no second pass, and the
// runs between escapes (a fifth of the units are escapes) copied eight units at a time.
QByteArray VeskProtocolPlugin::percentDecoded(const QString &value)
{
    const int size = value.size();
    // The string's 16-bit units are read directly, with no conversion first.
    const ushort *units = reinterpret_cast<const ushort *>(value.constData());
    // The value of a digit after "%", as Qt takes it: a unit that is no hex digit counts as itself.
    static const auto digits = [] {
        std::array<uchar, 128> table {};
        for (int c = 0; c < 128; ++c)
            table[c] = uchar(c);
        for (int c = '0'; c <= '9'; ++c)
            table[c] = uchar(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            table[c] = table[c - 'a' + 'A'] = uchar(c - 'a' + 10);
        return table;
    }();
    // Each unit yields at most one byte and each escape turns three units into one, so the input's
    // length is enough; the array is cut to the bytes written at the end.
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    int i = 0;
#ifdef __SSE2__
    // Eight units at a time while an escape anywhere in them still has its two digits.
    const __m128i percent = _mm_set1_epi16('%');
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    // Each step needs eight units plus two more, so that an escape on the eighth unit still has
    // both of its digits inside the string. With 10 units and i = 0, units 0–7 are loaded and an
    // escape at unit 7 reads units 8 and 9.
    while (i + 10 <= size) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
        // Anything beyond ASCII: the UTF-8 form is Qt's to decode.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, highBits), _mm_setzero_si128())) != 0xFFFF)
            return QByteArray::fromPercentEncoding(value.toUtf8());
        // All eight units are stored as bytes before the escapes are known. When there is an
        // escape, out advances only past the plain run, so the later bytes are written again.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(eight, eight));
        // Each 16-bit lane that equals '%' sets two bits of the byte mask.
        const int escapes = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, percent));
        if (!escapes) {
            i += 8;
            out += 8;
            continue;
        }
        // Two mask bits a unit.
        const int plain = qCountTrailingZeroBits(uint(escapes)) / 2;
        i += plain;
        out += plain;
        // Both digits lie inside the string: the escape is at most seven units past the step's
        // start, and the step had ten units available.
        const ushort high = units[i + 1];
        const ushort low = units[i + 2];
        // The digits may be anything: Qt's UTF-8 form is needed for them too.
        if ((high | low) & 0xFF80)
            return QByteArray::fromPercentEncoding(value.toUtf8());
        *out++ = char((digits[high] << 4) | digits[low]);
        // The next step loads afresh from just after the escape, so runs are not aligned to eight.
        i += 3;
    }
#endif
    // Four units at a time: the rest is mostly ASCII and this pass should cost next to nothing.
    quint64 all = 0;
    // The rest of the string, from where the vector loop stopped, is OR'ed together four units at
    // a time. The mask tests the 0xFF80 bits of every 16-bit lane, so any non-ASCII unit,
    // including one inside an escape, sends the whole string to Qt's decoder.
    int checked = i;
    for (; checked + 4 <= size; checked += 4) {
        quint64 four;
        std::memcpy(&four, units + checked, sizeof four);
        all |= four;
    }
    for (; checked < size; ++checked)
        all |= units[checked];
    if (all & 0xFF80FF80FF80FF80ull)
        return QByteArray::fromPercentEncoding(value.toUtf8());
    // A "%" among the last two units is kept as it is.
    for (; i + 2 < size; ++out) {
        // All units are ASCII here, so both table look-ups stay in range. The decoded byte is
        // computed for every unit and used only when the unit is '%'. In "x%4", the loop copies
        // 'x' and stops, and the tail loop copies "%4" unchanged.
        const ushort c = units[i];
        const bool escape = c == '%';
        const char decoded = char((digits[units[i + 1]] << 4) | digits[units[i + 2]]);
        *out = escape ? decoded : char(c);
        i += escape ? 3 : 1;
    }
    for (; i < size; ++i)
        *out++ = char(units[i]);
    // The array is cut to the bytes actually written.
    bytes.truncate(int(out - bytes.constData()));
    return bytes;
}

// The request id is registered through getIdForQuery and queued: in storageReads for "get", and in
// storageWrites for "set" and "del". This lets storageReplyReceived match each answer. Every key
// becomes its own "key" child, and a non-empty value is placed in each of them.
void VeskProtocolPlugin::writeStorageRequest(VeskAccountConnection *connection, const QString &op,
                                             const QStringList &keys, const QString &value)
{
    const QString id = getIdForQuery(VeskNetDefaults::storageService(), connection, 6);
    VeskNetConnectionState &entry = state(connection);
    (op == QLatin1String("get") ? entry.storageReads : entry.storageWrites).append(id);

    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("to"), VeskNetDefaults::storageService());
    VeskXmlNode store = iq.addChild(QStringLiteral("store"));
    store.setAttribute(QStringLiteral("op"), op);
    store.setAttribute(QStringLiteral("store"), QStringLiteral("Vesk"));
    store.setAttribute(QStringLiteral("path"), QStringLiteral("/ContactList"));
    store.setAttribute(QStringLiteral("id"), id);
    for (const QString &key : keys) {
        VeskXmlNode node = store.addChild(QStringLiteral("key"));
        node.setAttribute(QStringLiteral("name"), key);
        if (!value.isEmpty())
            node.insertData(value);
    }
    writeData(connection, iq);
}

// A meta contact with no children is skipped, and so is a member without an account or protocol.
// When no meta group is left, the key is deleted rather than stored empty. For tags and extra
// information, contacts without any are skipped, and the document is stored even when it has no
// entries. Any other type writes nothing.
void VeskProtocolPlugin::exportAdditionalContactsInfo(VeskProtocol::InfoType type, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    QString key;
    VeskXmlNode root;
    switch (type) {
    case VeskProtocol::MetaGroups: {
        key = metaGroupsKey;
        root = VeskXmlNode(QStringLiteral("MetaGroups"));
        const QList<VeskBuddyMeta> metas = roster->getMetas();
        for (const VeskBuddyMeta &meta : metas) {
            if (meta.childCount() == 0)
                continue;
            VeskXmlNode group = root.addChild(QStringLiteral("MetaGroup"));
            group.setAttribute(QStringLiteral("expanded"),
                               meta.isExpanded() ? QStringLiteral("1") : QStringLiteral("0"));
            group.setAttribute(QStringLiteral("MainText"), meta.getDisplay());
            const QList<VeskBuddy> members = meta.getBuddies();
            for (const VeskBuddy &member : members) {
                const VeskBuddyContact contact(member);
                if (!contact.isValid() || !contact.getAccount() || !contact.getAccount()->getProtocol())
                    continue;
                VeskXmlNode item = group.addChild(QStringLiteral("Item"));
                item.setAttribute(QStringLiteral("i"), contact.getId());
                item.setAttribute(QStringLiteral("p"), contact.getAccount()->getProtocol()->getProtocolUrl().toUpper());
                item.setAttribute(QStringLiteral("account"), contact.getAccount()->getUid());
            }
        }
        if (!root.hasChildNodes()) {
            writeStorageRequest(connection, QStringLiteral("del"), {key});
            return;
        }
        break;
    }
    case VeskProtocol::ContactTags:
    case VeskProtocol::ContactsExtraInfo: {
        const bool tags = type == VeskProtocol::ContactTags;
        key = tags ? tagsKey : extraInfoKey;
        root = VeskXmlNode(tags ? QStringLiteral("ContactTags") : QStringLiteral("ContactsExtraInfo"));
        const QList<VeskBuddy> buddies = roster->getBuddiesForAccount(nullptr);
        for (const VeskBuddy &buddy : buddies) {
            const VeskBuddyContact contact(buddy);
            if (!contact.isValid() || !contact.getAccount())
                continue;
            if (tags) {
                const QStringList contactTags = contact.getTags();
                if (contactTags.isEmpty())
                    continue;
                VeskXmlNode node = root.addChild(QStringLiteral("ContactTag"));
                setContactAttributes(node, contact);
                node.setAttribute(QStringLiteral("tags"), contactTags.join(QLatin1Char(',')));
            } else {
                const QList<VeskField> fields = contact.getExtraInfo();
                if (fields.isEmpty())
                    continue;
                VeskXmlNode node = root.addChild(QStringLiteral("ContactExtraInfo"));
                setContactAttributes(node, contact);
                node.addChild(QStringLiteral("ExtraInfo")).appendChild(VeskField::toXml(fields));
            }
        }
        break;
    }
    default:
        return;
    }
    // The whole serialized document is percent-encoded into one key's text; on reading,
    // percentDecoded reverses it and storedAttribute restores "<" and ">" inside attributes.
    const QByteArray value = QUrl::toPercentEncoding(root.toString(-1));
    writeStorageRequest(connection, QStringLiteral("set"), {key}, QString::fromLatin1(value));
}

// A reply with an id is matched against both queues. A reply without one takes the oldest read, or
// else the oldest write: with reads [r1] and writes [w1], an id-less reply answers r1 as a read. A
// reply that matches nothing is logged and dropped. A matched id is also cleared from the pending
// ids and from the storage service's query id.
void VeskProtocolPlugin::storageReplyReceived(const VeskXmlNode &store, VeskAccountConnection *connection)
{
    VeskNetConnectionState *entry = connections.value(connection);
    if (!entry || store.isNull())
        return;
    const QString id = store.getAttribute(QStringLiteral("id"));
    QString matched;
    bool read = false;
    if (!id.isEmpty()) {
        read = entry->storageReads.removeAll(id) > 0;
        if (read || entry->storageWrites.removeAll(id) > 0)
            matched = id;
    } else if (!entry->storageReads.isEmpty()) {
        matched = entry->storageReads.takeFirst();
        read = true;
    } else if (!entry->storageWrites.isEmpty()) {
        matched = entry->storageWrites.takeFirst();
    }
    if (matched.isEmpty()) {
        qCWarning(lcVeskNet).noquote() << "account" << connection->getUid()
                                       << "drops a storage reply that answers no request";
        return;
    }
    entry->pendingIds.removeAll(matched);
    if (entry->queryIds.value(VeskNetDefaults::storageService()) == matched)
        entry->queryIds.remove(VeskNetDefaults::storageService());
    // Only a read's usable answer is worth keeping for the accounts enabled later.
    if (!read || store.getAttribute(QStringLiteral("result")) != QLatin1String("ok"))
        return;
    lastStorageReply = store;
    parsePrivateXmlStorage(store, connection);
}

// Only keys with code "200" and one of the three known names are applied. A key that is not well
// formed is skipped with a warning while the others are still applied. The quiet scope keeps the
// resulting roster updates from being sent back.
void VeskProtocolPlugin::parsePrivateXmlStorage(const VeskXmlNode &store, VeskAccountConnection *)
{
    if (store.isNull() || store.getAttribute(QStringLiteral("result")) != QLatin1String("ok"))
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    VeskAccountManager *accounts = VeskAccountManager::getInstance();
    const ServerDataScope quiet(this);
    const QList<VeskField> extraInfoTemplate = getBuddyExtraInfo();

    for (const VeskXmlNode &key : vesk_constRange(childElements(store))) {
        if (key.getAttribute(QStringLiteral("code")) != QLatin1String("200"))
            continue;
        const QString name = key.getAttribute(QStringLiteral("name"));
        if (name != metaGroupsKey && name != tagsKey && name != extraInfoKey)
            continue;
        VeskXmlElement document;
        std::vector<StoredEntry> entries;
        if (!readKeyDocument(percentDecoded(key.getData()), extraInfoTemplate, document, entries)) {
            qCWarning(lcVeskNet).noquote() << "the stored key" << name << "is not a well-formed document; skipped";
            continue;
        }

        if (name == metaGroupsKey) {
            // Taken once for the key; a receiver of the roster's signals may disable (delete)
            // any of these accounts while the groups are applied.
            struct Enabled
            {
                VeskAccountConnection *account;
                VeskLifeWatch watch;
                QString protocolUrl;
                QString uid;
            };
            std::vector<Enabled> enabled;
            // The protocol URLs are upper-cased, as the export writes them, so stored and live
            // values compare equal.
            for (VeskAccountConnection *account : vesk_constRange(accounts->getAccounts())) {
                VeskProtocol *protocol = account->getProtocol();
                if (protocol)
                    enabled.push_back(
                        {account, vesk_watch(account), protocol->getProtocolUrl().toUpper(), account->getUid()});
            }
            for (const StoredEntry &group : entries) {
                const QString metaName = storedAttribute(*group.element, QStringLiteral("MainText"));
                QList<VeskBuddyContact> members;
                for (const VeskXmlElement *item : group.items) {
                    const QString id = storedAttribute(*item, QStringLiteral("i"));
                    const QString protocolUrl = storedAttribute(*item, QStringLiteral("p"));
                    const QString uid = storedAttribute(*item, QStringLiteral("account"));
                    // A stored item with no account attribute matches every live account of its
                    // protocol, so the same id can bring in a contact from several accounts.
                    for (const Enabled &candidate : enabled) {
                        if (candidate.protocolUrl != protocolUrl || (!uid.isEmpty() && candidate.uid != uid)
                            || !candidate.watch.isAlive())
                            continue;
                        const VeskBuddyContact contact = roster->getContactById(id, candidate.account);
                        if (contact.isValid())
                            members.append(contact);
                    }
                }
                // A member whose account went meanwhile has left the roster with it, and the
                // roster ignores it.
                for (const VeskBuddyContact &contact : qAsConst(members))
                    roster->updateContact(contact, contact.getDisplay(), groupOf(contact), metaName,
                                          contact.getExtraInfo(), contact.getTags());
            }
        } else {
            // Entries of one account follow one another: its look-up serves them all while
            // the account lives (a receiver of the roster's signals may disable it).
            QString lastUid;
            QString lastProtocol;
            VeskAccountConnection *lastAccount = nullptr;
            VeskLifeWatch lastWatch;
            for (const StoredEntry &entry : entries) {
                const QString uid = storedAttribute(*entry.element, QStringLiteral("account"));
                const QString protocolName = storedAttribute(*entry.element, QStringLiteral("proto"));
                // The account is looked up again when uid or protocol changes, or when the cached
                // account has died. getAccount may find none, and that entry is then skipped.
                if (!lastWatch.isAlive() || uid != lastUid || protocolName != lastProtocol) {
                    lastAccount = accounts->getAccount(uid, protocolName);
                    lastWatch = vesk_watch(lastAccount);
                    lastUid = uid;
                    lastProtocol = protocolName;
                }
                VeskAccountConnection *account = lastAccount;
                if (!account)
                    continue;
                const VeskBuddyContact contact =
                    roster->getContactById(storedAttribute(*entry.element, QStringLiteral("id")), account);
                if (!contact.isValid())
                    continue;
                if (name == tagsKey) {
                    const QStringList tags =
                        storedAttribute(*entry.element, QStringLiteral("tags")).split(QLatin1Char(','));
                    roster->updateContact(contact, contact.getDisplay(), groupOf(contact), metaOf(contact),
                                          contact.getExtraInfo(), tags);
                } else if (entry.hasFields) {
                    roster->updateContact(contact, entry.fields);
                }
            }
        }
    }
}
