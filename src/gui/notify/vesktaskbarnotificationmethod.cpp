/*
 * Flashes the task-bar entry of a chat or conference window when a notification arrives. The
 * constructor registers the flash-time spin box and gives it as default config to the background
 * and initial message events. postNotification picks the window from the first argument: a buddy
 * means a chat, a string means a conference room. It flashes that window for the rule's time, and
 * does nothing when the manager or the window is missing or when the rule has no flash time.
 */
#include "vesktaskbarnotificationmethod.h"

#include "veskbuddy.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"

#include <QCoreApplication>

namespace {

const QString flashTimeId = QStringLiteral("taskbar_flash_time");

// A fresh field is made for each use. Its seconds value is stored under flashTimeId, which is the
// id flashTime() looks for.
VeskField flashTimeField()
{
    return VeskField::spinBox(
        QCoreApplication::translate("translation", "Flash time in seconds", "taskbar notification method"), flashTimeId,
        6400, 0, 0);
}

// The rule's flash time in milliseconds, or -1 when the rule has none.
int flashTime(const QList<VeskField> &config)
{
    // The first matching field wins. For example, a value of 3 gives 3000. A rule without the
    // field gives -1, which postNotification treats as no flash, while 0 passes the check and
    // still flashes.
    for (const VeskField &field : config) {
        if (field.getId() == flashTimeId)
            return field.getIntValue() * 1000;
    }
    return -1;
}

} // namespace

VeskTaskbarNotificationMethod::VeskTaskbarNotificationMethod()
{
    addNotificationConfigField(flashTimeField());
    // Only these two message events get flashing in their default config.
    for (const char *event : {"message_received_background", "message_received_initial"})
        setDefaultNotificationConfig(QLatin1String(event), {flashTimeField()});
}

void VeskTaskbarNotificationMethod::postNotification(unsigned int, VeskNotification *, const QString &, const QString &,
                                                     const QString &, const QString &, const QList<VeskField> &config,
                                                     const VeskPluginAction &, const QList<VeskArg> &args)
{
    if (args.isEmpty())
        return;
    // The argument is converted only as the kind it is: any other conversion throws. Without
    // a manager there is no window, and none is made for asking.
    const VeskArg &subject = args.first();
    if (subject.getType() == VeskArg::Buddy) {
        VeskChatManager *chats = VeskChatManager::instance;
        VeskChatWindow *window = chats ? chats->getChatWindow(subject.toBuddy()) : nullptr;
        // The config is read only once a window exists; a -1 result skips the flash.
        const int msec = window ? flashTime(config) : -1;
        if (msec >= 0)
            window->flashTaskbar(msec);
    } else if (subject.getType() == VeskArg::String) {
        // A String argument names a conference room; any other argument kind falls through and
        // does nothing.
        VeskConferenceChatManager *rooms = VeskConferenceChatManager::instance;
        VeskConferenceChatWindow *room = rooms ? rooms->getConferenceChatWindow(subject.toString()) : nullptr;
        const int msec = room ? flashTime(config) : -1;
        if (msec >= 0)
            room->flashTaskbar(msec);
    }
}

QString VeskTaskbarNotificationMethod::getId() const
{
    return QStringLiteral("vesk_taskbar_notification_method");
}

QString VeskTaskbarNotificationMethod::getActionName() const
{
    return QCoreApplication::translate("translation", "flash taskbar", "nc");
}

QString VeskTaskbarNotificationMethod::getActionIcon() const
{
    return QString();
}
