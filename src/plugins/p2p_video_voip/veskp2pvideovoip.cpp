/*
 * Offers voice and video chats on the VeskNet network on top of the generic p2p plug-in. A chat
 * starts with a version check of the peer; the answer picks the request kind ("vv", "vid" or
 * "vs"), creates the request record, its window and engine, and sends the request stanza. Incoming
 * stanzas reach requestReceived and answerReceived, and button presses reach guiEvent. The
 * record's state (Asked, WaitingForPeer, Connecting, MediaStopped, RefusedByPeer, Closing) decides
 * what each stanza, button or window close does. After the core reports an established
 * transmission, the engine carries it. Closing the window stops the engine, and the record goes in
 * transmissionClosed; unload tears all of it down at once, with the unloading flag muting the
 * callbacks.
 */
#include "veskp2pvideovoip.h"

#include "veskaccountconnection.h"
#include "veskbuddyresource.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "vesklibrarypin.h"
#include "veskmainwindow.h"
#include "veskmessagebox.h"
#include "vesknewchatwindow.h"
#include "veskp2ptransmission.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"
#include "veskvideoengine.h"
#include "veskvideovoipengine.h"

#include <QCoreApplication>

namespace {

const char *const protocolName = "VeskNet";
// Time in milliseconds, scaled through VeskTimeScale, that a version check may take before the
// user is told the peer is unavailable.
const int VersionWait = 5000;
// From this version on the peer understands the combined request "vv".
const int CombinedVersion = 15;

QString tr(const char *text, const char *comment)
{
    // Every visible text is translated under the one context "translation".
    return QCoreApplication::translate("translation", text, comment);
}

// Texts handed out of the library live on the heap, never in its read-only data.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QString themeIcon(const char *file)
{
    // The file name is appended straight after "icons/" under the current theme directory.
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/") + text(file);
}

using Attr = VeskGuiWidgetAttribute;

void setShown(VeskGui gui, const char *widget, bool shown)
{
    gui.setWidgetAttribute(text(widget), Attr::Show, VeskArg(shown));
}

int stepOf(const VeskXmlNode &element)
{
    return element.getAttribute(QStringLiteral("s")).toInt();
}

} // namespace

VeskP2PVideoVoip::VeskP2PVideoVoip() = default;

VeskP2PVideoVoip::~VeskP2PVideoVoip() = default;

QString VeskP2PVideoVoip::name() const
{
    return text("VideoVoip");
}

QString VeskP2PVideoVoip::friendlyName() const
{
    return tr("Video/Voip", "friendly plugin name");
}

QString VeskP2PVideoVoip::icon(int size) const
{
    // Any nonzero size selects the medium icon.
    return size ? text(":/VideoVoip_icon_medium.png") : text(":/VideoVoip_icon.png");
}

QString VeskP2PVideoVoip::author() const
{
    return text("Vesk");
}

QString VeskP2PVideoVoip::description() const
{
    return tr("Video and voip connections over Vesk protocol", "plugin description");
}

int VeskP2PVideoVoip::version() const
{
    return 1;
}

QString VeskP2PVideoVoip::web() const
{
    return text("https://vesk.example");
}

QString VeskP2PVideoVoip::email() const
{
    return text("support@vesk.example");
}

QList<VeskService> VeskP2PVideoVoip::getProvidedServices() const
{
    using Member = VeskPluginAction::Member;
    // The inherited services come first, followed by voice and video, each bound to the method
    // that starts that kind of chat.
    return VeskP2PPlugin::getProvidedServices()
        << VeskService(text("voip"), tr("voice", "service name"), themeIcon("voice.png"), text(protocolName),
                       VeskPluginAction(this, static_cast<Member>(&VeskP2PVideoVoip::startVoiceChat)))
        << VeskService(text("video"), tr("video", "service name"), themeIcon("video.png"), text(protocolName),
                       VeskPluginAction(this, static_cast<Member>(&VeskP2PVideoVoip::startVideoChat)));
}

QStringList VeskP2PVideoVoip::getSettingsTags() const
{
    return {tr("Audio/Video", "nc")};
}

QStringList VeskP2PVideoVoip::handledKinds() const
{
    return {text("vv"), text("vid"), text("vs")};
}

