/*
 * Sends pictures to contacts and receives the ones they offer, for the VeskNet protocol. The two
 * clients negotiate through pic messages on the account's chat connection, which onXmlNode sorts
 * by the attributes they carry, while the bytes pass through the picture server on one
 * VeskPicSocket per transfer. Live transfers sit in outgoing, keyed by idt, and incoming, keyed by
 * sender then idt; asking holds downloads awaiting the user's size answer, and released holds
 * finished sockets until a zero-delay call on receiver deletes them. Boxes are queued one at a
 * time on receiver, so unload can drop everything still pending.
 */
#include "veskpicture.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "veskargfit.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskdigest.h"
#include "veskfield.h"
#include "vesklibrarypin.h"
#include "vesklogindigest.h"
#include "veskmessagebox.h"
#include "vesknetdefaults.h"
#include "veskpicsocket.h"
#include "veskpicturerules.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcPicture, "vesk.picture")

const char *const protocolName = "VeskNet";
// Keys of the plug-in's own settings and of the global setting that refuses pictures from
// Temporary senders.
const char *const limitId = "maximum_picture_size";
const char *const denyId = "images_deny";
const char *const serverId = "picture_server";

// All of this plug-in's texts are translated in the one context "translation".
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

QString attribute(const VeskXmlNode &node, const char *name)
{
    return node.getAttribute(QString::fromLatin1(name));
}

bool has(const VeskXmlNode &node, const char *name)
{
    return node.hasAttribute(QString::fromLatin1(name));
}

VeskField hidden(VeskField field)
{
    field.setVisible(false);
    return field;
}

} // namespace

VeskPicture::VeskPicture()
{
    // The receive limit in KB that decides when handleOffer asks the user before accepting.
    addPluginSettingsField(
        VeskField::spinBox(tr("maximum picture size in KB", "nc"), QString::fromLatin1(limitId), 1024, 0, 1024));
    // Where the picture server listens, "host:port".
    addPluginSettingsField(hidden(VeskField::lineEdit(QString(), QString::fromLatin1(serverId),
                                                      VeskNetDefaults::serverHost() + QStringLiteral(":443"))));
}

VeskPicture::~VeskPicture()
{
    // Destroying the plug-in ends its transfers and queued calls through the same path as
    // unloading it.
    unload();
}

QString VeskPicture::name() const
{
    return QStringLiteral("VeskPicture");
}

QString VeskPicture::friendlyName() const
{
    return tr("Send pictures", "friendly plugin name");
}

QString VeskPicture::icon(int) const
{
    return QStringLiteral(":/Picture_icon.png");
}

QString VeskPicture::author() const
{
    return VeskNetDefaults::makerName();
}

QString VeskPicture::description() const
{
    return tr("Send images in Vesk", "plugin description");
}

int VeskPicture::version() const
{
    return 1;
}

QString VeskPicture::web() const
{
    return VeskNetDefaults::makerWeb();
}

QString VeskPicture::email() const
{
    return VeskNetDefaults::makerEmail();
}

QList<VeskService> VeskPicture::getProvidedServices() const
{
    return {VeskService(QStringLiteral("picsend"), tr("picture", "service name"),
                        VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/picture.png"),
                        QString::fromLatin1(protocolName),
                        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskPicture::picSend)))};
}

bool VeskPicture::load()
{
    // The protocol is looked up by name; without it load fails, after the receiver and the signals
    // are already set up.
    protocol = VeskPluginManager::getInstance()->getProtocolByName(QString::fromLatin1(protocolName));
    // receiver is the context of every queued box and deferred flush; it is created once and
    // deleted by unload.
    if (!receiver)
        receiver = new QObject;
    signalRegister(QStringLiteral("pic_received"), {VeskArg::String, VeskArg::String});
    signalRegister(QStringLiteral("pic_sent"), {VeskArg::String});
    if (!protocol)
        return false;
    // account_disabled comes from the plug-in core, so transfers can be ended before their account
    // is deleted.
    if (!slotConnect(QStringLiteral("__VeskPluginCore"), QStringLiteral("account_disabled"),
                     static_cast<Slot>(&VeskPicture::accountDisabled)))
        return false;
    return slotConnect(protocol->getPluginId(), QStringLiteral("xml_protocol_on_node"),
                       static_cast<Slot>(&VeskPicture::onXmlNode));
}

