/*
 * Implements the conference window in two layers: a public handle whose calls are passed to a
 * private QMainWindow, and that window itself. The window loads the conference form, restores the
 * saved text format and geometry, and keeps the member list sorted, with m_sortKeys holding one
 * collation key per row in the same order. Protocol events arrive through the handle as joins,
 * role changes, departures, messages and topics, reach the VeskStyledChat renderer, and go to the
 * archive while logging is on. Outgoing text leaves through messageAboutToBeSend with a single
 * format run. Closing stores the geometry and queues leaveConference.
 */
#include "veskconferencechatwindow.h"
#include "veskconferencechatwindow_p.h"

#include "veskaccountconnection.h"
#include "veskactionguard.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskchatbrowser.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskchooseemoticon.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguiutils.h"
#include "veskmessagebox.h"
#include "veskmessagestamp.h"
#include "veskmodalrunner.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"
#include "vesktextedit.h"
#include "vesktimescale.h"
#include "vesktopicchangewidget.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QWebFrame>
#include <QWindow>

#include <climits>

namespace {

// Joins within this many milliseconds of construction, as VeskTimeScale::interval scales it, write
// no "joined chat" line.
const int QuietPeriodMsec = 5000;

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// The public manager is asked for first, and only then is its private static instance read and
// returned.
VeskSettingsManagerPrivate *settings()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

VeskField check(const char *key, bool value)
{
    return VeskField::checkBox(QString(), QLatin1String(key), value);
}

VeskField text(const char *key, const QString &value)
{
    return VeskField::textEdit(QString(), QLatin1String(key), value);
}

// The whole int range is given as bounds, so stored geometry values, negative ones included, are
// not limited here.
VeskField spin(const char *key, int value)
{
    return VeskField::spinBox(QString(), QLatin1String(key), INT_MAX, INT_MIN, value);
}

template<typename T> T *part(QWidget *form, const char *name)
{
    return form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
}

// Sizes "7" to "16", ten entries. The constructor and the size box accept only these.
QStringList sizeList()
{
    QStringList sizes;
    for (int size = 7; size <= 16; ++size)
        sizes << QString::number(size);
    return sizes;
}

// The only families offered. A stored family outside this list falls back to Arial in the
// constructor.
QStringList familyList()
{
    return {QStringLiteral("Arial"),  QStringLiteral("Comic Sans"),      QStringLiteral("Courier New"),
            QStringLiteral("Impact"), QStringLiteral("Lucida Console"),  QStringLiteral("Sans-serif"),
            QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"), QStringLiteral("Trebuchet MS"),
            QStringLiteral("Verdana")};
}

// A tool-tip shows rich text when it looks like markup; the participant's text must not be.
QString plainToolTip(const QString &text)
{
    // Wrapping escaped text in qt tags makes the tip rich text whose content shows literally:
    // "<b>x" appears as written, not bold.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// A member-list entry. A room may hold thousands of members, all joining at once on entry:
// the entry answers its text, icon, id and look from fields of its own instead of a list
// of values built role by role. What is set on it later (a new role's look, a tool-tip)
// comes first.
class MemberEntry : public QListWidgetItem
{
public:
    MemberEntry(const QIcon &icon, const QString &text, const QString &id, const QFont &font, const QBrush &foreground)
        : m_icon(icon)
        , m_text(text)
        , m_id(id)
        , m_font(font)
        , m_foreground(foreground)
    { }

    // Data set on the entry itself wins. setBuddyColor's setFont and setForeground, or a tool-tip,
    // are stored by the base class and returned here before the constructor's fields; unknown
    // roles answer the base's value.
    QVariant data(int role) const override
    {
        QVariant own = QListWidgetItem::data(role);
        if (own.isValid())
            return own;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_text;
        case Qt::DecorationRole:
            return m_icon;
        case Qt::UserRole:
            return m_id;
        case Qt::FontRole:
            return m_font;
        case Qt::ForegroundRole:
            return m_foreground;
        default:
            return own;
        }
    }

private:
    QIcon m_icon;
    QString m_text;
    QString m_id;
    QFont m_font;
    QBrush m_foreground;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The handle.

VeskConferenceChatWindow::VeskConferenceChatWindow(VeskAccountConnection *account, const QString &roomId,
                                                   const QString &ownNick, const QString &roomName,
                                                   const QString &roomCaption, const QList<VeskBuddy> &members)
    : d(new VeskConferenceChatWindowPrivate(members, account, roomId, ownNick, roomName, roomCaption))
{ }

VeskConferenceChatWindow::~VeskConferenceChatWindow()
{
    // The handle owns the window and deletes it with itself.
    delete d;
}

void VeskConferenceChatWindow::show()
{
    d->show();
}

bool VeskConferenceChatWindow::hasFocus() const
{
    // A minimized window counts as unfocused even if it is still the active one.
    if (d->windowState() & Qt::WindowMinimized)
        return false;
    return d->isActiveWindow();
}

void VeskConferenceChatWindow::flashTaskbar(int msec)
{
    d->flashTaskbar(msec);
}

QString VeskConferenceChatWindow::getName() const
{
    return d->getName();
}

QString VeskConferenceChatWindow::getId() const
{
    return d->getId();
}

VeskStyledChat *VeskConferenceChatWindow::styledChat() const
{
    // The renderer stays owned by the window; the pointer is valid only while the window lives.
    return d->m_chat.get();
}

void VeskConferenceChatWindow::addBuddy(const VeskBuddy &participant, int role, const QString &extra)
{
    d->addBuddy(participant, role, extra);
}

void VeskConferenceChatWindow::changeBuddy(const VeskBuddy &participant, int role)
{
    d->changeBuddy(participant, role);
}

void VeskConferenceChatWindow::removeBuddy(const VeskBuddy &participant, const QString &extra)
{
    d->removeBuddy(participant, extra);
}

void VeskConferenceChatWindow::setTopic(const QString &topic)
{
    d->setTopic(topic);
}

void VeskConferenceChatWindow::receivedMessage(const VeskBuddy &sender, const QString &text, const QString &stamp,
                                               const QList<VeskTextFormat> &formats)
{
    d->receivedMessage(sender, text, stamp, formats);
}

void VeskConferenceChatWindow::sentMessage(const QString &text)
{
    d->sentMessage(text);
}

void VeskConferenceChatWindow::changePrivileges(int privileges)
{
    d->changePrivileges(privileges);
}

void VeskConferenceChatWindow::showUsers(int kind, const QList<VeskArg> &users)
{
    d->showUsers(kind, users);
}

// ---------------------------------------------------------------------------------------
// The window.

VeskConferenceChatWindowPrivate::VeskConferenceChatWindowPrivate(const QList<VeskBuddy> &members,
                                                                 VeskAccountConnection *account, const QString &roomId,
                                                                 const QString &ownNick, const QString &roomName,
                                                                 const QString &roomCaption)
    : QMainWindow(nullptr)
    , m_initialMembers(members)
    , m_account(account)
    , m_accountGuard(new VeskActionGuard(VeskPluginAction(), account, this))
    , m_roomId(roomId)
    , m_ownNick(ownNick)
    , m_roomName(roomName)
    , m_roomCaption(roomCaption)
{
    // Starts the clock that addParticipant compares with the quiet period.
    m_created.start();
    m_defaultAvatar = VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    // Without an account or protocol the privileges are 0, so changePrivileges offers only the
    // logging action and the roster or favorites action.
    const int privileges = protocol ? protocol->conferencePrivileges(roomId) : 0;

    // The form is parented to the window, and every part below is looked up in it by object name
    // and may be null.
    m_form = VeskUILoader::getInstance()->loadUI(QStringLiteral("ConferenceWindow"), this);
    m_members = part<QListWidget>(m_form, "ConferenceWindow_Buddies");
    QAbstractButton *sendButton = part<QAbstractButton>(m_form, "ConferenceWindow_SendButton");
    m_adminButton = part<QToolButton>(m_form, "ConferenceWindow_AdminButton");
    m_enterSendsButton = part<QToolButton>(m_form, "ChatWindow_EnterSendsButton");
    m_topicLabel = part<QLabel>(m_form, "ConferenceWindow_Topic");
    m_topicFrame = part<QWidget>(m_form, "ConferenceWindow_TopicFrame");
    m_sizeBox = part<QComboBox>(m_form, "ConferenceWindow_FontSize");
    m_familyBox = part<QComboBox>(m_form, "ConferenceWindow_FontFamily");
    m_boldButton = part<QAbstractButton>(m_form, "ConferenceWindow_Bold");
    m_italicButton = part<QAbstractButton>(m_form, "ConferenceWindow_Italic");
    m_underlineButton = part<QAbstractButton>(m_form, "ConferenceWindow_Underline");
    m_colorButton = part<QAbstractButton>(m_form, "ConferenceWindow_Color");
    QFrame *inputFrame = part<QFrame>(m_form, "ChatWindow_InputFrame");
    QWidget *browserHost = part<QWidget>(m_form, "ConferenceWindow_Browser");

    // The form's input is only a placeholder for the spell-checking one.
    delete part<QTextEdit>(m_form, "ConferenceWindow_Input");
    // The replacement input is made on the form; the frame's old layout is deleted before
    // insertWidget places it.
    m_input = new VeskTextEdit(m_form);
    if (inputFrame) {
        QMargins margins;
        int spacing = 0;
        if (QLayout *layout = inputFrame->layout()) {
            margins = layout->contentsMargins();
            spacing = layout->spacing();
            delete layout;
        }
        VeskUILoader::insertWidget(inputFrame, m_input);
        // If the frame has a layout after insertion, it gets the old margins and spacing; a
        // negative spacing becomes 0.
        if (QLayout *layout = inputFrame->layout()) {
            layout->setContentsMargins(margins);
            layout->setSpacing(qMax(0, spacing));
        }
    }
    m_input->setObjectName(QStringLiteral("ChatWindow_Input"));
    // Focusing the form focuses the input instead.
    m_form->setFocusProxy(m_input);

    // The style buttons become toggles; their checked state is the format that sendMessage and
    // updateStyle read.
    for (QAbstractButton *button : {m_boldButton, m_italicButton, m_underlineButton})
        if (button)
            button->setCheckable(true);
    if (m_colorButton)
        connect(m_colorButton, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::changeColor);
    if (m_boldButton)
        connect(m_boldButton, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::setBold);
    if (m_italicButton)
        connect(m_italicButton, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::setItalic);
    if (m_underlineButton)
        connect(m_underlineButton, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::setUnderline);
    // Connected before the boxes are filled. Filling and selecting below fire these slots, and
    // each updateStyle writes every format setting, so the stored values are first read into
    // locals.
    if (m_sizeBox)
        connect(m_sizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this] { fontSizeChanged(m_sizeBox->currentText()); });
    if (m_familyBox)
        connect(m_familyBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this] { fontFamilyChanged(m_familyBox->currentText()); });