bool VeskP2PVideoVoip::load()
{
    // Cleared first, so the guards in guiEvent, guiClosed and the other callbacks work again after
    // an earlier unload.
    unloading = false;
    // If the base load fails, no slot or menu action is set up.
    if (!VeskP2PPlugin::load())
        return false;
    const bool connected = slotConnect(text(protocolName), text("user_version_checked"),
                                       static_cast<Slot>(&VeskP2PVideoVoip::userVersionCheckedSlot));
    using Member = VeskPluginAction::Member;
    videoAction = VeskAction(tr("New video chat", "nc"), themeIcon("video.png"),
                             VeskPluginAction(this, static_cast<Member>(&VeskP2PVideoVoip::newVideoChatWindow)), {});
    voiceAction = VeskAction(tr("New voip chat", "nc"), themeIcon("voice.png"),
                             VeskPluginAction(this, static_cast<Member>(&VeskP2PVideoVoip::newVoiceChatWindow)), {});
    VeskMainWindow::getInstance()->addMenuAction(videoAction, text("Chat"));
    VeskMainWindow::getInstance()->addMenuAction(voiceAction, text("Chat"));
    // The menu actions stay in place even when the slot connection failed; only the return value
    // reports that failure.
    return connected;
}

void VeskP2PVideoVoip::unload()
{
    VeskMainWindow::getInstance()->removeMenuAction(videoAction);
    VeskMainWindow::getInstance()->removeMenuAction(voiceAction);
    // Every window this plug-in owns goes, pending or established, and every engine stops
    // and goes with it before the library may be released.
    unloading = true;
    // A list of the records is taken first, and the loop walks that list while it aborts, closes
    // and deletes.
    const QList<VeskP2PSingleConnectionInfo *> left = records();
    for (VeskP2PSingleConnectionInfo *info : left) {
        // An attempt still running is aborted before its window and engine go.
        if (info->state == VeskP2PSingleConnectionInfo::Connecting)
            abortConnect(info);
        if (info->gui.isValid() && !info->gui.isClosed()) {
            // guiClosed would ignore this close anyway while unloading is set; marking it closed
            // keeps a later check from closing it again.
            info->gui.setClosed();
            info->gui.close();
        }
        if (auto *engine = static_cast<VeskVideoVoipEngine *>(info->engine)) {
            // The engine is detached from the record before it is stopped and deleted, so nothing
            // that reaches the record afterwards finds a deleted engine.
            info->engine = nullptr;
            engine->stop();
            delete engine;
        }
    }
    // With the pending checks gone, a late version answer finds no key, and timerFired finds
    // nothing to remove and shows no box.
    versionChecks.clear();
    // An engine that ended goes once the loop runs again, after this plug-in may be gone.
    for (VeskVideoVoipEngine *engine : qAsConst(engines)) {
        // Entries can be null, as createWindow's pruning of null entries shows; the engines that
        // remain lose their emitter.
        if (engine)
            engine->dropEmiter();
    }
    engines.clear();
    VeskP2PPlugin::unload();
    // Deferred deletions of this library's objects run on the next turn of the event loop.
    VeskLibraryPin::holdUntilIdle(this);
}

void VeskP2PVideoVoip::newVideoChatWindow(QList<VeskArg> &)
{
    (new VeskNewChatWindow(VeskNewChatWindow::Video, nullptr, QString(), QString()))->show();
}

void VeskP2PVideoVoip::newVoiceChatWindow(QList<VeskArg> &)
{
    (new VeskNewChatWindow(VeskNewChatWindow::Voice, nullptr, QString(), QString()))->show();
}

void VeskP2PVideoVoip::startVideoChat(QList<VeskArg> &args)
{
    // Only a call with exactly one argument, the buddy, starts anything.
    if (args.size() == 1)
        startChat(args.first().toBuddy(), Video);
}

void VeskP2PVideoVoip::startVoiceChat(QList<VeskArg> &args)
{
    if (args.size() == 1)
        startChat(args.first().toBuddy(), Voice);
}

QString VeskP2PVideoVoip::versionKey(VeskAccountConnection *account, const QString &id)
{
    // The key joins account uid, protocol name and peer id, so one peer gets a separate check per
    // account; a null account gives an empty key.
    return account ? account->getUid() + account->getProtocolName() + id : QString();
}

