#include "vesktest.h"

#include "chatwindowaccess.h"
#include "rosterfixture.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskaction.h"
#include "veskactionrecorder.h"
#include "veskalertrecorder.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivemanager.h"
#include "veskarg.h"
#include "veskbuddyfunctions.h"
#include "veskchatbrowser.h"
#include "veskchooseemoticon.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "veskscriptedmodals.h"
#include "vesksendticket.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "vesktab.h"
#include "vesktabchatwindowprivate.h"
#include "vesktabwidget.h"
#include "vesktestsettings.h"
#include "vesktextedit.h"
#include "vesktimescale.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

#include <memory>
#include <optional>

// The window's signal arguments, for QSignalSpy.
Q_DECLARE_METATYPE(VeskBuddy)
Q_DECLARE_METATYPE(VeskAccountConnection *)
Q_DECLARE_METATYPE(QList<VeskTextFormat>)

namespace {

// A coarse timer may fire up to 5 % before its interval.
qint64 coarse(int interval)
{
    return interval * 95 / 100;
}


using VeskTestSettings::store;
using VeskTestSettings::writeCheck;
using VeskTestSettings::writeNumber;

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// The tab widget's tab of a page, through the member its subclass may name.
struct TabsAccess : VeskTabWidget
{
    static VeskTab *tab(VeskTabWidget *tabs, QWidget *page) { return (tabs->*(&TabsAccess::tabOf))(page); }
};

// The chat manager's stand-in: creates, feeds and deletes windows and reads their state.
class VeskChatWindowTestAccess : public QObject
{
    Q_OBJECT

    // Deletes the window as the chat manager does, also when a check fails.
    struct WindowPtr
    {
        VeskChatWindow *window = nullptr;
        explicit WindowPtr(VeskChatWindow *w)
            : window(w)
        { }
        ~WindowPtr() { delete window; }
        VeskChatWindow *operator->() const { return window; }
        VeskChatWindowPrivate *d() const { return window->d; }
    };
    static VeskChatWindow *create(const VeskBuddy &buddy) { return new VeskChatWindow(buddy); }

private slots:
    void init();
    void cleanup();
    void titles();
    void closedChats();
    void construction();
    void formsLackingWidgets_data();
    void formsLackingWidgets();
    void settings();
    void geometry();
    void showingAndFlashing();
    void emoticonChooserStaysOnScreen();
    void enterKeys_data();
    void enterKeys();
    void sendingGates();
    void sendOnDroppedConnection();
    void accountList();
    void incomingLines();
    void clearingAsks();
    void cipherIndicator();
    void historyPrepend();
    void reopenedChatShowsNewestLine();
    void statusLinesLeaveNoDrawing();
    void pluginEntries();
    void resourceList();
    void directoryRequest();
    void drops();
    void typingOut();
    void typingIn();
    void tabContainer();
    void tabClosing();
    void tabDetachAndPolicy();
    void tabGeometry();
    void frontShowHandlesPendingEvents();
    void tabActivity_data();
    void tabActivity();
    void tabTyping();
    void shownTabStandsOut();
    void detachedWindows();
    void detachedChatStaysOpen();

private:
    VeskBuddyContact contact(const QString &id, unsigned priority = 3)
    {
        return m_world->roster->addContact(
            m_world->account, id, id, m_world->presence(VeskPresence::Available), QString(), QString(),
            VeskSubscriptionType(QStringLiteral("both"), QStringLiteral("both"), priority));
    }
    // The information lines the window shows, oldest first.
    static QStringList notices(VeskChatWindowPrivate *d)
    {
        QStringList texts;
        for (const VeskChatMessage &line : vesk_constRange(d->m_styledChat->getRenderedMessages())) {
            if (line.style == VeskChatWindow::InfoMessage)
                texts << line.text;
        }
        return texts;
    }
    // The line of a message that did not leave for want of a connection.
    static QString notSent()
    {
        return QCoreApplication::translate("translation",
                                           "Not connected: the message was not sent. Its text stays in the input.",
                                           "chat window information line");
    }
    // The chats as tabs of the container, shown.
    static bool showTabs(VeskTabChatWindowPrivate &container, const QList<VeskChatWindow *> &chats)
    {
        for (VeskChatWindow *chat : chats)
            container.addChatWindow(chat);
        container.show();
        return QTest::qWaitForWindowExposed(&container);
    }
    // Makes a main theme "custom" whose chat form is the built-in one with `from` replaced by `to`.
    static void setClosed(VeskChatWindow *window, bool closed) { window->d->setClosed(closed); }
    void useChatForm(const QList<QPair<QByteArray, QByteArray>> &replacements);

    std::unique_ptr<RosterFixture> m_world;
    std::optional<VeskAlertRecorder> m_alerts;
};

void VeskChatWindowTestAccess::init()
{
    qRegisterMetaType<VeskBuddy>();
    qRegisterMetaType<VeskAccountConnection *>();
    qRegisterMetaType<QList<VeskTextFormat>>();
    m_world = std::make_unique<RosterFixture>();
    VeskChatWindowPrivate::setLastSize(QSize());
    VeskChatWindowPrivate::closedChats.clear();
    m_alerts.emplace();
}

void VeskChatWindowTestAccess::cleanup()
{
    m_alerts.reset();
    delete VeskShortcutsManager::instance;
    m_world.reset();
}

void VeskChatWindowTestAccess::useChatForm(const QList<QPair<QByteArray, QByteArray>> &replacements)
{
    QFile builtIn(QStringLiteral(":/windows/ui/ChatWindow.ui"));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QByteArray form = builtIn.readAll();
    for (const auto &replacement : replacements)
        form.replace(replacement.first, replacement.second);
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString dir = settings->getThemesDir() + QStringLiteral("main/custom/ui/");
    QVERIFY(QDir().mkpath(dir));
    for (const QString &name : {QStringLiteral("MainWindow.ui"), QStringLiteral("ChatWindow.ui")}) {
        QFile file(dir + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(form);
    }
    store()->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("main_theme"),
                                                    {QStringLiteral("default"), QStringLiteral("custom")}, {},
                                                    QStringLiteral("custom")));
    settings->readThemes();
    QCOMPARE(settings->getCurrentThemeDir(), settings->getThemesDir() + QStringLiteral("main/custom/"));
}

void VeskChatWindowTestAccess::titles()
{
    const VeskBuddyTemporary temporary = m_world->roster->addTemporaryContact(
        m_world->account, QStringLiteral("stranger@host"), m_world->presence(VeskPresence::Available));
    QCOMPARE(VeskChatWindow::formatWindowTitle(temporary), temporary.getDisplay());

    VeskBuddyContact friendly = contact(QStringLiteral("ann@host"));
    m_world->roster->updateContact(friendly, QStringLiteral("Ann"), QString(), QString(), {}, {});
    QCOMPARE(VeskChatWindow::formatWindowTitle(friendly), QStringLiteral("Ann (ann@host)"));

    m_world->roster->updateContactPresence(
        friendly, m_world->presence(VeskPresence::Away, QStringLiteral("out\r\nback [*] soon")), VeskBuddyResource());
    QCOMPARE(VeskChatWindow::formatWindowTitle(friendly), QStringLiteral("Ann (ann@host) - out back [*] soon"));

    // Only blanks, or only the time of the status change: nothing for a dash to lead in.
    const struct
    {
        const char *description;
        const char *title;
    } bare[] = {
        {" \r\n ", "Ann (ann@host)"},
        {" [17:21 15.12]", "Ann (ann@host) [17:21 15.12]"},
        {"back soon [17:21 15.12]", "Ann (ann@host) - back soon [17:21 15.12]"},
        {"[later]", "Ann (ann@host) - [later]"},
    };
    for (const auto &entry : bare) {
        m_world->roster->updateContactPresence(
            friendly, m_world->presence(VeskPresence::Away, QString::fromUtf8(entry.description)), VeskBuddyResource());
        QCOMPARE(VeskChatWindow::formatWindowTitle(friendly), QString::fromUtf8(entry.title));
    }
    m_world->roster->updateContactPresence(
        friendly, m_world->presence(VeskPresence::Away, QStringLiteral("out\r\nback [*] soon")), VeskBuddyResource());

    // The window shows the title as it is: "[*]" is no modified-marker here.
    WindowPtr window(create(friendly));
    window->show();
    QCOMPARE(window.d()->windowHandle()->title(), QStringLiteral("Ann (ann@host) - out back [*] soon"));
}

void VeskChatWindowTestAccess::closedChats()
{
    VeskChatWindow::openLastClosed(); // empty: nothing to do
    QVERIFY(VeskChatWindowPrivate::closedChats.isEmpty());

    WindowPtr other(create(contact(QStringLiteral("bob@host"))));
    setClosed(other.window, true);
    {
        WindowPtr window(create(contact(QStringLiteral("ann@host"))));
        setClosed(window.window, true);
        setClosed(window.window, true);
        QCOMPARE(VeskChatWindowPrivate::closedChats,
                 QList<VeskChatWindow *>({other.window, window.window, window.window}));
        QVERIFY(window->isClosed());

        VeskChatWindow::openLastClosed();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isClosed());
        QVERIFY(!other->isVisible());
        QCOMPARE(VeskChatWindowPrivate::closedChats.size(), 3); // only a tab container takes it off
    }
    QCOMPARE(VeskChatWindowPrivate::closedChats, QList<VeskChatWindow *>({other.window}));
    setClosed(other.window, false);
    QVERIFY(VeskChatWindowPrivate::closedChats.isEmpty());
}

