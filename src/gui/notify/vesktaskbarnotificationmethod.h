#pragma once

#include "vesk_gui_notification_export.h"

#include "vesknotificationmethod.h"

// Flashes the task-bar entry of the buddy's open chat window, or of a chat room's window,
// for the rule's time in seconds (0: until the window is activated); opens no window.
class VESK_GUI_NOTIFICATION_EXPORT VeskTaskbarNotificationMethod : public VeskNotificationMethod
{
public:
    VeskTaskbarNotificationMethod();

    void postNotification(unsigned int counter, VeskNotification *notification, const QString &title,
                          const QString &text, const QString &icon, const QString &extra,
                          const QList<VeskField> &config, const VeskPluginAction &action,
                          const QList<VeskArg> &args) override;
    QString getId() const override;
    QString getActionName() const override;
    QString getActionIcon() const override;
};
