#include "veskchatwindow_p.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "veskarchivemanager.h"
#include "veskarg.h"
#include "veskboundedpicture.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatbrowser.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskchooseemoticon.h"
#include "veskconstrange.h"
#include "veskfacebookchat.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "veskmessagebox.h"
#include "veskmessagestamp.h"
#include "veskplugin.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksendticket.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"
#include "vesktabchatwindowprivate.h"
#include "vesktextedit.h"
#include "vesktimescale.h"
#include "veskuiloader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <type_traits>

// Category for the warnings about parts the theme's form lacks.
Q_LOGGING_CATEGORY(lcVeskChatWindow, "vesk.gui.chatwindow")

QList<VeskChatWindow *> VeskChatWindowPrivate::closedChats;
// Size of the chat window that last moved or resized, kept for all windows; readGeometry uses it
// for a buddy that has no stored size.
QSize VeskChatWindowPrivate::currentSize;

namespace {

// getInstance is called only for its effect, and before the static private instance pointer is
// read.
VeskSettingsManagerPrivate *store()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Reads one global checkbox setting with an empty group; byDefault goes in as the field's default.
bool readCheck(const char *key, bool byDefault)
{
    return store()->readGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), byDefault)).isChecked();
}

// The same checkbox field, unread, for batch reads through readGlobalSettings and for writes.
VeskField checkField(const char *key, bool byDefault)
{
    return VeskField::checkBox(QString(), QLatin1String(key), byDefault);
}

// VeskField::spinBox takes the maximum before the minimum, the reverse of this helper's order;
// callers give the minimum first.
VeskField numberField(const QString &key, int value, int minimum = INT_MIN, int maximum = INT_MAX)
{
    return VeskField::spinBox(QString(), key, maximum, minimum, value);
}

// Every text here is translated in the context "translation"; `comment` only tells apart equal
// source texts.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Uses the widget's screen, else the primary screen, else an empty QRect; callers check isValid or
// contains before relying on it.
QRect availableArea(const QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Where a chat window about to be shown goes so that it hides no open chat: down and right
// of any whose corner is near its own, back to the area's top left when it would leave the
// area. Without this every chat with no place of its own opens on the same spot.
QRect besideOpenChats(QRect rect, const QWidget *self)
{
    // Two corners count as the same spot when they are closer than step on both axes, and each
    // round moves the window by step on both axes.
    const int step = 32;
    QList<QPoint> taken;
    // Only other visible, unminimized chat windows and tab containers count; a minimized one
    // covers nothing.
    for (const QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
        if (top != self && top->isVisible() && !top->isMinimized()
            && (qobject_cast<const VeskChatWindowPrivate *>(top)
                || qobject_cast<const VeskTabChatWindowPrivate *>(top)))
            taken << top->pos();
    }
    const auto near = [&taken, step](const QPoint &corner) {
        return std::any_of(taken.cbegin(), taken.cend(), [&corner, step](const QPoint &other) {
            return qAbs(other.x() - corner.x()) < step && qAbs(other.y() - corner.y()) < step;
        });
    };
    // Invalid when there is no screen, and then the window is shifted without wrapping.
    const QRect area = availableArea(self);
    // Enough rounds to try every step across the area once.
    for (int round = 0; near(rect.topLeft()) && round < 64; ++round) {
        // Worked case: when the window's corner lies within 32 pixels of another chat's corner, it
        // moves 32 right and 32 down and is tested again.
        rect.translate(step, step);
        // Past the right or bottom edge it goes back to the area's top edge, shifted right by step
        // times round modulo 8; in round 10 that is 64 pixels in from the area's left.
        if (area.isValid() && (rect.right() > area.right() || rect.bottom() > area.bottom()))
            rect.moveTopLeft(area.topLeft() + QPoint(step * (round % 8), 0));
    }
    // After 64 rounds the last place is used even if it is still near another chat.
    return rect;
}

} // namespace