// The account is deleted right after this signal: its transfers must not outlive it.
void VeskPicture::accountDisabled(const QString &, QList<VeskArg> &args)
{
    // Does nothing unless the arguments are exactly one account.
    if (!vesk_argsFit("VeskPicture::accountDisabled", args, {VeskArg::Account}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    if (!account)
        return;
    // Sockets are collected first and abandoned after: abandon reaches release, which edits
    // outgoing and incoming and would break the loops over them.
    QList<VeskPicSocket *> gone;
    for (VeskPicSocket *socket : qAsConst(outgoing)) {
        if (socket->getAccount() == account)
            gone.append(socket);
    }
    for (const auto &inner : qAsConst(incoming)) {
        for (VeskPicSocket *socket : inner) {
            if (socket->getAccount() == account)
                gone.append(socket);
        }
    }
    for (VeskPicSocket *socket : qAsConst(gone))
        socket->abandon();
}

// Every transfer goes now: their sockets would otherwise call into a released library.
void VeskPicture::unload()
{
    // Sockets in released are included: they are out of the maps but not yet deleted.
    QList<VeskPicSocket *> all = outgoing.values();
    for (const auto &inner : qAsConst(incoming))
        all.append(inner.values());
    all.append(released);
    // The containers are emptied before the deletions so none keeps a pointer to a deleted socket.
    outgoing.clear();
    incoming.clear();
    released.clear();
    asking.clear();
    qDeleteAll(all);
    // Queued calls on the receiver are this library's code: they go with it now, and the
    // library stays mapped until whatever of it is still queued has run.
    if (receiver) {
        VeskLibraryPin::holdUntilIdle(this);
        // Deleting the receiver also cancels the zero-delay calls posted on it, such as a queued
        // box or flushReleased.
        delete receiver;
        receiver = nullptr;
    }
    // A box whose receiver is gone can no longer clear boxBusy, so it is reset here.
    boxBusy = false;
    protocol = nullptr;
}

QString VeskPicture::serverHost() const
{
    const QString value = getPluginPref(QString::fromLatin1(serverId)).getText();
    // The value is split at its last colon: "h:8080" gives host "h"; a value with no colon is all
    // host.
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? value : value.left(colon);
}

quint16 VeskPicture::serverPort() const
{
    const QString value = getPluginPref(QString::fromLatin1(serverId)).getText();
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon < 0 ? 0 : value.mid(colon + 1).toUInt(&ok);
    // The port falls back to 443 when there is no colon, the text is not a number, or it is 0 or
    // above 65535; "h:8080" gives 8080, "h:0" gives 443.
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(443);
}

int VeskPicture::pendingCount() const
{
    // Sockets already in released are not counted; this is the count MaxPendingTotal limits.
    int count = outgoing.size();
    for (const auto &inner : incoming)
        count += inner.size();
    return count;
}

QString VeskPicture::cacheFolder(VeskAccountConnection *account) const
{
    VeskProtocol *accountProtocol = account ? account->getProtocol() : nullptr;
    // The account's own protocol gives the cache directory; the plug-in's protocol stands in for
    // an account without one.
    return VeskPictureRules::cacheFolder((accountProtocol ? accountProtocol : protocol)->getCacheDir());
}

void VeskPicture::picSend(QList<VeskArg> &args)
{
    // One argument is the chosen contact; a second is a path given with it, which skips the file
    // chooser.
    if (args.size() != 1 && args.size() != 2)
        return;
    const VeskBuddy buddy = args.at(0).toBuddy();
    if (buddy.getType() != VeskBuddy::Contact)
        return;
    if (args.size() == 2) {
        // sendPicture wants the path first and the buddy second.
        QList<VeskArg> call {args.at(1), VeskArg(buddy)};
        sendPicture(call);
        return;
    }
    // Keeps the library mapped while the file chooser, whose action calls back into it, is
    // pending.
    VeskLibraryPin::holdUntilIdle(this);
    VeskMessageBox::chooseFileToOpen(
        VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskPicture::sendPicture), {VeskArg(buddy)}),
        tr("Choose image", "window title"), QDir::homePath(),
        tr("Images", "file choose filter name") + QStringLiteral(" (*.png *.gif *.jpg *.jpeg)"));
}

