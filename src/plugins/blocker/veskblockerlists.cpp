/*
 * Keeps the five lists as ordered entry vectors, with an index by id that insert and remove update
 * together, and converts them to and from the list file. The index rule: an id has at most one
 * Member per protocol, its bits are exactly the lists whose entries hold that pair, and an id with
 * no bits left is dropped from the hash. read goes through insert, so pairs repeated in a file are
 * added once. write walks fileOrder and leaves out pairs writable refuses.
 */
#include "veskblockerlists.h"

#include "veskxmlelement.h"
#include "veskxmlnode.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcBlocker, "vesk.blocker")

namespace {

// Indexed by list number: names are used in the settings, tags are the file's element names.
const char *const names[VeskBlockerLists::Count] = {"Blocked", "Ignored", "Archive", "Notify", "HideStatus"};
const char *const tags[VeskBlockerLists::Count] = {"buddy", "ignored", "archive", "notify", "hide_status"};

VeskXmlLimits fileLimits()
{
    VeskXmlLimits limits;
    limits.maxSize = VeskBlockerLists::MaxFileSize;
    // blocked / entry / protocol or id / text
    limits.maxDepth = 8;
    limits.maxAttributes = 16;
    limits.maxElements = 1000000;
    return limits;
}

} // namespace

QString VeskBlockerLists::listName(int list)
{
    return valid(list) ? QString::fromLatin1(names[list]) : QString();
}

QString VeskBlockerLists::listTag(int list)
{
    return valid(list) ? QString::fromLatin1(tags[list]) : QString();
}

const QList<int> &VeskBlockerLists::fileOrder()
{
    // The file holds blocked, then history blocked, then ignored, notifications and status, so
    // list 2 is written before list 1.
    static const QList<int> order = {0, 2, 1, 3, 4};
    return order;
}

bool VeskBlockerLists::contains(int list, const QString &protocol, const QString &id) const
{
    // Tests the list's bit in the pair's membership: for list 2 that is the bit of value 4.
    return valid(list) && (membership(protocol, id) & (1 << list));
}

int VeskBlockerLists::membership(const QString &protocol, const QString &id) const
{
    const auto found = m_index.constFind(id);
    if (found == m_index.constEnd())
        return 0;
    // The first Member with the protocol is the only one, as insert never adds a second for the
    // same protocol.
    for (const Member &member : *found) {
        if (member.protocol == protocol)
            return member.lists;
    }
    return 0;
}

bool VeskBlockerLists::insert(int list, const QString &protocol, const QString &id)
{
    // Rejecting a pair already present keeps each entry vector free of duplicates.
    if (!valid(list) || contains(list, protocol, id))
        return false;
    QList<Member> &members = m_index[id];
    auto member = std::find_if(members.begin(), members.end(),
                               [&protocol](const Member &held) { return held.protocol == protocol; });
    // A protocol new for this id gets its own Member; otherwise only the list's bit is set on the
    // existing one.
    if (member == members.end())
        members.append(Member {protocol, 1 << list});
    else
        member->lists |= 1 << list;
    m_entries[list].append(Entry {protocol, id});
    return true;
}

bool VeskBlockerLists::remove(int list, const QString &protocol, const QString &id)
{
    if (!valid(list) || !contains(list, protocol, id))
        return false;
    const auto found = m_index.find(id);
    QList<Member> &members = found.value();
    for (int i = 0; i < members.size(); ++i) {
        if (members.at(i).protocol != protocol)
            continue;
        // Clearing the bit and dropping a Member left with no bits keeps lists from ever being 0.
        members[i].lists &= ~(1 << list);
        if (!members.at(i).lists)
            members.removeAt(i);
        break;
    }
    // An id left with no members leaves the hash, so holdsId turns false for it.
    if (members.isEmpty())
        m_index.erase(found);
    m_entries[list].removeAll(Entry {protocol, id});
    return true;
}

const QList<VeskBlockerLists::Entry> &VeskBlockerLists::entries(int list) const
{
    // An invalid list number reads as an empty list instead of indexing out of range.
    static const QList<Entry> none;
    return valid(list) ? m_entries[list] : none;
}

int VeskBlockerLists::size(int list) const
{
    return entries(list).size();
}

bool VeskBlockerLists::writable(const QString &text)
{
    bool layoutOnly = true;
    for (int at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        uint code = c.unicode();
        // A surrogate pair is checked as one code point; a lone surrogate is checked as its own
        // code unit.
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++at));
        if (!vesk_isXmlChar(code))
            return false;
        layoutOnly = layoutOnly && (code == ' ' || code == '\t' || code == '\n' || code == '\r');
    }
    // Empty text passes and whitespace alone fails: " " or "\t\n" give false, "a b" gives true.
    return text.isEmpty() || !layoutOnly;
}

bool VeskBlockerLists::read(const QByteArray &xml)
{
    // The size is checked before parsing, besides the limit handed to the parser.
    if (xml.size() > MaxFileSize)
        return false;
    VeskXmlNode root;
    if (!root.setContent(xml, fileLimits()))
        return false;
    if (root.isNull() || root.name() != QLatin1String("blocked"))
        return false;
    const QList<VeskXmlNode> children = root.getChildNodes();
    int refused = 0;
    // Each list is looked up on its own among the root's children.
    for (int list = 0; list < Count; ++list) {
        const QString tag = listTag(list);
        int at = 0;
        // Skips to the first element with this list's tag.
        while (at < children.size() && (children.at(at).isNull() || children.at(at).name() != tag))
            ++at;
        // From the first entry of the list on, up to the first child that is no element.
        for (; at < children.size() && !children.at(at).isNull(); ++at) {
            const VeskXmlNode &entry = children.at(at);
            // Elements with other tags inside the run are passed over; entries of this list after
            // the child that ends the run are not read.
            if (entry.name() != tag)
                continue;
            const QString protocol = entry.getChild(QStringLiteral("protocol")).getData();
            const QString id = entry.getChild(QStringLiteral("id")).getData();
            // A missing child reads as the empty text.
            if (writable(protocol) && writable(id))
                insert(list, protocol, id);
            else
                ++refused;
        }
    }
    if (refused)
        qCWarning(lcBlocker) << "the list file holds" << refused
                             << "entries with characters it cannot hold; they are left out";
    return true;
}

QByteArray VeskBlockerLists::write() const
{
    VeskXmlNode root(QStringLiteral("blocked"));
    int leftOut = 0;
    for (int list : fileOrder()) {
        for (const Entry &pair : m_entries[list]) {
            // Written, it would not read back, or would stop the whole file from reading.
            if (!writable(pair.protocol) || !writable(pair.id)) {
                ++leftOut;
                continue;
            }
            VeskXmlNode entry = root.addChild(listTag(list));
            entry.addChild(QStringLiteral("protocol")).insertData(pair.protocol);
            entry.addChild(QStringLiteral("id")).insertData(pair.id);
        }
    }
    if (leftOut)
        qCWarning(lcBlocker) << leftOut << "entries with characters the list file cannot hold are not written";
    return root.toByteArray(-1);
}
