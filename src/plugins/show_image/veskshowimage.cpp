/*
 * Turns picture links in chat messages into pictures shown inline. For each sent or received
 * message it finds the first picture link in the displayed part of the text, holds the message,
 * looks the host up once and fetches from the address found, then redelivers the message with the
 * link replaced by the cached file's path, or unchanged on any failure. pendingMessages (by reply)
 * and resolving (by lookup id) hold messages in flight; failedLinks lists links not tried again;
 * redelivering keeps a redelivered message from being fetched for again. load must precede any
 * fetch; unload aborts everything and redelivers what it held.
 */
#include "veskshowimage.h"

#include "veskaccountconnection.h"
#include "veskargfit.h"
#include "veskboundedpicture.h"
#include "veskbuddy.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskdigest.h"
#include "veskdisplaytext.h"
#include "veskfield.h"
#include "veskfilesystem.h"
#include "vesklibrarypin.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskreplylimit.h"
#include "veskroster.h"
#include "veskshowimagelinks.h"
#include "vesktimescale.h"
#include "veskweblink.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcShowImage, "vesk.showimage")

const char *const coreId = "__VeskPluginCore";
// Keys of the plug-in's preferences, given to the fields below and read back through
// getPluginPref.
const char *const receivedId = "received_links";
const char *const sentId = "sent_links";
const char *const videoId = "youtube_links";
const char *const patternsId = "regexp";
const char *const contactsOnlyId = "show_images_only_from_roster";
const char *const videoHostId = "youtube_host";
const char *const localLinksId = "local_links";

QString label(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// The setting still exists and keeps its default; it is only left out of the settings page.
VeskField hidden(VeskField field)
{
    field.setVisible(false);
    return field;
}

} // namespace

VeskShowImage::VeskShowImage()
{
    addPluginSettingsField(
        VeskField::checkBox(label("Show images for received links"), QString::fromLatin1(receivedId), true));
    addPluginSettingsField(VeskField::checkBox(label("Show images for sent links"), QString::fromLatin1(sentId), true));
    addPluginSettingsField(VeskField::checkBox(label("Show youtube movies"), QString::fromLatin1(videoId), true));
    addPluginSettingsField(VeskField::textEdit(label("Regexp for images"), QString::fromLatin1(patternsId),
                                               VeskShowImageLinks::defaultImagePattern()));
    addPluginSettingsField(
        VeskField::checkBox(label("Receive only from contacts"), QString::fromLatin1(contactsOnlyId), true));
    // The video site, and whether pictures may come from this machine or the local network
    // (off: a stranger's link must not make the client probe them).
    addPluginSettingsField(
        hidden(VeskField::lineEdit(QString(), QString::fromLatin1(videoHostId), QStringLiteral("www.youtube.com"))));
    addPluginSettingsField(hidden(VeskField::checkBox(QString(), QString::fromLatin1(localLinksId), false)));
}

VeskShowImage::~VeskShowImage() = default;

QString VeskShowImage::name() const
{
    return QStringLiteral("ShowImage");
}

QString VeskShowImage::friendlyName() const
{
    return QCoreApplication::translate("translation", "Show multimedia", "friendly plugin name");
}

QString VeskShowImage::icon(int) const
{
    return QStringLiteral(":/ShowImage_icon.png");
}

QString VeskShowImage::author() const
{
    return QStringLiteral("VeskTeam");
}

QString VeskShowImage::description() const
{
    return QCoreApplication::translate("translation", "Download and show images/movies from links", "showimage");
}

int VeskShowImage::version() const
{
    return 0x10000;
}

QString VeskShowImage::web() const
{
    return QStringLiteral("https://www.vesk.example");
}

QString VeskShowImage::email() const
{
    return QStringLiteral("support@vesk.example");
}

// Both bus slots must connect; the second is tried only when the first succeeded.
bool VeskShowImage::subscribe(const QString &protocolId)
{
    return slotConnect(protocolId, QStringLiteral("message_received"),
                       static_cast<Slot>(&VeskShowImage::onMessageReceived))
        && slotConnect(protocolId, QStringLiteral("message_sent"), static_cast<Slot>(&VeskShowImage::onMessageSent));
}

