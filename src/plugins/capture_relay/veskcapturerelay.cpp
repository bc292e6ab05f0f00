/*
 * Adds screen-capture entries to roster "send" menus and chat tool bars, and routes each captured
 * or clipboard picture through an editor whose menu sends, saves or copies it. The capture
 * widgets, grabbers, editors and property windows are recorded in m_open, so unload can delete any
 * still open. Pictures sent to a contact are written into one owner-only temporary folder, made on
 * first use and removed on unload. A picture arrives as a heap QImage pointer in the first
 * argument and is freed by takePicture's owner. Calls that may run other code, such as a service,
 * a dialog or a message box, are followed by m_loaded checks, because the plug-in may be unloaded
 * meanwhile.
 */
#include "veskcapturerelay.h"

#include "veskaccountconnection.h"
#include "veskaction.h"
#include "veskactionguard.h"
#include "veskargfit.h"
#include "veskbuddy.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskcapturefile.h"
#include "veskcapturewidget.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskeditorgui.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "veskimageproperties.h"
#include "vesklibrarypin.h"
#include "veskmessagebox.h"
#include "veskprotocol.h"
#include "veskscreencapture.h"
#include "veskscreengrabber.h"
#include "veskselectionwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Warnings and notes about folders, files and services are logged under this category.
Q_LOGGING_CATEGORY(lcCapture, "vesk.capture")

QString tr(const char *text, const char *comment)
{
    // Every string here goes through the single "translation" context.
    return QCoreApplication::translate("translation", text, comment);
}

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Setting keys read back by sendingFormat and saveForSending, so they must match the fields made
// in the constructor.
const char *const formatId = "format";
const char *const qualityId = "quality";

// The picture an editor entry hands over as its first argument, now owned here.
std::unique_ptr<QImage> takePicture(const QList<VeskArg> &args)
{
    // No picture without a leading pointer argument, so empty or mismatched arguments yield null.
    // Callers that ignore the result still free the picture when the temporary unique_ptr dies.
    if (args.isEmpty() || args.first().getType() != VeskArg::Pointer)
        return nullptr;
    return std::unique_ptr<QImage>(static_cast<QImage *>(args.first().toPointer()));
}

// A window the chat manager still lists; null for anything else.
VeskChatWindow *listedWindow(void *pointer)
{
    auto *window = static_cast<VeskChatWindow *>(pointer);
    // Only pointer comparison happens here, so a window already closed is rejected without being
    // dereferenced.
    if (!window || !VeskChatManager::instance || !VeskChatManager::instance->getExistingChatWindows().contains(window))
        return nullptr;
    return window;
}

// Where a picture for a buddy would go: the contact a meta entry stands for, its account and
// the picture service of the account's network (invalid where the network has none).
struct PictureRoute
{
    // A meta entry is resolved to its current contact before the account is looked up, so the
    // route always names a single network.
    explicit PictureRoute(const VeskBuddy &chosen)
        : buddy(chosen.getType() == VeskBuddy::Meta ? VeskBuddyMeta(chosen).getCurrentBuddy() : chosen)
        , account(buddyAccount(buddy))
    {
        // With no account or protocol the service stays invalid, yet refused() stays false because
        // nothing is known.
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        if (protocol)
            service = protocol->getService(text("picsend"));
    }

    // The buddy's network is known and takes no pictures.
    bool refused() const { return account && !service.isValid(); }

    VeskBuddy buddy;
    VeskAccountConnection *account;
    VeskService service;
};

// Why none of the buddies can be sent a picture; empty when one of them can, or when it is
// not known.
QString picturesRefused(const QList<VeskBuddy> &buddies)
{
    // The network named is the last buddy's. For two buddies on a network without "picsend", the
    // text names that network. An empty list gives an empty string.
    QString network;
    for (const VeskBuddy &buddy : buddies) {
        const PictureRoute route(buddy);
        // One buddy that can take a picture, or whose network is unknown, is enough to keep the
        // entry enabled.
        if (!route.refused())
            return QString();
        network = route.account->getProtocolName();
    }
    return network.isEmpty() ? QString() : tr("%1 contacts cannot receive pictures.", "nc").arg(network);
}

