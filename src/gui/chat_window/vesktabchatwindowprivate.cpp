/*
 * Gathers chat windows into one tabbed main window: each chat's central widget (its page) is moved
 * into a tab, while the chat object itself stays where it is. `m_pages` maps each page to its chat
 * for every open tab. `m_linked` weakly remembers every chat that was ever added, so the
 * destructor can hand pages back. Adding hides the chat's own window. Removing drops the tab,
 * marks the chat closed and closes the container once no tab is left. Detaching gives the page
 * back and shows the chat alone. Geometry comes from the global settings at construction and is
 * tracked on every move and resize.
 */
#include "vesktabchatwindowprivate.h"

#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "vesktabwidget.h"
#include "vesktextedit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <climits>

namespace {

// The manager returned here is dropped. The call comes first so that the static private pointer is
// only read after the manager has been obtained.
VeskSettingsManagerPrivate *store()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// The main window's settings writer uses the same keys.
const QString geometryPrefix = QStringLiteral("geometry/geometry/tabs/");

// An unlabelled spin-box field whose bounds span the whole int range, so any stored coordinate,
// including a negative one, is accepted.
VeskField numberField(const QString &key, int value)
{
    return VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, value);
}

// Fits text that comes from the remote side onto one line, measured with the widget's font.
QString remoteLabel(const QString &text, const QWidget *widget)
{
    return VeskGuiUtils::singleLineRemoteText(text, widget->fontMetrics());
}

// A page without a layout is left untouched.
void setPageMargins(QWidget *page, const QMargins &margins)
{
    if (QLayout *layout = page->layout())
        layout->setContentsMargins(margins);
}

} // namespace

VeskTabChatWindowPrivate::VeskTabChatWindowPrivate(QWidget *parent)
    : QMainWindow(parent)
    , m_tabs(new VeskTabWidget(this))
{
    setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_tabs);
    setWindowIcon(
        QIcon(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/veskico.png")));

    connect(m_tabs, &VeskTabWidget::tabDetached, this, &VeskTabChatWindowPrivate::tabDetached);
    connect(m_tabs, &VeskTabWidget::tabClosed, this, &VeskTabChatWindowPrivate::tabClosed);
    connect(m_tabs, &VeskTabWidget::tabChanged, this, &VeskTabChatWindowPrivate::tabChanged);

    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    // Builds a window-wide shortcut that calls the named slot. The shortcuts manager then holds it
    // under its stored name.
    auto makeShortcut = [this](const char *key, const char *member) {
        auto *shortcut =
            new QShortcut(QKeySequence(QString::fromLatin1(key)), this, member, nullptr, Qt::WindowShortcut);
        // A chat's entry may come with the same key; the chat shown says so.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, shortcut] {
            if (VeskChatWindow *chat = currentChatWindow())
                chat->d->tellKeyShared(shortcut);
        });
        return shortcut;
    };
    shortcuts->setShortcut(
        VeskShortcutActions::OpenLastClosedChat.storedName(),
        makeShortcut(VeskShortcutActions::OpenLastClosedChat.defaultKey, SLOT(openLastClosedChat())));
    shortcuts->setShortcut(VeskShortcutActions::SendMessageInTabs.storedName(),
                           makeShortcut(VeskShortcutActions::SendMessageInTabs.defaultKey, SLOT(beforeSendMessage())));

    // Without a screen the area is empty, so the default position becomes (-250, -200). On a
    // 1920×1080 area it is (710, 340), which centres the default 500×400 window.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QHash<QString, VeskField> stored = store()->readGlobalSettings({
        numberField(geometryPrefix + QStringLiteral("/x"), area.width() / 2 - 250),
        numberField(geometryPrefix + QStringLiteral("/y"), area.height() / 2 - 200),
        numberField(geometryPrefix + QStringLiteral("/width"), 500),
        numberField(geometryPrefix + QStringLiteral("/height"), 400),
        VeskField::checkBox(QString(), geometryPrefix + QStringLiteral("/maximized"), false),
    });
    m_lastGeometry = QRect(stored.value(geometryPrefix + QStringLiteral("/x")).getIntValue(),
                           stored.value(geometryPrefix + QStringLiteral("/y")).getIntValue(),
                           stored.value(geometryPrefix + QStringLiteral("/width")).getIntValue(),
                           stored.value(geometryPrefix + QStringLiteral("/height")).getIntValue());
    m_maximized = stored.value(geometryPrefix + QStringLiteral("/maximized")).isChecked();
    VeskGuiUtils::restoreGeometry(m_lastGeometry, this);

    new QShortcut(QKeySequence(Qt::Key_Escape), this, SLOT(hideOrClose()), nullptr, Qt::WindowShortcut);
}