// Protocols loaded later are caught by protocol_loaded. A failure returns before the manager
// exists, so processLinks then never fetches. Redirects are manual so each hop passes mayFetch
// again.
bool VeskShowImage::load()
{
    const QList<VeskProtocol *> protocols = VeskPluginManager::getInstance()->getRegisteredProtocols();
    for (VeskProtocol *protocol : protocols) {
        if (!subscribe(protocol->getPluginId()))
            return false;
    }
    if (!slotConnect(QString::fromLatin1(coreId), QStringLiteral("protocol_loaded"),
                     static_cast<Slot>(&VeskShowImage::onProtocolLoaded)))
        return false;
    manager = new QNetworkAccessManager;
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    receiver = new QObject;
    // receiver is the context of every network and lookup callback: deleting it cuts them all at
    // once.
    QObject::connect(manager, &QNetworkAccessManager::finished, receiver,
                     [this](QNetworkReply *reply) { requestFinished(reply); });
    return true;
}

// A null manager means load never finished or unload already ran.
void VeskShowImage::unload()
{
    if (!manager)
        return;
    QNetworkAccessManager *network = std::exchange(manager, nullptr);
    // Nothing of this library may run for the manager or its replies any more.
    delete std::exchange(receiver, nullptr);
    // The maps are emptied before the aborts, so no callback still finds an entry, and each held
    // message is then redelivered with its original text so none is lost.
    const QHash<QNetworkReply *, Pending> held = std::exchange(pendingMessages, {});
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        it.key()->abort();
    const QHash<int, Pending> looking = std::exchange(resolving, {});
    for (auto it = looking.cbegin(); it != looking.cend(); ++it)
        QHostInfo::abortHostLookup(it.key());
    VeskLibraryPin::holdUntilIdle(this);
    for (const Pending &pending : held)
        deliver(pending, pending.held.text());
    for (const Pending &pending : looking)
        deliver(pending, pending.held.text());
    // This may run inside the manager's own signal.
    network->deleteLater();
}

void VeskShowImage::onProtocolLoaded(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskShowImage::onProtocolLoaded", args, {VeskArg::String, VeskArg::Plugin}))
        return;
    // The second argument is the newly loaded protocol; a null one is ignored.
    if (VeskPlugin *protocol = args.at(1).toPlugin())
        subscribe(protocol->getPluginId());
}

bool VeskShowImage::isChecked(const char *id) const
{
    return getPluginPref(QString::fromLatin1(id)).isChecked();
}

void VeskShowImage::onMessageReceived(const QString &, QList<VeskArg> &args)
{
    // Direction 1 marks received messages, 0 sent ones; it picks the signal a held message is
    // redelivered as.
    if (isChecked(receivedId))
        processLinks(args, 1);
}

void VeskShowImage::onMessageSent(const QString &, QList<VeskArg> &args)
{
    if (isChecked(sentId))
        processLinks(args, 0);
}

void VeskShowImage::processLinks(QList<VeskArg> &args, int direction)
{
    // Arguments: account, contact id, message text.
    if (!vesk_argsFit("VeskShowImage::processLinks", args, {VeskArg::Account, VeskArg::String, VeskArg::String}))
        return;
    // Another receiver has already taken it off the bus.
    if (VeskHeldMessage::isBlanked(args))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString contact = args.at(1).toString();
    const QString text = args.at(2).toString();
    if (!account)
        return;
    // Only contacts make the client fetch anything: not temporary contacts, nor a stranger
    // the roster does not know yet.
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(contact, account);
    // Only when the contacts-only preference is on does a non-contact stop here.
    if (buddy.getType() != VeskBuddy::Contact && isChecked(contactsOnlyId))
        return;

    // A message this plug-in is redelivering skips the link search, so it is not held a second
    // time.
    if (!redelivering && manager) {
        // Links are sought only where the chat view shows the text: a message may be
        // megabytes long, and the search costs with every character.
        const VeskShowImageLinks::Match match = VeskShowImageLinks::findImageLink(
            VeskDisplayText::bounded(text), getPluginPref(QString::fromLatin1(patternsId)).getText());
        if (match.found()) {
            const QString link = VeskShowImageLinks::decoded(match.raw);
            // A link that failed before is not tried again; the message passes unheld, without the
            // video step.
            if (failedLinks.contains(link))
                return;
            const QUrl url(link);
            if (!mayFetch(url)) {
                // Remembered so later messages with the same link stop at the check above.
                rememberFailed(link);
                return;
            }
            // The message leaves the bus until the fetch ends; raw is kept to find the exact text
            // to replace.
            if (mayHold(args)) {
                Pending pending;
                pending.held = VeskHeldMessage::hold(
                    direction ? QStringLiteral("message_received") : QStringLiteral("message_sent"), args);
                pending.raw = match.raw;
                pending.link = link;
                fetch(url, pending);
                return;
            }
            // Over the hold limits the message continues to the video step unchanged.
            qCInfo(lcShowImage) << "too many pictures are being fetched: a message passes without its picture";
        }
    }
    if (isChecked(videoId))
        showVideos(args, direction);
}