    // Without a screen the defaults assume 800 by 600. On a 1920 by 1040 area, the default 500 by
    // 400 window lands at x 710, y 320.
    const QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 800, 600);
    // All settings are read in one call, each with the default given here.
    const QHash<QString, VeskField> stored = settings()->readGlobalSettings({
        check("add_to_archive_conferences", false),
        check("enter_sends", true),
        spin("geometry/conference/height", 400),
        spin("geometry/conference/width", 500),
        spin("geometry/conference/y", desktop.height() / 2 - 200),
        spin("geometry/conference/x", desktop.width() / 2 - 250),
        check("chat_show_emoticons", true),
        text("text_color", QStringLiteral("#000000")),
        text("text_font", QStringLiteral("Arial")),
        text("text_size", QStringLiteral("10")),
        check("text_underline", false),
        check("text_italic", false),
        check("text_bold", false),
        VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QString(), 32767),
    });
    // A key missing from the result gives a default-made field.
    const auto value = [&stored](const char *key) { return stored.value(QLatin1String(key)); };

    if (m_boldButton)
        m_boldButton->setChecked(value("text_bold").isChecked());
    if (m_italicButton)
        m_italicButton->setChecked(value("text_italic").isChecked());
    if (m_underlineButton)
        m_underlineButton->setChecked(value("text_underline").isChecked());
    // A value missing from its list would be written back empty, and later sent as size 0.
    QString size = value("text_size").getText();
    if (!sizeList().contains(size))
        size = QStringLiteral("10");
    QString family = value("text_font").getText();
    if (!familyList().contains(family))
        family = QStringLiteral("Arial");
    // Color text that does not parse falls back to black.
    const QColor color(value("text_color").getText());
    m_textColor = color.isValid() ? color : QColor(0, 0, 0);
    updateColorButton();
    m_input->setTextColor(m_textColor);

    if (m_sizeBox) {
        m_sizeBox->addItems(sizeList());
        // Selecting the stored size fires fontSizeChanged, which sets the input's point size and
        // stores the size again.
        m_sizeBox->setCurrentIndex(m_sizeBox->findText(size));
    }
    // Applies the restored checked states to the input; each call also goes through updateStyle,
    // which records m_inputFormat.
    setBold();
    setItalic();
    setUnderline();
    if (m_familyBox) {
        m_familyBox->addItems(familyList());
        m_familyBox->setCurrentIndex(m_familyBox->findText(family));
    }

    // Builds the title once with a count of 0 so the window never shows an empty title.
    applyTitle();
    // Runs before any member is added, so the member actions exist for the first entries.
    changePrivileges(privileges);

    m_browser = new VeskChatBrowser(m_form, m_input);
    if (browserHost)
        VeskUILoader::insertWidget(browserHost, m_browser);
    m_emoticonsButton = part<QToolButton>(m_form, "ChatWindow_EmoticonsButton");
    QToolButton *clearButton = part<QToolButton>(m_form, "ChatWindow_ClearButton");

    // Decides in eventFilter whether a plain Enter sends or breaks the line.
    m_enterSends = value("enter_sends").isChecked();
    if (m_enterSendsButton) {
        m_enterSendsButton->setCheckable(true);
        m_enterSendsButton->setChecked(m_enterSends);
    }
    // The topic frame stays hidden until setTopic receives a non-empty topic.
    if (m_topicFrame)
        m_topicFrame->hide();

    auto *closeShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
    auto *sendShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    sendShortcut->setContext(Qt::WindowShortcut);
    connect(sendShortcut, &QShortcut::activated, this, &VeskConferenceChatWindowPrivate::sendMessage);
    // Registering hands these shortcuts to the shortcuts manager under their stored names; the
    // destructor releases them.
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::Close.storedName(), closeShortcut);
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::SendMessage.storedName(), sendShortcut);
    // The platform Close key and Escape also close the window; a standard key with no binding on
    // the platform is empty and skipped.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        if (key.isEmpty())
            continue;
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    // textChanged puts the chosen format back whenever the input becomes empty.
    connect(m_input, &QTextEdit::textChanged, this, &VeskConferenceChatWindowPrivate::textChanged);
    if (m_enterSendsButton)
        connect(m_enterSendsButton, &QToolButton::toggled, this,
                &VeskConferenceChatWindowPrivate::enterSendsButtonToggled);
    if (m_emoticonsButton)
        connect(m_emoticonsButton, &QToolButton::clicked, this, &VeskConferenceChatWindowPrivate::openEmoWindow);
    if (clearButton)
        connect(clearButton, &QToolButton::clicked, this, &VeskConferenceChatWindowPrivate::clearMessages);
    if (sendButton)
        connect(sendButton, &QAbstractButton::clicked, this, &VeskConferenceChatWindowPrivate::sendMessage);

    m_chat = std::make_unique<VeskStyledChat>(m_browser);
    m_chat->loadEmoticons(account ? account->getProtocolName() : QString());
    const QString chatNick = value("chat_nick").getText();
    // The shown nick is chat_nick, or the room nick when that setting is empty. receivedMessage
    // compares ids with m_ownNick, not with this shown nick.
    m_chat->setVariables(m_ownNick, chatNick.isEmpty() ? m_ownNick : chatNick,
                         account ? account->getCurrentAvatarPath() : QString(), QString(), QString(), QString(),
                         QString(), QString(), value("chat_show_emoticons").isChecked(), true, 0);
    // Starts from an empty view and rebuilds its page before the first participants arrive.
    m_chat->clearMessages();
    m_chat->reloadHtml();

    // However long the construction took, the members present at the start joined nothing.
    for (const VeskBuddy &member : qAsConst(m_initialMembers))
        addParticipant(member, 0, QString(), false);
    // The window opens with its count.
    applyTitle();

    if (m_members)
        connect(m_members, &QListWidget::itemActivated, this, &VeskConferenceChatWindowPrivate::openChatWindow);
    // Pasted text arrives plain. The filter then takes Enter before the edit sees it.
    m_input->setAcceptRichText(false);
    m_input->installEventFilter(this);
    m_input->setFocus(Qt::OtherFocusReason);

    // Restores the last closed window's frame position and client size, as closeEvent stored them.
    m_geometry =
        QRect(value("geometry/conference/x").getIntValue(), value("geometry/conference/y").getIntValue(),
              value("geometry/conference/width").getIntValue(), value("geometry/conference/height").getIntValue());
    VeskGuiUtils::restoreGeometry(m_geometry, this);

    // Logging starts at once when the archive setting is on; toggleLogging also relabels the
    // logging action.
    if (value("add_to_archive_conferences").isChecked())
        toggleLogging();
    show();
}