// The tab widget is disconnected first, so tab signals raised during teardown reach no slot of
// this half-destroyed window.
VeskTabChatWindowPrivate::~VeskTabChatWindowPrivate()
{
    VeskShortcutsManager::getInstance()->releaseShortcuts(this);
    m_tabs->disconnect(this);
    // The pages belong to their chats, which outlive the container here.
    for (const QPointer<VeskChatWindowPrivate> &d : qAsConst(m_linked)) {
        // Chats that are gone, or that now sit in another container, are skipped.
        if (!d || d->m_tabContainer != this)
            continue;
        if (d->m_form->parent() != d) {
            d->m_form->hide();
            d->m_form->setParent(d);
        }
        d->m_tabContainer = nullptr;
    }
}

// Unlike removeChatWindow, the chat is not marked closed and an empty container stays open. With a
// null chat, removeAll drops the entries whose chat has already been destroyed, since those
// compare equal to null.
void VeskTabChatWindowPrivate::forgetChatWindow(VeskChatWindow *chat)
{
    if (QWidget *page = pageOf(chat)) {
        m_pages.remove(page);
        m_tabs->removeTab(page);
    }
    m_linked.removeAll(chat ? chat->d : nullptr);
}

// A reverse lookup over every tab; it returns null for a null or untabbed chat.
QWidget *VeskTabChatWindowPrivate::pageOf(VeskChatWindow *chat) const
{
    return chat ? m_pages.key(chat, nullptr) : nullptr;
}

void VeskTabChatWindowPrivate::addChatWindow(VeskChatWindow *chat)
{
    // Adding a null chat, or one that already has a tab, does nothing.
    if (!chat || pageOf(chat))
        return;
    VeskChatWindowPrivate *d = chat->d;
    QWidget *page = d->m_form;
    // Only the first page ever added gives its layout margins to the container. Every page then
    // loses its own, so the tabbed content keeps the same outer spacing. Detach and close give the
    // container's margins back to the page.
    if (m_marginsToTake) {
        if (QLayout *layout = page->layout())
            setContentsMargins(layout->contentsMargins());
        m_marginsToTake = false;
    }
    setPageMargins(page, QMargins());
    d->setClosed(false);
    m_pages.insert(page, chat);
    // takeCentralWidget removes the page from the chat's own main window without deleting it,
    // before the page is reparented here.
    if (d->centralWidget() == page)
        d->takeCentralWidget();
    // The chat lives in its tab from now on, not in a window of its own left empty.
    if (d->isVisible())
        d->hide();
    page->setParent(this);
    d->m_tabContainer = this;
    if (!m_linked.contains(d))
        m_linked.append(d);

    const VeskBuddy buddy = chat->getBuddy();
    m_tabs->addTab(remoteLabel(buddy.getDisplay(), this), page);
    const QIcon icon = d->getBuddyIcon();
    // The first tab sets the window's title and icon. Later tabs change them only through
    // takeTitleFromCurrent.
    if (m_tabs->tabCount() == 1) {
        setWindowIcon(icon);
        setWindowTitle(VeskChatWindow::formatWindowTitle(buddy));
    }
    m_tabs->setTabIcon(icon, page, true);
    m_tabs->setTabToolTip(VeskChatWindow::formatWindowTitle(buddy), page);
}

void VeskTabChatWindowPrivate::clearWhenEmpty()
{
    if (m_tabs->tabCount() > 0)
        return;
    setWindowTitle(QString());
    setWindowIcon(QIcon());
    close();
}

// Does not ask canClose, and the page stays parented to the container.
void VeskTabChatWindowPrivate::removeChatWindow(VeskChatWindow *chat)
{
    QWidget *page = pageOf(chat);
    if (!page)
        return;
    chat->d->setClosed(true);
    m_pages.remove(page);
    m_tabs->removeTab(page);
    clearWhenEmpty();
}