// The capture entries, disabled with the reason where the buddies take no pictures.
VeskAction captureAction(const QString &label, VeskPluginAction::Member member, VeskCaptureRelay *relay,
                         const QList<VeskBuddy> &buddies)
{
    // The action carries no arguments of its own, and the menu or tool bar supplies the buddy or
    // window.
    VeskAction action(label, QString(), VeskPluginAction(relay, member), {});
    const QString refusal = picturesRefused(buddies);
    // An empty refusal enables the entry, and its tool tip is then empty too.
    action.setEnabled(refusal.isEmpty());
    action.setToolTip(refusal);
    return action;
}

// One capture entry: its translatable label and comment, the tool-bar id and the member the action
// runs.
struct Entry
{
    const char *label;
    const char *comment;
    const char *id;
    VeskPluginAction::Member member;
};

const QList<Entry> &captureEntries()
{
    using Member = VeskPluginAction::Member;
    // Built once and shared. Its order is also the order of buttonLabels, which
    // onChatWindowCreated indexes by position.
    static const QList<Entry> entries = {
        {"Screen region", "capture desktop region", "ss_region",
         static_cast<Member>(&VeskCaptureRelay::startRegionCapture)},
        {"Screenshot", "capture whole screen", "ss_screen", static_cast<Member>(&VeskCaptureRelay::startScreenCapture)},
        {"Window screen", "capture one window", "ss_window",
         static_cast<Member>(&VeskCaptureRelay::startWindowCapture)},
        {"Image from clipboard", "capture image in clipboard", "ss_clipboard",
         static_cast<Member>(&VeskCaptureRelay::captureClipboard)}};
    return entries;
}

// The tool-bar labels of the same four, in the same order.
const char *const buttonLabels[] = {"region", "screen", "window", "clipboard"};

} // namespace

VeskCaptureRelay::VeskCaptureRelay()
{
    const QString format = tr("Format", "image format");
    // The format, quality, editor and gallery fields are each grouped under a heading passed as
    // their last argument.
    addPluginSettingsField(VeskField::comboBox(tr("Format", "image format"), text(formatId), {text("jpg"), text("png")},
                                               {tr("JPG - best for pictures", "format description"),
                                                tr("PNG - good quality/medium file size", "format description")},
                                               text("jpg"), format));
    addPluginSettingsField(VeskField::spinBox(tr("Quality (%)", "image quality"), text(qualityId), 100, 1, 80, format));
    const QString editor = tr("Image editor", "nc");
    addPluginSettingsField(
        VeskField::radioButton(tr("Default", "default image editor"), text("default_editor"), true, editor));
    addPluginSettingsField(
        VeskField::radioButton(tr("Custom", "custom image editor"), text("custom_editor"), false, editor));
    addPluginSettingsField(
        VeskField::lineEdit(tr("Command", "custom editor path"), text("editor_command"), QString(), 256, editor));
    const QString gallery = tr("Image gallery", "nc");
    addPluginSettingsField(VeskField::lineEdit(tr("Login", "nc"), text("login"), QString(), 100, gallery));
    addPluginSettingsField(VeskField::passwordEdit(tr("Password", "nc"), text("password"), QString(), 100, gallery));
    addPluginSettingsField(
        VeskField::checkBox(tr("Don't add to public gallery", "nc"), text("private"), true, gallery));
}

// The library goes after the plug-in manager unloaded the plug-in, or at the end of the
// program; either way nothing is left open to close, and the pictures' folder goes.
VeskCaptureRelay::~VeskCaptureRelay() = default;

QString VeskCaptureRelay::name() const
{
    return text("CaptureRelay");
}

QString VeskCaptureRelay::friendlyName() const
{
    return tr("Screen sender", "friendly plugin name");
}

QString VeskCaptureRelay::icon(int size) const
{
    // Size 0 picks the small icon and 1 the medium one; any other value, 2 or -1 for example,
    // picks the big one.
    return size == 0 ? text(":/CaptureRelay_icon.png")
        : size == 1  ? text(":/CaptureRelay_icon_medium.png")
                     : text(":/CaptureRelay_icon_big.png");
}

QString VeskCaptureRelay::author() const
{
    return text("VeskTeam");
}

QString VeskCaptureRelay::description() const
{
    return tr("Screen capture utility", "plugin description");
}

int VeskCaptureRelay::version() const
{
    return 0x10000;
}

QString VeskCaptureRelay::web() const
{
    return text("https://www.vesk.example");
}

QString VeskCaptureRelay::email() const
{
    return text("support@vesk.example");
}

QStringList VeskCaptureRelay::getSearchPhrases() const
{
    return {tr("screen capture", "nc")};
}