// The window has no parent and is a top-level window of its own; the three timers are its children
// and go with it, and the facade is not owned.
VeskChatWindowPrivate::VeskChatWindowPrivate(VeskChatWindow *facade)
    : QMainWindow(nullptr)
    , m_typingPauseTimer(new QTimer(this))
    , m_typingStopTimer(new QTimer(this))
    , m_typingIndicationTimer(new QTimer(this))
    , m_facade(facade)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    setWindowIcon(QIcon(settings->getCurrentThemeDir() + QStringLiteral("icons/veskico.png")));

    // The form is parented to this window; showWindow later moves it between this window and a tab
    // container.
    m_form = VeskUILoader::getInstance()->loadUI(QStringLiteral("ChatWindow"), this);

    delete m_form->findChild<QTextEdit *>(QStringLiteral("ChatWindow_Input"));
    m_input = new VeskTextEdit(m_form);

    QWidget *browserPlace = required<QWidget>(QStringLiteral("ChatWindow_Browser"));
    // The browser gets the input, which it is built around.
    m_chatBrowser = new VeskChatBrowser(m_form, m_input);
    VeskUILoader::insertWidget(browserPlace, m_chatBrowser);
    m_chatBrowser->setAcceptDrops(true);
    // eventFilter turns drops of URLs onto the view into file sends.
    m_chatBrowser->installEventFilter(this);
    // The view is this window's: it cannot ask after the window is gone.
    m_chatBrowser->setWholeTextSource([this](const QDateTime &shownAt) { return archivedConversationsUntil(shownAt); });
    // The styled chat renders into the browser; the destructor deletes it after the form.
    m_styledChat = new VeskStyledChat(m_chatBrowser);

    // The input's place must exist: the new input is put into it unconditionally.
    QWidget *inputFrame = required<QWidget>(QStringLiteral("ChatWindow_InputFrame"));
    QMargins margins(0, 0, 0, 0);
    int spacing = 0;
    // insertWidget leaves the frame with a layout that holds the input, so the theme's margins and
    // spacing are kept and copied onto that layout afterwards.
    if (QLayout *layout = inputFrame->layout()) {
        margins = layout->contentsMargins();
        spacing = layout->spacing();
        delete layout;
    }
    VeskUILoader::insertWidget(inputFrame, m_input);
    inputFrame->layout()->setContentsMargins(margins);
    inputFrame->layout()->setSpacing(spacing);
    m_input->setObjectName(QStringLiteral("ChatWindow_Input"));

    // Finds a widget of the member's own type by name and leaves the member null when the form
    // lacks it, so each member found this way is checked before every use.
    auto find = [this](auto *&member, const char *name) {
        using Kind = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = m_form->findChild<Kind *>(QLatin1String(name));
    };
    // These three go through required rather than find: addToolbarAction dereferences them without
    // checks.
    m_sendMenuButton = required<QToolButton>(QStringLiteral("ChatWindow_SendMenuButton"));
    m_chatMenuButton = required<QToolButton>(QStringLiteral("ChatWindow_ChatMenuButton"));
    m_menuMenuButton = required<QToolButton>(QStringLiteral("ChatWindow_MenuMenuButton"));
    find(m_enterSendsButton, "ChatWindow_EnterSendsButton");
    QToolButton *sendButton = m_form->findChild<QToolButton *>(QStringLiteral("ChatWindow_SendButton"));
    QToolButton *clearButton = m_form->findChild<QToolButton *>(QStringLiteral("ChatWindow_ClearButton"));
    find(m_accountLabel, "ChatWindow_AccountLabel");
    find(m_account, "ChatWindow_Account");
    find(m_comboFrame, "ChatWindow_ComboFrame");
    find(m_resourcesLabel, "ChatWindow_ResourcesLabel");
    find(m_resources, "ChatWindow_Resources");
    find(m_buttonsFrame, "ChatWindow_ButtonsFrame");
    find(m_bottomFrame, "ChatWindow_BottomFrame");
    find(m_emoticonsButton, "ChatWindow_EmoticonsButton");
    find(m_notifyLabel, "ChatWindow_Notify");
    find(m_cipherLabel, "ChatWindow_Cipher");
    find(m_avatarLabel, "ChatWindow_Avatar");

    // The stored "enter_sends" choice (default on) decides what Return does in eventFilter; the
    // button shows it and writes it back when toggled.
    m_enterSends = readCheck("enter_sends", true);
    if (m_enterSendsButton) {
        m_enterSendsButton->setChecked(m_enterSends);
        connect(m_enterSendsButton, &QToolButton::toggled, this, &VeskChatWindowPrivate::enterSendsButtonToggled);
    }

    if (sendButton)
        connect(sendButton, &QToolButton::clicked, this, &VeskChatWindowPrivate::beforeSendMessage);
    if (clearButton)
        connect(clearButton, &QToolButton::clicked, this, &VeskChatWindowPrivate::clearMessages);
    if (m_emoticonsButton)
        connect(m_emoticonsButton, &QToolButton::clicked, this, &VeskChatWindowPrivate::openEmoWindow);

    // Each menu button gets its own menu that opens at the press; showEntryKeys runs before each
    // opening.
    for (auto pair : {qMakePair(m_sendMenuButton, &m_sendMenu), qMakePair(m_chatMenuButton, &m_chatMenu),
                      qMakePair(m_menuMenuButton, &m_menuMenu)}) {
        *pair.second = new QMenu(pair.first);
        connect(*pair.second, &QMenu::aboutToShow, this, &VeskChatWindowPrivate::showEntryKeys);
        pair.first->setMenu(*pair.second);
        pair.first->setPopupMode(QToolButton::InstantPopup);
    }

    // All three timers are single-shot: each period of typing or indication is restarted
    // explicitly.
    m_typingPauseTimer->setSingleShot(true);
    m_typingStopTimer->setSingleShot(true);
    m_typingIndicationTimer->setSingleShot(true);
    // Every change of the input counts as typing, unless it comes from code that blocks the
    // input's signals, as setInputText and settlePendingSends do.
    connect(m_input, &QTextEdit::textChanged, this, &VeskChatWindowPrivate::sendTypingNotifyStart);
    // Both timers end in sendTypingNotifyStop, which tells them apart by sender().
    connect(m_typingPauseTimer, &QTimer::timeout, this, &VeskChatWindowPrivate::sendTypingNotifyStop);
    connect(m_typingStopTimer, &QTimer::timeout, this, &VeskChatWindowPrivate::sendTypingNotifyStop);
    connect(m_typingIndicationTimer, &QTimer::timeout, this, &VeskChatWindowPrivate::resetTyping);

    // Each key is bound once: two shortcuts on one key would be ambiguous and neither fire.
    const QKeySequence closeKey(QString::fromLatin1(VeskShortcutActions::Close.defaultKey));
    // The platform's other Close bindings close the chat too; the stored Close key and Escape are
    // skipped here because they are bound just below.
    for (const QKeySequence &key : vesk_constRange(QKeySequence::keyBindings(QKeySequence::Close))) {
        if (key != closeKey && key != QKeySequence(Qt::Key_Escape))
            addShortcut(key, SLOT(closeSelf()));
    }
    addShortcut(QKeySequence(Qt::Key_Escape), SLOT(closeSelf()));
    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    // Registered with the shortcuts manager under their stored names, so the user's keys replace
    // the defaults given here.
    shortcuts->setShortcut(VeskShortcutActions::Close.storedName(), addShortcut(closeKey, SLOT(closeSelf())));
    shortcuts->setShortcut(VeskShortcutActions::Minimize.storedName(),
                           addShortcut(QKeySequence(QString::fromLatin1(VeskShortcutActions::Minimize.defaultKey)),
                                       SLOT(showMinimized())));
    shortcuts->setShortcut(VeskShortcutActions::SendMessage.storedName(),
                           addShortcut(QKeySequence(QString::fromLatin1(VeskShortcutActions::SendMessage.defaultKey)),
                                       SLOT(beforeSendMessage())));

    // The window filters its own events as well; eventFilter hands anything not from the view or
    // the input to the base class.
    installEventFilter(this);

    // The first splitter of the form is used: its first pane is the conversation and its second
    // the input.
    m_splitter = m_form->findChild<QSplitter *>();
    if (!m_splitter) {
        qCWarning(lcVeskChatWindow) << "the form ChatWindow has no splitter; using a hidden stand-in";
        m_splitter = new QSplitter(m_form);
        m_splitter->hide();
    }
    connect(m_splitter, &QSplitter::splitterMoved, this, &VeskChatWindowPrivate::storeSplitter);
    // value(1) gives 0 when the splitter has fewer than two panes.
    m_inputPaneHeight = m_splitter->sizes().value(1);
}

// Disconnected first, so that no signal emitted while the children are torn down reaches the slots
// of a window already being destroyed.
VeskChatWindowPrivate::~VeskChatWindowPrivate()
{
    m_typingPauseTimer->disconnect(this);
    m_typingStopTimer->disconnect(this);
    m_typingIndicationTimer->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    // Keys live on both: the window's own and the plug-in entries' keys on the form.
    VeskShortcutsManager::getInstance()->releaseShortcuts(this);
    VeskShortcutsManager::getInstance()->releaseShortcuts(m_form);
    // A send the protocol never reported still holds its ticket; it is given back here.
    for (const PendingSend &send : qAsConst(m_pendingSends))
        VeskSendTicket::release(send.ticket);
    // The container must stop listing the facade before the form, which it may be showing, goes.
    if (m_tabContainer)
        m_tabContainer->forgetChatWindow(m_facade);
    delete m_form;
    delete m_styledChat;
}

// Never returns null: a missing widget is replaced by a hidden one of type T with the same name,
// parented to the form, so that later lookups by that name find it too.
template<typename T> T *VeskChatWindowPrivate::required(const QString &name)
{
    if (T *found = m_form->findChild<T *>(name))
        return found;
    qCWarning(lcVeskChatWindow) << "the form ChatWindow has no" << T::staticMetaObject.className() << name
                                << "; using a hidden stand-in";
    T *standIn = new T(m_form);
    standIn->setObjectName(name);
    standIn->hide();
    return standIn;
}

QShortcut *VeskChatWindowPrivate::addShortcut(const QKeySequence &key, const char *member)
{
    // Fires only while this window is active; two shortcuts with one key make neither fire and
    // report through activatedAmbiguously instead, which tellKeyShared explains to the user.
    auto *shortcut = new QShortcut(key, this, member, nullptr, Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, shortcut] { tellKeyShared(shortcut); });
    return shortcut;
}