// Only the host as written is checked here; a name's addresses are checked in resolved.
bool VeskShowImage::mayFetch(const QUrl &url) const
{
    if (!VeskWebLink::isWebLink(url))
        return false;
    return isChecked(localLinksId) || !VeskWebLink::isPrivateHost(url.host());
}

// Caps messages in flight overall at MaxHeld and per account and party at MaxHeldPerContact,
// counting those fetching and those still resolving; reaching a cap means the message is not held.
bool VeskShowImage::mayHold(const QList<VeskArg> &args) const
{
    if (pendingMessages.size() + resolving.size() >= MaxHeld)
        return false;
    const auto sameParty = [&args](const Pending &pending) {
        const QList<VeskArg> &held = pending.held.arguments();
        return held.value(0).toAccount() == args.at(0).toAccount() && pending.held.party() == args.at(1).toString();
    };
    const int forContact = int(std::count_if(pendingMessages.cbegin(), pendingMessages.cend(), sameParty)
                               + std::count_if(resolving.cbegin(), resolving.cend(), sameParty));
    return forContact < MaxHeldPerContact;
}

void VeskShowImage::fetch(const QUrl &url, const Pending &pending)
{
    Pending next = pending;
    next.url = url;
    // A literal address was already checked by mayFetch and needs no lookup.
    if (!QHostAddress(url.host()).isNull()) {
        request(url, next, QHostAddress());
        return;
    }
    // A name may stand for an address of this machine or the local network too. It is
    // looked up once, here, and the request goes to the address found: a name that changes
    // its address in between leads nowhere else.
    const int id = QHostInfo::lookupHost(url.host(), receiver, [this](const QHostInfo &host) { resolved(host); });
    resolving.insert(id, next);
}

