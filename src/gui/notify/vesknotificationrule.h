#pragma once

#include "vesk_gui_notification_export.h"

#include "veskarg.h"
#include "veskfield.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VeskNotification;
class VeskNotificationMethod;
class VeskPluginAction;

// When this event is posted, notify through this method with these settings. The
// configuration holds one field per configuration field id of the method; neither the
// event nor the method is owned.
class VESK_GUI_NOTIFICATION_EXPORT VeskNotificationRule
{
public:
    VeskNotificationRule(VeskNotification *notification, VeskNotificationMethod *method,
                         const QList<VeskField> &config);

    // Starts the configuration again from the method's fields; the first field of an id wins.
    void setMethod(VeskNotificationMethod *method);
    // Takes the fields whose ids the configuration holds and ignores the others.
    void setConfig(const QList<VeskField> &config);
    QList<VeskField> getConfig() const;

    VeskNotificationMethod *getMethod() const { return method; }
    VeskNotification *getNotification() const { return notification; }
    QString getActionName() const;
    QString getActionIcon() const;

    void operator()(unsigned int counter, const QString &title, const QString &text, const QString &icon,
                    const QString &extra, const VeskPluginAction &action, const QList<VeskArg> &args);

private:
    VeskNotification *notification = nullptr;
    VeskNotificationMethod *method = nullptr;
    QHash<QString, VeskField> config;
    // The ids in the method's order, so that a rule is always written the same way.
    QStringList order;
};
