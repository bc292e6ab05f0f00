#pragma once

#include "vesk_gui_notification_export.h"

#include <QString>

// One kind of event the user can be notified of, such as a received message. Only the
// notification module makes them; its id names the event's rules file.
class VESK_GUI_NOTIFICATION_EXPORT VeskNotification
{
public:
    VeskNotification(const QString &id, const QString &label, const QString &icon, const QString &description);

    QString getId() const { return id; }
    QString getLabel() const { return label; }
    QString getIcon() const { return icon; }
    QString getDescription() const { return description; }

private:
    QString id;
    QString label;
    QString icon;
    QString description;
};