void VeskP2PVideoVoip::startChat(const VeskBuddy &buddy, int media)
{
    // Only contacts and temporary buddies can be called, and only while the network plug-in and
    // the contact's account exist.
    if (!buddy.isValid() || (buddy.getType() != VeskBuddy::Contact && buddy.getType() != VeskBuddy::Temporary))
        return;
    VeskProtocol *network = VeskPluginManager::getInstance()->getProtocolByName(text(protocolName));
    const VeskBuddyContact contact(buddy);
    if (!network || !contact.getAccount())
        return;
    const QString key = versionKey(contact.getAccount(), contact.getId());
    // The pending chat is stored before the request goes out, so both the answer slot and the
    // timer can find it by the key.
    versionChecks.insert(key, PendingChat {contact, media});
    timer.startTimer(this, VeskTimeScale::interval(VersionWait), key);
    // The version is asked of the contact's active resource only.
    network->requestUserVersion(contact.getAccount(), contact.getId(), contact.getActiveResource().getName());
}

void VeskP2PVideoVoip::timerFired(QString key)
{
    // A check that timed out is over: an answer that still comes starts nothing.
    if (!versionChecks.remove(key))
        return;
    // The box waits for the user: the plug-in may be unloaded meanwhile, its library stays.
    auto *pin = new VeskLibraryPin(this);
    // The box blocks until dismissed, and the pin keeps the library loaded for that time; it is
    // released on a later turn of the loop.
    VeskMessageBox::critical(tr("Connecting error", "nc"), tr("Can't start chat, user unavailable", "nc"),
                             QMessageBox::Ok, QMessageBox::Ok);
    pin->deleteLater();
}

void VeskP2PVideoVoip::userVersionCheckedSlot(const QString &, QList<VeskArg> &args)
{
    // Expects account, peer id, an unchecked third argument and the version as an int; anything
    // else is ignored.
    if (args.size() < 4 || args.at(0).getType() != VeskArg::Account || args.at(1).getType() != VeskArg::String
        || args.at(3).getType() != VeskArg::Int)
        return;
    const QString key = versionKey(args.at(0).toAccount(), args.at(1).toString());
    // An answer with no pending check (timed out, account gone or unloaded) starts nothing.
    if (!versionChecks.contains(key))
        return;
    const PendingChat chat = versionChecks.take(key);
    int media = chat.media;
    QString kind;
    QString service;
    // For example, version 15 with a video chat gives kind and service "vv" with media
    // Video|Voice; version 14 gives "vid"/"video" for video and "vs"/"voipng" for voice.
    if (args.at(3).toInt() >= CombinedVersion) {
        kind = service = text("vv");
        // A video chat asks for voice too.
        if (media == Video)
            media = Video | Voice;
    } else if (media == Video) {
        kind = text("vid");
        service = text("video");
    } else {
        kind = text("vs");
        service = text("voipng");
    }
    VeskP2PSingleConnectionInfo *info = createRequest(chat.contact.getAccount(), chat.contact.getId(), kind, service);
    // The handle is taken before the window is created, and only if the record still exists
    // afterwards does the request go out.
    const VeskP2PSingleConnectionInfo::Handle handle = info->handle();
    VeskGui gui = createWindow(info, media);
    if (!handle.isValid())
        return;
    info->state = VeskP2PSingleConnectionInfo::WaitingForPeer;
    showFrames(gui, false, true, false);

    VeskXmlNode request = createStanza(info);
    request.setAttribute(text("s"), Request);
    request.setAttribute(text("v"), 1);
    if (kind == QLatin1String("vv")) {
        if (media & Voice)
            request.setAttribute(text("voip"), 1);
        if (media & Video)
            request.setAttribute(text("video"), 1);
    } else if (kind == QLatin1String("vs")) {
        request.setAttribute(text("k"), 1);
    } else {
        VeskXmlNode probe = createStanza(info);
        probe.setAttribute(text("s"), Request);
        probe.setAttribute(text("v"), 1);
        probe.setAttribute(text("k"), 2);
        sendStanza(info, probe);
        request.setAttribute(text("k"), 1);
        request.setAttribute(text("m"), 0);
        request.setAttribute(text("t"), 0);
    }
    adjustControls(gui, kind);
    sendStanza(info, request);
}