VeskConferenceChatWindowPrivate::~VeskConferenceChatWindowPrivate()
{
    // The manager may already be gone when the window is destroyed, hence the check of its static
    // instance.
    if (VeskShortcutsManager::instance)
        VeskShortcutsManager::instance->releaseShortcuts(this);
    // The input outlives this part of the window: it must call nothing here any more.
    m_input->removeEventFilter(this);
    // The input is no longer watched or connected here, so its later events and signals reach
    // nothing in this window.
    disconnect(m_input, nullptr, this, nullptr);
    delete m_kickForm;
    delete m_usersForm;
    // The renderer goes before the view it draws on.
    m_chat.reset();
}

// Every protocol call goes through this. Once the guard reports the account gone, it answers null,
// and callers stop.
VeskAccountConnection *VeskConferenceChatWindowPrivate::account() const
{
    return m_accountGuard->isAlive() ? m_account : nullptr;
}

void VeskConferenceChatWindowPrivate::flashTaskbar(int msec)
{
    VeskGuiUtils::alert(this, msec);
}

// Example: 300 joins in one turn of the event loop set the title once, not 300 times.
void VeskConferenceChatWindowPrivate::setTitle()
{
    // Members join many at a time (all of them on entering a busy room), and setting a
    // window's title costs as much as the rest of a join: the title follows the count once
    // per turn of the event loop.
    if (m_titlePending)
        return;
    m_titlePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // applyTitle may already have run directly, for example from the constructor, and
            // cleared the flag; then the queued call does nothing.
            if (m_titlePending)
                applyTitle();
        },
        Qt::QueuedConnection);
}