// Runs once, after the facade has set m_buddy. reload comes before updateAccounts, which reads
// m_changeAllAccounts as reload set it.
void VeskChatWindowPrivate::setupGui()
{
    m_input->setAcceptRichText(false);
    m_input->installEventFilter(this);

    // Qt reads "[*]" in a window title as the modified marker; "[*][*]" shows a literal "[*]" that
    // the buddy's title may contain.
    setWindowTitle(VeskChatWindow::formatWindowTitle(m_buddy).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    setWindowIcon(getBuddyIcon());

    showCipher();
    reload();
    updateAccounts();

    VeskAccountConnection *account = buddyAccount(m_buddy);
    // The emoticon set follows the buddy's protocol; empty without an account.
    m_styledChat->loadEmoticons(account ? account->getProtocolName() : QString());
    m_styledChat->clearMessages();

    const VeskBuddyContact contact(m_buddy);
    // A valid contact whose subscription priority is 0 gets an information line saying that the
    // user is not authorized.
    if (contact.isValid() && contact.getSubscription().getPriority() == 0) {
        m_styledChat->addMessage(
            VeskChatMessage(translated("This user is not authorized",
                                       "information about current user authorization displayed in chat window"),
                            QDateTime::currentDateTime(), VeskChatWindow::InfoMessage, QString(), {}, true),
            true, QString());
    }

    // Renders what has been added so far; readGeometry runs last, once the content is in place.
    m_styledChat->reloadHtml();
    readGeometry();
}

// Reads all chat settings in one batch and applies them; buddyChanged and the facade call it again
// when these may have changed.
void VeskChatWindowPrivate::reload()
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    QString buddyAvatar = buddyAvatarPath(m_buddy);
    if (buddyAvatar.isEmpty())
        buddyAvatar = settings->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");

    // chat_max_messages is at least 0 (default 50); chat_nick holds up to 32767 characters.
    const QHash<QString, VeskField> read = store()->readGlobalSettings({
        numberField(QStringLiteral("chat_max_messages"), 50, 0),
        checkField("chat_change_all_accounts", false),
        checkField("chat_send_button", true),
        checkField("chat_buttons", true),
        checkField("auto_scroll_on_recv", false),
        checkField("auto_scroll_on_send", true),
        checkField("chat_tabs", true),
        checkField("frame_avatars", false),
        checkField("show_avatar_in_chat_window", true),
        checkField("send_typing_notify_roster", false),
        checkField("send_typing_notify", true),
        VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QString(), 32767),
        checkField("chat_show_emoticons", true),
    });
    // Each key asked for here must be in the batch above, or the value is a default QField and
    // reads as unchecked.
    auto on = [&read](const char *key) { return read.value(QLatin1String(key)).isChecked(); };

    const bool showEmoticons = on("chat_show_emoticons");
    m_ownName = read.value(QStringLiteral("chat_nick")).getText();
    const int maxMessages = read.value(QStringLiteral("chat_max_messages")).getIntValue();

    // A buddy without an account (a custom entry) leaves the own side empty.
    QString myId, myName, myAvatar, myDescription;
    if (VeskAccountConnection *account = buddyAccount(m_buddy)) {
        VeskProtocol *protocol = account->getProtocol();
        // The protocol turns the account's uid into a full id; without a protocol the raw uid is
        // used.
        myId = protocol ? protocol->toFullId(account->getUid()) : account->getUid();
        myName = VeskChatWindow::ownName(m_ownName, account);
        myAvatar = account->getCurrentAvatarPath();
        myDescription = account->getPresence().getDescription();
    }
    m_styledChat->setVariables(myId, myName, myAvatar, myDescription, buddyId(m_buddy), m_buddy.getDisplay(),
                               buddyAvatar, buddyPresence(m_buddy).getDescription(), showEmoticons, true, maxMessages);

    m_sendTypingNotify = on("send_typing_notify");
    m_sendTypingNotifyRosterOnly = on("send_typing_notify_roster");
    m_changeAllAccounts = on("chat_change_all_accounts");

    if (m_avatarLabel) {
        // The picture is a square as high as the label; "frame_avatars" fills the square and
        // crops, otherwise the whole picture fits inside it.
        m_avatarSize = m_avatarLabel->height();
        const Qt::AspectRatioMode mode = on("frame_avatars") ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        QPixmap picture = VeskBoundedPicture::pixmap(buddyAvatar, QSize(m_avatarSize, m_avatarSize), mode);
        if (!picture.isNull())
            picture = picture.scaled(m_avatarSize, m_avatarSize, mode, Qt::SmoothTransformation);
        m_avatarLabel->setPixmap(picture);
        m_avatarLabel->setVisible(on("show_avatar_in_chat_window"));
    }

    const bool tabs = on("chat_tabs");
    m_autoScrollOnSend = on("auto_scroll_on_send");
    m_autoScrollOnRecv = on("auto_scroll_on_recv");

    // Inside tabs the typing indication goes on the tab icon, and the label stays hidden.
    if (m_notifyLabel)
        m_notifyLabel->setVisible(!tabs);

    // A chat the user took out of the tabs stays where it is; one put into them leaves its
    // own window as it goes in.
    if (tabs) {
        if (m_tabContainer)
            hide();
    } else if (m_tabContainer) {
        // detachChatWindow may delete this window; then nothing below may touch it.
        QPointer<VeskChatWindowPrivate> self(this);
        m_tabContainer->detachChatWindow(m_facade);
        if (!self)
            return;
    }

    if (m_buttonsFrame)
        m_buttonsFrame->setVisible(on("chat_buttons"));
    if (m_bottomFrame)
        m_bottomFrame->setVisible(on("chat_send_button"));
}

// Persisted at once, so that windows opened later start with the same choice.
void VeskChatWindowPrivate::enterSendsButtonToggled(bool on)
{
    m_enterSends = on;
    store()->writeGlobalSetting(checkField("enter_sends", on));
}

void VeskChatWindowPrivate::beforeSendMessage()
{
    const QString text = m_input->toPlainText();
    // Only whitespace sends nothing: "  \n" is empty once every \s is removed, and the input keeps
    // it.
    if (QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).isEmpty())
        return;
    VeskAccountConnection *account = buddyAccount(m_buddy);
    // Offline or without an account, the text stays in the input and a notice says so.
    if (!account || !account->isLoggedIn()) {
        notifyNotSent();
        return;
    }
    // A user of the Facebook chat takes messages only while present.
    if (buddyId(m_buddy).contains(QLatin1Char('@') + QLatin1String(vesk_facebookChatDomain))
        && buddyPresence(m_buddy).getFlag() == VeskPresence::Unavailable)
        return;
    // The timers stop, so that no paused or stopped notice follows a message the buddy already
    // has.
    m_typingPauseTimer->stop();
    m_typingStopTimer->stop();
    sendMessage(text);
}

void VeskChatWindowPrivate::sendMessage()
{
    // Goes through the same checks as the button and the keys.
    beforeSendMessage();
}

// Callers check the text, the account and its connection first; this emits the message and tracks
// it until the protocol reports it sent.
void VeskChatWindowPrivate::sendMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    VeskAccountConnection *account = buddyAccount(m_buddy);
    if (!account)
        return;
    // Set before the emit, since the line may come back through appearMessage during it.
    m_chatBrowser->setAutoScroll(m_autoScrollOnSend);
    // The input lets the text go as it is handed over, so that no second press sends it
    // again. The window keeps it by its ticket, since plug-ins change the text that is
    // reported, until the protocol reports it sent or the account drops.
    const PendingSend send {VeskSendTicket::issue(), text, account, vesk_watch(account)};
    // Listed before the emit, so that settlePendingSends sees it whatever the handing reports.
    m_pendingSends.append(send);
    m_input->clear();
    // A set private id sends to that chat-room participant instead of the buddy's resource.
    const bool privately = !m_privateChatId.isEmpty();
    // Receivers of these signals may delete this window; vesk_callOut then answers false, and no
    // member may be touched after it.
    const bool alive = vesk_callOut(this, [&] {
        // The ticket is in scope only while the signal runs.
        const VeskSendTicket::Scope handing(send.ticket);
        if (privately)
            emit messagePrivateAboutToBeSend(account, m_privateChatId, buddyId(m_buddy), text, {});
        else
            emit messageAboutToBeSend(account, buddyId(m_buddy), text, m_resource);
    });
    if (!alive)
        return;
    // A private message of a room is shown by the one who hands it on, and never reported.
    if (privately && send.life.isAlive() && account->isLoggedIn())
        VeskSendTicket::release(send.ticket);
    // Forgets the sends already reported, and brings this one back into the input if its account
    // dropped while handing it over.
    settlePendingSends();
}

// Each pending send is kept while it waits and its account is alive and logged in; it is forgotten
// once reported; and when it still waits but its account is gone or logged out, its text goes back
// and its ticket is released.
void VeskChatWindowPrivate::settlePendingSends()
{
    QStringList unsent;
    for (auto it = m_pendingSends.begin(); it != m_pendingSends.end();) {
        const bool waiting = VeskSendTicket::isWaiting(it->ticket);
        // isAlive is tested first, so a deleted account is never dereferenced.
        const bool dropped = !it->life.isAlive() || !it->account->isLoggedIn();
        if (waiting && !dropped) {
            ++it;
            continue;
        }
        if (waiting) {
            unsent << it->text;
            VeskSendTicket::release(it->ticket);
        }
        it = m_pendingSends.erase(it);
    }
    if (unsent.isEmpty())
        return;
    // Back ahead of anything typed since; not typed now, so the buddy hears of no typing.
    {
        const QSignalBlocker quiet(m_input);
        // Worked case: two unsent lines "a" and "b", while the user has typed "c", give "a\nb\nc",
        // oldest first.
        QString back = unsent.join(QLatin1Char('\n'));
        if (!m_input->toPlainText().isEmpty())
            back += QLatin1Char('\n');
        // A cursor on a fresh document stands at its start, ahead of anything typed since.
        QTextCursor start(m_input->document());
        start.insertText(back);
    }
    notifyNotSent();
}