bool VeskCaptureRelay::load()
{
    const QString gui = text("__VeskPluginGui");
    // Without context menus the plug-in has no entries at all, so failing that connection fails
    // the load before anything is marked loaded.
    if (!slotConnect(gui, text("context_menu_requested"), static_cast<Slot>(&VeskCaptureRelay::onContextMenuRequested)))
        return false;
    const bool windows =
        slotConnect(gui, text("chat_window_created"), static_cast<Slot>(&VeskCaptureRelay::onChatWindowCreated));
    // Set before the replay below, because the entries' handlers check m_loaded.
    m_loaded = true;
    if (VeskChatManager::instance) {
        // Windows opened before this load never sent "chat_window_created", so each gets its
        // tool-bar entries by replaying the handler under the plug-in's own id.
        for (VeskChatWindow *window : vesk_constRange(VeskChatManager::instance->getExistingChatWindows())) {
            QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
            onChatWindowCreated(getPluginId(), args);
        }
    }
    // The result reports whether the chat-window connection was made.
    return windows;
}

void VeskCaptureRelay::unload()
{
    // A second unload, or one without a successful load, does nothing.
    if (!m_loaded)
        return;
    m_loaded = false;
    // A box or file dialog of this library may still be on the stack below this call.
    VeskLibraryPin::holdUntilIdle(this);
    // The list is taken out and emptied first, so the loop walks a copy that nothing else changes.
    // Entries whose object is already gone hold null, and deleting null does nothing.
    const QList<QPointer<QObject>> open = m_open;
    m_open.clear();
    for (const QPointer<QObject> &object : open)
        delete object.data();
    // The pictures given to the picture service go with their folder.
    m_folder.reset();
}

void VeskCaptureRelay::track(QObject *object)
{
    // Pointers to objects already destroyed are dropped, so the list does not keep growing with
    // dead entries.
    m_open.removeAll(QPointer<QObject>());
    m_open.append(QPointer<QObject>(object));
}

void VeskCaptureRelay::onContextMenuRequested(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskCaptureRelay::onContextMenuRequested", args, {VeskArg::Pointer}))
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.first().toPointer());
    if (!menu)
        return;
    const QString id = menu->getId();
    // Only roster menus for a contact or meta entry with a "buddy_send_submenu" get the capture
    // entries; other menus are left untouched.
    if (id != QLatin1String("roster_contact_items") && id != QLatin1String("roster_meta_items"))
        return;
    VeskContextMenu *send = menu->getSubmenu(text("buddy_send_submenu"));
    if (!send)
        return;
    QList<VeskBuddy> chosen;
    // Non-buddy data in the menu is skipped. With no buddies, picturesRefused returns empty and
    // the entries stay enabled.
    for (const VeskArg &arg : vesk_constRange(menu->getActionData())) {
        if (arg.getType() == VeskArg::Buddy)
            chosen << arg.toBuddy();
    }
    for (const Entry &entry : captureEntries())
        send->addAction(new VeskAction(captureAction(tr(entry.label, entry.comment), entry.member, this, chosen)));
}

void VeskCaptureRelay::onChatWindowCreated(const QString &, QList<VeskArg> &args)
{
    if (!vesk_argsFit("VeskCaptureRelay::onChatWindowCreated", args, {VeskArg::Pointer}))
        return;
    VeskChatWindow *window = listedWindow(args.first().toPointer());
    if (!window)
        return;
    const QList<Entry> &entries = captureEntries();
    // Tool-bar buttons use the short labels of buttonLabels at the same index, with each entry's
    // comment and id. All four are placed in the "send" group.
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        window->addToolbarAction(
            captureAction(tr(buttonLabels[i], entry.comment), entry.member, this, {window->getBuddy()}), text("send"),
            text(entry.id));
    }
}

bool VeskCaptureRelay::captureAvailable()
{
    // Checked before each capture widget is made. Clipboard capture does not need the screen and
    // skips this check.
    if (VeskScreenCapture::isAvailable())
        return true;
    tellUser(tr("Screen capture is not available on this desktop.", "nc"));
    return false;
}

void VeskCaptureRelay::tellUser(const QString &message)
{
    VeskMessageBox::information(friendlyName(), message, QMessageBox::Ok, QMessageBox::Ok);
}

void VeskCaptureRelay::startRegionCapture(QList<VeskArg> &args)
{
    // Each capture object gets the action's arguments, and is recorded so unload deletes it if it
    // is still open.
    if (captureAvailable())
        track(new VeskCaptureWidget(this, args));
}

