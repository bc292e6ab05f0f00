#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcBlocker)

// The blocker's five lists of (protocol name, buddy id) pairs: 0 blocked, 1 ignored,
// 2 history blocked, 3 notifications disabled, 4 status hidden. Each keeps the order its
// pairs came in (for the file, the page and the mirrors); one hash beside them holds, per
// id, the protocols it is listed under and the lists that hold each pair, so the event
// filter asks once, in constant time, and for an id on no list (most events) without
// looking at the protocol at all. Names and ids compare exactly.
class VeskBlockerLists
{
public:
    static constexpr int Count = 5;
    // A list file larger than this is not read.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    struct Entry
    {
        QString protocol;
        QString id;
        bool operator==(const Entry &other) const { return protocol == other.protocol && id == other.id; }
    };

    // The name in the settings ("Blocked"...) and the tag in the file ("buddy"...).
    static QString listName(int list);
    static QString listTag(int list);
    // The order in which the file holds the lists.
    static const QList<int> &fileOrder();

    bool contains(int list, const QString &protocol, const QString &id) const;
    // The lists holding the pair, as bits (1 << list).
    int membership(const QString &protocol, const QString &id) const;
    // Whether any list holds the id, under any protocol.
    bool holdsId(const QString &id) const { return m_index.contains(id); }
    // False when the pair was there already.
    bool insert(int list, const QString &protocol, const QString &id);
    // Takes every occurrence out; false when there was none.
    bool remove(int list, const QString &protocol, const QString &id);
    const QList<Entry> &entries(int list) const;
    int size(int list) const;

    // Adds the pairs of a list file to the lists (pairs already there are not added again).
    // False, and nothing added, for anything but a list file: text that is no XML document
    // within the limits, or a document whose root is not "blocked". A pair the file written
    // back could not hold as it is (see writable) is left out with one warning for the file.
    bool read(const QByteArray &xml);
    // The whole store as a list file: UTF-8, no declaration, no whitespace. Pairs that are
    // not writable are left out (they hold for this session only), with one warning.
    QByteArray write() const;

    // Whether a protocol name or id reads back the same from the file written: only
    // characters XML allows, and not whitespace alone (which the reader drops as layout).
    static bool writable(const QString &text);

private:
    static bool valid(int list) { return list >= 0 && list < Count; }

    struct Member
    {
        QString protocol;
        int lists; // bits, never 0
    };

    QList<Entry> m_entries[Count];
    // By id; mostly one protocol each.
    QHash<QString, QList<Member>> m_index;
};