void VeskPicture::sendPicture(QList<VeskArg> &args)
{
    // Does nothing before load has found the protocol.
    if (args.size() < 2 || !protocol)
        return;
    const QString path = args.at(0).toString();
    const VeskBuddyContact contact(args.at(1).toBuddy());
    if (path.isEmpty() || !contact.isValid())
        return;
    VeskAccountConnection *account = contact.getAccount();
    if (!account)
        return;
    const QFileInfo info(path);
    // The size first: a huge file is never read.
    if (info.size() > VeskPictureRules::HardLimit) {
        showSizeLimit(info.size());
        return;
    }
    const QString ext = info.completeSuffix();
    // The suffix must be one checkedExtension accepts; its result names the cached copy, while the
    // offer carries the suffix as the file has it.
    const QString cachedExt = VeskPictureRules::checkedExtension(ext);
    if (cachedExt.isEmpty()) {
        qCWarning(lcPicture) << "not a picture's extension:" << ext;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPicture) << "cannot read" << path << file.errorString();
        return;
    }
    // Reading at most one byte past HardLimit catches a file that grew after the size check
    // without reading all of it.
    const QByteArray bytes = file.read(VeskPictureRules::HardLimit + 1);
    if (bytes.size() > VeskPictureRules::HardLimit) {
        showSizeLimit(bytes.size());
        return;
    }
    // Too many transfers under way: the picture is dropped with only a log line.
    if (pendingCount() >= VeskPictureRules::MaxPendingTotal) {
        qCWarning(lcPicture) << "too many pictures on their way; not sent";
        return;
    }
    QString idt;
    // A fresh six-character idt is drawn until no outgoing transfer uses it; incoming transfers
    // are keyed separately by sender.
    do
        idt = randomAlnumString(6);
    while (outgoing.contains(idt));

    QString to = contact.getId();
    const VeskBuddyResource resource = contact.getActiveResource();
    // The offer goes to the contact's active resource when there is one, else to the bare id.
    if (resource.isValid())
        to += QLatin1Char('/') + resource.getName();

    QString cachePath;
    QString why;
    // A failed cache store does not stop the send; cachePath is what reportSent later passes to
    // imageSent as the sent picture's path.
    if (!VeskPictureRules::storePicture(cacheFolder(account), bytes, cachedExt, true, &cachePath, &why))
        qCWarning(lcPicture) << "sent picture not cached:" << why;

    VeskXmlNode offer(QStringLiteral("message"));
    offer.setAttribute(QStringLiteral("idt"), idt);
    offer.setAttribute(QStringLiteral("type"), QStringLiteral("pic"));
    offer.setAttribute(QStringLiteral("size"), QString::number(bytes.size()));
    offer.setAttribute(QStringLiteral("ext"), ext);
    offer.setAttribute(QStringLiteral("to"), to);
    // crc is the MD5 of the bytes; the receiver uses it to find a cached copy and to check the
    // download.
    offer.setAttribute(QStringLiteral("crc"), getArrayMd5(bytes));
    // The socket is registered before the offer goes out, so the recipient's answer finds it in
    // outgoing; it does not connect until that answer says crc_c n.
    outgoing.insert(idt, new VeskPicSocket(this, account, to, idt, bytes, cachePath));
    writeNode(account, offer);
}