void VeskChatWindowTestAccess::construction()
{
    const VeskBuddyTemporary temporary = m_world->roster->addTemporaryContact(
        m_world->account, QStringLiteral("stranger@host"), m_world->presence(VeskPresence::Available));
    const QDateTime before = QDateTime::currentDateTime();
    WindowPtr unauthorized(create(contact(QStringLiteral("ann@host"), 0)));
    WindowPtr authorized(create(contact(QStringLiteral("bob@host"), 3)));
    WindowPtr stranger(create(temporary));

    QCOMPARE(unauthorized.d()->m_styledChat->getMessageCount(), 1);
    QCOMPARE(authorized.d()->m_styledChat->getMessageCount(), 0);
    QCOMPARE(stranger.d()->m_styledChat->getMessageCount(), 0);
    QCOMPARE(stranger->getBuddy(), VeskBuddy(temporary));
    QVERIFY(!unauthorized->isVisible());
    QVERIFY(unauthorized->getLastActivity() >= before);

    // The input sits in the frame with the form's margins and spacing.
    VeskChatWindowPrivate *d = unauthorized.d();
    QWidget *frame = d->findChild<QWidget *>(QStringLiteral("ChatWindow_InputFrame"));
    QVERIFY(frame && frame->layout());
    QCOMPARE(frame->layout()->contentsMargins(), QMargins(1, 2, 3, 4));
    QCOMPARE(frame->layout()->spacing(), 5);
    QCOMPARE(frame->layout()->indexOf(d->m_input), 0);
    QCOMPARE(d->m_input->objectName(), QStringLiteral("ChatWindow_Input"));
    QCOMPARE(d->findChildren<QTextEdit *>(QStringLiteral("ChatWindow_Input")).size(), 1);
    QVERIFY(!d->m_input->acceptRichText());
    QVERIFY(d->m_chatBrowser->parentWidget() == d->findChild<QWidget *>(QStringLiteral("ChatWindow_Browser")));
    for (QToolButton *button : {d->m_sendMenuButton, d->m_chatMenuButton, d->m_menuMenuButton}) {
        QVERIFY(button->menu());
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    }
    QVERIFY(d->m_enterSendsButton->isChecked());
    QVERIFY(d->m_typingPauseTimer->isSingleShot() && d->m_typingStopTimer->isSingleShot()
            && d->m_typingIndicationTimer->isSingleShot());

    // Toggling enter-sends is stored at once.
    d->m_enterSendsButton->toggle();
    QVERIFY(!d->m_enterSends);
    QVERIFY(
        !store()->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("enter_sends"), true)).isChecked());

    // Every key is bound once, and the three user-changeable ones are registered (under
    // each name, the shortcut of the window made last).
    d = stranger.d();
    QHash<QKeySequence, int> keys;
    for (QShortcut *shortcut : vesk_constRange(d->findChildren<QShortcut *>()))
        ++keys[shortcut->key()];
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key().toString()));
    QVERIFY(keys.contains(QKeySequence(Qt::Key_Escape)));
    const QStringList names = {QStringLiteral("close"), QStringLiteral("minimize"), QStringLiteral("send message")};
    VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance();
    QList<const void *> strangers;
    for (const QString &name : names) {
        QShortcut *shortcut = shortcuts->getShortcuts().value(name);
        QVERIFY2(shortcut && shortcut->parentWidget() == d, qPrintable(name));
        strangers << shortcut;
    }
    // Gone with its window: the names stay with the windows still open.
    delete stranger.window;
    stranger.window = nullptr;
    for (const QString &name : names)
        QVERIFY2(!strangers.contains(shortcuts->getShortcuts().value(name)), qPrintable(name));
}

void VeskChatWindowTestAccess::formsLackingWidgets_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("warning");
    QTest::newRow("enter-sends button") << QByteArray("\"ChatWindow_EnterSendsButton\"")
                                        << QByteArray("\"ChatWindow_Other\"") << QString();
    QTest::newRow("splitter") << QByteArray("class=\"QSplitter\"") << QByteArray("class=\"QFrame\"")
                              << QStringLiteral("no splitter");
    QTest::newRow("browser placeholder") << QByteArray("\"ChatWindow_Browser\"") << QByteArray("\"ChatWindow_Other\"")
                                         << QStringLiteral("ChatWindow_Browser");
    QTest::newRow("menu button") << QByteArray("\"ChatWindow_ChatMenuButton\"") << QByteArray("\"ChatWindow_Other\"")
                                 << QStringLiteral("ChatWindow_ChatMenuButton");
}

void VeskChatWindowTestAccess::formsLackingWidgets()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, warning);
    writeCheck(QStringLiteral("enter_sends"), false);
    useChatForm({qMakePair(from, to)});
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    QVERIFY(!d->m_enterSends);
    QVERIFY(d->m_splitter);
    QVERIFY(d->m_sendMenuButton && d->m_chatMenuButton && d->m_menuMenuButton);
    QVERIFY(d->m_chatBrowser->parentWidget());
    window->bringToFront();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d->m_input, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(window->isClosed());
}

void VeskChatWindowTestAccess::settings()
{
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    {
        WindowPtr window(create(ann));
        VeskChatWindowPrivate *d = window.d();
        QCOMPARE(RendererState::limit(d->m_styledChat), 50);
        QVERIFY(RendererState::emoticonsShown(d->m_styledChat));
        // The account's alias is its address ("me@host"), which nobody would call himself.
        QCOMPARE(RendererState::ownName(d->m_styledChat), QStringLiteral("me"));
        m_world->account->setAlias(QStringLiteral("Mel"));
        window->reload();
        QCOMPARE(RendererState::ownName(d->m_styledChat), QStringLiteral("Mel"));
        QVERIFY(d->m_sendTypingNotify);
        QVERIFY(!d->m_sendTypingNotifyRosterOnly);
        QVERIFY(d->m_autoScrollOnSend);
        QVERIFY(!d->m_autoScrollOnRecv);
        QVERIFY(!d->m_buttonsFrame->isHidden());
        QVERIFY(!d->m_bottomFrame->isHidden());
        QVERIFY(!d->m_avatarLabel->isHidden());
        QVERIFY(d->m_notifyLabel->isHidden()); // with tabs typing shows on the tab

        // No avatar: the theme's picture, scaled into the label's square.
        QVERIFY(d->m_avatarSize > 0);
        QPixmap expected(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png"));
        QVERIFY(!expected.isNull());
        expected = expected.scaled(d->m_avatarSize, d->m_avatarSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(d->m_avatarLabel->pixmap(Qt::ReturnByValue).toImage(), expected.toImage());

        // Reloading applies what was changed meanwhile.
        writeNumber(QStringLiteral("chat_max_messages"), 7);
        writeCheck(QStringLiteral("chat_buttons"), false);
        writeCheck(QStringLiteral("chat_send_button"), false);
        writeCheck(QStringLiteral("show_avatar_in_chat_window"), false);
        writeCheck(QStringLiteral("chat_tabs"), false);
        store()->writeGlobalSetting(
            VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QStringLiteral("   "), 100));
        window->show();
        window->reload();
        QCOMPARE(RendererState::limit(d->m_styledChat), 7);
        QCOMPARE(RendererState::ownName(d->m_styledChat), QStringLiteral("   "));
        QVERIFY(d->m_buttonsFrame->isHidden());
        QVERIFY(d->m_bottomFrame->isHidden());
        QVERIFY(d->m_avatarLabel->isHidden());
        QVERIFY(!d->m_notifyLabel->isHidden());
        QVERIFY(window->isVisible());

        // With tabs on, a chat in no tab keeps its own window; the tabs take it in when
        // the user turns them on, which hides that window.
        writeCheck(QStringLiteral("chat_tabs"), true);
        window->reload();
        QVERIFY(window->isVisible());
    }

    // A theme without avatar, typing and frame widgets is accepted.
    useChatForm({qMakePair(QByteArray("\"ChatWindow_Avatar\""), QByteArray("\"Other_Avatar\"")),
                 qMakePair(QByteArray("\"ChatWindow_Notify\""), QByteArray("\"Other_Notify\"")),
                 qMakePair(QByteArray("\"ChatWindow_ButtonsFrame\""), QByteArray("\"Other_Buttons\"")),
                 qMakePair(QByteArray("\"ChatWindow_BottomFrame\""), QByteArray("\"Other_Bottom\""))});
    WindowPtr bare(create(ann));
    QVERIFY(!bare.d()->m_avatarLabel && !bare.d()->m_notifyLabel && !bare.d()->m_buttonsFrame
            && !bare.d()->m_bottomFrame);
    bare->reload();
    QCOMPARE(RendererState::limit(bare.d()->m_styledChat), 7);
}

void VeskChatWindowTestAccess::geometry()
{
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    const QRect area = available();
    {
        WindowPtr window(create(ann));
        QCOMPARE(window.d()->lastGeometry(), QRect(area.width() / 2 - 250, area.height() / 2 - 200, 500, 400));
        QVERIFY(!window.d()->isMaximized());
        window->show();
        QCOMPARE(window.d()->frameGeometry().topLeft(), window.d()->lastGeometry().topLeft());
        QCOMPARE(window.d()->size(), window.d()->lastGeometry().size());

        // Moving and resizing makes the size the next window's.
        window.d()->setGeometry(40, 30, 520, 420);
        QTRY_COMPARE(VeskChatWindowPrivate::lastSize(), QSize(520, 420));
    }
    const VeskBuddyContact bob = contact(QStringLiteral("bob@host"));
    {
        WindowPtr window(create(bob));
        QCOMPARE(window.d()->lastGeometry().size(), QSize(520, 420));
    }

    const QString prefix = QStringLiteral("geometry/Test/bob@host/");
    writeNumber(prefix + QStringLiteral("x"), 10);
    writeNumber(prefix + QStringLiteral("y"), 20);
    writeNumber(prefix + QStringLiteral("width"), 0);
    writeNumber(prefix + QStringLiteral("height"), 300);
    {
        WindowPtr window(create(bob));
        QCOMPARE(window.d()->lastGeometry(), QRect(10, 20, 0, 300));
    }
    writeCheck(prefix + QStringLiteral("maximized"), true);
    {
        WindowPtr window(create(bob));
        QVERIFY(window.d()->isMaximized());
        window->show();
        QVERIFY(window.d()->windowState() & Qt::WindowMaximized);
        window.d()->showNormal();
        QTRY_VERIFY(!window.d()->isMaximized());
        // Hiding remembers where the window was, so showing it again puts it back there.
        window.d()->move(50, 60);
        window.d()->resize(500, 400);
        window->hide();
        QCOMPARE(window.d()->lastGeometry(), QRect(50, 60, 500, 400));
        window->show();
        QCOMPARE(window.d()->pos(), QPoint(50, 60));
        QCOMPARE(window.d()->size(), QSize(500, 400));
    }
}

void VeskChatWindowTestAccess::showingAndFlashing()
{
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();

    // A chat opening in the background is minimized and flashes.
    window->showMinimized();
    QVERIFY(window->isVisible());
    QVERIFY(d->QMainWindow::isMinimized());
    QCOMPARE(m_alerts->alerts, (QList<QPair<QWidget *, int>>() << qMakePair(static_cast<QWidget *>(d), 0)));
    m_alerts->alerts.clear();

    window->bringToFront();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QVERIFY(!d->QMainWindow::isMinimized());
    QVERIFY(window->hasFocus());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->m_input));
    m_alerts->alerts.clear();

    // Active: neither a show nor a flash alerts.
    window->showMinimized();
    window->flashTaskbar(0);
    QVERIFY(m_alerts->alerts.isEmpty());

    // Another window takes the focus: now the flash alerts; a minimized show of the
    // visible window does nothing else.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!window->hasFocus());
    const QRect before = d->geometry();
    window->showMinimized();
    QVERIFY(!d->QMainWindow::isMinimized());
    QCOMPARE(d->geometry(), before);
    window->flashTaskbar(0);
    QCOMPARE(m_alerts->alerts.size(), 2);

    // A buddy line just arrived: closing is refused until the delay has passed.
    d->m_lastBuddyMessage = QDateTime::currentDateTime();
    QVERIFY(!d->close());
    QVERIFY(window->isVisible());
    QVERIFY(!window->isClosed());
    d->m_lastBuddyMessage = QDateTime::currentDateTime().addSecs(-24 * 3600);
    QVERIFY(d->close());
    QVERIFY(!window->isVisible());
    QVERIFY(window->isClosed());

    writeNumber(QStringLiteral("new_message_close_time"), 0);
    window->show();
    QVERIFY(!window->isClosed());
    d->m_lastBuddyMessage = QDateTime::currentDateTime().addMSecs(-2);
    QVERIFY(d->close());
}