// Goes through appearMessage as an information line stamped now.
void VeskChatWindowPrivate::notifyNotSent()
{
    notifyMessage(translated("Not connected: the message was not sent. Its text stays in the input.",
                             "chat window information line"));
}

void VeskChatWindowPrivate::openEmoWindow()
{
    // Nothing opens without an emoticon widget or without the button that places it.
    VeskChooseEmoticon *chooser = m_styledChat->getEmoticonWidget();
    if (!chooser || !m_emoticonsButton)
        return;
    chooser->setInput(m_input);

    const QPoint buttonTop = m_emoticonsButton->mapToGlobal(QPoint(0, 0));
    // The chooser opens just below the button's bottom-left corner, at its preferred size.
    QRect place(m_emoticonsButton->mapToGlobal(m_emoticonsButton->rect().bottomLeft()), chooser->sizeHint());
    const QRect area = availableArea(this);
    if (!area.contains(place)) {
        // Worked case: a button whose top is at y 900 on a screen ending at 1040, with a 300-high
        // chooser, has it moved above, its bottom at 898.
        if (place.bottom() > area.bottom())
            place.moveBottom(buttonTop.y() - 2);
        // Pushed left so that its right edge meets the area's right edge.
        if (place.right() > area.right())
            place.moveRight(area.right());
    }
    chooser->move(place.topLeft());
    chooser->show();
}

void VeskChatWindowPrivate::hideEvent(QHideEvent *e)
{
    // The styled chat hears of the hiding before the base class handles it.
    m_styledChat->hideWindow();
    QMainWindow::hideEvent(e);
}

// Showing, closing and geometry

void VeskChatWindowPrivate::showWindow(ShowType type)
{
    // holder is the window the user sees: this one, or the tab container when "chat_tabs" is on
    // and a container is set.
    QWidget *holder = this;
    if (m_tabContainer && readCheck("chat_tabs", true)) {
        VeskTabChatWindowPrivate *container = m_tabContainer;
        // The form leaves this window's centre so that the container can show it as a tab.
        if (centralWidget())
            takeCentralWidget();
        container->addChatWindow(m_facade);
        // A background chat minimizes only a container that is not shown yet; a shown one stays as
        // it is.
        if (type == ShowMinimized) {
            if (!container->isVisible())
                container->showMinimized();
        } else if (container->isMaxmimized()) {
            container->showMaximized();
        } else {
            container->show();
        }
        holder = container;
    } else {
        // Without tabs the chat leaves its container, which is hidden, and the form comes back as
        // this window's centre.
        if (m_tabContainer) {
            m_tabContainer->hide();
            m_tabContainer->removeChatWindow(m_facade);
        }
        // Without a tab container every chat shows in its own window.
        if (centralWidget() != m_form) {
            setCentralWidget(m_form);
            m_form->show();
        }
        if (type == ShowMinimized) {
            if (!isVisible())
                showMinimized();
        } else {
            show();
        }
    }
    if (type == ShowFront) {
        // Pending events may close this chat or its container.
        const VeskLifeWatch holderWatch = vesk_watch(holder);
        // The window and the holder are both checked: pending events may close either, and then
        // nothing may be raised.
        if (!vesk_callOut(this, [] { QCoreApplication::processEvents(); }) || !holderWatch.isAlive())
            return;
        holder->raise();
        holder->activateWindow();
        // Only the minimized flag is cleared; a maximized window stays maximized.
        holder->setWindowState(holder->windowState() & ~Qt::WindowMinimized);
        // After a container is raised, pending events run once more; the window may be gone then,
        // so nothing follows.
        if (holder != this && !vesk_callOut(this, [] { QCoreApplication::processEvents(); }))
            return;
    }
    // flashTaskbar returns at once for the active window, so a chat brought to the front does not
    // flash.
    flashTaskbar(0);
}

void VeskChatWindowPrivate::show()
{
    // A chat opened again shows its newest line.
    if (m_closed)
        m_chatBrowser->showEnd();
    m_closed = false;
    // A maximized chat keeps no place of its own, so the stored geometry is skipped.
    if (m_maximized) {
        showMaximized();
        return;
    }
    // The stored place applies only to a chat in its own window that is not already shown, shifted
    // off any open chat first.
    if (m_lastGeometry.isValid() && !m_tabContainer && !isVisible()) {
        m_lastGeometry = besideOpenChats(m_lastGeometry, this);
        VeskGuiUtils::restoreGeometry(m_lastGeometry, this);
    }
    // The stored size may be below what the window needs: grown to that, the window could
    // reach past the screen's edge.
    VeskGuiUtils::keepOnScreenAsShown(this);
    QMainWindow::show();
}

void VeskChatWindowPrivate::hide()
{
    // The place is taken before hiding, while the window still has it; show uses it next time.
    m_lastGeometry = VeskGuiUtils::place(this);
    QMainWindow::hide();
}

void VeskChatWindowPrivate::switchTab()
{
    // Inside the container this chat becomes the current tab; otherwise nothing happens.
    if (m_tabContainer && readCheck("chat_tabs", true))
        m_tabContainer->setCurrentTab(m_facade);
}

void VeskChatWindowPrivate::closeSelf()
{
    // Inside the container these keys do nothing here.
    if (!m_tabContainer)
        close();
}

// Refused for a moment after a buddy line, so that a close key pressed while a message arrives
// does not close it unread.
void VeskChatWindowPrivate::closeEvent(QCloseEvent *e)
{
    if (canClose()) {
        m_closed = true;
        hide();
        e->accept();
    } else {
        e->ignore();
    }
}

// The setting is compared in milliseconds (default 900, range 0 to 10000). Worked case: a line at
// 12:00:00.500 and a close at 12:00:01.000 are 500 apart, not more than 900, so the chat stays
// open.
bool VeskChatWindowPrivate::canClose() const
{
    const int delay =
        store()->readGlobalSetting(numberField(QStringLiteral("new_message_close_time"), 900, 0, 10000)).getIntValue();
    if (!m_lastBuddyMessage.isValid())
        return true;
    const QDateTime now = QDateTime::currentDateTime();
    // A line from an earlier day never blocks: times are compared only within one day.
    if (m_lastBuddyMessage.date() < now.date())
        return true;
    return m_lastBuddyMessage.time().msecsTo(now.time()) > delay;
}

bool VeskChatWindowPrivate::isActive() const
{
    // Inside tabs the container must be active and not minimized; with "chat_active_tab" on only
    // the current tab counts as seen.
    if (m_tabContainer && readCheck("chat_tabs", true)) {
        if (m_tabContainer->isMinimized() || !m_tabContainer->isActiveWindow())
            return false;
        return !readCheck("chat_active_tab", false) || m_tabContainer->currentChatWindow() == m_facade;
    }
    return !QMainWindow::isMinimized() && isActiveWindow();
}

void VeskChatWindowPrivate::flashTaskbar(int msec)
{
    // The task bar ignores an alert for the active window; so does this one.
    if (isActive())
        return;
    if (m_tabContainer && readCheck("chat_tabs", true)) {
        // A minimized container takes this chat's title and icon, so the task bar shows who is
        // writing.
        if (m_tabContainer->isMinimized()) {
            m_tabContainer->setWindowTitle(windowTitle());
            m_tabContainer->setWindowIcon(windowIcon());
        }
        VeskGuiUtils::alert(m_tabContainer, msec);
        return;
    }
    VeskGuiUtils::alert(this, msec);
}