void VeskPicture::onXmlNode(const QString &, QList<VeskArg> &args)
{
    if (!protocol || !vesk_argsFit("VeskPicture::onXmlNode", args, {VeskArg::Account, VeskArg::XmlNode}))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const VeskXmlNode node = args.at(1).toXmlNode();
    // Only pic messages are handled here.
    if (!account || node.name() != QLatin1String("message") || attribute(node, "type") != QLatin1String("pic"))
        return;
    // The order of checks matters: an offer carries crc, the sender's notice to the recipient
    // carries pid and rt without st, a recipient's refusal carries crc_c with error, and the
    // picture server's notice carries st as well, so error is tested before plain crc_c.
    if (has(node, "crc"))
        handleOffer(account, node);
    else if (has(node, "pid") && has(node, "rt") && !has(node, "st"))
        handleDownloadNotice(account, node);
    else if (has(node, "crc_c") && has(node, "error"))
        refused(account, node);
    else if (has(node, "crc_c"))
        handleAnswer(account, node);
    else if (has(node, "pid") && has(node, "st") && has(node, "rt"))
        handleServerNotice(account, node);
}

VeskPicSocket *VeskPicture::findIncoming(const QString &from, const QString &idt) const
{
    // Looks up the sender's map, then the idt within it; a missing sender or idt gives null.
    const auto inner = incoming.constFind(from);
    return inner == incoming.constEnd() ? nullptr : inner->value(idt);
}

