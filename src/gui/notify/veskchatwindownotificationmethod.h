#pragma once

#include "vesk_gui_notification_export.h"

#include "vesknotificationmethod.h"

// Writes the notification's text as an information line into the open chat window of the
// buddy it is about; opens no window.
class VESK_GUI_NOTIFICATION_EXPORT VeskChatWindowNotificationMethod : public VeskNotificationMethod
{
public:
    VeskChatWindowNotificationMethod();

    void postNotification(unsigned int counter, VeskNotification *notification, const QString &title,
                          const QString &text, const QString &icon, const QString &extra,
                          const QList<VeskField> &config, const VeskPluginAction &action,
                          const QList<VeskArg> &args) override;
    QString getId() const override;
    QString getActionName() const override;
    QString getActionIcon() const override;
};