void VeskChatWindowTestAccess::emoticonChooserStaysOnScreen()
{
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    VeskChooseEmoticon *chooser = d->m_styledChat->getEmoticonWidget();
    QVERIFY(chooser);
    QToolButton *button = d->m_emoticonsButton;

    // Moves the window so the button's bottom-left corner sits just inside the bottom-right
    // corner of the available area.
    const QRect area = available();
    const QPoint corner = button->mapToGlobal(button->rect().bottomLeft());
    const QPoint target = area.bottomRight() - QPoint(10, 5);
    d->move(d->pos() + target - corner);
    QTRY_COMPARE(button->mapToGlobal(button->rect().bottomLeft()), target);

    button->click();
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->input(), static_cast<QTextEdit *>(d->m_input));
    QCOMPARE(chooser->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y() - 2);
    QCOMPARE(chooser->geometry().right(), area.right());
    QVERIFY(area.contains(chooser->geometry()));
    chooser->hide();
}

void VeskChatWindowTestAccess::enterKeys_data()
{
    QTest::addColumn<bool>("enterSends");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sends");
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool sendsWhenOn;
    } rows[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false},
        {"Alt+Return", Qt::Key_Return, Qt::AltModifier, false},
        {"Ctrl+Shift+Return", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
    };
    for (const auto &row : rows) {
        QTest::addRow("on, %s", row.name) << true << row.key << int(row.modifiers) << row.sendsWhenOn;
        QTest::addRow("off, %s", row.name) << false << row.key << int(row.modifiers) << !row.sendsWhenOn;
    }
}

void VeskChatWindowTestAccess::enterKeys()
{
    QFETCH(bool, enterSends);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sends);
    writeCheck(QStringLiteral("enter_sends"), enterSends);
    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    QSignalSpy sent(d, &VeskChatWindowPrivate::messageAboutToBeSend);
    d->m_input->setPlainText(QStringLiteral("hi"));
    d->m_input->moveCursor(QTextCursor::End);
    QTest::keyClick(d->m_input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (sends) {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(2).toString(), QStringLiteral("hi"));
        // The key is consumed, and the input lets the text go.
        QVERIFY(d->m_input->toPlainText().isEmpty());
    } else {
        QVERIFY(sent.isEmpty());
        QCOMPARE(d->m_input->toPlainText(), QStringLiteral("hi\n"));
    }
}