// Example: name "Lobby", id "r1", no caption and the untranslated text give head "Lobby(r1)
// buddies: " and an empty tail; with 12 members the title reads "Lobby(r1) buddies: 12". A
// translation without the count's placeholder gives a title without the count.
void VeskConferenceChatWindowPrivate::applyTitle()
{
    m_titlePending = false;
    // Name, id and caption never change: the title is made once around the count, which
    // alone changes on each join. The cleaned texts hold no control character, so U+0001
    // marks the count's place whatever order the translation puts the parts in.
    if (!m_titleMade) {
        const QFontMetrics metrics(font());
        const QString name = VeskGuiUtils::singleLineRemoteText(m_roomName, metrics);
        const QString id = VeskGuiUtils::singleLineRemoteText(m_roomId, metrics);
        const QString caption = VeskGuiUtils::singleLineRemoteText(m_roomCaption, metrics);
        const QString marker(QChar(0x0001));
        const QString title = !m_roomCaption.isEmpty()
            ? translated("%1(%2), %3, buddies: %4", "vesk chats").arg(name, id, caption, marker)
            : translated("%1(%2) buddies: %3", "vesk chats").arg(name, id, marker);
        const int at = title.indexOf(marker);
        m_titleHead = at < 0 ? title : title.left(at);
        m_titleTail = at < 0 ? QString() : title.mid(at + 1);
        m_titleCounted = at >= 0;
        m_titleMade = true;
    }
    setWindowTitle(m_titleCounted ? m_titleHead + QString::number(m_memberCount) + m_titleTail : m_titleHead);
}