QIcon VeskChatWindowPrivate::getBuddyIcon() const
{
    QString name;
    // Only contacts and temporary buddies have a presence icon; any other type gets an empty icon.
    if (m_buddy.getType() == VeskBuddy::Contact)
        name = VeskBuddyContact(m_buddy).getPresenceIcon();
    else if (m_buddy.getType() == VeskBuddy::Temporary)
        name = VeskBuddyTemporary(m_buddy).getPresence().getIcon();
    if (name.isEmpty())
        return QIcon();
    return QIcon(VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/") + name);
}

void VeskChatWindowPrivate::setInputText(const QString &text)
{
    // Not typed by the user: the buddy hears of no typing.
    const QSignalBlocker quiet(m_input);
    // setPlainText replaces the whole input, text typed before included.
    m_input->setPlainText(text);
}

QSize VeskChatWindowPrivate::getSize() const
{
    // Inside a container the chat has the container's size.
    return m_tabContainer ? m_tabContainer->size() : size();
}

QSize VeskChatWindowPrivate::lastSize()
{
    return currentSize;
}

void VeskChatWindowPrivate::setLastSize(QSize size)
{
    currentSize = size;
}

// Reads this buddy's stored place under "geometry/<protocol>/<id>/" and keeps it in m_lastGeometry
// and m_maximized for show.
void VeskChatWindowPrivate::readGeometry()
{
    VeskAccountConnection *account = buddyAccount(m_buddy);
    const QString prefix =
        QStringLiteral("geometry/%1/%2/").arg(account ? account->getProtocolName() : QString(), buddyId(m_buddy));
    const QRect available = availableArea(nullptr);
    const QHash<QString, VeskField> stored = store()->readGlobalSettings({
        VeskField::checkBox(QString(), prefix + QStringLiteral("maximized"), false),
        numberField(prefix + QStringLiteral("height"), 0),
        numberField(prefix + QStringLiteral("width"), 0),
        numberField(prefix + QStringLiteral("y"), available.height() / 2 - 200),
        numberField(prefix + QStringLiteral("x"), available.width() / 2 - 250),
    });
    const int x = stored.value(prefix + QStringLiteral("x")).getIntValue();
    const int y = stored.value(prefix + QStringLiteral("y")).getIntValue();
    int width = stored.value(prefix + QStringLiteral("width")).getIntValue();
    int height = stored.value(prefix + QStringLiteral("height")).getIntValue();
    // A size never stored reads 0 by 0; then the last size of any chat is used, else 500 by 400.
    if (width == 0 && height == 0) {
        if (currentSize.width() >= 1 && currentSize.height() >= 1) {
            width = currentSize.width();
            height = currentSize.height();
        } else {
            width = 500;
            height = 400;
        }
    }
    m_lastGeometry = QRect(x, y, width, height);
    m_maximized = stored.value(prefix + QStringLiteral("maximized")).isChecked();
    VeskGuiUtils::restoreGeometry(m_lastGeometry, this);
}

// The moved input height is kept for keepInputHeight; in a container every other tab gets the
// whole splitter state, so every tab shows the same division.
void VeskChatWindowPrivate::storeSplitter()
{
    m_inputPaneHeight = m_splitter->sizes().value(1);
    if (!m_tabContainer)
        return;
    // Every tab keeps one input height.
    const QByteArray state = m_splitter->saveState();
    for (VeskChatWindow *chat : vesk_constRange(m_tabContainer->chatWindows())) {
        if (chat == m_facade)
            continue;
        chat->d->m_splitter->restoreState(state);
        chat->d->m_inputPaneHeight = m_inputPaneHeight;
    }
}

void VeskChatWindowPrivate::keepInputHeight()
{
    // In a container the container divides the panes itself.
    if (m_tabContainer)
        return;
    const QList<int> panes = m_splitter->sizes();
    divideSplitter(panes.value(0) + panes.value(1));
}

void VeskChatWindowPrivate::divideSplitter(int panes)
{
    // Worked case: panes of 600 in all with an input of 120 become 480 and 120.
    m_splitter->setSizes({panes - m_inputPaneHeight, m_inputPaneHeight});
}

void VeskChatWindowPrivate::setClosed(bool closed)
{
    // A chat opened again stands at its newest line, wherever the user left it.
    if (m_closed && !closed)
        m_chatBrowser->showEnd();
    // The facade is appended to closedChats each time the chat is closed; opened again, every
    // occurrence of it leaves the list.
    m_closed = closed;
    if (closed)
        closedChats.append(m_facade);
    else
        closedChats.removeAll(m_facade);
}

void VeskChatWindowPrivate::openLastClosedChat()
{
    // The facade's static does the work; this slot only lets a shortcut or signal reach it.
    VeskChatWindow::openLastClosed();
}

bool VeskChatWindowPrivate::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::Move:
        // A move also makes this window's size the current one, so the chat the user handled last
        // gives the size for new ones.
        currentSize = geometry().size();
        break;
    case QEvent::Resize:
        currentSize = geometry().size();
        // After the layouts have followed, as the tab container does: scaled, a window
        // taller than the tabs gave the input what the conversation should have.
        if (!m_tabContainer)
            QTimer::singleShot(0, this, &VeskChatWindowPrivate::keepInputHeight);
        break;
    case QEvent::WindowActivate: {
        QPointer<VeskChatWindowPrivate> self(this);
        // messageRead receivers may delete this window; then the event counts as handled and the
        // base class is not reached.
        setMessageRead();
        if (!self)
            return true;
        // An activated chat is ready for typing.
        m_input->setFocus(Qt::OtherFocusReason);
        break;
    }
    case QEvent::WindowStateChange:
        // Tracks the maximized flag that show and the facade read.
        m_maximized = windowState() & Qt::WindowMaximized;
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

// Input keys

bool VeskChatWindowPrivate::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_chatBrowser) {
        // URLs dropped on the view are taken; other drops go on to the view as usual.
        if (e->type() == QEvent::DragEnter) {
            auto *enter = static_cast<QDragEnterEvent *>(e);
            if (enter->mimeData()->hasUrls())
                enter->acceptProposedAction();
        } else if (e->type() == QEvent::Drop && static_cast<QDropEvent *>(e)->mimeData()->hasUrls()) {
            return dropFiles(static_cast<QDropEvent *>(e));
        }
        return QMainWindow::eventFilter(watched, e);
    }
    // Only key presses in the input are handled here.
    if (watched != m_input || e->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, e);
    auto *key = static_cast<QKeyEvent *>(e);
    if (key->key() == Qt::Key_Escape) {
        // Escape in the input empties it and goes no further.
        m_input->clear();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QMainWindow::eventFilter(watched, e);
    // The whole modifier set counts: Ctrl+Shift and the keypad's Enter are "other".
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Worked case with Enter sending: plain Return gives single false, unlike m_enterSends, so the
    // message is sent; Shift+Return gives true, equal, so a newline goes in. With Enter not
    // sending it is the reverse.
    const bool single =
        modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier;
    if (single != m_enterSends)
        beforeSendMessage();
    else
        m_input->insertPlainText(QStringLiteral("\n"));
    return true;
}

// Accounts and resources