void VeskChatWindowTestAccess::sendingGates()
{
    writeCheck(QStringLiteral("enter_sends"), true);
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    QSignalSpy sent(d, &VeskChatWindowPrivate::messageAboutToBeSend);
    QSignalSpy sentPrivately(d, &VeskChatWindowPrivate::messagePrivateAboutToBeSend);

    // Offline: nothing leaves, the text stays, and each press of Enter or the send button says
    // why.
    const QStringList before = notices(d);
    auto *sendButton = d->m_form->findChild<QToolButton *>(QStringLiteral("ChatWindow_SendButton"));
    QVERIFY(sendButton);
    d->m_input->setPlainText(QStringLiteral("hello"));
    d->m_input->moveCursor(QTextCursor::End);
    QTest::keyClick(d->m_input, Qt::Key_Return);
    sendButton->click();
    QTest::keyClick(d->m_input, Qt::Key_Return);
    QVERIFY(sent.isEmpty());
    QCOMPARE(d->m_input->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(notices(d), before + QStringList({notSent(), notSent(), notSent()}));

    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    d->m_input->setPlainText(QStringLiteral(" \t\n "));
    d->beforeSendMessage();
    QVERIFY(sent.isEmpty());
    QCOMPARE(d->m_input->toPlainText(), QStringLiteral(" \t\n "));

    // The text leaves as typed, through the buddy's account; the input empties.
    d->m_typingPauseTimer->start(100000);
    d->m_typingStopTimer->start(100000);
    d->m_input->setPlainText(QStringLiteral("  two\nlines "));
    d->beforeSendMessage();
    QCOMPARE(sent.size(), 1);
    const QList<QVariant> message = sent.takeFirst();
    QCOMPARE(message.at(0).value<VeskAccountConnection *>(), m_world->account);
    QCOMPARE(message.at(1).toString(), QStringLiteral("ann@host"));
    QCOMPARE(message.at(2).toString(), QStringLiteral("  two\nlines "));
    QCOMPARE(message.at(3).toString(), QString());
    QVERIFY(!d->m_typingPauseTimer->isActive() && !d->m_typingStopTimer->isActive());
    QVERIFY(d->m_input->toPlainText().isEmpty());

    // A private chat of a room: only the private signal, with no formats.
    d->setPrivateChatId(QStringLiteral("room@conference"));
    d->m_input->setPlainText(QStringLiteral("psst"));
    d->beforeSendMessage();
    QVERIFY(sent.isEmpty());
    QCOMPARE(sentPrivately.size(), 1);
    QCOMPARE(sentPrivately.at(0).at(1).toString(), QStringLiteral("room@conference"));
    QCOMPARE(sentPrivately.at(0).at(2).toString(), QStringLiteral("ann@host"));
    QCOMPARE(sentPrivately.at(0).at(3).toString(), QStringLiteral("psst"));
    QVERIFY(sentPrivately.at(0).at(4).value<QList<VeskTextFormat>>().isEmpty());
    QVERIFY(d->m_input->toPlainText().isEmpty());

    // A user of the Facebook chat takes messages only while present.
    VeskBuddyContact zed = contact(QStringLiteral("zed@chat.facebook.invalid"));
    WindowPtr facebook(create(zed));
    QSignalSpy toZed(facebook.d(), &VeskChatWindowPrivate::messageAboutToBeSend);
    m_world->roster->updateContactPresence(zed, m_world->presence(VeskPresence::Unavailable), VeskBuddyResource());
    facebook.d()->m_input->setPlainText(QStringLiteral("hi"));
    facebook.d()->beforeSendMessage();
    QVERIFY(toZed.isEmpty());
    QCOMPARE(facebook.d()->m_input->toPlainText(), QStringLiteral("hi"));
    m_world->roster->updateContactPresence(zed, m_world->presence(VeskPresence::Away), VeskBuddyResource());
    facebook.d()->beforeSendMessage();
    QCOMPARE(toZed.size(), 1);
    // Elsewhere an absent buddy is written to.
    m_world->roster->updateContactPresence(VeskBuddyContact(window->getBuddy()),
                                           m_world->presence(VeskPresence::Unavailable), VeskBuddyResource());
    d->setPrivateChatId(QString());
    d->m_input->setPlainText(QStringLiteral("later"));
    d->beforeSendMessage();
    QCOMPARE(sent.size(), 1);
}

// The protocol may take nothing: a connection that drops while the message goes out, or a
// confirmation that never comes. The text comes back into the input, and the window says why.
// Which message the protocol reported is known by its ticket, not by its text.
void VeskChatWindowTestAccess::sendOnDroppedConnection()
{
    VeskAccountConnectionPrivate *state = VeskAccountConnectionPrivate::get(m_world->account);
    state->markLoggedIn(0);
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    const QString notSent = VeskChatWindowTestAccess::notSent();
    const auto notices = [d] { return VeskChatWindowTestAccess::notices(d); };
    const QStringList before = notices();
    const auto send = [d](const QString &text) {
        d->m_input->setPlainText(text);
        d->beforeSendMessage();
    };

    // The protocol stand-in keeps each message's ticket, as one that reports on the server's
    // confirmation does.
    QList<quint64> tickets;
    const QMetaObject::Connection keep = connect(d, &VeskChatWindowPrivate::messageAboutToBeSend, d,
                                                 [&tickets] { tickets << VeskSendTicket::current(); }); // disconnected below; clazy:exclude=lambda-in-connect
    const auto report = [&tickets](int index) {
        const VeskSendTicket::Scope confirmed(tickets.at(index));
        VeskSendTicket::reportCurrent();
    };

    const QMetaObject::Connection drop =
        connect(d, &VeskChatWindowPrivate::messageAboutToBeSend, d, [state] { state->markLoggedOut(); });
    send(QStringLiteral("are you there?"));
    disconnect(drop);
    QCOMPARE(d->m_input->toPlainText(), QStringLiteral("are you there?"));
    QCOMPARE(notices(), before + QStringList {notSent});

    // Back online: the text leaves the input at once; reported, it is forgotten, whatever
    // text the report carries.
    state->markLoggedIn(0);
    d->beforeSendMessage();
    QVERIFY(d->m_input->toPlainText().isEmpty());
    report(1);
    window->updateAccounts();
    QCOMPARE(notices().size(), before.size() + 1);

    // Two wait; only the second is reported before the logout. The first comes back ahead of
    // what was typed since.
    send(QStringLiteral("first"));
    send(QStringLiteral("second"));
    QVERIFY(d->m_input->toPlainText().isEmpty());
    d->m_input->setPlainText(QStringLiteral("then more"));
    report(3);
    state->markLoggedOut();
    window->updateAccounts();
    QCOMPARE(d->m_input->toPlainText(), QStringLiteral("first\nthen more"));
    const QStringList twice = before + QStringList {notSent, notSent};
    QCOMPARE(notices(), twice);
    // A report after the logout changes nothing; nor does the next update.
    report(2);
    window->updateAccounts();
    QCOMPARE(d->m_input->toPlainText(), QStringLiteral("first\nthen more"));
    QCOMPARE(notices(), twice);
    disconnect(keep);
}

void VeskChatWindowTestAccess::accountList()
{
    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    {
        WindowPtr window(create(ann));
        VeskChatWindowPrivate *d = window.d();
        QVERIFY(d->m_account->isHidden() && d->m_accountLabel->isHidden() && d->m_comboFrame->isHidden());
    }

    // The same id on a second logged-in account: both offered, starting at the contact's own.
    VeskAccountConnection *second = m_world->accounts->add(QStringLiteral("second@host"));
    VeskAccountConnectionPrivate::get(second)->markLoggedIn(0);
    const VeskBuddyContact annThere = m_world->roster->addContact(second, QStringLiteral("ann@host"), QString(),
                                                                  m_world->presence(VeskPresence::Available), QString(),
                                                                  QString(), VeskSubscriptionType());
    VeskAccountConnection *third = m_world->accounts->add(QStringLiteral("third@host"));
    VeskAccountConnectionPrivate::get(third)->markLoggedIn(0);
    {
        WindowPtr window(create(ann));
        VeskChatWindowPrivate *d = window.d();
        QCOMPARE(d->m_account->count(), 2);
        QVERIFY(!d->m_account->isHidden() && !d->m_accountLabel->isHidden() && !d->m_comboFrame->isHidden());
        QCOMPARE(d->m_account->currentData().value<void *>(), static_cast<void *>(m_world->account));

        QSignalSpy replaced(d, &VeskChatWindowPrivate::replaceBuddy);
        d->m_account->setCurrentIndex(1 - d->m_account->currentIndex());
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.at(0).at(0).value<VeskBuddy>(), VeskBuddy(ann));
        QCOMPARE(replaced.at(0).at(1).value<VeskBuddy>(), VeskBuddy(annThere));
    }

    // Change-all-accounts offers every logged-in account of the protocol; one without the
    // id gives the invalid lookup.
    writeCheck(QStringLiteral("chat_change_all_accounts"), true);
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();
    QCOMPARE(d->m_account->count(), 3);
    QSignalSpy replaced(d, &VeskChatWindowPrivate::replaceBuddy);
    const int thirdIndex = d->m_account->findData(QVariant::fromValue<void *>(third));
    QVERIFY(thirdIndex >= 0);
    d->m_account->setCurrentIndex(thirdIndex);
    QCOMPARE(replaced.size(), 1);
    QVERIFY(!replaced.at(0).at(1).value<VeskBuddy>().isValid());

    // An entry whose account went away is not used.
    d->m_account->setCurrentIndex(d->m_account->findData(QVariant::fromValue<void *>(second)));
    QCOMPARE(replaced.size(), 2);
    m_world->accounts->disable(second);
    replaced.clear();
    d->m_account->setCurrentIndex(d->m_account->findData(QVariant::fromValue<void *>(m_world->account)));
    d->m_account->setCurrentIndex(d->m_account->findData(QVariant::fromValue<void *>(second)));
    QCOMPARE(replaced.size(), 1); // only the move to the live entry
}

void VeskChatWindowTestAccess::incomingLines()
{
    VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();
    QSignalSpy read(d, &VeskChatWindowPrivate::messageRead);
    window->bringToFront();
    QVERIFY(QTest::qWaitForWindowActive(d));

    // Information lines mark nothing read.
    ann.setUnreadMessages(2);
    const QDateTime before = window->getLastActivity();
    window->notifyMessage(QStringLiteral("note"));
    window->appendText(QStringLiteral("info"), VeskChatWindow::InfoMessage, QString(), true);
    QCOMPARE(ann.unreadMessages(), 2);
    QVERIFY(read.isEmpty());
    QVERIFY(window->getLastActivity() >= before);

    // A buddy line in the active window resets the counter once.
    const int shown = d->m_styledChat->getMessageCount();
    window->appendText(QStringLiteral("hi"), VeskChatWindow::BuddyMessage, QStringLiteral("24122020103000"), true);
    QCOMPARE(ann.unreadMessages(), 0);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.at(0).at(0).value<VeskBuddy>(), VeskBuddy(ann));
    window->appendText(QStringLiteral("again"), VeskChatWindow::BuddyMessage, QStringLiteral("garbage"), true);
    QCOMPARE(read.size(), 1);
    QCOMPARE(d->m_styledChat->getMessageCount(), shown + 2);

    // Right after a buddy line Escape does not close; once the delay has passed it does.
    writeNumber(QStringLiteral("new_message_close_time"), 200);
    window->appendText(QStringLiteral("wait"), VeskChatWindow::BuddyMessage, QString(), true);
    QTest::keyClick(d->m_input, Qt::Key_Escape);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isClosed());
    QTRY_VERIFY((QTest::keyClick(d->m_input, Qt::Key_Escape), !window->isVisible()));
    QVERIFY(window->isClosed());
}

void VeskChatWindowTestAccess::clearingAsks()
{
    VeskScriptedModals modals;
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    window->notifyMessage(QStringLiteral("one"));
    window->notifyMessage(QStringLiteral("two"));
    const int shown = d->m_styledChat->getMessageCount();
    QVERIFY(shown >= 2);

    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    d->clearMessages();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).text, QStringLiteral("Do you want to clear current conversation?"));
    QCOMPARE(d->m_styledChat->getMessageCount(), shown);

    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    d->clearMessages();
    QCOMPARE(d->m_styledChat->getMessageCount(), 0);

    writeCheck(QStringLiteral("chat_clear_ask"), false);
    window->notifyMessage(QStringLiteral("three"));
    d->clearMessages();
    QCOMPARE(d->m_styledChat->getMessageCount(), 0);
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.unexpected, 0);
}

void VeskChatWindowTestAccess::cipherIndicator()
{
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();
    QVERIFY(d->m_cipherLabel->isHidden());

    m_world->roster->updateContactAttrib(ann, QStringLiteral("ciphered"), VeskArg(true));
    d->buddyChanged();
    QVERIFY(!d->m_cipherLabel->isHidden());

    m_world->roster->updateContactAttrib(ann, QStringLiteral("ciphered"), VeskArg(QStringLiteral("true")));
    d->buddyChanged();
    QVERIFY(d->m_cipherLabel->isHidden());

    m_world->roster->updateContactAttrib(ann, QStringLiteral("ciphered"), VeskArg(true));
    m_world->roster->updateContactPresence(ann, m_world->presence(VeskPresence::Unavailable), VeskBuddyResource());
    d->buddyChanged();
    QVERIFY(d->m_cipherLabel->isHidden());
    QCOMPARE(d->windowTitle(), VeskChatWindow::formatWindowTitle(ann));
}