void VeskCaptureRelay::startScreenCapture(QList<VeskArg> &args)
{
    if (captureAvailable())
        track(new VeskScreenGrabber(this, args));
}

void VeskCaptureRelay::startWindowCapture(QList<VeskArg> &args)
{
    if (captureAvailable())
        track(new VeskSelectionWidget(this, args));
}

void VeskCaptureRelay::captureClipboard(QList<VeskArg> &args)
{
    // An empty clipboard, or one without an image, does nothing. Otherwise a heap copy starts the
    // editor.
    const QImage image = QGuiApplication::clipboard()->image(QClipboard::Clipboard);
    if (!image.isNull())
        editImage(new QImage(image), args);
}

void VeskCaptureRelay::editImage(QImage *image, const QList<VeskArg> &origin)
{
    // The properties action keeps the origin, so it also knows where the picture came from.
    auto *editor = new VeskEditorGui(
        image, buildImageMenu(origin),
        new VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskCaptureRelay::showImageProperties),
                             origin));
    track(editor);
    editor->show();
}

VeskContextMenu *VeskCaptureRelay::buildImageMenu(const QList<VeskArg> &origin)
{
    using Member = VeskPluginAction::Member;
    // A leading pointer in the origin means the chat-window tool bar started the capture, so
    // sending goes to that window's peer. Roster buddies go straight to sendToContact.
    const bool fromWindow = !origin.isEmpty() && origin.first().getType() == VeskArg::Pointer;
    auto *menu = new VeskContextMenu(QString(), QString(), QString(), {});
    menu->addAction(tr("Send to contact", "image action"), QString(),
                    VeskPluginAction(this,
                                     fromWindow ? static_cast<Member>(&VeskCaptureRelay::sendToChatPeer)
                                                : static_cast<Member>(&VeskCaptureRelay::sendToContact)),
                    origin);
    menu->addAction(tr("Save to file", "image action"), QString(),
                    VeskPluginAction(this, static_cast<Member>(&VeskCaptureRelay::saveToFile)), origin);
    menu->addAction(tr("Save to clipboard", "image action"), QString(),
                    VeskPluginAction(this, static_cast<Member>(&VeskCaptureRelay::saveToClipboard)), origin);
    return menu;
}