void VeskPicture::handleOffer(VeskAccountConnection *account, const VeskXmlNode &node)
{
    VeskPictureRules::Offer offer;
    QString why;
    // readOffer validates and parses the offer's attributes; a bad offer gets no answer.
    if (!VeskPictureRules::readOffer(node, &offer, &why)) {
        qCWarning(lcPicture) << "picture offer ignored:" << why;
        return;
    }
    // When images_deny is set, offers from senders the roster reports as Temporary are dropped
    // with no answer.
    const bool deny = VeskSettingsManager::getInstance()
                          ->readGlobalSetting(VeskField::checkBox(QString(), QString::fromLatin1(denyId), true))
                          .isChecked();
    // The roster knows the sender without the resource the offer comes from.
    const VeskBuddy sender = VeskRoster::getInstance()->getContactById(VeskPictureRules::bareId(offer.from), account);
    if (deny && sender.getType() == VeskBuddy::Temporary)
        return;

    VeskXmlNode answer(QStringLiteral("message"));
    answer.setAttribute(QStringLiteral("type"), QStringLiteral("pic"));
    answer.setAttribute(QStringLiteral("idt"), offer.idt);
    answer.setAttribute(QStringLiteral("to"), offer.from);

    const QString cached = QDir(cacheFolder(account)).filePath(VeskPictureRules::cacheFileName(offer.crc, offer.ext));
    // A cached copy matching the offer's crc means no transfer: crc_c f tells the sender, and the
    // cached file is shown at once.
    if (VeskPictureRules::holdsPicture(cached, offer.crc)) {
        answer.setAttribute(QStringLiteral("crc_c"), QStringLiteral("f"));
        // imageReceived calls into the protocol; the watch on receiver, which only unload deletes,
        // keeps the answer from going out after an unload during that call.
        const VeskLifeWatch watch(receiver);
        imageReceived(account, VeskPictureRules::bareId(offer.from), cached, VeskPictureRules::resourceOf(offer.from));
        if (watch.isAlive())
            writeNode(account, answer);
        return;
    }
    // Above HardLimit the user sees the limit box and the sender gets no answer, so its socket
    // ends on its own timer.
    if (offer.size > VeskPictureRules::HardLimit) {
        showSizeLimit(offer.size);
        return;
    }
    // A repeated offer with the same sender and idt leaves the first transfer as it is.
    if (findIncoming(offer.from, offer.idt)) {
        qCWarning(lcPicture) << "picture offer repeated; ignored";
        return;
    }
    // Both the total and this sender's count are limited; a sender already at MaxPendingPerSender
    // gets no answer.
    if (pendingCount() >= VeskPictureRules::MaxPendingTotal
        || incoming.value(offer.from).size() >= VeskPictureRules::MaxPendingPerSender) {
        qCWarning(lcPicture) << "too many pictures pending; offer ignored";
        return;
    }
    answer.setAttribute(QStringLiteral("crc_c"), QStringLiteral("n"));
    const int limit = getPluginPref(QString::fromLatin1(limitId)).getIntValue();
    // The size is rounded down to whole KB: with a limit of 1024, a 1049599-byte picture is 1024
    // KB and accepted without asking, while 1049600 bytes, 1025 KB, is asked about.
    const qint64 kb = offer.size / 1024;
    if (kb > limit) {
        const QString text =
            tr("Image size (%1 KB) is bigger than your limit %2 KB. Do you want to receive this file?", "nc")
                .arg(kb)
                .arg(limit);
        // The socket exists before the question, so its offer-lifetime timer already runs; if that
        // ends it, sizeLimitAnswer finds no socket.
        auto *socket = new VeskPicSocket(this, account, offer.from, offer.idt, offer.ext, offer.size, offer.crc);
        // The box is shown later from the event loop; the action carries the account, the prepared
        // answer and the transfer's key for sizeLimitAnswer.
        const bool queued = queueBox([this, text, account, answer, offer] {
            const VeskPluginAction action(this, static_cast<VeskPluginAction::Member>(&VeskPicture::sizeLimitAnswer),
                                          {VeskArg(account), VeskArg(answer), VeskArg(offer.from), VeskArg(offer.idt)});
            const VeskActionGuard guard(action, account);
            VeskLibraryPin::holdUntilIdle(this);
            const int pressed = VeskMessageBox::warning(tr("size limit", "message box title"), text,
                                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // The account went while the question was open: its transfers went with it.
            if (!guard.isAlive())
                return;
            QList<VeskArg> args {VeskArg(pressed)};
            args.append(action.getActionData());
            sizeLimitAnswer(args);
        });
        // Only one box may be queued at a time; an offer that cannot ask is dropped without an
        // answer.
        if (!queued) {
            delete socket;
            qCWarning(lcPicture) << "a box is already open; picture offer ignored";
            return;
        }
        incoming[offer.from].insert(offer.idt, socket);
        // Listed in asking, the socket ignores a download notice until the user has answered.
        asking.append(socket);
        return;
    }
    // Within the limit: the socket waits for the sender's download notice, and the answer says
    // crc_c n.
    incoming[offer.from].insert(
        offer.idt, new VeskPicSocket(this, account, offer.from, offer.idt, offer.ext, offer.size, offer.crc));
    writeNode(account, answer);
}

void VeskPicture::sizeLimitAnswer(QList<VeskArg> &args)
{
    // args are the pressed button, then the action's data: account, answer, sender and idt.
    if (args.size() < 5)
        return;
    VeskAccountConnection *account = args.at(1).toAccount();
    VeskXmlNode answer = args.at(2).toXmlNode();
    const QString from = args.at(3).toString();
    const QString idt = args.at(4).toString();
    VeskPicSocket *socket = findIncoming(from, idt);
    // The account may have gone while the question was open, or the offer timed out.
    if (!socket || socket->getAccount() != account
        || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    asking.removeAll(socket);
    // Any button but Yes refuses: the socket is dropped and the answer carries error, which the
    // sender's refused handles.
    if (args.at(0).toInt() != QMessageBox::Yes) {
        releaseNow(socket);
        answer.setAttribute(QStringLiteral("error"), QStringLiteral("1"));
    }
    // The answer goes out either way; with Yes it is the plain crc_c n prepared in handleOffer.
    writeNode(account, answer);
}

void VeskPicture::handleDownloadNotice(VeskAccountConnection *account, const VeskXmlNode &node)
{
    VeskPicSocket *socket = findIncoming(attribute(node, "from"), attribute(node, "idt"));
    // The notice counts only for a known offer on the same account that has not started and is not
    // waiting on the user.
    if (!socket || socket->getAccount() != account || socket->isStarted() || asking.contains(socket))
        return;
    const QString rt = attribute(node, "rt");
    const QString pid = attribute(node, "pid");
    // rt and pid are checked for length before they go into the connection's header.
    if (!VeskPictureRules::isShortValue(rt) || !VeskPictureRules::isShortValue(pid)) {
        qCWarning(lcPicture) << "picture download notice ignored: values too long";
        return;
    }
    socket->setRt(rt);
    socket->setPid(pid);
    socket->start(serverHost(), serverPort());
}

namespace {

// An answer counts only from the contact the offer went to, on the offer's account.
bool fromRecipient(const VeskPicSocket *socket, VeskAccountConnection *account, const VeskXmlNode &node)
{
    // Bare ids are compared, so the answer may come from any resource of that contact.
    return socket && socket->getAccount() == account
        && VeskPictureRules::bareId(attribute(node, "from")) == VeskPictureRules::bareId(socket->getPeer());
}

} // namespace

void VeskPicture::refused(VeskAccountConnection *account, const VeskXmlNode &node)
{
    VeskPicSocket *socket = outgoing.value(attribute(node, "idt"));
    // Once the upload has started a refusal is ignored.
    if (!fromRecipient(socket, account, node) || socket->isStarted())
        return;
    // The upload is dropped, then the chat window for the contact, if one is open, is told the
    // picture was refused as too large.
    releaseNow(socket);
    const VeskBuddy contact =
        VeskRoster::getInstance()->getContactById(VeskPictureRules::bareId(attribute(node, "from")), account);
    VeskChatWindow *window = contact.isValid() ? VeskChatManager::getInstance()->getChatWindow(contact) : nullptr;
    if (window)
        window->appendText(tr("Image size too large", "nc"), VeskChatWindow::InfoMessage, QString(), true);
}

void VeskPicture::handleAnswer(VeskAccountConnection *account, const VeskXmlNode &node)
{
    VeskPicSocket *socket = outgoing.value(attribute(node, "idt"));
    if (!fromRecipient(socket, account, node) || socket->isStarted())
        return;
    const QString value = attribute(node, "crc_c");
    // n means the recipient wants the picture, so the upload connects; f means it has it cached,
    // so the transfer ends and is still reported as sent; other values change nothing.
    if (value == QLatin1String("n")) {
        socket->start(serverHost(), serverPort());
    } else if (value == QLatin1String("f")) {
        releaseNow(socket);
        // releaseNow only queues the socket for deletion, so it can still report.
        socket->reportSent();
    }
}

void VeskPicture::handleServerNotice(VeskAccountConnection *account, const VeskXmlNode &node)
{
    // Only the picture server, which signs as "ps", may give the token, and only to an upload
    // already connected.
    if (attribute(node, "from") != QLatin1String("ps"))
        return;
    VeskPicSocket *socket = outgoing.value(attribute(node, "idt"));
    if (!socket || socket->getAccount() != account || !socket->isStarted())
        return;
    const QString st = attribute(node, "st");
    const QString rt = attribute(node, "rt");
    const QString pid = attribute(node, "pid");
    if (!VeskPictureRules::isShortValue(st) || !VeskPictureRules::isShortValue(rt)
        || !VeskPictureRules::isShortValue(pid)) {
        qCWarning(lcPicture) << "picture server notice ignored: values too long";
        return;
    }
    // rt and pid are kept for the notice the socket sends the recipient once the server accepts.
    socket->setRt(rt);
    socket->setPid(pid);
    socket->writeServerToken(st);
}

void VeskPicture::writeNode(VeskAccountConnection *account, const VeskXmlNode &node)
{
    // Writes through the account's own protocol; without one the node is dropped.
    VeskProtocol *accountProtocol = account->getProtocol();
    if (accountProtocol)
        accountProtocol->writeData(account, node);
}

void VeskPicture::imageReceived(VeskAccountConnection *account, const QString &from, const QString &path,
                                const QString &resource)
{
    // Received pictures go to the protocol found by name, while imageSent below uses the account's
    // own protocol.
    VeskProtocol *target = VeskPluginManager::getInstance()->getProtocolByName(QString::fromLatin1(protocolName));
    if (target)
        target->imageReceived(account, from, path, QString(), resource);
}

void VeskPicture::imageSent(VeskAccountConnection *account, const QString &to, const QString &path,
                            const QString &resource)
{
    VeskProtocol *accountProtocol = account->getProtocol();
    if (accountProtocol)
        accountProtocol->imageSent(account, to, path, resource);
}

void VeskPicture::showSizeLimit(qint64 size)
{
    // Both sizes are shown in whole KB, rounded down; e.g. a 3000000-byte file shows as 2929 KB.
    const QString text = tr("Maximum image size is %1 KB, this image size is %2 KB", "message box text")
                             .arg(VeskPictureRules::HardLimit / 1024)
                             .arg(size / 1024);
    // If a box is already pending the message only reaches the log.
    if (!queueBox([text] {
            VeskMessageBox::critical(tr("size limit", "message box title"), text, QMessageBox::Close,
                                     QMessageBox::Close);
        }))
        qCWarning(lcPicture) << "a box is already open:" << text;
}

void VeskPicture::showTransferError()
{
    if (!queueBox([] {
            VeskMessageBox::critical(tr("Picture", "nc"), tr("sending/receiving picture error", "nc"), QMessageBox::Ok);
        }))
        qCWarning(lcPicture) << "a box is already open; picture transfer error not shown";
}

bool VeskPicture::queueBox(std::function<void()> box)
{
    // One box at a time: boxBusy stays set from queueing until the box returns, and without a
    // receiver nothing can be queued.
    if (boxBusy || !receiver)
        return false;
    boxBusy = true;
    QPointer<QObject> context(receiver);
    // The box runs from the event loop after the current handler has returned, with receiver as
    // context, so unload's deletion of receiver cancels a box not yet shown.
    QTimer::singleShot(0, receiver, [this, context, box] {
        VeskLibraryPin::holdUntilIdle(this);
        box();
        // An unload during the box took the receiver and reset the state already.
        if (context)
            boxBusy = false;
    });
    return true;
}

void VeskPicture::release(VeskPicSocket *socket)
{
    if (!socket)
        return;
    const QString idt = socket->getIdt();
    // Each map entry is removed only if it holds this very socket, so another transfer under the
    // same key stays.
    if (outgoing.value(idt) == socket)
        outgoing.remove(idt);
    auto inner = incoming.find(socket->getPeer());
    if (inner != incoming.end() && inner->value(idt) == socket) {
        inner->remove(idt);
        // A sender with no transfers left is removed from incoming.
        if (inner->isEmpty())
            incoming.erase(inner);
    }
    asking.removeAll(socket);
    // A second release of the same socket does nothing more.
    if (released.contains(socket))
        return;
    released.append(socket);
    // Deletion is deferred because release is reached from inside the socket's own handlers and
    // timer; only the first socket of a batch posts the flush, later ones join it.
    if (released.size() == 1 && receiver)
        QTimer::singleShot(0, receiver, [this] { flushReleased(); });
}

void VeskPicture::releaseNow(VeskPicSocket *socket)
{
    // Deletion stays deferred here, exactly as in release.
    release(socket);
}

void VeskPicture::flushReleased()
{
    // The list is taken and cleared before deleting, so a release arriving afterwards starts a new
    // batch and posts its own flush.
    const QList<VeskPicSocket *> done = released;
    released.clear();
    qDeleteAll(done);
}