// The frame's position with the client's size: what restoreGeometry applies, so a reopened
// window lands where this one was.
void VeskConferenceChatWindowPrivate::moveEvent(QMoveEvent *event)
{
    m_geometry = VeskGuiUtils::place(this);
    QMainWindow::moveEvent(event);
}

void VeskConferenceChatWindowPrivate::resizeEvent(QResizeEvent *event)
{
    // Resizing keeps the same record as moving, so the stored size is always the latest.
    m_geometry = VeskGuiUtils::place(this);
    QMainWindow::resizeEvent(event);
}

void VeskConferenceChatWindowPrivate::closeEvent(QCloseEvent *event)
{
    // Geometry is written on every close. Without a move or resize, m_geometry is whatever was
    // restored in the constructor.
    settings()->writeGlobalSettings({spin("geometry/conference/x", m_geometry.left()),
                                     spin("geometry/conference/y", m_geometry.top()),
                                     spin("geometry/conference/width", m_geometry.width()),
                                     spin("geometry/conference/height", m_geometry.height())});
    if (m_logging)
        finishArchive();
    event->accept();
    // The manager deletes this window on leaveConference: tell it once the close is over.
    if (!m_leavePending) {
        m_leavePending = true;
        QMetaObject::invokeMethod(
            this, [this] { emitLeave(); }, Qt::QueuedConnection);
    }
}

void VeskConferenceChatWindowPrivate::emitLeave()
{
    // The account may be gone by now; the signal then carries null.
    emit leaveConference(account(), m_roomId);
}

// ---------------------------------------------------------------------------------------
// Participants.

