#include "veskchatwindownotificationmethod.h"

#include "veskbuddy.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"

#include <QCoreApplication>

VeskChatWindowNotificationMethod::VeskChatWindowNotificationMethod()
{
    for (const char *event : {"alert_sent_notify", "alert_received_notify", "buddy_changed_status"})
        setDefaultNotificationConfig(QLatin1String(event), {});
}

void VeskChatWindowNotificationMethod::postNotification(unsigned int, VeskNotification *, const QString &,
                                                        const QString &text, const QString &, const QString &,
                                                        const QList<VeskField> &, const VeskPluginAction &,
                                                        const QList<VeskArg> &args)
{
    // Any other kind of argument throws on conversion.
    if (args.isEmpty() || args.first().getType() != VeskArg::Buddy)
        return;
    // Without a chat manager there is no window; none is made for asking.
    VeskChatManager *chats = VeskChatManager::instance;
    VeskChatWindow *window = chats ? chats->getChatWindow(args.first().toBuddy()) : nullptr;
    // A window the user closed waits only for removal: nobody would see the line.
    if (!window || window->isClosed())
        return;
    // The chat view names a compiled-in picture "qrc/..." inside an image marker.
    QString line = text;
    line.replace(QLatin1String("image>:/"), QLatin1String("image>qrc/"));
    window->notifyMessage(line);
}

QString VeskChatWindowNotificationMethod::getId() const
{
    return QStringLiteral("vesk_chat_window_notification_method");
}

QString VeskChatWindowNotificationMethod::getActionName() const
{
    return QCoreApplication::translate("translation", "display information in chat window", "action description");
}

QString VeskChatWindowNotificationMethod::getActionIcon() const
{
    return QString();
}