VeskGui VeskP2PVideoVoip::createWindow(VeskP2PSingleConnectionInfo *info, int media)
{
    // Each window gets its own engine, and the engine list is pruned of null entries before the
    // new one is added.
    auto *engine = new VeskVideoVoipEngine(this, info, media);
    engines.removeAll(nullptr);
    engines.append(engine);
    VeskGui gui = createGui(text("Transmission"), engine);
    gui.setStyleSheet(text("VideoVoip"));
    info->gui = gui;
    info->engine = engine;
    engine->setGui(gui);
    if (media & Video)
        engine->video()->startPreview();
    gui.setWidgetValue(text("Status"), VeskArg(tr("waiting for acceptation", "nc")));
    const QString peer = singleLineText(info->peerId);
    for (const char *label :
         {"BuddyLabel", "WaitingForAcceptationBuddyLabel", "AskForAcceptationBuddyLabel", "ConnectingBuddyLabel"})
        gui.setWidgetValue(text(label), VeskArg(peer));
    setShown(gui, "ControlFrame", false);
    // A voice-only window shows the contact's avatar on the video surface, or the theme's default
    // avatar when there is none.
    if (!(media & Video)) {
        const VeskBuddyContact contact(
            VeskRoster::getInstance()->getContactById(bareId(info->peerId), info->account()));
        QString avatar = contact.isValid() ? contact.getAvatarPath() : QString();
        if (avatar.isEmpty())
            avatar = themeIcon("avatar.png");
        gui.setWidgetAttribute(text("VideoSurface"), Attr::Icon, VeskArg(avatar));
    }
    gui.show();
    return gui;
}

void VeskP2PVideoVoip::adjustControls(VeskGui gui, const QString &kind)
{
    // Only the older kinds lose controls: both drop the pause buttons, and "vid" also drops volume
    // and microphone level.
    if (kind != QLatin1String("vs") && kind != QLatin1String("vid"))
        return;
    setShown(gui, "PauseVoip", false);
    setShown(gui, "PauseVideo", false);
    if (kind == QLatin1String("vid")) {
        setShown(gui, "VolumeControl", false);
        setShown(gui, "MicLevel", false);
    }
}

void VeskP2PVideoVoip::showFrames(VeskGui gui, bool asking, bool waiting, bool connecting)
{
    // Each call sets all three frames, so at most the requested one stays visible.
    setShown(gui, "AskForAcceptationFrame", asking);
    setShown(gui, "WaitingForAcceptationFrame", waiting);
    setShown(gui, "ConnectingFrame", connecting);
}

bool VeskP2PVideoVoip::isAsking(VeskP2PSingleConnectionInfo *info) const
{
    // True when another record of the same account and peer is still waiting for the user's
    // answer; a second request from that peer is then refused.
    for (VeskP2PSingleConnectionInfo *other : vesk_constRange(records())) {
        if (other != info && other->account() == info->account() && other->state == VeskP2PSingleConnectionInfo::Asked
            && samePeer(other->peerId, info->peerId))
            return true;
    }
    return false;
}

void VeskP2PVideoVoip::sendAnswer(VeskP2PSingleConnectionInfo *info, Step step)
{
    VeskXmlNode answer = createStanza(info);
    answer.setAttribute(text("v"), 1);
    answer.setAttribute(text("k"), 1);
    answer.setAttribute(text("s"), step);
    sendStanza(info, answer);
}

void VeskP2PVideoVoip::refuse(VeskP2PSingleConnectionInfo *info)
{
    // The record is deleted after sending, so info must not be used once this returns.
    sendAnswer(info, Refused);
    deleteRecord(info);
}

void VeskP2PVideoVoip::requestEnded(VeskP2PSingleConnectionInfo *info)
{
    if (unloading || !info)
        return;
    // Nothing more can be said to the peer: the window only shows the end, and closing it
    // frees the request.
    info->state = VeskP2PSingleConnectionInfo::MediaStopped;
    // The camera is paused rather than stopped; the engine stays until the window is closed.
    if (auto *engine = static_cast<VeskVideoVoipEngine *>(info->engine)) {
        if (engine->video())
            engine->video()->setCameraPaused(true);
    }
    VeskGui gui = info->gui;
    if (!gui.isValid())
        return;
    gui.setWidgetValue(text("Status"), VeskArg(tr("call ended", "nc")));
    showFrames(gui, false, false, false);
}

void VeskP2PVideoVoip::accountGoing(VeskAccountConnection *account)
{
    // Dropping the entries is enough: their timers still fire, but timerFired finds nothing to
    // remove.
    for (auto it = versionChecks.begin(); it != versionChecks.end();) {
        if (it->contact.getAccount() == account)
            it = versionChecks.erase(it);
        else
            ++it;
    }
}