void VeskChatWindowTestAccess::historyPrepend()
{
    // Nine hours east of UTC, so a local date and the UTC date differ for part of the day.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "UTC-9");
    tzset();
    auto restoreZone = qScopeGuard([&zone] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    });
    VeskArchiveManager::load(m_world->profile->dataDir() + QStringLiteral("archive.db"), 30);
    auto dropArchive = qScopeGuard([] { delete VeskArchiveManager::getInstance(); });
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    QVERIFY(archive);
    auto record = [&](const QString &id, const QDateTime &local, const QString &text,
                      VeskArchiveBackendConversationEntry::Type type, const QString &owner = QStringLiteral("me@host"),
                      const QString &protocol = QStringLiteral("Test")) {
        archive->addMessage(id, owner, protocol, text, type, local.toUTC(), QString());
    };
    auto historyLines = [this](const VeskBuddy &buddy) {
        WindowPtr window(create(buddy));
        const int before = window.d()->m_styledChat->getMessageCount();
        window.d()->appendConversationHistory();
        const int shown = window.d()->m_styledChat->getMessageCount() - before;
        window.d()->appendConversationHistory(); // once per window
        return window.d()->m_styledChat->getMessageCount() - before == shown ? shown : -1;
    };
    const QDateTime now = QDateTime::currentDateTime();

    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    record(QStringLiteral("ann@host"), now.addSecs(-60), QStringLiteral("one"),
           VeskArchiveBackendConversationEntry::Received);
    record(QStringLiteral("ann@host"), now.addSecs(-50), QStringLiteral("two"),
           VeskArchiveBackendConversationEntry::Sent);
    QCOMPARE(historyLines(ann), 3); // both and the border
    writeNumber(QStringLiteral("prepend_num_messages_last_chat"), 0);
    QCOMPARE(historyLines(ann), 0);
    writeNumber(QStringLiteral("prepend_num_messages_last_chat"), 4);

    // Days count between local dates: shortly after local midnight two days ago is two days
    // old, although its UTC date is three days back.
    writeNumber(QStringLiteral("prepend_not_older_last_chat"), 2);
    const QDateTime twoDaysAgo(QDate::currentDate().addDays(-2), QTime(0, 30), Qt::LocalTime);
    const VeskBuddyContact bob = contact(QStringLiteral("bob@host"));
    record(QStringLiteral("bob@host"), twoDaysAgo, QStringLiteral("old"),
           VeskArchiveBackendConversationEntry::Received);
    QCOMPARE(historyLines(bob), 2);
    const VeskBuddyContact carl = contact(QStringLiteral("carl@host"));
    record(QStringLiteral("carl@host"), twoDaysAgo.addDays(-1), QStringLiteral("older"),
           VeskArchiveBackendConversationEntry::Received);
    QCOMPARE(historyLines(carl), 0);

    // Merged history of a meta contact, under the translated "me" without a nickname.
    writeCheck(QStringLiteral("unified_meta_history"), true);
    const VeskBuddyContact dan = m_world->contact(m_world->account, QStringLiteral("dan@host"),
                                                  QStringLiteral("Friends"), QStringLiteral("Dan"));
    QCOMPARE(buddyParent(dan).getType(), VeskBuddy::Meta);
    record(buddyParent(dan).getDisplay(), now.addSecs(-30), QStringLiteral("merged"),
           VeskArchiveBackendConversationEntry::Received, QStringLiteral("me"), QStringLiteral("META"));
    QCOMPARE(historyLines(dan), 2);
}

// A chat opened again after a long conversation stands at its newest line, whatever size the
// view had while the history went in.
// A chat closed where the user had scrolled up to an older line opens again at its newest
// one, on its own and as a tab.
void VeskChatWindowTestAccess::reopenedChatShowsNewestLine()
{
    writeNumber(QStringLiteral("new_message_close_time"), 0);
    VeskTabChatWindowPrivate container;
    for (const bool tab : {false, true}) {
        WindowPtr window(create(contact(tab ? QStringLiteral("bob@host") : QStringLiteral("ann@host"))));
        if (tab)
            container.addChatWindow(window.window);
        window->show();
        VeskChatBrowser *view = window.d()->m_chatBrowser;
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QWebFrame *frame = view->page()->mainFrame();
        for (int i = 1; i <= 69; ++i)
            window->appendText(QStringLiteral("D%1 a line of the long conversation").arg(i, 3, 10, QLatin1Char('0')),
                               i % 2 ? VeskChatWindow::BuddyMessage : VeskChatWindow::MyMessage, QString(), true);
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > view->height());
        const auto inSight = [view, frame](const QString &text) {
            QWebElement line;
            for (const QWebElement &element : vesk_constRange(frame->findAllElements(QStringLiteral("*")).toList())) {
                if (element.toPlainText().contains(text))
                    line = element;
            }
            return !line.isNull()
                && QRect(frame->scrollPosition(), view->page()->viewportSize()).contains(line.geometry());
        };
        QTRY_VERIFY(inSight(QStringLiteral("D069")));
        frame->scrollToAnchor(QString());
        QVERIFY(view->findText(QStringLiteral("D045")));
        QTRY_VERIFY(inSight(QStringLiteral("D045")));
        QVERIFY(!inSight(QStringLiteral("D069")));

        if (tab)
            container.tabClosed(window.d()->m_form);
        else
            window.d()->close();
        QVERIFY(window->isClosed());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        QTRY_VERIFY2(inSight(QStringLiteral("D069")), tab ? "as a tab" : "on its own");
    }
}

// Status lines coming in at once, faster than the view is painted, while the view keeps only
// its newest lines: what the view shows is what a full repaint draws, with no pieces of the
// emoticons and links that moved up left behind.
void VeskChatWindowTestAccess::statusLinesLeaveNoDrawing()
{
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    window->show();
    VeskChatBrowser *view = window.d()->m_chatBrowser;
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QWebFrame *frame = view->page()->mainFrame();
    // More than the 50 lines the view keeps; emoticons of one picture each, so none moves.
    for (int i = 1; i <= 60; ++i)
        window->appendText(QStringLiteral("line %1 :) see http://example.com/%1 :( end").arg(i),
                           i % 2 ? VeskChatWindow::BuddyMessage : VeskChatWindow::MyMessage, QString(), true);
    QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 0
                && frame->scrollBarValue(Qt::Vertical) == frame->scrollBarMaximum(Qt::Vertical));
    // The pixels of the view that differ between the window's last picture and a fresh one.
    const auto stale = [view] {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(view->window()->winId())
                                 .toImage()
                                 .copy(QRect(view->mapTo(view->window(), QPoint()), view->size()))
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != fresh.size())
            return -1;
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != fresh.pixel(x, y);
        }
        return differing;
    };
    QTRY_COMPARE(stale(), 0);

    for (int i = 1; i <= 10; ++i)
        window->appendText(QStringLiteral("Ann ma teraz: dostępny %1").arg(i), VeskChatWindow::InfoMessage, QString(),
                           true);
    QVERIFY(frame->toPlainText().contains(QStringLiteral("dostępny 10")));
    QVERIFY(!frame->toPlainText().contains(QLatin1String("line 10 ")));
    QTRY_COMPARE(stale(), 0);
}

void VeskChatWindowTestAccess::pluginEntries()
{
    VeskActionRecorder first(QStringLiteral("First")), second(QStringLiteral("Second"));
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();
    auto texts = [](QMenu *menu) {
        QStringList result;
        for (QAction *action : vesk_constRange(menu->actions()))
            result << action->text();
        return result;
    };

    window->addToolbarAction(VeskAction(QStringLiteral("One"), QString(), first.action(), {}), QStringLiteral("Send"),
                             QStringLiteral("one"));
    window->addToolbarAction(
        VeskAction(QStringLiteral("Two"), QString(), first.action(), {VeskArg(QStringLiteral("x"))}),
        QStringLiteral("send"), QStringLiteral("two"));
    VeskAction keyed(QStringLiteral("Three"), QString(), second.action(), {});
    keyed.setShortcut(QStringLiteral("Ctrl+K"));
    window->addToolbarAction(keyed, QStringLiteral("chat"), QStringLiteral("three"));
    QCOMPARE(texts(d->m_menuMenu), QStringList({"One"}));
    QCOMPARE(texts(d->m_sendMenu), QStringList({"Two"}));
    QCOMPARE(texts(d->m_chatMenu), QStringList({"Three"}));

    // Re-adding an id keeps its place and takes the new label.
    window->addToolbarAction(VeskAction(QStringLiteral("Uno"), QString(), first.action(), {}), QStringLiteral("chat"),
                             QStringLiteral("one"));
    QCOMPARE(texts(d->m_menuMenu), QStringList({"Uno"}));
    QCOMPARE(texts(d->m_chatMenu), QStringList({"Three"}));
    window->updateToolbarAction(QStringLiteral("unknown"), keyed); // nothing to update

    // The member gets the window handle first, then the entry's own data.
    d->m_sendMenu->actions().constFirst()->trigger();
    QCOMPARE(first.calls.size(), 1);
    QCOMPARE(first.calls.at(0).size(), 2);
    QCOMPARE(first.calls.at(0).at(0).toPointer(), static_cast<void *>(window.window));
    QCOMPARE(first.calls.at(0).at(1).toString(), QStringLiteral("x"));
    d->m_menuMenu->actions().constFirst()->trigger();
    QCOMPARE(first.calls.size(), 2);
    QCOMPARE(first.calls.at(1).size(), 1);

    // The entry's key runs it once while the window is active.
    window->bringToFront();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(second.calls.size(), 1);
    QCOMPARE(d->m_chatMenu->actions().constFirst()->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    // Unloading a plug-in removes exactly its entries.
    d->removePluginActions(first.getPluginId());
    QVERIFY(d->m_menuMenu->actions().isEmpty());
    QVERIFY(d->m_sendMenu->actions().isEmpty());
    QCOMPARE(texts(d->m_chatMenu), QStringList({"Three"}));
    window->removeToolbarAction(QStringLiteral("three"));
    QVERIFY(d->m_chatMenu->actions().isEmpty());

    // Added again, as when its plug-in is loaded again: the key runs it once more.
    window->addToolbarAction(keyed, QStringLiteral("chat"), QStringLiteral("three"));
    QTest::keyClick(d, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(second.calls.size(), 2);
}

void VeskChatWindowTestAccess::drops()
{
    VeskActionRecorder pictures(QStringLiteral("Pictures")), transfers(QStringLiteral("Transfers"));
    VeskTestProtocol &protocol = m_world->protocol();
    protocol.addService(
        VeskService(QStringLiteral("picsend"), QString(), QString(), QStringLiteral("Test"), pictures.action()));
    protocol.addService(
        VeskService(QStringLiteral("transfers"), QString(), QString(), QStringLiteral("Test"), transfers.action()));
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();

    QTemporaryDir dir;
    auto file = [&dir](const QString &name, qint64 size) {
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(int(size), 'x'));
        return QFileInfo(out).filePath();
    };
    const QString small = file(QStringLiteral("small.JPG"), 261120);
    const QString big = file(QStringLiteral("big.jpg"), 261121);
    const QString text = file(QStringLiteral("note.txt"), 3);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(small), QUrl(QStringLiteral("http://example.com/a.png")),
                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder"))), QUrl::fromLocalFile(big),
                  QUrl::fromLocalFile(text)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->m_chatBrowser, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->m_chatBrowser, &drop);
    QVERIFY(drop.isAccepted());

    QCOMPARE(pictures.calls.size(), 1);
    QCOMPARE(pictures.calls.at(0).at(0).toBuddy(), VeskBuddy(ann));
    QCOMPARE(pictures.calls.at(0).at(1).toString(), small);
    QCOMPARE(transfers.calls.size(), 2);
    QCOMPARE(transfers.calls.at(0).at(1).toString(), big);
    QCOMPARE(transfers.calls.at(1).at(1).toString(), text);
}