int VeskConferenceChatWindowPrivate::insertRow(const QCollatorSortKey &key) const
{
    int low = 0;
    int high = int(m_sortKeys.size());
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_sortKeys[middle].compare(key) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void VeskConferenceChatWindowPrivate::addBuddy(const VeskBuddy &participant, int role, const QString &extra)
{
    addParticipant(participant, role, extra, true);
}

// Joins from the constructor pass joined false, protocol joins pass true. Only a first arrival of
// an id counts: a repeated id returns before touching the renderer, the archive or the count.
void VeskConferenceChatWindowPrivate::addParticipant(const VeskBuddy &participant, int role, const QString &extra,
                                                     bool joined)
{
    QString avatar;
    QString id;
    if (participant.getType() == VeskBuddy::Contact) {
        // What buddyAvatarPath and buddyId give a contact, through one handle.
        const VeskBuddyContact contact(participant);
        avatar = contact.getAvatarPath();
        id = contact.getId();
    } else {
        avatar = buddyAvatarPath(participant);
        id = buddyId(participant);
    }
    const QString name = participant.getDisplay();
    // Participants are told apart by id; two may share a name. (Without a member list the
    // id keeps no entry.)
    QListWidgetItem *&listed = m_entries[id];
    if (listed)
        return;
    // An empty avatar path means the theme's default picture; the flag picks the shortcut icon
    // below.
    const bool themePicture = avatar.isEmpty();
    if (themePicture)
        avatar = m_defaultAvatar;
    m_chat->addBuddy(id, name, avatar);

    if (m_members) {
        // One icon per file: each of its own would read and decode the picture again. Most
        // members show the theme's picture: its icon is found without hashing its path.
        QIcon icon = m_themeIcon;
        // The theme icon is looked up once. After that, members with the theme picture reuse
        // m_themeIcon without a hash lookup.
        if (!themePicture || !m_themeIconMade) {
            auto found = m_icons.find(avatar);
            if (found == m_icons.end())
                found = m_icons.insert(avatar, QIcon(avatar));
            icon = found.value();
            if (themePicture) {
                m_themeIcon = icon;
                m_themeIconMade = true;
            }
        }
        // The list elides long names itself.
        const QString text = singleLineText(name);
        const EntryLook &look = entryLook(role);
        auto *entry = new MemberEntry(icon, text, id, look.font, look.foreground);
        if (!extra.isEmpty())
            entry->setToolTip(plainToolTip(extra));
        // The key comes from the text shown, and the key and entry go in at the same row, keeping
        // m_sortKeys and the list rows in step.
        QCollatorSortKey key = m_collator.sortKey(text);
        const int row = insertRow(key);
        m_members->insertItem(row, entry);
        m_sortKeys.insert(row, std::move(key));
        listed = entry;
    }

    // A join line appears only for protocol joins after the quiet period; the names present at
    // entry never make one.
    if (joined && m_created.elapsed() > VeskTimeScale::interval(QuietPeriodMsec)) {
        if (!extra.isEmpty())
            addInfoLine(translated("%1[%2] joined chat", "chats").arg(name, extra));
        else
            addInfoLine(translated("%1 joined chat", "chats").arg(name));
    }
    if (m_logging) {
        if (VeskArchiveManager *archive = VeskArchiveManager::getInstance())
            if (VeskAccountConnection *acc = account())
                archive->conferenceAddReceipent(m_roomId, acc->getUid(), acc->getProtocolName(), name);
    }
    // The count rises even without a member list, and the title update is queued, not applied.
    ++m_memberCount;
    setTitle();
}

void VeskConferenceChatWindowPrivate::changeBuddy(const VeskBuddy &participant, int role)
{
    // An id with no entry, including any id when there is no member list, is ignored.
    if (QListWidgetItem *entry = m_entries.value(buddyId(participant)))
        setBuddyColor(entry, role);
}

void VeskConferenceChatWindowPrivate::removeBuddy(const VeskBuddy &participant, const QString &extra)
{
    // An empty id means this user left. Then the input turns read-only, Enter is no longer
    // handled, and the archive is finished.
    const QString id = buddyId(participant);
    if (!id.isEmpty()) {
        m_chat->removeBuddy(id);
        const QString name = participant.getDisplay();
        // The left line is written even for an id that has no entry.
        if (!extra.isEmpty())
            addInfoLine(translated("%1[%2] left chat", "chats").arg(name, extra));
        else
            addInfoLine(translated("%1 left chat", "chats").arg(name));
        if (QListWidgetItem *entry = m_entries.take(id)) {
            // The row is found before the entry is deleted, so the matching sort key is removed
            // from the same position. The count drops only for a listed entry.
            m_sortKeys.remove(m_members->row(entry));
            delete entry;
            --m_memberCount;
        }
        setTitle();
        return;
    }
    addInfoLine(translated("You've left chat", "chats"));
    m_input->removeEventFilter(this);
    m_input->setReadOnly(true);
    if (m_logging)
        finishArchive();
}

void VeskConferenceChatWindowPrivate::setBuddyColor(QListWidgetItem *entry, int role)
{
    // setFont and setForeground store the values on the entry itself, and MemberEntry::data
    // returns them before its constructor's font and brush.
    const EntryLook &look = entryLook(role);
    entry->setFont(look.font);
    entry->setForeground(look.foreground);
}

// Roles 1 and 6 are matched by number; each role not listed gets normal weight in black. Each
// role's font and brush are made once and kept in m_looks.
const VeskConferenceChatWindowPrivate::EntryLook &VeskConferenceChatWindowPrivate::entryLook(int role)
{
    // Made once per role: a font and a brush of their own for every entry cost more than
    // the rest of a join.
    auto look = m_looks.find(role);
    if (look != m_looks.end())
        return *look;
    int weight = QFont::Normal;
    QColor color(0, 0, 0);
    switch (role) {
    case 1:
        weight = QFont::Bold;
        break;
    case VeskConferenceUserStatus::Owner:
        weight = QFont::Bold;
        color = QColor(255, 0, 0);
        break;
    case VeskConferenceUserStatus::Admin:
        weight = QFont::Bold;
        color = QColor(0, 128, 0);
        break;
    case 6:
        weight = QFont::Bold;
        color = QColor(123, 2, 127);
        break;
    default:
        break;
    }
    // An entry's font sets only the weight; the rest comes from the list.
    QFont font;
    font.setWeight(weight);
    return *m_looks.insert(role, {font, QBrush(color)});
}

void VeskConferenceChatWindowPrivate::openChatWindow(QListWidgetItem *entry)
{
    VeskAccountConnection *acc = account();
    if (!entry || !acc)
        return;
    // The id comes from the entry's UserRole. Activation needs a live account.
    emit openChatWindowWithBuddy(entry->data(Qt::UserRole).toString(), acc, m_roomId);
}

// ---------------------------------------------------------------------------------------
// Messages, topic and logging.

void VeskConferenceChatWindowPrivate::followEndIfAtBottom()
{
    // Turns auto-scroll on only when the view already shows the end; a reader scrolled up is not
    // pulled down. It never turns auto-scroll off.
    QWebFrame *frame = m_browser->page()->mainFrame();
    if (frame->scrollBarValue(Qt::Vertical) >= frame->scrollBarMaximum(Qt::Vertical))
        m_browser->setAutoScroll(true);
}

void VeskConferenceChatWindowPrivate::addInfoLine(const QString &line)
{
    followEndIfAtBottom();
    // Info lines take the current time and are also archived as notices while logging is on.
    m_chat->addMessage(VeskChatMessage(line, QDateTime::currentDateTime(), VeskChatWindow::InfoMessage, QString(),
                                       QList<VeskTextFormat>(), true),
                       true);
    archive(QString(), line, VeskArchiveBackendConversationEntry::Notice);
}

void VeskConferenceChatWindowPrivate::archive(const QString &sender, const QString &line, int type)
{
    // Does nothing while logging is off or when the archive or account is missing; the null time
    // is passed on as given.
    if (!m_logging)
        return;
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskAccountConnection *acc = account();
    if (!archive || !acc)
        return;
    archive->conferenceAddMessage(m_roomId, acc->getUid(), acc->getProtocolName(), sender, line,
                                  VeskArchiveBackendConversationEntry::Type(type), QDateTime(), m_roomName);
}

// Leaves m_logging as it is: closeEvent and removeBuddy call this with logging still on.
void VeskConferenceChatWindowPrivate::finishArchive()
{
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskAccountConnection *acc = account();
    if (archive && acc)
        archive->conferenceFinish(m_roomId, acc->getUid(), acc->getProtocolName());
}

void VeskConferenceChatWindowPrivate::receivedMessage(VeskBuddy sender, QString text, const QString &stamp,
                                                      QList<VeskTextFormat> formats)
{
    // An empty id makes an info line, an id equal to the room nick makes an own line, and any
    // other id makes a buddy line.
    const QString id = buddyId(sender);
    int style = VeskChatWindow::BuddyMessage;
    if (id.isEmpty())
        style = VeskChatWindow::InfoMessage;
    else if (id == m_ownNick)
        style = VeskChatWindow::MyMessage;

    if (style == VeskChatWindow::MyMessage) {
        archive(m_ownNick, text, VeskArchiveBackendConversationEntry::Sent);
    } else if (style == VeskChatWindow::InfoMessage) {
        archive(QString(), text, VeskArchiveBackendConversationEntry::Notice);
    } else {
        const QString name = sender.getDisplay();
        // A buddy line whose sender has no display name is shown but not archived.
        if (!name.isEmpty())
            archive(name, text, VeskArchiveBackendConversationEntry::Received);
    }

    // A stamp that does not parse gives the current local time.
    QDateTime time = messageStampTime(stamp);
    time = time.isValid() ? time.toLocalTime() : QDateTime::currentDateTime();
    // The formatting setting is read for each message, so a change applies from the next line on.
    const bool plain = settings()->readGlobalSetting(check("disable_chats_formatting", false)).isChecked();
    m_chat->addMessage(VeskChatMessage(text, time, style, id, plain ? QList<VeskTextFormat>() : formats, true), true);
}

void VeskConferenceChatWindowPrivate::sentMessage(QString text)
{
    // Own lines are archived under the room nick, whatever nick is shown.
    archive(m_ownNick, text, VeskArchiveBackendConversationEntry::Sent);
    m_chat->addMessage(VeskChatMessage(text, QDateTime::currentDateTime(), VeskChatWindow::MyMessage, QString(),
                                       QList<VeskTextFormat>(), true),
                       true);
    // Also past a found word's selection, which holds the view still for others' lines.
    m_browser->showEnd();
}

void VeskConferenceChatWindowPrivate::setTopic(QString topic)
{
    followEndIfAtBottom();
    // The line is shown and archived for every call, even when the topic is empty.
    const QString line = translated("topic changed to %1", "chats").arg(topic);
    m_chat->addMessage(VeskChatMessage(line, QDateTime::currentDateTime(), VeskChatWindow::InfoMessage,
                                       QStringLiteral("system"), QList<VeskTextFormat>(), true),
                       true);
    archive(QString(), line, VeskArchiveBackendConversationEntry::Notice);
    m_topic = topic;
    if (m_topicFrame)
        m_topicFrame->setVisible(!topic.isEmpty());
    if (m_topicLabel) {
        // Plain text, so markup in a topic shows literally.
        m_topicLabel->setTextFormat(Qt::PlainText);
        m_topicLabel->setText(topic);
    }
}

void VeskConferenceChatWindowPrivate::changeTopic()
{
    // Needs a live account; the widget receives the last topic passed to setTopic.
    if (VeskAccountConnection *acc = account())
        new VeskTopicChangeWidget(acc, m_roomId, this, m_topic);
}

void VeskConferenceChatWindowPrivate::toggleLogging()
{
    // Turning logging off finishes the archive. Turning it on starts nothing here: archive()
    // simply begins writing while m_logging is true. The action's text always names the next step.
    if (m_logging) {
        finishArchive();
        if (m_loggingAction)
            m_loggingAction->setText(translated("start logging", "nc"));
    } else if (m_loggingAction) {
        m_loggingAction->setText(translated("stop logging", "nc"));
    }
    m_logging = !m_logging;
}

// ---------------------------------------------------------------------------------------
// Input and the own text format.

void VeskConferenceChatWindowPrivate::sendMessage()
{
    // An empty input or a lost account sends nothing and keeps the input's text.
    const QString message = m_input->toPlainText();
    VeskAccountConnection *acc = account();
    if (message.isEmpty() || !acc)
        return;
    // One run covers the whole message. For "hi" in bold red Arial 10 the run is start 0, length
    // 2, color "#ff0000", size 10, family Arial, style Bold.
    VeskTextFormat run;
    run.start = 0;
    run.length = message.size();
    run.color = m_textColor.name();
    run.size = m_sizeBox ? m_sizeBox->currentText().toInt() : 0;
    run.family = m_familyBox ? m_familyBox->currentText() : QString();
    run.style = 0;
    if (m_boldButton && m_boldButton->isChecked())
        run.style |= VeskTextFormat::Bold;
    if (m_italicButton && m_italicButton->isChecked())
        run.style |= VeskTextFormat::Italic;
    if (m_underlineButton && m_underlineButton->isChecked())
        run.style |= VeskTextFormat::Underline;
    // The view gets the line only through sentMessage; here the text is emitted and the input
    // cleared.
    emit messageAboutToBeSend(acc, m_roomId, message, {run});
    m_browser->setAutoScroll(true);
    m_input->clear();
}

bool VeskConferenceChatWindowPrivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_input || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Ignoring KeypadModifier makes keypad Enter act like Return. "single" means exactly one of
    // Shift, Ctrl or Alt.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool single =
        modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier;
    // With Enter sending on, plain Enter sends and Shift+Enter breaks the line; with it off, plain
    // Enter breaks the line and Ctrl+Enter sends. Two modifiers act like none.
    if (single == m_enterSends)
        m_input->insertPlainText(QStringLiteral("\n"));
    else
        sendMessage();
    // Enter is always consumed, so the edit never adds its own line break.
    return true;
}

