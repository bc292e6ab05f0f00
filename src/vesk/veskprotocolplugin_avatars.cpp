// Pictures (the account's and its contacts') and the "Request authorization" entries of
// chat windows and the roster menu.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskavatartransfers.h"
#include "veskbuddycontact.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskroster.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString requestAuthorizationLabel()
{
    return QCoreApplication::translate("translation", "Request authorization", "ask person for authorization");
}

} // namespace

QString VeskProtocolPlugin::avatarCacheDir() const
{
    return getCacheDir() + QStringLiteral("avatars/");
}

void VeskProtocolPlugin::getAvatar(const VeskBuddyContact &contact, const QString &type, const QString &digest)
{
    if (digest.isEmpty())
        return;
    if (VeskAvatarDownload *pending = avatarDownloads.value(digest)) {
        pending->addContact(contact);
        return;
    }
    // Cached as "<digest>" or "<digest>.<format>": names compared, never used as a pattern.
    const QDir cache(avatarCacheDir());
    QStringList cached;
    for (const QString &name : vesk_constRange(cache.entryList(QDir::Files))) {
        if (name == digest || (name.startsWith(digest + QLatin1Char('.')) && name.size() > digest.size() + 1))
            cached << name;
    }
    if (!cached.isEmpty()) {
        std::sort(cached.begin(), cached.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        VeskRoster::getInstance()->updateContactAvatar(contact, cache.filePath(cached.first()));
        return;
    }
    auto *download = new VeskAvatarDownload;
    avatarDownloads.insert(digest, download);
    QDir().mkpath(cache.path());
    download->startForContact(contact, type, digest);
}

void VeskProtocolPlugin::getAccountAvatar(VeskAccountConnection *connection)
{
    (new VeskAvatarDownload)->startForAccount(connection, QStringLiteral("0"));
}

void VeskProtocolPlugin::setAccountAvatar(VeskAccountConnection *connection, const QString &path)
{
    new VeskAvatarPut(connection, QStringLiteral("0"), path);
}

void VeskProtocolPlugin::removeAccountAvatar(VeskAccountConnection *connection)
{
    new VeskAvatarRemove(connection, QStringLiteral("0"));
}

bool VeskProtocolPlugin::offersAuthorizationRequest(const VeskBuddyContact &contact) const
{
    if (!contact.isValid() || !contact.getAccount() || contact.getAccount()->getProtocol() != this)
        return false;
    const QString subscription = contact.getSubscription().getId();
    return subscription == QLatin1String("none") || subscription == QLatin1String("from");
}

void VeskProtocolPlugin::chatWindowCreated(const QString &, QList<VeskArg> &args)
{
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *window = static_cast<VeskChatWindow *>(args.at(0).toPointer());
    if (!window || !offersAuthorizationRequest(VeskBuddyContact(window->getBuddy())))
        return;
    const VeskAction action(
        requestAuthorizationLabel(), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskProtocolPlugin::requestAuthorizationAction)),
        {});
    window->addToolbarAction(action, QStringLiteral("menu"), QStringLiteral("request_auth"));
}

void VeskProtocolPlugin::rosterContextMenu(const QString &, QList<VeskArg> &args)
{
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu || menu->getId() != QLatin1String("roster_contact_items"))
        return;
    const QList<VeskArg> data = menu->getActionData();
    if (data.size() != 1 || data.at(0).getType() != VeskArg::Buddy
        || !offersAuthorizationRequest(VeskBuddyContact(data.at(0).toBuddy())))
        return;
    menu->addAction(
        requestAuthorizationLabel(), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskProtocolPlugin::requestAuthorizationAction)),
        {});
}

void VeskProtocolPlugin::requestAuthorizationAction(QList<VeskArg> &args)
{
    if (args.isEmpty())
        return;
    VeskBuddy buddy;
    if (args.at(0).getType() == VeskArg::Buddy) {
        buddy = args.at(0).toBuddy();
    } else if (args.at(0).getType() == VeskArg::Pointer) {
        auto *window = static_cast<VeskChatWindow *>(args.at(0).toPointer());
        if (!window)
            return;
        buddy = window->getBuddy();
    } else {
        return;
    }
    requestAuthorization(VeskBuddyContact(buddy));
}