// An unknown id was dropped by unload. Any private address among the results fails the link while
// local links are off, even if others are public. The first IPv4 address is preferred, else the
// first of any kind.
void VeskShowImage::resolved(const QHostInfo &host)
{
    const auto found = resolving.find(host.lookupId());
    if (found == resolving.end())
        return;
    const Pending pending = found.value();
    resolving.erase(found);
    const QList<QHostAddress> addresses = host.addresses();
    const bool local = !isChecked(localLinksId)
        && std::any_of(addresses.cbegin(), addresses.cend(),
                       [](const QHostAddress &address) { return VeskWebLink::isPrivateHost(address.toString()); });
    if (host.error() != QHostInfo::NoError || addresses.isEmpty() || local || !manager) {
        fail(pending);
        return;
    }
    const auto v4 = std::find_if(addresses.cbegin(), addresses.cend(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    request(pending.url, pending, v4 != addresses.cend() ? *v4 : addresses.first());
}

// The failing link is remembered and the message redelivered with its original text.
void VeskShowImage::fail(const Pending &pending)
{
    rememberFailed(pending.link);
    deliver(pending, pending.held.text());
}

void VeskShowImage::request(const QUrl &url, const Pending &pending, const QHostAddress &address)
{
    // With an address the URL is rewritten to it, so the connection goes exactly where the lookup
    // pointed.
    QNetworkRequest request(address.isNull() ? url : VeskShowImageLinks::pinnedUrl(url, address.toString()));
    if (!address.isNull()) {
        // The server and its certificate still see the name.
        request.setRawHeader("Host", VeskShowImageLinks::hostHeader(url));
        request.setPeerVerifyName(url.host());
    }
    // Cookies are neither sent nor stored for these fetches; redirects come back as replies for
    // requestFinished to check.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(VeskTimeScale::interval(TransferTimeoutMs));
    QNetworkReply *reply = manager->get(request);
    // The reply is cut off past MaxImageSize; the same bound is applied again when the body is
    // read.
    VeskReplyLimit::limit(reply, MaxImageSize, receiver);
    pendingMessages.insert(reply, pending);
}

// Duplicates are not added; past MaxFailedLinks the oldest entries are dropped first.
void VeskShowImage::rememberFailed(const QString &link)
{
    if (failedLinks.contains(link))
        return;
    failedLinks.append(link);
    while (failedLinks.size() > MaxFailedLinks)
        failedLinks.removeFirst();
}

void VeskShowImage::requestFinished(QNetworkReply *reply)
{
    // Every finished reply is freed, including one unload already forgot.
    reply->deleteLater();
    const auto found = pendingMessages.find(reply);
    if (found == pendingMessages.end())
        return;
    Pending pending = found.value();
    pendingMessages.erase(found);

    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (target.isValid() && !target.toUrl().isEmpty()) {
        // Against the link as named: the reply's address may be the one it was pinned to.
        const QUrl next = pending.url.resolved(target.toUrl());
        // Each hop counts toward MaxRedirects and must pass mayFetch; beyond either limit the
        // message is delivered unchanged.
        if (manager && pending.redirects < MaxRedirects && mayFetch(next)) {
            ++pending.redirects;
            fetch(next, pending);
            return;
        }
        fail(pending);
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString path;
    QByteArray body;
    // Only a 200 reply without error whose body stays within the limit is stored.
    if (reply->error() == QNetworkReply::NoError && status == 200
        && VeskReplyLimit::readBody(reply, MaxImageSize, &body))
        path = store(pending, body);
    QString text = pending.held.text();
    if (path.isEmpty())
        rememberFailed(pending.link);
    else
        text.replace(pending.raw, QStringLiteral("image>%1<image").arg(path));
    deliver(pending, text);
}

QString VeskShowImage::store(const Pending &pending, const QByteArray &body) const
{
    QByteArray format;
    // The format found by the content check names the file's extension; content that is not a
    // showable picture is not stored.
    if (!VeskBoundedPicture::isShowable(body, &format) || format.isEmpty())
        return QString();
    VeskAccountConnection *account = pending.held.account();
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    if (!protocol)
        return QString();
    const QString dir = protocol->getCacheDir();
    // Named after the link, never after its last part: links of two sites may end alike.
    const QString path = dir + getArrayMd5(pending.link.toUtf8()) + QLatin1Char('.') + QString::fromLatin1(format);
    QString error;
    if (!QDir().mkpath(dir) || !vesk_writeWholeFile(path, body, &error)) {
        qCWarning(lcShowImage) << "picture not cached:" << error;
        return QString();
    }
    return path;
}

void VeskShowImage::deliver(const Pending &pending, const QString &text)
{
    VeskLibraryPin::holdUntilIdle(this);
    // The previous value is restored rather than false, so a delivery nested in another keeps the
    // outer flag.
    const bool outer = std::exchange(redelivering, true);
    pending.held.deliver(text);
    redelivering = outer;
}

void VeskShowImage::showVideos(QList<VeskArg> &args, int direction)
{
    const QString host = getPluginPref(QString::fromLatin1(videoHostId)).getText();
    // Only the displayed part of the text is searched, as for pictures.
    const QStringList ids = VeskShowImageLinks::videoIds(VeskDisplayText::bounded(args.at(2).toString()), host);
    if (ids.isEmpty())
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString contact = args.at(1).toString();
    VeskLibraryPin::holdUntilIdle(this);
    const VeskLifeWatch accountWatch = vesk_watch(account);
    for (const QString &id : ids) {
        // Each append is a call out: the account, the contact or the window may be gone by
        // the next.
        if (!accountWatch.isAlive())
            return;
        const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(contact, account);
        if (!buddy.isValid())
            return;
        VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(buddy);
        if (!window)
            return;
        // A received message's videos appear as the contact's, a sent one's as the user's own.
        window->appendText(VeskShowImageLinks::playerSnippet(host, id),
                           direction ? VeskChatWindow::BuddyMessage : VeskChatWindow::MyMessage, QString(), false);
    }
}
