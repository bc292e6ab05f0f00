// Pictures (the account's and its contacts') and the "Request authorization" entries of
// chat windows and the roster menu.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskavatartransfers.h"
#include "veskbuddycontact.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskpicturebound.h"
#include "veskroster.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Shared by the chat-window toolbar entry and the roster menu entry, so both show the same
// translated text; the third argument is the disambiguation for translators.
QString requestAuthorizationLabel()
{
    return QCoreApplication::translate("translation", "Request authorization", "ask person for authorization");
}

} // namespace

// The folder that getAvatar probes before any download and that startAvatarDownload creates before
// each download.
QString VeskProtocolPlugin::avatarCacheDir() const
{
    return getCacheDir() + QStringLiteral("avatars/");
}

// Resolves a contact's picture by digest in this order: validation, a running download of the same
// digest, the cache folder, then a new download or a place in the account's queue. Example: with
// the per-account cap reached and the queue already holding maxWaitingAvatars entries, a further
// digest is dropped with a warning and nothing is requested for it.
void VeskProtocolPlugin::getAvatar(const VeskBuddyContact &contact, const QString &type, const QString &digest)
{
    // An empty digest returns before forgetAvatarRequest, so earlier requests of the contact stay
    // queued.
    if (digest.isEmpty())
        return;
    // The digest names a cache file: only an MD5 digest is looked for.
    static const QRegularExpression md5(QStringLiteral("^[0-9a-fA-F]{32}$"));
    if (!md5.match(digest).hasMatch()) {
        qWarning() << "VeskNet: a picture digest that is no MD5 digest is ignored";
        return;
    }
    // A newer picture of the contact replaces the one it waited for.
    forgetAvatarRequest(contact, digest);
    // A picture refused for its size takes no download again.
    if (VeskPictureBound::wasRefused(digest))
        return;
    // Two contacts with one picture share one download: the second is added to the running one and
    // no new slot is used.
    if (VeskAvatarDownload *pending = avatarDownloads.value(digest)) {
        pending->addContact(contact);
        return;
    }
    // Cached as "<digest>" or "<digest>.<format>", looked up by name: the folder may hold
    // thousands of pictures.
    const QDir cache(avatarCacheDir());
    // The bare digest is probed as well as one name for each format Qt can read, lower-cased.
    QStringList names {digest};
    for (const QByteArray &format : vesk_constRange(QImageReader::supportedImageFormats()))
        names << digest + QLatin1Char('.') + QString::fromLatin1(format).toLower();
    // Sorting fixes the probe order: the bare digest sorts first as a prefix, then the extensions
    // alphabetically, so with both "<digest>.jpg" and "<digest>.png" in the folder the .jpg file
    // is used.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &name : qAsConst(names)) {
        if (QFileInfo(cache.filePath(name)).isFile()) {
            // A cache hit updates the roster straight away and takes no download slot.
            VeskRoster::getInstance()->updateContactAvatar(contact, cache.filePath(name));
            return;
        }
    }
    VeskAccountConnection *account = contact.getAccount();
    // An account runs at most maxAvatarDownloadsPerAccount downloads; further requests wait in
    // arrival order in waitingAvatars until startWaitingAvatars takes them.
    if (runningAvatarDownloads(account) >= maxAvatarDownloadsPerAccount) {
        QList<WaitingAvatar> &waiting = waitingAvatars[account];
        if (waiting.size() >= maxWaitingAvatars) {
            qWarning() << "VeskNet:" << maxWaitingAvatars << "pictures wait for the account: a further one is dropped";
            return;
        }
        waiting.append({contact, type, digest});
        return;
    }
    startAvatarDownload(contact, type, digest);
}

void VeskProtocolPlugin::startAvatarDownload(const VeskBuddyContact &contact, const QString &type,
                                             const QString &digest)
{
    // Registered under its digest before it starts, so it counts toward runningAvatarDownloads and
    // later requests for the same digest join it; nothing here deletes it.
    auto *download = new VeskAvatarDownload;
    avatarDownloads.insert(digest, download);
    // The folder is made before every download, so a deleted cache folder is made again.
    QDir().mkpath(avatarCacheDir());
    download->startForContact(contact, type, digest);
}

// Drops a contact from what it waited for: all its queued entries, matched by contact id whatever
// their digest, and its place in one running download of another digest.
void VeskProtocolPlugin::forgetAvatarRequest(const VeskBuddyContact &contact, const QString &digest)
{
    const auto waiting = waitingAvatars.find(contact.getAccount());
    if (waiting != waitingAvatars.end()) {
        waiting->erase(
            std::remove_if(waiting->begin(), waiting->end(),
                           [&](const WaitingAvatar &entry) { return entry.contact.getId() == contact.getId(); }),
            waiting->end());
        // An account with no queued entry keeps no key, so startWaitingAvatars returns at once for
        // it.
        if (waiting->isEmpty())
            waitingAvatars.erase(waiting);
    }
    // The values are copied before the walk, and the download of the digest now asked for is
    // skipped, so a contact asking again for the picture it already loads stays on it; the walk
    // stops at the first download that reports the contact dropped.
    const QList<VeskAvatarDownload *> downloads = avatarDownloads.values();
    for (VeskAvatarDownload *download : downloads) {
        if (avatarDownloads.value(digest) != download && download->dropContact(contact))
            return;
    }
}