void VeskTabChatWindowPrivate::detachChatWindow(VeskChatWindow *chat)
{
    QWidget *page = pageOf(chat);
    if (!page)
        return;
    // The page gets back the margins the container took, before its tab goes.
    setPageMargins(page, contentsMargins());
    removeChatWindow(chat);
    VeskChatWindowPrivate *d = chat->d;
    page->setParent(d);
    d->m_tabContainer = nullptr;
    // Receivers of the signal may destroy the chat. The guarded pointer stops the steps after it
    // from touching a deleted object.
    QPointer<VeskChatWindowPrivate> alive(d);
    emit d->addAttachChatWindow(chat);
    if (!alive)
        return;
    // The page becomes the central widget again only when the chat's window has none.
    if (!d->centralWidget()) {
        d->setCentralWidget(page);
        page->show();
    }
    d->show();
}

VeskChatWindow *VeskTabChatWindowPrivate::currentChatWindow() const
{
    return m_pages.value(m_tabs->currentWidget(), nullptr);
}

void VeskTabChatWindowPrivate::setCurrentTab(VeskChatWindow *chat)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->setCurrentWidget(page);
}

void VeskTabChatWindowPrivate::setTabIcon(const QIcon &icon, VeskChatWindow *chat, bool remember)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->setTabIcon(icon, page, remember);
}

void VeskTabChatWindowPrivate::restoreTabIcon(VeskChatWindow *chat)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->restoreTabIcon(page);
}

void VeskTabChatWindowPrivate::setTabText(const QString &text, VeskChatWindow *chat)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->setTabText(remoteLabel(text, this), page);
}

void VeskTabChatWindowPrivate::setTabTooltip(const QString &text, VeskChatWindow *chat)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->setTabToolTip(text, page);
}

void VeskTabChatWindowPrivate::writingTab(VeskChatWindow *chat, bool writing)
{
    if (QWidget *page = pageOf(chat))
        m_tabs->writingTab(page, writing);
}

// When the blinking chat is the one shown, the title and icon are refreshed before the blink
// starts.
void VeskTabChatWindowPrivate::blinkTab(VeskChatWindow *chat)
{
    QWidget *page = pageOf(chat);
    if (!page)
        return;
    if (chat == currentChatWindow())
        takeTitleFromCurrent();
    m_tabs->blinkTab(page);
}

bool VeskTabChatWindowPrivate::takeTitleFromCurrent()
{
    VeskChatWindow *chat = currentChatWindow();
    if (!chat)
        return false;
    setWindowTitle(VeskChatWindow::formatWindowTitle(chat->getBuddy()));
    setWindowIcon(chat->d->getBuddyIcon());
    return true;
}

// setMessageRead may destroy the chat's private object, so focus is given through the guarded
// pointer only if it still exists.
void VeskTabChatWindowPrivate::tabChanged(QWidget *, QWidget *current)
{
    VeskChatWindow *chat = m_pages.value(current, nullptr);
    if (!chat)
        return;
    takeTitleFromCurrent();
    QPointer<VeskChatWindowPrivate> alive(chat->d);
    chat->d->setMessageRead();
    if (alive)
        alive->m_input->setFocus(Qt::OtherFocusReason);
}

// A chat that refuses to close keeps its tab, and nothing else changes.
void VeskTabChatWindowPrivate::tabClosed(QWidget *page)
{
    VeskChatWindow *chat = m_pages.value(page, nullptr);
    if (!chat || !chat->d->canClose())
        return;
    m_tabs->removeTab(page);
    setPageMargins(page, contentsMargins());
    chat->d->setClosed(true);
    m_pages.remove(page);
    clearWhenEmpty();
}

void VeskTabChatWindowPrivate::tabDetached(QWidget *page)
{
    if (VeskChatWindow *chat = m_pages.value(page, nullptr))
        detachChatWindow(chat);
}

// Stops at the first chat whose canClose is false and makes it the current tab.
bool VeskTabChatWindowPrivate::canCloseOrHide()
{
    for (VeskChatWindow *chat : qAsConst(m_pages)) {
        if (!chat->d->canClose()) {
            setCurrentTab(chat);
            return false;
        }
    }
    return true;
}