void VeskConferenceChatWindowPrivate::enterSendsButtonToggled(bool state)
{
    m_enterSends = state;
    m_input->setFocus(Qt::OtherFocusReason);
    // Stored at once, so the next window opened starts with this choice.
    settings()->writeGlobalSetting(check("enter_sends", state));
}

void VeskConferenceChatWindowPrivate::setBold()
{
    // Applies to the input's current format only; updateStyle then stores it.
    m_input->setFontWeight(m_boldButton && m_boldButton->isChecked() ? QFont::Bold : QFont::Normal);
    updateStyle();
}

void VeskConferenceChatWindowPrivate::setItalic()
{
    m_input->setFontItalic(m_italicButton && m_italicButton->isChecked());
    updateStyle();
}

void VeskConferenceChatWindowPrivate::setUnderline()
{
    m_input->setFontUnderline(m_underlineButton && m_underlineButton->isChecked());
    updateStyle();
}

void VeskConferenceChatWindowPrivate::fontFamilyChanged(QString family)
{
    m_input->setFontFamily(family);
    updateStyle();
}

void VeskConferenceChatWindowPrivate::fontSizeChanged(QString size)
{
    // An empty or non-numeric size gives 0 and leaves the point size unchanged, but it is still
    // stored.
    const int points = size.toInt();
    if (points > 0)
        m_input->setFontPointSize(points);
    updateStyle();
}