void VeskP2PVideoVoip::requestReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info)
{
    const int step = stepOf(element);
    // For "vv", the media come from the attributes, so a request carrying only "voip" gives Voice
    // alone; the older kinds imply their media.
    int media = 0;
    if (info->kind == QLatin1String("vv")) {
        if (element.hasAttribute(text("video")))
            media |= Video;
        if (element.hasAttribute(text("voip")))
            media |= Voice;
    } else {
        media = info->kind == QLatin1String("vid") ? Video : Voice;
    }
    if (info->kind == QLatin1String("vid") && element.getAttribute(text("k")).toInt() == 2) {
        // A probe: answered at once, nothing else.
        if (step == Request) {
            VeskXmlNode answer = createStanza(info);
            answer.setAttribute(text("k"), 2);
            answer.setAttribute(text("s"), Accepted);
            answer.setAttribute(text("v"), 1);
            sendStanza(info, answer);
        }
        deleteRecord(info);
        return;
    }
    // Any other step arriving as a request ends the record without an answer.
    if (step != Request) {
        deleteRecord(info);
        return;
    }
    // Decided before any window: a refused request opens none and starts no camera.
    if (isAutoDenied(info) || isAsking(info)) {
        refuse(info);
        return;
    }
    const VeskP2PSingleConnectionInfo::Handle handle = info->handle();
    VeskGui gui = createWindow(info, media);
    // If creating the window cost the record, nothing more happens.
    if (!handle.isValid())
        return;
    info->state = VeskP2PSingleConnectionInfo::Asked;
    showFrames(gui, true, false, false);
    adjustControls(gui, info->kind);
    // An auto-accepted request takes the same path as the user's Accept button, which works
    // because the state is already Asked.
    if (isAutoAccepted(info))
        guiEvent(info, text("AskForAcceptationAccept"));
}

void VeskP2PVideoVoip::answerReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info)
{
    const int step = stepOf(element);
    if (info->kind == QLatin1String("vid") && element.getAttribute(text("k")).toInt() == 2)
        return; // the answer to our probe
    VeskGui gui = info->gui;
    switch (step) {
    case Accepted:
        // Accepted and Refused count only while waiting for the peer, so a repeated or late answer
        // changes nothing.
        if (info->state != VeskP2PSingleConnectionInfo::WaitingForPeer)
            return;
        gui.setWidgetValue(text("Status"), VeskArg(tr("connecting...", "estabilishing connection")));
        showFrames(gui, false, false, true);
        info->state = VeskP2PSingleConnectionInfo::Connecting;
        // The side that sent the request drives the connection attempts.
        tryConnect(info);
        return;
    case Refused:
        if (info->state != VeskP2PSingleConnectionInfo::WaitingForPeer)
            return;
        info->state = VeskP2PSingleConnectionInfo::RefusedByPeer;
        gui.setWidgetValue(text("Status"), VeskArg(tr("connection refused", "nc")));
        setShown(gui, "WaitingForAcceptationFrame", false);
        // The window stays open to show the refusal until the user closes it.
        removeRequest(info);
        return;
    case Cancelled:
        // The window closes in any state, and guiClosed then does the cleanup that fits the
        // current state.
        closeWindow(info);
        return;
    default:
        return;
    }
}

void VeskP2PVideoVoip::connectionProgress(VeskP2PSingleConnectionInfo *info, int step, int total)
{
    // The bar ends where the status text's count ends: at the last attempt.
    VeskGui gui = info->gui;
    // With total 6 and step 2, the bar's maximum is 7 and its value 3, and the status reads
    // "connecting 3/7".
    gui.setWidgetAttribute(text("ConnectingProgress"), Attr::Maximum, VeskArg(total + 1));
    gui.setWidgetValue(text("ConnectingProgress"), VeskArg(step + 1));
    gui.setWidgetValue(text("Status"),
                       VeskArg(QStringLiteral("%1 %2/%3").arg(tr("connecting", "nc")).arg(step + 1).arg(total + 1)));
}

void VeskP2PVideoVoip::connectionFailed(VeskP2PSingleConnectionInfo *info)
{
    VeskGui gui = info->gui;
    // Only the status changes; the window and record stay until the user closes them.
    gui.setWidgetValue(text("Status"), VeskArg(tr("connecting failed:(", "???")));
}

