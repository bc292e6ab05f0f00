/*
 * Plays a sound file for a notification rule. The constructor registers one sound-file field as
 * the method's config and gives nine events their own default file. postNotification then filters
 * before it plays anything. Alert events pass only when the global "alerts" setting allows them.
 * An empty config, or full-screen mode while "fullscreen_sounds_off" is set, stops the sound.
 * Otherwise the first config field's text is played, and a relative path is put behind the current
 * sound theme directory.
 */
#include "vesksoundnotificationmethod.h"

#include "vesknotification.h"

#include "veskaudio.h"
#include "veskbuddy.h"
#include "veskguiutils.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The template carries the id "alerts", the three choice ids that postNotification compares
// against, and "buddies_only" as the default choice.
VeskField alertsTemplate()
{
    return VeskField::comboBox(QString(), QStringLiteral("alerts"),
                               {QStringLiteral("never"), QStringLiteral("always"), QStringLiteral("buddies_only")},
                               {QCoreApplication::translate("translation", "Mute", "turn off all"),
                                QCoreApplication::translate("translation", "Notify always", "turn on all"),
                                QCoreApplication::translate("translation", "Notify from buddies only",
                                                            "turn on only from contacts at my list")},
                               QStringLiteral("buddies_only"));
}

// Whether the alert's sender is outside the roster. An alert that names no buddy counts as
// such: the argument is not converted unless it is one, since any other kind throws.
bool fromOutsideRoster(const QList<VeskArg> &args)
{
    if (args.isEmpty() || args.first().getType() != VeskArg::Buddy)
        return true;
    // Only a Temporary buddy counts as outside; every other buddy type is treated as being on the
    // roster.
    return args.first().toBuddy().getType() == VeskBuddy::Temporary;
}

} // namespace

VeskSoundNotificationMethod::VeskSoundNotificationMethod()
{
    addNotificationConfigField(VeskField::soundEdit(QCoreApplication::translate("translation", "sound file", "nc"),
                                                    QStringLiteral("sound_file"), QStringLiteral("bell.wav")));

    // Each pair is an event id and the sound its default rule plays. The three message_received
    // variants share one file, and info and error share another.
    static const char *const defaults[][2] = {
        {"alert_received_notify", "bell.wav"},
        {"email_notify", "mail.wav"},
        {"buddy_connected", "online.wav"},
        {"message_received", "message.wav"},
        {"message_received_initial", "message.wav"},
        {"message_received_background", "message.wav"},
        {"info_notify", "file.wav"},
        {"error_notify", "file.wav"},
        {"logged_in", "login.wav"},
    };
    for (const auto &entry : defaults) {
        setDefaultNotificationConfig(
            QLatin1String(entry[0]),
            {VeskField::soundEdit(QCoreApplication::translate("translation", "sound file", "nc"),
                                  QStringLiteral("sound_file"), QLatin1String(entry[1]))});
    }
}

void VeskSoundNotificationMethod::postNotification(unsigned int, VeskNotification *notification, const QString &,
                                                   const QString &, const QString &, const QString &,
                                                   const QList<VeskField> &config, const VeskPluginAction &,
                                                   const QList<VeskArg> &args)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // Only alert events are gated. With "never" nothing plays, and with "buddies_only" only a
    // buddy argument that is not Temporary gets through. A choice id matching none of the compared
    // values mutes too, because allowed stays false.
    if (notification && notification->getId() == QLatin1String("alert_received_notify")) {
        const QString alerts = settings->readGlobalSetting(alertsTemplate()).getSelectedId();
        const bool allowed =
            alerts == QLatin1String("always") || (alerts == QLatin1String("buddies_only") && !fromOutsideRoster(args));
        if (!allowed)
            return;
    }
    // An empty config has no file to play. This check comes after the alert gate, so either one
    // can stop the sound.
    if (config.isEmpty())
        return;
    const VeskField fullScreenOff =
        settings->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("fullscreen_sounds_off"), false));
    if (fullScreenOff.isChecked() && VeskGuiUtils::isFullScreenMode())
        return;

    // Only the first config field is used. For example, "bell.wav" is relative, so the theme
    // directory string is put in front of it; an absolute path is played as it is.
    QString path = config.first().getText();
    if (QFileInfo(path).isRelative())
        path.prepend(settings->getCurrentSoundThemeDir());
    VeskAudio::getInstance()->playFile(path);
}

QString VeskSoundNotificationMethod::getId() const
{
    return QStringLiteral("vesk_sound_notification_method");
}

QString VeskSoundNotificationMethod::getActionName() const
{
    return QCoreApplication::translate("translation", "play sound", "nc");
}

bool VeskSoundNotificationMethod::hasOutputDevice()
{
    return VeskAudio::getInstance()->hasOutputDevice();
}

QString VeskSoundNotificationMethod::getActionIcon() const
{
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("/icons/speaker.png");
}