QString VeskCaptureRelay::sendingFolder()
{
    // Made once and reused. If creation or the owner-only permissions fail, nothing is stored, so
    // the next call tries again.
    if (!m_folder) {
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vesk-capture-XXXXXX"));
        if (!folder->isValid()
            || !QFile::setPermissions(folder->path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            qCWarning(lcCapture) << "cannot make a private folder for pictures to send:" << folder->errorString();
            return QString();
        }
        m_folder = std::move(folder);
    }
    return m_folder->path();
}

QString VeskCaptureRelay::sendingFormat() const
{
    const QString format = getPluginPref(text(formatId)).getSelectedId();
    // Only "png" is kept. Any other value, including an empty selection, gives "jpg".
    return format == QLatin1String("png") ? format : text("jpg");
}

QString VeskCaptureRelay::saveForSending(const QImage &image)
{
    const QString format = sendingFormat();
    const int quality = getPluginPref(text(qualityId)).getIntValue();
    const QString folder = sendingFolder();
    // Without a folder no file is attempted. The empty path tells sendToContact to warn the user.
    if (folder.isEmpty())
        return QString();
    QString error;
    const QString path = vesk_saveCapture(folder, image, format, quality, &error);
    if (path.isEmpty())
        qCWarning(lcCapture) << "cannot write a picture file in" << folder << error;
    return path;
}

void VeskCaptureRelay::sendToContact(QList<VeskArg> &args)
{
    // Argument 0 is the picture, and every later Buddy argument is a recipient.
    const std::unique_ptr<QImage> image = takePicture(args);
    if (!image)
        return;
    const QString path = saveForSending(*image);
    if (path.isEmpty()) {
        tellUser(tr("The picture could not be saved for sending.", "nc"));
        return;
    }
    // Where the network takes no pictures; names shown as plain text.
    QStringList refused;
    // Names in the refusal box are cut to one line measured in the message box's font.
    const QFontMetrics boxFont(QApplication::font("QMessageBox"));
    // The loop stops once a service call has unloaded the plug-in.
    for (int i = 1; i < args.size() && m_loaded; ++i) {
        if (args.at(i).getType() != VeskArg::Buddy)
            continue;
        const PictureRoute route(args.at(i).toBuddy());
        const VeskBuddy buddy = route.buddy;
        VeskAccountConnection *account = route.account;
        const VeskService service = route.service;
        if (!service.isValid()) {
            qCInfo(lcCapture) << "no picture service for" << buddyId(buddy);
            // Buddies with no known account are only logged, while those on a network known to
            // refuse pictures are reported to the user.
            if (route.refused())
                refused << tr("The picture was not sent to %1: %2 contacts cannot receive pictures.", "nc")
                               .arg(VeskGuiUtils::singleLineRemoteText(buddyDisplay(buddy), boxFont),
                                    account->getProtocolName());
            continue;
        }
        // The service may ask the user, unload this plug-in or delete the account.
        const VeskActionGuard accountAlive(VeskPluginAction(), account);
        QList<VeskArg> call {VeskArg(buddy), VeskArg(path)};
        VeskPluginAction run = service.getAction();
        run(call);
        if (!m_loaded || !accountAlive.isAlive() || !VeskChatManager::instance)
            continue;
        // After the send, a chat window with the buddy is opened and shown unless one already
        // exists.
        if (!VeskChatManager::instance->getChatWindow(buddy)) {
            if (VeskChatWindow *window = VeskChatManager::instance->createChatWindow(buddy))
                window->show();
        }
    }
    // The picture stays in the editor, to be saved or sent elsewhere.
    if (!refused.isEmpty() && m_loaded)
        tellUser(Qt::convertFromPlainText(refused.join(QLatin1Char('\n'))));
}

void VeskCaptureRelay::sendToChatPeer(QList<VeskArg> &args)
{
    // Without a second pointer there is no window to send to, and the picture is only freed.
    if (args.size() < 2 || args.at(1).getType() != VeskArg::Pointer) {
        takePicture(args);
        return;
    }
    // The window may have closed while the editor was open, so it must still be listed before its
    // buddy is read.
    VeskChatWindow *window = listedWindow(args.at(1).toPointer());
    if (!window) {
        qCInfo(lcCapture) << "the chat window the picture was meant for is closed; nothing is sent";
        takePicture(args);
        return;
    }
    // The peer is appended as a Buddy argument, where sendToContact's loop from index 1 finds it.
    args.append(VeskArg(window->getBuddy()));
    sendToContact(args);
}

void VeskCaptureRelay::saveToFile(QList<VeskArg> &args)
{
    const std::unique_ptr<QImage> image = takePicture(args);
    if (!image)
        return;
    const QString types =
        tr("Windows Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;X11 Pixmap (*.xpm)",
           "image formats");
    // The dialog opens on the type pictures are sent in.
    const QString pattern = QStringLiteral("*.") + sendingFormat();
    QString sendingType;
    // With format "jpg" the pattern "*.jpg" matches the JPEG filter. If no filter matches,
    // sendingType stays empty.
    for (const QString &type : vesk_constRange(types.split(QStringLiteral(";;")))) {
        if (type.contains(pattern)) {
            sendingType = type;
            break;
        }
    }
    const QString name = VeskMessageBox::chooseFileToSave(tr("Save image", "nc"), QString(), types, sendingType);
    // The file dialog may let unload run, so a cancelled dialog or an unloaded plug-in ends here
    // and the picture is freed.
    if (name.isEmpty() || !m_loaded)
        return;
    // The format follows the chosen name's suffix. The name is escaped because the warning box
    // shows it inside rich text.
    if (!image->save(name))
        VeskMessageBox::warning(friendlyName(),
                                tr("The picture could not be saved to %1.", "nc").arg(name.toHtmlEscaped()),
                                QMessageBox::Ok, QMessageBox::Ok);
}

void VeskCaptureRelay::saveToClipboard(QList<VeskArg> &args)
{
    const std::unique_ptr<QImage> image = takePicture(args);
    // Without a picture, the clipboard keeps its content.
    if (image)
        QGuiApplication::clipboard()->setImage(*image, QClipboard::Clipboard);
}

void VeskCaptureRelay::showImageProperties(QList<VeskArg> &args)
{
    const std::unique_ptr<QImage> image = takePicture(args);
    // The properties window gets the picture by reference while this call's copy is freed on
    // return, and it is recorded so unload deletes it.
    if (image && m_loaded)
        track(new VeskImageProperties(this, *image));
}