void VeskChatWindowTestAccess::resourceList()
{
    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    VeskTestProtocol &protocol = m_world->protocol();
    protocol.addResourceType(QStringLiteral("Desk"), QStringLiteral("desk.png"));
    protocol.addResourceType(QStringLiteral("Phone"), QStringLiteral("phone.png"));
    const VeskPresence available = m_world->presence(VeskPresence::Available);
    const VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    m_world->roster->updateContactPresence(ann, available,
                                           protocol.createResourceWithId(QStringLiteral("Desk"), available));
    {
        WindowPtr window(create(ann));
        QVERIFY(window.d()->m_resources->isHidden() && window.d()->m_resourcesLabel->isHidden());
    }
    m_world->roster->updateContactPresence(ann, available,
                                           protocol.createResourceWithId(QStringLiteral("Phone"), available));
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();
    QCOMPARE(d->m_resources->count(), 2);
    QVERIFY(!d->m_resources->isHidden() && !d->m_resourcesLabel->isHidden() && !d->m_comboFrame->isHidden());
    QSignalSpy sent(d, &VeskChatWindowPrivate::messageAboutToBeSend);
    d->m_input->setPlainText(QStringLiteral("to any"));
    d->beforeSendMessage();
    QCOMPARE(sent.at(0).at(3).toString(), QString()); // nothing chosen yet
    const int other = 1 - d->m_resources->currentIndex();
    d->m_resources->setCurrentIndex(other);
    d->m_input->setPlainText(QStringLiteral("to one"));
    d->beforeSendMessage();
    QCOMPARE(sent.at(1).at(3).toString(), d->m_resources->itemText(other));
    // A new list keeps the choice.
    window->updateAccounts();
    d->m_input->setPlainText(QStringLiteral("still"));
    d->beforeSendMessage();
    QCOMPARE(sent.at(2).at(3).toString(), d->m_resources->itemText(other));
}

void VeskChatWindowTestAccess::directoryRequest()
{
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    window.d()->appendPubdirInfo();
    QVERIFY(window.d()->m_pubdirRequested);
    QCOMPARE(m_world->protocol().pubdirSearches.size(), 1);
    QCOMPARE(m_world->protocol().pubdirSearches.at(0).first, m_world->account);
    QCOMPARE(m_world->protocol().pubdirSearches.at(0).second, QStringLiteral("ann@host"));
}

// Typing states go out at the start of a typing period, then as pause and stop after the
// scaled 2500 and 6000 ms counted from the last change.
void VeskChatWindowTestAccess::typingOut()
{
    VeskTimeScale::setFactor(0.1);
    auto restoreScale = qScopeGuard([] { VeskTimeScale::setFactor(1); });
    QList<VeskTestProtocol::TypingNotice> &notices = m_world->protocol().typingNotices;
    auto states = [&notices] {
        QList<int> result;
        for (const VeskTestProtocol::TypingNotice &notice : qAsConst(notices))
            result << int(notice.state);
        return result;
    };
    // Waits until every timer has had its chance, so a state that should not come would be seen.
    auto waitPastStop = [] {
        QTimer beyond;
        beyond.setSingleShot(true);
        QSignalSpy done(&beyond, &QTimer::timeout);
        beyond.start(VeskTimeScale::interval(6000) + 200);
        QVERIFY(done.wait(5000));
    };
    WindowPtr window(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = window.d();

    // Offline: nothing is sent, but the period runs.
    d->m_input->setPlainText(QStringLiteral("a"));
    QVERIFY(notices.isEmpty());
    QVERIFY(d->m_typingPauseTimer->isActive());
    d->m_typingPauseTimer->stop();
    d->m_typingStopTimer->stop();

    VeskAccountConnectionPrivate::get(m_world->account)->markLoggedIn(0);
    QElapsedTimer clock;
    clock.start();
    d->m_input->setPlainText(QStringLiteral("h"));
    QCOMPARE(states(), QList<int>({0}));
    QCOMPARE(notices.at(0).connection, m_world->account);
    QCOMPARE(notices.at(0).to, QStringLiteral("ann@host"));
    QTRY_COMPARE(states(), QList<int>({0, 1}));
    QVERIFY(clock.elapsed() >= coarse(VeskTimeScale::interval(2500)));
    QTRY_COMPARE(states(), QList<int>({0, 1, 2}));
    QVERIFY(clock.elapsed() >= coarse(VeskTimeScale::interval(6000)));
    // Emptying the input sends nothing.
    d->m_input->clear();
    QCOMPARE(notices.size(), 3);

    // Steady typing for (scaled) 20 s: one state 0 and nothing else while it lasts.
    notices.clear();
    QTimer typist;
    connect(&typist, &QTimer::timeout, d, [d] { d->m_input->insertPlainText(QStringLiteral("x")); });
    typist.start(VeskTimeScale::interval(250));
    clock.restart();
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= VeskTimeScale::interval(20000), 10000);
    typist.stop();
    QCOMPARE(states(), QList<int>({0}));

    // Sending stops both timers: no pause or stop follows the message.
    d->beforeSendMessage();
    waitPastStop();
    QCOMPARE(states(), QList<int>({0}));

    // Switched off: the timers run, nothing is sent.
    notices.clear();
    writeCheck(QStringLiteral("send_typing_notify"), false);
    d->reload();
    d->m_input->setPlainText(QStringLiteral("quiet"));
    QVERIFY(d->m_typingPauseTimer->isActive());
    waitPastStop();
    QVERIFY(notices.isEmpty());
    writeCheck(QStringLiteral("send_typing_notify"), true);

    // Roster only: a contact of the roster gets the states, a temporary one does not.
    writeCheck(QStringLiteral("send_typing_notify_roster"), true);
    d->reload();
    d->m_input->setPlainText(QStringLiteral("to ann"));
    QCOMPARE(states(), QList<int>({0}));
    const VeskBuddyTemporary stranger = m_world->roster->addTemporaryContact(
        m_world->account, QStringLiteral("stranger@host"), m_world->presence(VeskPresence::Available));
    WindowPtr temporary(create(stranger));
    notices.clear();
    temporary.d()->m_input->setPlainText(QStringLiteral("hello"));
    QVERIFY(temporary.d()->m_typingPauseTimer->isActive());
    QVERIFY(notices.isEmpty());
}

// The buddy's typing shows as a pen on the notify label until another state, the reset
// after (scaled) 10 s, or the buddy going offline.
void VeskChatWindowTestAccess::typingIn()
{
    VeskTimeScale::setFactor(0.05);
    auto restoreScale = qScopeGuard([] { VeskTimeScale::setFactor(1); });
    VeskBuddyContact ann = contact(QStringLiteral("ann@host"));
    WindowPtr window(create(ann));
    VeskChatWindowPrivate *d = window.d();
    QLabel *label = d->m_notifyLabel;
    QVERIFY(label);
    auto showsPen = [label] { return !label->pixmap(Qt::ReturnByValue).isNull(); };

    QElapsedTimer clock;
    clock.start();
    window->typingNotify(VeskProtocol::TypingStarted);
    QVERIFY(showsPen());
    QTRY_VERIFY(!showsPen());
    QVERIFY(clock.elapsed() >= coarse(VeskTimeScale::interval(10000)));

    window->typingNotify(VeskProtocol::TypingStarted);
    window->typingNotify(VeskProtocol::TypingPaused);
    QVERIFY(!showsPen());
    QVERIFY(!d->m_typingIndicationTimer->isActive());

    window->typingNotify(VeskProtocol::TypingStarted);
    d->buddyChanged(); // still available
    QVERIFY(showsPen());
    m_world->roster->updateContactPresence(ann, m_world->presence(VeskPresence::Unavailable), VeskBuddyResource());
    d->buddyChanged();
    QVERIFY(!showsPen());
}