// Counts by scanning every registered download, whatever its account; queued entries are not
// counted.
int VeskProtocolPlugin::runningAvatarDownloads(VeskAccountConnection *connection) const
{
    return int(std::count_if(avatarDownloads.cbegin(), avatarDownloads.cend(), [&](const VeskAvatarDownload *download) {
        return download->accountConnection() == connection;
    }));
}

int VeskProtocolPlugin::waitingAvatarCount(VeskAccountConnection *connection) const
{
    // An account without a queue gives 0.
    return waitingAvatars.value(connection).size();
}

// Moves queued entries into downloads, oldest first, while the account is below its cap.
void VeskProtocolPlugin::startWaitingAvatars(VeskAccountConnection *connection)
{
    // Downloads that end at once call back here: the loop below goes on for them.
    if (startingWaitingAvatars)
        return;
    const auto found = waitingAvatars.find(connection);
    if (found == waitingAvatars.end())
        return;
    // An account the account manager no longer lists loses its whole queue and nothing is started
    // for it.
    if (!VeskAccountManager::getInstance()->getAccounts().contains(connection)) {
        waitingAvatars.erase(found);
        return;
    }
    // A started download can end the plugin; after each start the watch is checked and the method
    // leaves without touching any member.
    const VeskLifeWatch watch = vesk_watch(this);
    startingWaitingAvatars = true;
    while (runningAvatarDownloads(connection) < maxAvatarDownloadsPerAccount) {
        // Looked up again each round, because erasing an emptied queue invalidates the previous
        // iterator.
        const auto next = waitingAvatars.find(connection);
        if (next == waitingAvatars.end())
            break;
        const WaitingAvatar entry = next->takeFirst();
        if (next->isEmpty())
            waitingAvatars.erase(next);
        // Refused for its size while it waited.
        if (VeskPictureBound::wasRefused(entry.digest))
            continue;
        // A digest already downloading takes the contact without a new entry in avatarDownloads,
        // so the running count stays the same and the loop moves to the next entry.
        if (VeskAvatarDownload *pending = avatarDownloads.value(entry.digest))
            pending->addContact(entry.contact);
        else
            startAvatarDownload(entry.contact, entry.type, entry.digest);
        if (!watch.isAlive())
            return;
    }
    startingWaitingAvatars = false;
}

// Fetches the account's own picture with "0" as the type; no pointer to the download is kept here.
void VeskProtocolPlugin::getAccountAvatar(VeskAccountConnection *connection)
{
    (new VeskAvatarDownload)->startForAccount(connection, QStringLiteral("0"));
}

void VeskProtocolPlugin::setAccountAvatar(VeskAccountConnection *connection, const QString &path)
{
    // Uploads the picture at path for the account; no pointer to the upload is kept here.
    new VeskAvatarPut(connection, QStringLiteral("0"), path);
}

void VeskProtocolPlugin::removeAccountAvatar(VeskAccountConnection *connection)
{
    // Removes the account's own picture; no pointer to the request is kept here.
    new VeskAvatarRemove(connection, QStringLiteral("0"));
}

// Offered only for a valid contact on an account of this plugin whose subscription id is "none" or
// "from"; any other subscription gets no entry.
bool VeskProtocolPlugin::offersAuthorizationRequest(const VeskBuddyContact &contact) const
{
    if (!contact.isValid() || !contact.getAccount() || contact.getAccount()->getProtocol() != this)
        return false;
    const QString subscription = contact.getSubscription().getId();
    return subscription == QLatin1String("none") || subscription == QLatin1String("from");
}

void VeskProtocolPlugin::chatWindowCreated(const QString &, QList<VeskArg> &args)
{
    // The hook's first argument must be a pointer to the new chat window; any other first argument
    // adds nothing.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *window = static_cast<VeskChatWindow *>(args.at(0).toPointer());
    if (!window || !offersAuthorizationRequest(VeskBuddyContact(window->getBuddy())))
        return;
    const VeskAction action(
        requestAuthorizationLabel(), QString(),
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskProtocolPlugin::requestAuthorizationAction)),
        {});
    // The entry goes to the window's "menu" toolbar group under the id "request_auth", and only
    // when offersAuthorizationRequest accepts the window's buddy.
    window->addToolbarAction(action, QStringLiteral("menu"), QStringLiteral("request_auth"));
}

void VeskProtocolPlugin::rosterContextMenu(const QString &, QList<VeskArg> &args)
{
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    // Only the roster's contact-item menu gets the entry, and only when its action data is exactly
    // one buddy; menus for several contacts or for anything else are left as they are.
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

// Serves both entries: the roster menu passes the buddy itself, the chat window a pointer to the
// window, whose buddy is used; any other first argument does nothing.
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
