#pragma once

#include "vesk_data_export.h"

#include "veskarg.h"
#include "veskbuddy.h"

#include <QHash>

class VeskBuddyCustomPrivate;

// An entry that a plug-in puts into the roster, such as a phone number or a chat room.
class VESK_DATA_EXPORT VeskBuddyCustom : public VeskBuddy
{
public:
    VeskBuddyCustom();
    VeskBuddyCustom(const VeskBuddyCustom &other) = default;
    // Invalid unless the handle is a custom entry.
    VeskBuddyCustom(const VeskBuddy &other);
    VeskBuddyCustom &operator=(const VeskBuddyCustom &other) = default;
    ~VeskBuddyCustom() override;

    QString getSubType() const;
    QString getOwnerId() const;
    QString getDescription() const;
    QString getPresenceIconPath() const;
    QString getAvatarPath() const;
    VeskBuddy getParent() const;

    // An absent name is entered with a null argument, so that getAttribs() lists it afterwards.
    VeskArg getAttrib(const QString &name) const;
    QHash<QString, VeskArg> getAttribs() const;
    void setAttrib(const QString &name, const VeskArg &value);
    void setAttribs(const QHash<QString, VeskArg> &attribs);
    void removeAttrib(const QString &name);

protected:
    friend class VeskRoster;
    friend class VeskBuddyTree;

    VeskBuddyCustom(const QString &display, const QString &subType, const QString &ownerId,
                    const QHash<QString, VeskArg> &attribs, const QString &description, const QString &presenceIconPath,
                    const QString &avatarPath);

private:
    VeskBuddyCustomPrivate *data() const;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskBuddyCustom &custom);