// The first chat lends its page margins; only the first tab sets title and icon and becomes
// current; the last tab closed by its button clears both and closes the container.
void VeskChatWindowTestAccess::tabContainer()
{
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    QWidget *annPage = ann.d()->m_form;
    QWidget *bobPage = bob.d()->m_form;
    QVERIFY(annPage->layout() && bobPage->layout());
    annPage->layout()->setContentsMargins(3, 4, 5, 6);
    bobPage->layout()->setContentsMargins(7, 7, 7, 7);

    container.addChatWindow(ann.window);
    container.addChatWindow(ann.window); // ignored
    QCOMPARE(container.contentsMargins(), QMargins(3, 4, 5, 6));
    QCOMPARE(annPage->layout()->contentsMargins(), QMargins());
    QCOMPARE(container.windowTitle(), VeskChatWindow::formatWindowTitle(ann->getBuddy()));
    QCOMPARE(container.currentChatWindow(), ann.window);
    QCOMPARE(ann.d()->m_tabContainer, &container);

    container.addChatWindow(bob.window);
    QCOMPARE(container.contentsMargins(), QMargins(3, 4, 5, 6));
    QCOMPARE(bobPage->layout()->contentsMargins(), QMargins());
    QCOMPARE(container.windowTitle(), VeskChatWindow::formatWindowTitle(ann->getBuddy()));
    QCOMPARE(container.currentChatWindow(), ann.window);
    QCOMPARE(container.m_tabs->tabCount(), 2);
    container.writingTab(nullptr, true); // nothing happens

    container.show();
    QVERIFY(container.isVisible());
    writeNumber(QStringLiteral("new_message_close_time"), 0);
    container.tabClosed(bobPage);
    QVERIFY(bob->isClosed());
    QCOMPARE(bobPage->layout()->contentsMargins(), QMargins(3, 4, 5, 6));
    QVERIFY(container.isVisible());
    container.tabClosed(annPage);
    QVERIFY(ann->isClosed());
    QVERIFY(!container.isVisible());
    QVERIFY(container.windowTitle().isEmpty());
    QVERIFY(container.windowIcon().isNull());
    QCOMPARE(container.m_tabs->tabCount(), 0);
}

// A chat with a fresh buddy line refuses: its tab stays, Escape and closing switch to it.
// Escape may hide instead; closing marks every chat closed and Ctrl+R reopens the latest.
void VeskChatWindowTestAccess::tabClosing()
{
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    QVERIFY(showTabs(container, {ann.window, bob.window}));

    writeNumber(QStringLiteral("new_message_close_time"), 10000);
    bob->appendText(QStringLiteral("hi"), VeskChatWindow::BuddyMessage, QString(), true);
    container.tabClosed(bob.d()->m_form);
    QCOMPARE(container.m_tabs->tabCount(), 2);
    QVERIFY(!bob->isClosed());

    writeCheck(QStringLiteral("esc_hides_tabs"), false);
    container.hideOrClose();
    QVERIFY(container.isVisible());
    QCOMPARE(container.currentChatWindow(), bob.window);
    container.setCurrentTab(ann.window);
    QVERIFY(!container.close());
    QCOMPARE(container.currentChatWindow(), bob.window);
    QVERIFY(!ann->isClosed() && !bob->isClosed());

    writeNumber(QStringLiteral("new_message_close_time"), 0);
    writeCheck(QStringLiteral("esc_hides_tabs"), true);
    // A zero delay still refuses within the millisecond of the last line.
    QTRY_VERIFY((container.hideOrClose(), !container.isVisible()));
    QVERIFY(!ann->isClosed() && !bob->isClosed());
    QCOMPARE(container.m_tabs->tabCount(), 2);

    container.show();
    QTRY_VERIFY(container.close());
    QVERIFY(ann->isClosed() && bob->isClosed());
    QCOMPARE(VeskChatWindowPrivate::closedChats.size(), 2);
    VeskChatWindow *latest = VeskChatWindowPrivate::closedChats.last();

    container.openLastClosedChat();
    QVERIFY(!latest->isClosed());
    QVERIFY(container.isVisible());
    QCOMPARE(container.m_tabs->tabCount(), 1);
    QCOMPARE(container.currentChatWindow(), latest);
}

// Detaching hands the page back and shows the chat alone; a reload with "chat_tabs" off
// detaches, one with it on leaves a detached chat alone.
void VeskChatWindowTestAccess::tabDetachAndPolicy()
{
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    VeskChatWindowPrivate *d = ann.d();
    container.addChatWindow(ann.window);
    ann->show();
    QVERIFY(container.isVisible());
    QVERIFY(!d->isVisible());
    QVERIFY(!d->centralWidget());

    QSignalSpy attach(d, &VeskChatWindowPrivate::addAttachChatWindow);
    container.tabDetached(d->m_form);
    QCOMPARE(attach.size(), 1);
    QCOMPARE(d->centralWidget(), d->m_form);
    QVERIFY(d->isVisible());
    QVERIFY(!d->m_tabContainer);
    QVERIFY(!container.isVisible());

    // Back in, then "chat_tabs" off: the reload detaches.
    d->hide();
    container.addChatWindow(ann.window);
    container.show();
    writeCheck(QStringLiteral("chat_tabs"), false);
    ann->reload();
    QVERIFY(!d->m_tabContainer);
    QCOMPARE(d->centralWidget(), d->m_form);
    QVERIFY(d->isVisible());
    QCOMPARE(attach.size(), 2);
    writeCheck(QStringLiteral("chat_tabs"), true);
    ann->reload();
    QVERIFY(d->isVisible());
    container.addChatWindow(ann.window);
    QVERIFY(!d->isVisible());
    QCOMPARE(container.currentChatWindow(), ann.window);
}

// The double-prefixed keys: a stored width of 800 at x 100 ends at 899. Nothing stored
// places the container at half the available area; a resize keeps the current input height.
void VeskChatWindowTestAccess::tabGeometry()
{
    {
        VeskTabChatWindowPrivate fresh;
        QCOMPARE(fresh.lastGeometry(), QRect(available().width() / 2 - 250, available().height() / 2 - 200, 500, 400));
        QVERIFY(!fresh.isMaxmimized());
    }
    writeNumber(QStringLiteral("geometry/geometry/tabs//x"), 100);
    writeNumber(QStringLiteral("geometry/geometry/tabs//y"), 50);
    // 800 wide where the test screen holds it; the offscreen screen may be narrower.
    const int width = qMin(800, available().width() - 120);
    writeNumber(QStringLiteral("geometry/geometry/tabs//width"), width);
    writeNumber(QStringLiteral("geometry/geometry/tabs//height"), 300);
    VeskTabChatWindowPrivate container;
    QCOMPARE(container.lastGeometry().right(), 100 + width - 1);
    QCOMPARE(container.lastGeometry().width(), width);

    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    QVERIFY(showTabs(container, {ann.window, bob.window}));
    // Above the input pane's minimum, which the splitter keeps.
    const int input = 180;
    ann.d()->m_inputPaneHeight = input;
    container.resize(700, 350);
    QTRY_COMPARE(ann.d()->m_splitter->sizes().value(1), input);
    // A background page is laid out when its tab comes up.
    container.setCurrentTab(bob.window);
    QTRY_COMPARE(bob.d()->m_splitter->sizes().value(1), input);
    QCOMPARE(container.lastGeometry().size(), QSize(700, 350));
}

void VeskChatWindowTestAccess::tabActivity_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<bool>("activeTab");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("active");
    QTest::newRow("tabs, any tab, current") << true << false << true << true;
    QTest::newRow("tabs, any tab, background") << true << false << false << true;
    QTest::newRow("tabs, active tab, current") << true << true << true << true;
    QTest::newRow("tabs, active tab, background") << true << true << false << false;
    QTest::newRow("no tabs, background") << false << true << false << false;
}

// Whether the user sees a chat in the container; a buddy line in a background tab blinks it
// and leaves the unread counter.
void VeskChatWindowTestAccess::tabActivity()
{
    QFETCH(bool, tabs);
    QFETCH(bool, activeTab);
    QFETCH(bool, current);
    QFETCH(bool, active);
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    VeskBuddyContact annBuddy = contact(QStringLiteral("ann@host"));
    WindowPtr ann(create(annBuddy));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    container.addChatWindow(bob.window);
    container.addChatWindow(ann.window);
    if (current)
        container.setCurrentTab(ann.window);
    container.show();
    container.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&container));

    writeCheck(QStringLiteral("chat_tabs"), tabs);
    writeCheck(QStringLiteral("chat_active_tab"), activeTab);
    QCOMPARE(ann.d()->isActive(), active);

    writeCheck(QStringLiteral("chat_tabs"), true);
    annBuddy.setUnreadMessages(1);
    ann->appendText(QStringLiteral("hi"), VeskChatWindow::BuddyMessage, QString(), true);
    VeskTab *tab = TabsAccess::tab(container.m_tabs, ann.d()->m_form);
    QVERIFY(tab);
    if (current) {
        QCOMPARE(annBuddy.unreadMessages(), 0);
    } else {
        QCOMPARE(annBuddy.unreadMessages(), 1);
        QTRY_VERIFY(tab->isBlink());
        container.setCurrentTab(ann.window);
        QCOMPARE(annBuddy.unreadMessages(), 0);
    }
}