void VeskChatWindowPrivate::updateAccounts()
{
    // Disconnected while the lists are emptied and refilled, so that no account or resource change
    // fires from the update itself.
    if (m_account)
        disconnect(m_account, qOverload<int>(&QComboBox::currentIndexChanged), this,
                   &VeskChatWindowPrivate::accountChange);
    if (m_resources)
        disconnect(m_resources, qOverload<int>(&QComboBox::currentIndexChanged), this,
                   &VeskChatWindowPrivate::resourceChange);

    QList<VeskAccountConnection *> accounts;
    QList<VeskBuddyResource> resources;
    const VeskBuddyContact contact(m_buddy);
    // Only a valid contact with an account gets choices; any other buddy gets empty lists and all
    // combos hidden.
    if (contact.isValid() && contact.getAccount()) {
        VeskAccountManager *manager = VeskAccountManager::getInstance();
        if (m_changeAllAccounts) {
            // With "chat_change_all_accounts" on, every logged-in account of the buddy's protocol
            // is offered; otherwise only logged-in accounts whose roster has a contact with the
            // same id, each at most once.
            accounts = manager->getLoggedInAccountsForProtocol(contact.getAccount()->getProtocolName());
        } else {
            for (VeskAccountConnection *account : vesk_constRange(manager->getLoggedInAccounts())) {
                for (const VeskBuddy &buddy :
                     vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(account))) {
                    const VeskBuddyContact other(buddy);
                    if (other.isValid() && other.getId() == contact.getId() && !accounts.contains(account))
                        accounts << account;
                }
            }
        }
        resources = contact.getResources();
    }

    bool shown = false;
    if (m_account) {
        m_account->clear();
        // One account is no choice: the list shows only with two or more.
        const bool show = accounts.size() >= 2;
        if (show) {
            for (VeskAccountConnection *account : qAsConst(accounts)) {
                // The item data is the account's raw pointer; accountChange checks that it is
                // still a known account before using it.
                m_account->addItem(account->getAlias(), QVariant::fromValue<void *>(account));
                // The entry of the buddy's own account is made current.
                if (account == contact.getAccount())
                    m_account->setCurrentIndex(m_account->count() - 1);
            }
            connect(m_account, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &VeskChatWindowPrivate::accountChange);
        }
        m_account->setVisible(show);
        if (m_accountLabel)
            m_accountLabel->setVisible(show);
        shown = shown || show;
    }
    if (m_resources) {
        m_resources->clear();
        // As with accounts, the resources show only with two or more.
        const bool show = resources.size() >= 2;
        if (show) {
            for (const VeskBuddyResource &resource : qAsConst(resources))
                m_resources->addItem(QIcon(), resource.getName());
            connect(m_resources, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    &VeskChatWindowPrivate::resourceChange);
        }
        m_resources->setVisible(show);
        if (m_resourcesLabel)
            m_resourcesLabel->setVisible(show);
        shown = shown || show;
    }
    if (m_comboFrame)
        m_comboFrame->setVisible(shown);
    // A message that waited for the server's confirmation gets none after a logout.
    settlePendingSends();
}

