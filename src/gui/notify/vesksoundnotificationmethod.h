#pragma once

#include "vesk_gui_notification_export.h"

#include "vesknotificationmethod.h"

// Plays the rule's sound file; a bare file name comes from the current sound theme. The
// setting "alerts" mutes alerts (all of them, or those from senders outside the roster) and
// "fullscreen_sounds_off" every sound while another program runs full screen.
class VESK_GUI_NOTIFICATION_EXPORT VeskSoundNotificationMethod : public VeskNotificationMethod
{
public:
    VeskSoundNotificationMethod();

    void postNotification(unsigned int counter, VeskNotification *notification, const QString &title,
                          const QString &text, const QString &icon, const QString &extra,
                          const QList<VeskField> &config, const VeskPluginAction &action,
                          const QList<VeskArg> &args) override;
    QString getId() const override;
    QString getActionName() const override;
    QString getActionIcon() const override;

    // Whether a sound device was found to play on.
    static bool hasOutputDevice();
};