// The typing pen goes on the tab, not the hidden label, and a buddy line brings the own icon back.
// In the default theme the tab of the chat shown looks unlike the others, whichever it is.
void VeskChatWindowTestAccess::shownTabStandsOut()
{
    qApp->setStyleSheet(VeskGuiUtils::themeStyleSheet(QStringLiteral("css/ChatWindow.css")));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    QVERIFY(showTabs(container, {ann.window, bob.window}));
    // The colour beside the title, and whether the title is bold.
    const auto look = [&container](WindowPtr &chat) {
        VeskTab *tab = TabsAccess::tab(container.m_tabs, chat.d()->m_form);
        const QImage image = tab->grab().toImage();
        const QLabel *title = tab->findChild<QLabel *>();
        return qMakePair(image.pixelColor(2, image.height() / 2).name(), title && title->font().bold());
    };
    for (WindowPtr *shown : {&ann, &bob}) {
        container.setCurrentTab(shown->window);
        WindowPtr &other = shown == &ann ? bob : ann;
        QTRY_VERIFY(look(*shown) != look(other));
        QVERIFY(look(*shown).second);
        QVERIFY(!look(other).second);
        QVERIFY(look(*shown).first != look(other).first);
    }
}

// Taken out of the tabs, a chat keeps their division: the conversation above, the input a
// few lines high. Each detached window opens apart from those already open, on the screen.
void VeskChatWindowTestAccess::detachedWindows()
{
    writeCheck(QStringLiteral("chat_tabs"), true);
    // A chat window of its own is taller than the container.
    VeskChatWindowPrivate::setLastSize(QSize(500, 560));
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    WindowPtr cid(create(contact(QStringLiteral("cid@host"))));
    for (WindowPtr *chat : {&ann, &bob, &cid})
        container.addChatWindow(chat->window);
    ann->show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    // A low container: the conversation gets little there, the input its few lines.
    container.resize(500, 240);
    QTRY_COMPARE(container.height(), 240);
    QTRY_VERIFY(ann.d()->m_splitter->height() < 240);
    const auto division = [](VeskChatWindowPrivate *d) {
        const QList<int> panes = d->m_splitter->sizes();
        return QStringLiteral("conversation %1 px, input %2 px").arg(panes.value(0)).arg(panes.value(1));
    };
    // The tab's input height, which the user sees as the input's place in every chat.
    QTRY_VERIFY(ann.d()->m_splitter->sizes().value(1) > 0);
    const int tabInput = ann.d()->m_splitter->sizes().value(1);
    const auto conversationAbove = [tabInput](VeskChatWindowPrivate *d) {
        const QList<int> panes = d->m_splitter->sizes();
        return panes.value(0) > panes.value(1) && qAbs(panes.value(1) - tabInput) <= tabInput / 4;
    };

    // The container closes with its last tab; what is still open counts.
    QList<QWidget *> open {&container};
    for (WindowPtr *chat : {&ann, &bob, &cid}) {
        VeskChatWindowPrivate *d = chat->d();
        container.setCurrentTab(chat->window);
        container.tabDetached(d->m_form);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTRY_VERIFY2(conversationAbove(d), qPrintable(division(d)));
        const QRect placed = d->frameGeometry();
        QVERIFY2(available().contains(placed), qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
        for (const QWidget *other : qAsConst(open)) {
            if (!other->isVisible())
                continue;
            const QPoint apart = placed.topLeft() - other->frameGeometry().topLeft();
            QVERIFY2(
                qAbs(apart.x()) >= 20 || qAbs(apart.y()) >= 20,
                qPrintable(
                    QStringLiteral("%1,%2 on %3,%4").arg(placed.x()).arg(placed.y()).arg(other->x()).arg(other->y())));
        }
        open << d;
    }
}

// A chat taken out of the tabs stays open where the user put it when its contact changes
// status or the settings are read again; a chat in the tabs stays in its tab.
void VeskChatWindowTestAccess::detachedChatStaysOpen()
{
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    VeskBuddyContact annBuddy = contact(QStringLiteral("ann@host"));
    WindowPtr ann(create(annBuddy));
    WindowPtr bob(create(contact(QStringLiteral("bob@host"))));
    QVERIFY(showTabs(container, {ann.window, bob.window}));
    container.tabDetached(ann.d()->m_form);
    VeskChatWindowPrivate *alone = ann.d();
    QVERIFY(QTest::qWaitForWindowExposed(alone));
    alone->move(available().topLeft() + QPoint(30, 40));
    const QPoint place = alone->pos();

    // What is amiss, empty when both chats are where they were.
    const auto amiss = [&] {
        QStringList wrong;
        if (!alone->isVisible() || alone->pos() != place)
            wrong << QStringLiteral("detached window shown %1 at %2,%3")
                         .arg(alone->isVisible())
                         .arg(alone->pos().x())
                         .arg(alone->pos().y());
        if (alone->centralWidget() != alone->m_form || alone->m_tabContainer)
            wrong << QStringLiteral("detached chat back in the tabs");
        if (!container.isVisible() || container.currentChatWindow() != bob.window
            || !container.m_tabs->isAncestorOf(bob.d()->m_form) || bob.d()->isVisible())
            wrong << QStringLiteral("tabbed chat out of its tab");
        return wrong.join(QStringLiteral("; "));
    };
    // The contact goes away, the account logs out, the settings are saved.
    m_world->roster->updateContactPresence(annBuddy, m_world->presence(VeskPresence::Away), VeskBuddyResource());
    for (WindowPtr *chat : {&ann, &bob})
        chat->d()->buddyChanged();
    QVERIFY2(amiss().isEmpty(), qPrintable(amiss()));
    m_world->roster->updateContactPresence(annBuddy, m_world->presence(VeskPresence::Unavailable),
                                           VeskBuddyResource());
    for (WindowPtr *chat : {&ann, &bob})
        chat->d()->buddyChanged();
    QVERIFY2(amiss().isEmpty(), qPrintable(amiss()));
    for (WindowPtr *chat : {&ann, &bob})
        (*chat)->reload();
    QVERIFY2(amiss().isEmpty(), qPrintable(amiss()));

    // Put back into the tabs, it leaves its own window.
    container.addChatWindow(ann.window);
    QVERIFY(!alone->isVisible());
    QVERIFY(container.m_tabs->isAncestorOf(alone->m_form));
}

void VeskChatWindowTestAccess::tabTyping()
{
    VeskTimeScale::setFactor(0.05);
    auto restoreScale = qScopeGuard([] { VeskTimeScale::setFactor(1); });
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    VeskBuddyContact annBuddy = contact(QStringLiteral("ann@host"));
    WindowPtr ann(create(annBuddy));
    container.addChatWindow(ann.window);
    VeskTab *tab = TabsAccess::tab(container.m_tabs, ann.d()->m_form);
    QVERIFY(tab);
    const QImage pen =
        QIcon(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/writing.png"))
            .pixmap(16)
            .toImage();
    QVERIFY(!pen.isNull());
    auto showsPen = [tab, &pen] { return tab->displayedIcon().pixmap(16).toImage() == pen; };
    QVERIFY(!showsPen());
    QVERIFY(ann.d()->m_notifyLabel && !ann.d()->m_notifyLabel->isVisibleTo(ann.d()));

    ann->typingNotify(VeskProtocol::TypingStarted);
    QVERIFY(showsPen());
    QTRY_VERIFY(!showsPen());

    ann->typingNotify(VeskProtocol::TypingStarted);
    QVERIFY(showsPen());
    ann->appendText(QStringLiteral("hi"), VeskChatWindow::BuddyMessage, QString(), true);
    QVERIFY(!showsPen());

    ann->typingNotify(VeskProtocol::TypingStarted);
    m_world->roster->updateContactPresence(annBuddy, m_world->presence(VeskPresence::Unavailable),
                                           VeskBuddyResource());
    ann.d()->buddyChanged();
    QVERIFY(!showsPen());
}

// A chat in the container measures as the container; its front show handles what is
// pending before the raise and what the raise posts, and stops where a pending event
// deleted the chat.
void VeskChatWindowTestAccess::frontShowHandlesPendingEvents()
{
    writeCheck(QStringLiteral("chat_tabs"), true);
    VeskTabChatWindowPrivate container;
    WindowPtr ann(create(contact(QStringLiteral("ann@host"))));
    container.addChatWindow(ann.window);
    container.resize(640, 480);
    ann.d()->resize(300, 200);
    QCOMPARE(ann.d()->getSize(), QSize(640, 480));

    container.showMinimized();
    // Shared: a check that fails leaves the posted calls to run after this function.
    const auto before = std::make_shared<bool>(false);
    const auto after = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [before] { *before = true; }, Qt::QueuedConnection);
    struct RaiseWatch : QObject
    {
        std::shared_ptr<bool> after;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::WindowStateChange)
                QMetaObject::invokeMethod(
                    qApp, [flag = after] { *flag = true; }, Qt::QueuedConnection);
            return false;
        }
    } watch;
    watch.after = after;
    container.installEventFilter(&watch);
    ann.d()->showWindow(VeskChatWindowPrivate::ShowFront);
    container.removeEventFilter(&watch);
    QVERIFY(*before);
    QVERIFY(*after);
    QVERIFY(!container.isMinimized());

    // Alone, the chat measures as itself.
    VeskChatWindow *alone = create(contact(QStringLiteral("bob@host")));
    alone->d->resize(300, 200);
    QCOMPARE(alone->d->getSize(), QSize(300, 200));
    delete alone;

    for (const bool tabs : {true, false}) {
        writeCheck(QStringLiteral("chat_tabs"), tabs);
        VeskChatWindow *doomed = create(contact(tabs ? QStringLiteral("cid@host") : QStringLiteral("dan@host")));
        if (tabs)
            container.addChatWindow(doomed);
        const auto deleted = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            qApp,
            [doomed, deleted] {
                delete doomed;
                *deleted = true;
            },
            Qt::QueuedConnection);
        doomed->d->showWindow(VeskChatWindowPrivate::ShowFront);
        QVERIFY(*deleted);
    }
}

VESK_TEST_MAIN(VeskChatWindowTestAccess)
#include "tst_chatwindow.moc"
