#pragma once

#include "vesk_data_export.h"

#include <QExplicitlySharedDataPointer>
#include <QString>

class QDebug;
class VeskBuddyPrivate;
class VeskRoster;

// A handle to one roster item. Copies are the same item: a change made through one copy
// shows through all of them, and equality is identity. A default handle is invalid.
class VESK_DATA_EXPORT VeskBuddy
{
public:
    enum Type { Invalid = 0, Group = 1, Meta = 2, Contact = 3, Temporary = 4, Custom = 5 };

    VeskBuddy();
    VeskBuddy(const VeskBuddy &other);
    VeskBuddy &operator=(const VeskBuddy &other);
    virtual ~VeskBuddy();

    virtual bool isValid() const;
    virtual QString getDisplay() const;
    Type getType() const;
    int unreadMessages() const;
    void setUnreadMessages(int count);

    bool operator==(const VeskBuddy &other) const { return d == other.d; }
    bool operator!=(const VeskBuddy &other) const { return d != other.d; }

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;
    friend VESK_DATA_EXPORT uint qHash(const VeskBuddy &buddy, uint seed);

    VeskBuddy(const QString &display, Type type);
    // Takes a freshly made record of a kind.
    explicit VeskBuddy(VeskBuddyPrivate *record);
    // Shares the other's record when it is of that type, else stays invalid.
    VeskBuddy(const VeskBuddy &other, Type type);

    void setDisplay(const QString &display);

    QExplicitlySharedDataPointer<VeskBuddyPrivate> d;
};

// The record's address: every handle of one item hashes alike; 0 for an invalid handle.
VESK_DATA_EXPORT uint qHash(const VeskBuddy &buddy, uint seed = 0);

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, VeskBuddy::Type type);
VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddy &buddy);