// A chosen account replaces the buddy with that account's contact of the same id; the replaceBuddy
// receivers do the replacing.
void VeskChatWindowPrivate::accountChange(int)
{
    if (!m_account)
        return;
    const VeskBuddy previous = m_buddy;
    auto *account = static_cast<VeskAccountConnection *>(m_account->currentData().value<void *>());
    // An entry may outlive its account until the next update: a stale one is not used.
    if (!account || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    // The same id looked up in the chosen account's roster.
    const VeskBuddy chosen = VeskRoster::getInstance()->getContactById(buddyId(previous), account);
    emit replaceBuddy(previous, chosen);
}

void VeskChatWindowPrivate::resourceChange(int index)
{
    // The chosen resource's name goes with every later message and typing notice.
    if (m_resources)
        m_resource = m_resources->itemText(index);
}

// Lines of the conversation

void VeskChatWindowPrivate::appearMessage(const QString &text, VeskChatWindow::TextStyle style, const QString &time,
                                          bool parse)
{
    // A valid stamp is shown in local time; empty or malformed gives now.
    QDateTime when = messageStampTime(time);
    when = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    if (style == VeskChatWindow::BuddyMessage) {
        // The arrival time of the last buddy line, which canClose checks.
        m_lastBuddyMessage = QDateTime::currentDateTime();
        if (m_tabContainer) {
            m_tabContainer->restoreTabIcon(m_facade);
            // In a tab that is not current, the line is added and the tab blinks, but nothing is
            // marked read.
            if (m_tabContainer->currentChatWindow() != m_facade) {
                m_tabContainer->blinkTab(m_facade);
                m_chatBrowser->setAutoScroll(m_autoScrollOnRecv);
                m_styledChat->addMessage(VeskChatMessage(text, when, style, QString(), {}, parse), true, QString());
                return;
            }
        }
        // Read only while the user's window, the container or this one, is active.
        QWidget *watched = m_tabContainer ? static_cast<QWidget *>(m_tabContainer) : this;
        if (watched->isActiveWindow()) {
            QPointer<VeskChatWindowPrivate> self(this);
            // messageRead receivers may delete this window.
            setMessageRead();
            if (!self)
                return;
        }
        m_chatBrowser->setAutoScroll(m_autoScrollOnRecv);
    }
    m_styledChat->addMessage(VeskChatMessage(text, when, style, QString(), {}, parse), true, QString());
    // The protocol reports a sent line when the server took it, after the view may have
    // repainted or a word been found: the line is brought into sight now.
    if (style == VeskChatWindow::MyMessage && m_autoScrollOnSend)
        m_chatBrowser->showEnd();
}

void VeskChatWindowPrivate::appendConversationHistory()
{
    if (!m_historyPending)
        return;
    // Cleared before any early return, so even a failed attempt is not repeated.
    m_historyPending = false;

    const QString limitKey = QStringLiteral("prepend_num_messages_last_chat");
    const QString ageKey = QStringLiteral("prepend_not_older_last_chat");
    const QHash<QString, VeskField> read = store()->readGlobalSettings({
        numberField(limitKey, 4, 0, 100),
        numberField(ageKey, 60, 0, 365),
    });
    const int limit = read.value(limitKey).getIntValue();
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    QString recipientId;
    QString ownerId;
    QString protocolId;
    if (!archive || limit <= 0 || !archiveKey(&recipientId, &ownerId, &protocolId))
        return;

    const VeskArchiveBackendConversation conversation =
        archive->getLastEntriesForBuddy(recipientId, ownerId, protocolId, VeskArchiveBackendConversation::Chat, limit);
    // Days count between local dates, so the stored UTC time is made local first.
    QDateTime stamp = conversation.getTimestamp();
    if (!stamp.isValid())
        return;
    stamp.setTimeSpec(Qt::UTC);
    // Worked case: a conversation whose local start is 10 days ago passes an age limit of 60; one
    // from 61 days ago is skipped.
    if (stamp.toLocalTime().daysTo(QDateTime::currentDateTime()) > read.value(ageKey).getIntValue())
        return;
    const QList<VeskArchiveBackendConversationEntry *> entries = conversation.getEntries();
    if (entries.isEmpty())
        return;
    for (const VeskArchiveBackendConversationEntry *entry : entries) {
        // Each line carries HistoryMessage combined with its direction; a received line is 0x10 |
        // 1, and other kinds of entry are info lines.
        int style = VeskChatWindow::HistoryMessage;
        switch (entry->getType()) {
        case VeskArchiveBackendConversationEntry::Received:
            style |= VeskChatWindow::BuddyMessage;
            break;
        case VeskArchiveBackendConversationEntry::Sent:
            style |= VeskChatWindow::MyMessage;
            break;
        default:
            style |= VeskChatWindow::InfoMessage;
            break;
        }
        QDateTime time = entry->getTimestamp();
        time.setTimeSpec(Qt::UTC);
        // History lines go in with false, unlike the live lines' true; reloadHtml at the end
        // renders them together.
        m_styledChat->addMessage(VeskChatMessage(entry->getMessage(), time.toLocalTime(), style, QString(), {}, true),
                                 false, QString());
    }
    // A border line closes the archived block before the live conversation.
    m_styledChat->addMessage(
        VeskChatMessage(QString(), QDateTime(), VeskChatWindow::HistoryBorder, QString(), {}, true), false, QString());
    m_styledChat->reloadHtml();
}

bool VeskChatWindowPrivate::archiveKey(QString *recipientId, QString *ownerId, QString *protocolId) const
{
    VeskAccountConnection *account = buddyAccount(m_buddy);
    if (!account)
        return false;
    const VeskBuddy parent = buddyParent(m_buddy);
    // With "unified_meta_history" on, a meta-contact's chats share one history: its display name
    // is the recipient, the user's nick (or "me") is the owner and "META" the protocol.
    if (parent.getType() == VeskBuddy::Meta && readCheck("unified_meta_history", false)) {
        *recipientId = parent.getDisplay();
        *ownerId = m_ownName.isEmpty() ? translated("me", "nc") : m_ownName;
        *protocolId = QStringLiteral("META");
    } else {
        *recipientId = buddyId(m_buddy);
        *ownerId = account->getUid();
        *protocolId = account->getProtocolName();
    }
    return true;
}

QList<int> VeskChatWindowPrivate::archivedConversationsUntil(const QDateTime &shownAt) const
{
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskArchiveBackendSearchCriteria criteria;
    QString recipientId;
    if (!archive || !archiveKey(&recipientId, &criteria.ownerId, &criteria.protocolId))
        return {};
    // Chats with this one recipient only.
    criteria.recipients = QStringList {recipientId};
    criteria.types = {VeskArchiveBackendConversation::Chat};
    // A line the user sends is kept a moment before it is shown; a minute covers that.
    if (shownAt.isValid())
        criteria.toTime = shownAt.toUTC().addSecs(60);
    QList<VeskArchiveBackendConversation> found = archive->searchForConversations(criteria, false);
    // By start, not by id: imported history gets its ids after the newer conversations.
    std::sort(found.begin(), found.end(),
              [](const VeskArchiveBackendConversation &a, const VeskArchiveBackendConversation &b) {
                  // Newest start first; conversations that start at the same time put the higher
                  // id first.
                  return a.getTimestamp() != b.getTimestamp() ? a.getTimestamp() > b.getTimestamp()
                                                              : a.getId() > b.getId();
              });
    QList<int> ids;
    for (const VeskArchiveBackendConversation &conversation : qAsConst(found))
        ids << conversation.getId();
    return ids;
}

void VeskChatWindowPrivate::notifyMessage(const QString &text)
{
    appearMessage(text, VeskChatWindow::InfoMessage, QString(), true);
}

void VeskChatWindowPrivate::setMessageRead()
{
    // Nothing unread: no signal, so activating a read chat tells nobody.
    if (m_buddy.unreadMessages() < 1)
        return;
    m_buddy.setUnreadMessages(0);
    emit messageRead(m_buddy);
}

void VeskChatWindowPrivate::clearMessages()
{
    // The question runs its own event loop, which may delete this window; the answer then counts
    // for nothing.
    if (readCheck("chat_clear_ask", true)) {
        QPointer<VeskChatWindowPrivate> self(this);
        const QMessageBox::StandardButton answer = VeskMessageBox::question(
            translated("Clear conversation", "nc"), translated("Do you want to clear current conversation?", "nc"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (!self || answer != QMessageBox::Yes)
            return;
    }
    m_styledChat->clearMessages();
    m_styledChat->reloadHtml();
}

void VeskChatWindowPrivate::appendPubdirInfo()
{
    // Marked as asked even when there is no protocol to ask.
    m_pubdirRequested = true;
    VeskAccountConnection *account = buddyAccount(m_buddy);
    if (account && account->getProtocol())
        account->getProtocol()->searchPubdir(account, buddyId(m_buddy));
}

void VeskChatWindowPrivate::showCipher()
{
    if (!m_cipherLabel)
        return;
    const VeskBuddyContact contact(m_buddy);
    bool ciphered = false;
    // An unavailable contact never shows the indicator; an available one shows it only with a bool
    // "ciphered" attribute that is true.
    if (contact.isValid() && contact.getPresence().getFlag() != VeskPresence::Unavailable) {
        const VeskArg attribute = contact.getAttrib(QStringLiteral("ciphered"));
        ciphered = attribute.getType() == VeskArg::Bool && attribute.toBool();
    }
    m_cipherLabel->setVisible(ciphered);
}

void VeskChatWindowPrivate::buddyChanged()
{
    setWindowTitle(VeskChatWindow::formatWindowTitle(m_buddy).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    setWindowIcon(getBuddyIcon());
    if (m_tabContainer) {
        const QString title = VeskChatWindow::formatWindowTitle(m_buddy);
        m_tabContainer->setTabIcon(getBuddyIcon(), m_facade, true);
        m_tabContainer->setTabText(m_buddy.getDisplay(), m_facade);
        m_tabContainer->setTabTooltip(title, m_facade);
        // The container's own title and icon follow only the current tab.
        if (m_tabContainer->currentChatWindow() == m_facade) {
            m_tabContainer->setWindowTitle(title);
            m_tabContainer->setWindowIcon(getBuddyIcon());
        }
    }
    QPointer<VeskChatWindowPrivate> self(this);
    // reload may detach this chat and delete it.
    reload();
    if (!self)
        return;
    showCipher();
    VeskPresence presence;
    if (m_buddy.getType() == VeskBuddy::Contact)
        presence = VeskBuddyContact(m_buddy).getPresence();
    else if (m_buddy.getType() == VeskBuddy::Temporary)
        presence = VeskBuddyTemporary(m_buddy).getPresence();
    // An unavailable buddy cannot be typing: any shown indication is cleared.
    if (presence.getFlag() == VeskPresence::Unavailable)
        typingNotify(VeskProtocol::TypingStopped);
}

// Typing notices

bool VeskChatWindowPrivate::sendTypingState(VeskProtocol::TypingNotify state)
{
    if (!m_sendTypingNotify)
        return true;
    VeskAccountConnection *account = buddyAccount(m_buddy);
    // The account must be among the logged-in accounts, not merely known.
    if (!account || !account->getProtocol()
        || !VeskAccountManager::getInstance()->getLoggedInAccounts().contains(account))
        return true;
    const QString id = buddyId(m_buddy);
    // The roster's table also keeps temporary contacts, which are no roster entries here.
    if (m_sendTypingNotifyRosterOnly
        && VeskRoster::getInstance()->getContactById(id, account).getType() != VeskBuddy::Contact)
        return true;
    VeskProtocol *protocol = account->getProtocol();
    // Copied before the call, since vesk_callOut may return after the window is gone.
    const QString resource = m_resource;
    return vesk_callOut(this, [&] { protocol->sendTypingNotify(account, id, state, resource); });
}

void VeskChatWindowPrivate::sendTypingNotifyStart()
{
    // Asked at every key: the document answers without copying out a text that may be long.
    if (m_input->document()->isEmpty())
        return;
    // A running pause timer means the period is already under way; only its first change sends
    // TypingStarted.
    if (!m_typingPauseTimer->isActive() && !sendTypingState(VeskProtocol::TypingStarted))
        return;
    // Worked case, before VeskTimeScale scaling: keys at 0, 1 and 2 seconds send started at 0,
    // paused at 4.5 and stopped at 8.
    m_typingPauseTimer->start(VeskTimeScale::interval(2500));
    m_typingStopTimer->start(VeskTimeScale::interval(6000));
}

void VeskChatWindowPrivate::sendTypingNotifyStop()
{
    VeskProtocol::TypingNotify state = VeskProtocol::TypingStopped;
    if (sender() == m_typingPauseTimer) {
        state = VeskProtocol::TypingPaused;
        // Only the timer that fired stops: after a pause the stop timer keeps running and sends
        // stopped later.
        m_typingPauseTimer->stop();
    } else {
        m_typingStopTimer->stop();
    }
    (void)sendTypingState(state);
}

void VeskChatWindowPrivate::typingNotify(VeskProtocol::TypingNotify state)
{
    m_typingIndicationTimer->stop();
    const QString pen = VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/writing.png");
    if (m_notifyLabel) {
        if (state == VeskProtocol::TypingStarted) {
            m_notifyLabel->setPixmap(QPixmap(pen));
            m_typingIndicationTimer->start(VeskTimeScale::interval(10000));
        } else {
            m_notifyLabel->setPixmap(QPixmap());
        }
    }
    // In a container the tab icon shows the pen; any other state brings back the buddy's presence
    // icon.
    if (m_tabContainer) {
        if (state == VeskProtocol::TypingStarted) {
            m_tabContainer->setTabIcon(QIcon(pen), m_facade, false);
            m_typingIndicationTimer->start(VeskTimeScale::interval(10000));
        } else {
            m_tabContainer->setTabIcon(getBuddyIcon(), m_facade, false);
        }
    }
}

void VeskChatWindowPrivate::resetTyping()
{
    // Called by the indication timer when no further notice came.
    typingNotify(VeskProtocol::TypingStopped);
}

// Plug-in entries

namespace {

// A disabled entry runs from neither the menu nor its key; its tip says why.
void showToolbarEntry(QAction *entry, const VeskAction &action)
{
    // The action's icon field is used as a file path or resource name.
    entry->setText(action.getLabel());
    entry->setIcon(QIcon(action.getIcon()));
    entry->setEnabled(action.isEnabled());
    entry->setToolTip(action.getToolTip());
}

} // namespace

void VeskChatWindowPrivate::addToolbarAction(const VeskAction &action, const QString &location, const QString &id)
{
    const QString owner =
        action.getPluginAction().getReceiver() ? action.getPluginAction().getReceiver()->getPluginId() : QString();
    // A known id is renewed in place, in the menu it already sits in; the location given now is
    // ignored.
    if (QAction *existing = m_entries.value(id)) {
        showToolbarEntry(existing, action);
        m_entryActions.insert(existing, action);
        m_entryOwners.insert(id, owner);
        return;
    }
    // Worked case: "send" and "chat" pick their buttons; any other location, "" included, picks
    // the third.
    QToolButton *button = location == QLatin1String("send") ? m_sendMenuButton
        : location == QLatin1String("chat")                 ? m_chatMenuButton
                                                            : m_menuMenuButton;
    auto *entry = new QAction(this);
    showToolbarEntry(entry, action);
    m_entries.insert(id, entry);
    m_entryActions.insert(entry, action);
    m_entryOwners.insert(id, owner);
    // The parameterless overload finds the entry through sender().
    connect(entry, &QAction::triggered, this, qOverload<>(&VeskChatWindowPrivate::actionTriggered));

    // The window's shortcut runs the entry; the menu only shows its key, so the key is
    // never bound twice. It lives on the form, which the tab container takes in: on the
    // window, hidden while the chat is a tab, it would never fire there.
    const QString name = button->text() + QStringLiteral("->") + action.getLabel() + QStringLiteral(" (")
        + translated("chat window", "nc") + QStringLiteral(")");
    // Made without a member: it is connected to the entry below, so a disabled entry reaches
    // actionTriggered and stops there.
    auto *shortcut = new QShortcut(QKeySequence(action.getShortcut()), m_form, nullptr, nullptr, Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, entry, &QAction::trigger);
    connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, shortcut] { tellKeyShared(shortcut); });
    // The key goes with its entry: one left behind makes the key of an entry added again
    // ambiguous, and then neither runs.
    connect(entry, &QObject::destroyed, shortcut, [shortcut] { delete shortcut; });
    m_entryShortcuts.insert(entry, shortcut);
    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    // Registered under a name built from the button's text and the entry's label, so the user can
    // give it another key.
    shortcuts->setShortcut(name, shortcut);
    entry->setShortcut(shortcut->key());
    // The entry's own binding acts only in the widget holding it, so outside the menu only the
    // form's shortcut answers the key.
    entry->setShortcutContext(Qt::WidgetShortcut);
    button->menu()->setToolTipsVisible(true);
    button->menu()->addAction(entry);
}

void VeskChatWindowPrivate::showEntryKeys()
{
    // The user may have given an entry another key since the menu was last shown.
    for (auto it = m_entryShortcuts.constBegin(); it != m_entryShortcuts.constEnd(); ++it)
        it.key()->setShortcut(it.value()->key());
}

void VeskChatWindowPrivate::tellKeyShared(const QShortcut *shortcut)
{
    const QStringList names = VeskShortcutsManager::getInstance()->namesSharingKey(shortcut);
    notifyMessage(translated("The key %1 is given to more than one action: %2. Give one of them another key "
                             "in the settings, on the shortcuts page.",
                             "chat window, a pressed key that runs nothing because several actions share it")
                      .arg(shortcut->key().toString(QKeySequence::NativeText), names.join(QStringLiteral(", "))));
}

void VeskChatWindowPrivate::updateToolbarAction(const QString &id, const VeskAction &action)
{
    // An unknown id is ignored; it does not create an entry.
    QAction *entry = m_entries.value(id);
    if (!entry)
        return;
    showToolbarEntry(entry, action);
    m_entryActions.insert(entry, action);
}

void VeskChatWindowPrivate::removeToolbarAction(const QString &id)
{
    // Taken from all three hashes before deletion; deleting the entry also deletes its shortcut
    // through the destroyed connection.
    QAction *entry = m_entries.take(id);
    if (!entry)
        return;
    m_entryActions.remove(entry);
    m_entryOwners.remove(id);
    m_entryShortcuts.remove(entry);
    delete entry;
}

void VeskChatWindowPrivate::removePluginActions(const QString &plugin)
{
    // The ids are copied first, since removeToolbarAction changes m_entries during the loop.
    const QStringList ids = m_entries.keys();
    for (const QString &id : ids) {
        if (m_entryOwners.value(id) == plugin)
            removeToolbarAction(id);
    }
}

void VeskChatWindowPrivate::actionTriggered()
{
    // Null when the slot is called without a signal, and the overload then returns.
    actionTriggered(qobject_cast<QAction *>(sender()));
}

void VeskChatWindowPrivate::actionTriggered(QAction *action)
{
    // Only entries this window made run; a stale or foreign action is ignored.
    const auto stored = m_entryActions.constFind(action);
    // QAction::trigger runs a disabled entry too, as the entry's key does.
    if (!action || !action->isEnabled() || stored == m_entryActions.constEnd())
        return;
    // The plug-in member gets this chat's facade as void pointer first, then the action's own
    // data.
    QList<VeskArg> args {VeskArg(static_cast<void *>(m_facade))};
    args << stored->getActionData();
    // A local copy, so the call does not depend on the hash, which may go with the window.
    VeskPluginAction run = stored->getPluginAction();
    // The member may unload its plug-in or close this window: nothing follows the call.
    run(args);
}

// Drops

bool VeskChatWindowPrivate::dropFiles(QDropEvent *e)
{
    // Pictures up to this size go as pictures, everything else as a file transfer.
    const qint64 pictureLimit = 261120;
    const QStringList pictureSuffixes = {QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
    VeskAccountConnection *account = buddyAccount(m_buddy);
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    if (!protocol)
        return true;
    // A service may delete this window or the account; then the rest is dropped.
    QPointer<VeskChatWindowPrivate> self(this);
    // Tracks only the account, with an empty plug-in action.
    const VeskActionGuard accountAlive(VeskPluginAction(), account);
    const QList<QUrl> urls = e->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (!self || !accountAlive.isAlive())
            break;
        // Only existing local files leave: anything else would be sent as an empty path.
        const QFileInfo file(url.toLocalFile());
        if (url.toLocalFile().isEmpty() || !file.isFile())
            continue;
        // The suffix is compared in lower case, so "PHOTO.JPG" counts as a jpg; a larger picture
        // goes as a file transfer.
        const bool picture = file.size() <= pictureLimit && pictureSuffixes.contains(file.suffix().toLower());
        const VeskService service =
            protocol->getService(picture ? QStringLiteral("picsend") : QStringLiteral("transfers"));
        // The service gets the buddy and the local path.
        QList<VeskArg> args {VeskArg(m_buddy), VeskArg(file.filePath())};
        VeskPluginAction run = service.getAction();
        run(args);
    }
    // The drop is accepted only while the window is still there.
    if (self)
        e->acceptProposedAction();
    return true;
}