// The setting defaults to false, so Escape closes the window. close() goes through closeEvent,
// which runs the same canClose check.
void VeskTabChatWindowPrivate::hideOrClose()
{
    const bool hides =
        store()->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("esc_hides_tabs"), false)).isChecked();
    if (!hides)
        close();
    else if (canCloseOrHide())
        hide();
}

void VeskTabChatWindowPrivate::closeEvent(QCloseEvent *e)
{
    if (!canCloseOrHide()) {
        e->ignore();
        return;
    }
    // A copy is taken because removeChatWindow removes entries from `m_pages` while the loop runs.
    const QList<VeskChatWindow *> chats = m_pages.values();
    for (VeskChatWindow *chat : chats)
        removeChatWindow(chat);
    e->accept();
}

bool VeskTabChatWindowPrivate::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        // Reactivating the window runs the tab-change path again, which marks the shown chat read
        // and focuses its input.
        tabChanged(nullptr, m_tabs->currentWidget());
        break;
    case QEvent::WindowStateChange:
        m_maximized = windowState() & Qt::WindowMaximized;
        break;
    case QEvent::Resize:
        // After the layouts have followed the new size: the splitters then hold exactly
        // the current chat's input height instead of a share scaled from it.
        QTimer::singleShot(0, this, &VeskTabChatWindowPrivate::keepInputHeight);
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

// Example: the current chat has a panes' sum of 300 + 100 = 400 and an input height of 100. Every
// tab then gets input height 100 and divideSplitter(400), whatever its own splitter held.
void VeskTabChatWindowPrivate::keepInputHeight()
{
    VeskChatWindow *current = currentChatWindow();
    if (!current)
        return;
    const int input = current->d->m_inputPaneHeight;
    // The panes' sum is what the splitter shares out, without its handle.
    const QList<int> sizes = current->d->m_splitter->sizes();
    const int height = sizes.value(0) + sizes.value(1);
    for (VeskChatWindow *chat : qAsConst(m_pages)) {
        chat->d->m_inputPaneHeight = input;
        chat->d->divideSplitter(height);
    }
}

void VeskTabChatWindowPrivate::moveEvent(QMoveEvent *e)
{
    // `m_lastGeometry` follows every move and resize, so lastGeometry() reports the latest
    // placement.
    m_lastGeometry = VeskGuiUtils::place(this);
    QMainWindow::moveEvent(e);
}

void VeskTabChatWindowPrivate::resizeEvent(QResizeEvent *e)
{
    m_lastGeometry = VeskGuiUtils::place(this);
    QMainWindow::resizeEvent(e);
}

void VeskTabChatWindowPrivate::showEvent(QShowEvent *e)
{
    // Shown without a tab, the title and icon stay as they are.
    takeTitleFromCurrent();
    QMainWindow::showEvent(e);
}

void VeskTabChatWindowPrivate::setVisible(bool visible)
{
    // The stored width may be below what the tabs need: grown to that, the window could
    // reach past the screen's edge.
    if (visible && !isVisible())
        VeskGuiUtils::keepOnScreenAsShown(this);
    QMainWindow::setVisible(visible);
}

// This and the forwarding slots below act on the chat in the current tab, and do nothing when
// there is no tab.
void VeskTabChatWindowPrivate::enterSendsButtonToggled(bool on)
{
    if (VeskChatWindow *chat = currentChatWindow())
        chat->d->enterSendsButtonToggled(on);
}

void VeskTabChatWindowPrivate::openEmoWindow()
{
    if (VeskChatWindow *chat = currentChatWindow())
        chat->d->openEmoWindow();
}

void VeskTabChatWindowPrivate::clearChatBrowser()
{
    if (VeskChatWindow *chat = currentChatWindow())
        chat->d->clearMessages();
}

void VeskTabChatWindowPrivate::openLastClosedChat()
{
    VeskChatWindow::openLastClosed();
}

void VeskTabChatWindowPrivate::beforeSendMessage()
{
    if (VeskChatWindow *chat = currentChatWindow())
        chat->d->beforeSendMessage();
}