void VeskP2PVideoVoip::connectionEstablished(VeskP2PSingleConnectionInfo *info, VeskP2PTransmission *transmission)
{
    auto *engine = static_cast<VeskVideoVoipEngine *>(info->engine);
    VeskGui gui = info->gui;
    if (!transmission)
        return;
    if (!engine) {
        // Handed over, the channel is ours: with nothing to carry it ends here.
        transmission->sendClose();
        transmission->deleteLater();
        return;
    }
    gui.setWidgetValue(text("Status"), VeskArg(tr("connected", "nc")));
    showFrames(gui, false, false, false);
    setShown(gui, "ControlFrame", true);
    setShown(gui, "Menu", false);
    // The engine connects the transmission's signals itself and owns it from here on.
    engine->start(transmission);
}

void VeskP2PVideoVoip::closeWindow(VeskP2PSingleConnectionInfo *info)
{
    // The close is reported back at once (guiClosed), which may delete the record.
    VeskGui gui = info->gui;
    if (gui.isValid())
        gui.close();
}

void VeskP2PVideoVoip::guiEvent(VeskP2PSingleConnectionInfo *info, QString widget)
{
    if (unloading || !info)
        return;
    VeskGui gui = info->gui;
    // Each button counts only in the state whose frame shows it: a request that ended, or
    // was already answered, sends nothing more.
    const int state = info->state;
    const bool asked = state == VeskP2PSingleConnectionInfo::Asked;
    if (widget == QLatin1String("AskForAcceptationAccept") && asked) {
        gui.setWidgetValue(text("Status"), VeskArg(tr("connecting...", "nc")));
        showFrames(gui, false, false, true);
        // The user's word: from here the peer's offers are taken.
        info->state = VeskP2PSingleConnectionInfo::Connecting;
        // This side does not call tryConnect; it only answers, and the peer drives the attempts.
        sendAnswer(info, Accepted);
    } else if (widget == QLatin1String("AskForAcceptationCancel") && asked) {
        // Cancel refuses explicitly, while Ignore below leaves the peer without an answer.
        sendAnswer(info, Refused);
        removeRequest(info);
        closeWindow(info);
    } else if ((widget == QLatin1String("AskForAcceptationIgnore") && asked)
               || (widget == QLatin1String("WaitingForAcceptationCancel")
                   && state == VeskP2PSingleConnectionInfo::WaitingForPeer)) {
        removeRequest(info);
        closeWindow(info);
    } else if (widget == QLatin1String("ConnectingCancel") && state == VeskP2PSingleConnectionInfo::Connecting) {
        // Cancelling while connecting stops the running attempt before the request and window go.
        abortConnect(info);
        removeRequest(info);
        closeWindow(info);
    }
}

void VeskP2PVideoVoip::guiClosed(VeskP2PSingleConnectionInfo *info)
{
    if (unloading || !info)
        return;
    // Marked closed first, so later code sees the window as already closed.
    info->gui.setClosed();
    switch (info->state) {
    case VeskP2PSingleConnectionInfo::Connecting:
        abortConnect(info);
        removeRequest(info);
        break;
    // A request still waiting for the peer is cancelled on the peer's side as well.
    case VeskP2PSingleConnectionInfo::WaitingForPeer: {
        VeskXmlNode cancel = createStanza(info);
        cancel.setAttribute(text("s"), Cancelled);
        sendStanza(info, cancel);
        removeRequest(info);
        break;
    }
    case VeskP2PSingleConnectionInfo::Asked:
    case VeskP2PSingleConnectionInfo::RefusedByPeer:
        removeRequest(info);
        break;
    default:
        break;
    }
    auto *engine = static_cast<VeskVideoVoipEngine *>(info->engine);
    // Without a running engine, or once the media stopped, nothing more will report back, so the
    // record is deleted here and its engine deleted later.
    if (info->state == VeskP2PSingleConnectionInfo::MediaStopped || !engine) {
        info->engine = nullptr;
        if (engine)
            engine->deleteLater();
        deleteRecord(info);
        return;
    }
    // Ends in state 7 and transmissionClosed, where the record goes.
    engine->stop();
}

void VeskP2PVideoVoip::transmissionClosed(VeskP2PSingleConnectionInfo *info)
{
    if (unloading || !info)
        return;
    // In Closing the engine's own stop led here, so the record goes now; in any other state the
    // peer or the channel ended the call.
    if (info->state == VeskP2PSingleConnectionInfo::Closing) {
        // The engine deletes itself once this returns.
        info->engine = nullptr;
        deleteRecord(info);
        return;
    }
    VeskGui gui = info->gui;
    // The window stays open with its controls hidden, and closing it later frees the record.
    gui.setWidgetValue(text("Status"), VeskArg(tr("disconnected", "nc")));
    setShown(gui, "ControlFrame", false);
}
