#pragma once

#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedData>

// The record behind every buddy handle; each kind derives its own record with its data.
class VeskBuddyPrivate : public QSharedData
{
public:
    VeskBuddyPrivate(const QString &display, VeskBuddy::Type type)
        : display(display)
        , type(type)
    { }
    virtual ~VeskBuddyPrivate() = default;

    QString display;
    const VeskBuddy::Type type;
    int unread = 0;
};

// The ordered children of a group or meta-contact. Membership is looked up by record, so
// filling a group with N items costs O(N), not O(N^2). A removal leaves a hole that the
// next ordered read closes, so emptying a large group (an account going away) costs O(N)
// in all, not O(N) per item.
class VeskBuddyChildren
{
public:
    bool contains(const VeskBuddy &buddy) const { return slotOf.contains(buddy); }
    int size() const { return slotOf.size(); }
    // The caller makes sure the item is not a member yet: each item is held once.
    void append(const VeskBuddy &buddy)
    {
        slotOf.insert(buddy, entries.size());
        entries.append(buddy);
    }
    // Each item is held once, so there is at most one entry to remove.
    int removeAll(const VeskBuddy &buddy)
    {
        const auto found = slotOf.find(buddy);
        if (found == slotOf.end())
            return 0;
        const int slot = found.value();
        slotOf.erase(found);
        if (slot == entries.size() - 1) {
            entries.removeLast();
        } else {
            entries[slot] = VeskBuddy();
            ++holes;
            // Holes never outnumber the members by much: memory stays bounded.
            if (holes > 64 && holes > slotOf.size())
                compact();
        }
        return 1;
    }
    VeskBuddy takeAt(int index)
    {
        const VeskBuddy buddy = list().value(index);
        removeAll(buddy);
        return buddy;
    }
    VeskBuddy value(int index) const { return list().value(index); }
    // The members in order.
    const QList<VeskBuddy> &list() const
    {
        if (holes > 0)
            compact();
        return entries;
    }

private:
    void compact() const
    {
        QList<VeskBuddy> members;
        members.reserve(slotOf.size());
        for (const VeskBuddy &buddy : qAsConst(entries)) {
            if (buddy.isValid()) {
                slotOf[buddy] = members.size();
                members.append(buddy);
            }
        }
        entries.swap(members);
        holes = 0;
    }

    // Ordered reads close the holes; they do not change what the children are.
    mutable QList<VeskBuddy> entries;
    mutable QHash<VeskBuddy, int> slotOf;
    mutable int holes = 0;
};

class VeskBuddyGroupPrivate : public VeskBuddyPrivate
{
public:
    using VeskBuddyPrivate::VeskBuddyPrivate;

    VeskBuddyChildren children;
    QHash<QString, VeskBuddyMeta> metaIndex;
    bool expanded = false;
};

class VeskBuddyMetaPrivate : public VeskBuddyPrivate
{
public:
    using VeskBuddyPrivate::VeskBuddyPrivate;

    VeskBuddyChildren children;
    VeskBuddyGroup group;
    VeskBuddy current;
    bool expanded = false;
};

class VeskBuddyContactPrivate : public VeskBuddyPrivate
{
public:
    using VeskBuddyPrivate::VeskBuddyPrivate;

    VeskAccountConnection *account = nullptr;
    QString id;
    VeskPresence presence;
    VeskSubscriptionType subscription;
    QList<VeskBuddyResource> resources;
    VeskBuddyResource resource;
    QString serverAvatarPath;
    QString localAvatarPath;
    QStringList tags;
    VeskBuddy parent;
    QList<VeskField> extraInfo;
    QHash<QString, VeskArg> attributes;
};

class VeskBuddyTemporaryPrivate : public VeskBuddyPrivate
{
public:
    using VeskBuddyPrivate::VeskBuddyPrivate;

    VeskAccountConnection *account = nullptr;
    QString id;
    VeskPresence presence;
    VeskBuddyGroup group;
    QList<VeskBuddyResource> resources;
};

class VeskBuddyCustomPrivate : public VeskBuddyPrivate
{
public:
    using VeskBuddyPrivate::VeskBuddyPrivate;

    VeskBuddy parent;
    QString description;
    QString presenceIconPath;
    QString avatarPath;
    QString subType;
    QString ownerId;
    QHash<QString, VeskArg> attributes;
};

// Reaches into the records of handles of any kind, for the membership rules that link
// items to each other.
class VeskBuddyTree
{
public:
    template<typename Record> static Record *record(const VeskBuddy &buddy, VeskBuddy::Type type)
    {
        return buddy.d && buddy.d->type == type ? static_cast<Record *>(buddy.d.data()) : nullptr;
    }
    static VeskBuddyGroupPrivate *group(const VeskBuddy &b)
    {
        return record<VeskBuddyGroupPrivate>(b, VeskBuddy::Group);
    }
    static VeskBuddyMetaPrivate *meta(const VeskBuddy &b) { return record<VeskBuddyMetaPrivate>(b, VeskBuddy::Meta); }
    static VeskBuddyContactPrivate *contact(const VeskBuddy &b)
    {
        return record<VeskBuddyContactPrivate>(b, VeskBuddy::Contact);
    }
    static VeskBuddyTemporaryPrivate *temporary(const VeskBuddy &b)
    {
        return record<VeskBuddyTemporaryPrivate>(b, VeskBuddy::Temporary);
    }
    static VeskBuddyCustomPrivate *custom(const VeskBuddy &b)
    {
        return record<VeskBuddyCustomPrivate>(b, VeskBuddy::Custom);
    }

    // The group or meta-contact holding a contact or custom entry.
    static VeskBuddy parentOf(const VeskBuddy &buddy);
    static void setParent(const VeskBuddy &buddy, const VeskBuddy &parent);
    // Takes a contact or custom entry out of its group or meta-contact, by their own rules.
    static void leaveParent(const VeskBuddy &buddy);
};