void VeskConferenceChatWindowPrivate::changeColor()
{
    QColorDialog dialog(m_textColor, this);
    // A cancelled dialog keeps the old color, but updateStyle still runs, refocusing the input and
    // rewriting the settings.
    if (VeskModalRunner::run(&dialog) == QDialog::Accepted) {
        // What the user chose: selectedColor is only filled by the dialog's own exec.
        const QColor color = dialog.currentColor();
        if (color.isValid()) {
            m_textColor = color;
            updateColorButton();
            m_input->setTextColor(color);
        }
    }
    updateStyle();
}

void VeskConferenceChatWindowPrivate::updateColorButton()
{
    if (!m_colorButton)
        return;
    // A button without an icon size gets a 16 by 16 swatch.
    QSize size = m_colorButton->iconSize();
    if (size.isEmpty())
        size = QSize(16, 16);
    QPixmap pixmap(size);
    pixmap.fill(m_textColor);
    m_colorButton->setIcon(QIcon(pixmap));
}

void VeskConferenceChatWindowPrivate::updateStyle()
{
    // Each format control ends here, so focus returns to the input after a click and all six
    // format settings are written together.
    m_input->setFocus(Qt::OtherFocusReason);
    const auto checked = [](QAbstractButton *button) { return button && button->isChecked(); };
    settings()->writeGlobalSettings({
        check("text_bold", checked(m_boldButton)),
        check("text_italic", checked(m_italicButton)),
        check("text_underline", checked(m_underlineButton)),
        text("text_size", m_sizeBox ? m_sizeBox->currentText() : QString()),
        text("text_font", m_familyBox ? m_familyBox->currentText() : QString()),
        text("text_color", m_textColor.name()),
    });
    // Existing text is set again as plain text with the cursor moved to its end; an empty input is
    // left alone.
    if (!m_input->toPlainText().isEmpty()) {
        m_input->setPlainText(m_input->toPlainText());
        m_input->moveCursor(QTextCursor::End);
    }
    // Saved for textChanged, which restores this format whenever the input becomes empty.
    m_inputFormat = m_input->currentCharFormat();
}

// An emptied input gets m_inputFormat back, so the next text keeps the chosen weight, style, size,
// family and color.
void VeskConferenceChatWindowPrivate::textChanged()
{
    // Asked at every key: the document answers without copying out a text that may be long.
    if (m_input->document()->isEmpty())
        m_input->setCurrentCharFormat(m_inputFormat);
}

void VeskConferenceChatWindowPrivate::clearMessages()
{
    // Asking is on by default, and the question's default button is Yes.
    if (settings()->readGlobalSetting(check("chat_clear_ask", true)).isChecked()) {
        if (VeskMessageBox::question(translated("Clear conversation", "nc"),
                                     translated("Do you want to clear current conversation?", "nc"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
    }
    m_chat->clearMessages();
    m_chat->reloadHtml();
}

void VeskConferenceChatWindowPrivate::openEmoWindow()
{
    // The chooser comes from the renderer and may be shared; a null one opens nothing.
    VeskChooseEmoticon *chooser = m_chat->getEmoticonWidget();
    m_emoticonChooser = chooser;
    if (!chooser)
        return;
    // Set on every opening because emoClicked clears the input after each click.
    chooser->setInput(m_input);
    QPoint at = m_emoticonsButton ? m_emoticonsButton->mapToGlobal(QPoint(0, m_emoticonsButton->height()))
                                  : mapToGlobal(QPoint(0, 0));
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QRect wanted(at, chooser->sizeHint());
        // The pop-up opens under the button and is kept inside the screen's available area. With
        // an area from 0 to 1919 and a 300-wide chooser, x 1800 becomes 1619. qMax keeps the bound
        // valid when the chooser is wider than the area.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - wanted.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - wanted.height())));
    }
    chooser->move(at);
    chooser->show();
}
