#pragma once

#include "vesk_gui_notification_export.h"

#include "veskarg.h"
#include "veskfield.h"

#include <QHash>
#include <QList>
#include <QString>

class VeskNotification;
class VeskNotificationModule;
class VeskPluginAction;

// A way to notify the user (a sound, a pop-up, ...). Its configuration fields are the
// settings every rule of the method keeps its own values for; its default configurations
// say for which events it wants a rule while the user has none stored. The id names the
// method's elements in the rules files, so it must be a valid XML element name.
class VESK_GUI_NOTIFICATION_EXPORT VeskNotificationMethod
{
public:
    VeskNotificationMethod();
    VeskNotificationMethod(const VeskNotificationMethod &other);
    VeskNotificationMethod &operator=(const VeskNotificationMethod &other);
    virtual ~VeskNotificationMethod();

    // Called by a rule of the method when its event is posted, on the GUI thread, while the
    // module walks the event's rules: it must not delete rules of that event.
    virtual void postNotification(unsigned int counter, VeskNotification *notification, const QString &title,
                                  const QString &text, const QString &icon, const QString &extra,
                                  const QList<VeskField> &config, const VeskPluginAction &action,
                                  const QList<VeskArg> &args) = 0;
    virtual QString getId() const = 0;
    virtual QString getActionName() const = 0;
    virtual QString getActionIcon() const = 0;

    QList<VeskField> getNotificationsConfigFields() const;
    // One null field when the method wants no default rule for the event.
    QList<VeskField> getDefaultNotificationConfig(const QString &eventId) const;

protected:
    friend class VeskNotificationModule;

    // Each time an event is registered, and once with all events when the method is installed.
    virtual void registerNotification(VeskNotification *notification);
    virtual void registerNotifications(const QList<VeskNotification *> &notifications);

    void addNotificationConfigField(const VeskField &field);
    // An empty list makes a rule with the fields' defaults; one null field makes none.
    void setDefaultNotificationConfig(const QString &eventId, const QList<VeskField> &config);

private:
    QList<VeskField> configFields;
    QHash<QString, QList<VeskField>> defaultConfigs;
};
