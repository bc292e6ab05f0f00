#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskdataroot.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktrayicon.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

void writeCheck(const QString &key, bool on)
{
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

bool readCheck(const QString &key, bool fallback)
{
    return settings()->readGlobalSetting(VeskField::checkBox(QString(), key, fallback)).isChecked();
}

QString rosterIcon(const QString &name)
{
    QString dir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("icons/") + name;
}

QString themeIcon(const QString &name)
{
    QString dir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("icons/") + name;
}

// Whether the button shows the picture of that file.
bool shows(QToolButton *button, const QString &path)
{
    const QImage expected(path);
    if (expected.isNull())
        return false;
    const QImage shown = button->icon().pixmap(expected.size()).toImage().convertToFormat(expected.format());
    return shown == expected;
}

} // namespace

class TestMainWindowPresence : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sharedIcon_data();
    void sharedIcon();
    void perAccountButtons();
    void reconnectingBlinks();
    void typingMark();
    void mainAccountChangeAfterProfileSwitch();
    void statusLineSetsEveryDescription();
    void descriptionStaysWithItsProfile();
    void statusButtonOffersStatusMenu();
    void accountsMenuRebuilt();
    void muteAndDescriptionKeys();
    void unreadFile();
    void trayClicks();
    void trayToolTip();
    void unreadFileRead();
    void trayClickOnOtherAccount();
    void trayMenuAtAccountIcon();
    void reconnectingToolTip();
    void endedAccountKeepsWhyOnItsStatus_data();
    void endedAccountKeepsWhyOnItsStatus();
    void noProfileNoUnreadFile();
    void unreadEntrySurvivesRestart();

private:
    VeskMainWindowPrivate *load();

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    VeskMainWindowPrivate *m_window = nullptr;
};

void TestMainWindowPresence::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
}

void TestMainWindowPresence::cleanup()
{
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindowPresence::load()
{
    m_window = loadMainWindow(*m_world);
    return m_window;
}

void TestMainWindowPresence::sharedIcon_data()
{
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<bool>("maxPresence");
    QTest::addColumn<bool>("hideSecond");
    QTest::addColumn<QString>("icon");
    // Flags: 2 available, 3 away, 5 unavailable; the first account is the main one.
    QTest::newRow("no accounts") << QList<int> {} << false << false << QStringLiteral("unavail.png");
    QTest::newRow("available and away") << QList<int> {2, 3} << false << false << QStringLiteral("avail.png");
    QTest::newRow("available and unavailable") << QList<int> {2, 5} << false << false << QStringLiteral("half.png");
    QTest::newRow("one presence") << QList<int> {3, 3} << false << false << QStringLiteral("away.png");
    QTest::newRow("max presence") << QList<int> {3, 2} << true << false << QStringLiteral("avail.png");
    QTest::newRow("hidden account skipped") << QList<int> {3, 2} << false << true << QStringLiteral("away.png");
}

void TestMainWindowPresence::sharedIcon()
{
    QFETCH(QList<int>, flags);
    QFETCH(bool, maxPresence);
    QFETCH(bool, hideSecond);
    QFETCH(QString, icon);
    VeskTestAccounts &accounts = m_world->accounts();
    int n = 0;
    for (int flag : flags) {
        const QString uid = QStringLiteral("a%1@test").arg(n++);
        if (n == 1)
            accounts.setMainAccount(uid);
        VeskAccountConnection *account = accounts.add(uid);
        if (flag != VeskPresence::Unavailable)
            accounts.protocol().accountLoggedIn(account);
        account->setPresence(VeskPresence::Flag(flag), QString());
        if (hideSecond && n == 2)
            writeCheck(QStringLiteral("hide_account_") + uid + QStringLiteral("@Test"), true);
    }
    writeCheck(QStringLiteral("unified_presence"), true);
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    writeCheck(QStringLiteral("max_presence"), maxPresence);
    QVERIFY(load());
    m_window->reload();
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QVERIFY(button);
    QVERIFY(!button->isHidden());
    QVERIFY2(shows(button, rosterIcon(icon)), qPrintable(icon));
    QVERIFY(!m_window->blinkTimer()->isActive());
}

void TestMainWindowPresence::perAccountButtons()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *first = accounts.add(QStringLiteral("one@test"));
    accounts.add(QStringLiteral("two@test"));
    accounts.protocol().accountLoggedIn(first);
    first->setPresence(VeskPresence::Away, QStringLiteral("<b>out</b>"));
    writeCheck(QStringLiteral("hide_account_two@test@Test"), true);
    QVERIFY(load());
    m_window->reload();
    const QList<QToolButton *> buttons =
        m_window->findChildren<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QList<QToolButton *> shown;
    for (QToolButton *button : buttons) {
        if (!button->isHidden())
            shown << button;
    }
    // The shared button hides; the hidden account has none.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shows(shown.first(), rosterIcon(QStringLiteral("away.png"))));
    QCOMPARE(shown.first()->toolTip(), QStringLiteral("<p>&lt;b&gt;out&lt;/b&gt;</p>"));

    // Unified again: the per-account button goes.
    writeCheck(QStringLiteral("unified_presence"), true);
    QPointer<QToolButton> own(shown.first());
    m_window->reload();
    QVERIFY(!own);
}

void TestMainWindowPresence::reconnectingBlinks()
{
    VeskTestAccounts &accounts = m_world->accounts();
    accounts.setMainAccount(QStringLiteral("me@test"));
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    writeCheck(QStringLiteral("unified_presence"), true);
    QVERIFY(load());
    // Wanted available, still unavailable: reconnecting.
    account->setPresence(VeskPresence::Available, QString());
    QVERIFY(account->getPresence() != account->getDesiredPresence());
    m_window->reload();
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QVERIFY(m_window->blinkTimer()->isActive());
    const bool firstAvailable = shows(button, rosterIcon(QStringLiteral("avail.png")));
    QVERIFY(firstAvailable || shows(button, rosterIcon(QStringLiteral("unavail.png"))));
    QSignalSpy ticks(m_window->blinkTimer(), &QTimer::timeout);
    QVERIFY(ticks.wait());
    QCOMPARE(shows(button, rosterIcon(QStringLiteral("avail.png"))), !firstAvailable);

    // Settled: the timer stops at the next refresh.
    accounts.protocol().accountLoggedIn(account);
    account->setPresence(VeskPresence::Available, QString());
    QCOMPARE(account->getPresence(), account->getDesiredPresence());
    m_window->accountPresenceChanged(account);
    QVERIFY(!m_window->blinkTimer()->isActive());
    QVERIFY(shows(button, rosterIcon(QStringLiteral("avail.png"))));
}

void TestMainWindowPresence::typingMark()
{
    VeskAccountConnection *account = m_world->accounts().add(QStringLiteral("me@test"));
    writeCheck(QStringLiteral("unified_presence"), true);
    writeCheck(QStringLiteral("show_typing_status"), true);
    QVERIFY(load());
    m_window->reload();
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    m_window->typingNotify(account, 0);
    QVERIFY(shows(button, themeIcon(QStringLiteral("chats.png"))));
    // Another contact of the account stops typing: the account's mark goes.
    m_window->typingNotify(account, 1);
    QVERIFY(!shows(button, themeIcon(QStringLiteral("chats.png"))));

    // The account goes while its contact types: no mark stays behind.
    VeskAccountConnection *other = m_world->accounts().add(QStringLiteral("other@test"));
    m_window->typingNotify(other, 0);
    QVERIFY(shows(button, themeIcon(QStringLiteral("chats.png"))));
    m_world->accounts().disable(other);
    m_window->reload();
    QVERIFY(!shows(button, themeIcon(QStringLiteral("chats.png"))));

    // Nor across a profile switch, which clears the window.
    m_window->typingNotify(account, 0);
    m_window->clear();
    m_window->reload();
    QVERIFY(!shows(button, themeIcon(QStringLiteral("chats.png"))));
}

void TestMainWindowPresence::mainAccountChangeAfterProfileSwitch()
{
    // Two presences of one priority: the shared icon shows the main account's.
    VeskTestAccounts &accounts = m_world->accounts();
    accounts.protocol().addPresenceType(QStringLiteral("Extended away"), QStringLiteral("xa"), QStringLiteral("xa.png"),
                                        4);
    accounts.protocol().addPresenceType(QStringLiteral("Do not disturb"), QStringLiteral("dnd"),
                                        QStringLiteral("dnd.png"), 4);
    accounts.setMainAccount(QStringLiteral("one@test"));
    VeskAccountConnection *one = accounts.add(QStringLiteral("one@test"));
    VeskAccountConnection *two = accounts.add(QStringLiteral("two@test"));
    for (VeskAccountConnection *account : {one, two})
        accounts.protocol().accountLoggedIn(account);
    one->setPresence(QStringLiteral("xa"), QString());
    two->setPresence(QStringLiteral("dnd"), QString());
    writeCheck(QStringLiteral("unified_presence"), true);
    writeCheck(QStringLiteral("max_presence"), true);
    QVERIFY(load());
    m_window->reload();
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QVERIFY(shows(button, rosterIcon(QStringLiteral("xa.png"))));

    // A profile switch as the application makes it: the window cleared, a new accounts tab,
    // the window reloaded.
    m_window->clear();
    delete VeskAccountsTab::instance;
    VeskAccountsTab *tab = VeskAccountsTab::getInstance();
    m_window->reload();
    tab->addAccountEntry(one);
    tab->addAccountEntry(two);
    tab->show();
    auto *mainAccount = tab->findChild<QComboBox *>(QStringLiteral("Accounts_MainAccount"));
    QCOMPARE(mainAccount->count(), 2);
    mainAccount->setCurrentIndex(mainAccount->findText(QStringLiteral("two@test")));
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), two);
    QVERIFY(shows(button, rosterIcon(QStringLiteral("dnd.png"))));
}

void TestMainWindowPresence::statusLineSetsEveryDescription()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *away = accounts.add(QStringLiteral("away@test"));
    VeskAccountConnection *free = accounts.add(QStringLiteral("free@test"));
    accounts.protocol().accountLoggedIn(away);
    accounts.protocol().accountLoggedIn(free);
    away->setPresence(VeskPresence::Away, QString());
    free->setPresence(VeskPresence::Available, QString());
    QVERIFY(load());
    auto *line = m_window->findChild<QLineEdit *>(QStringLiteral("MainWindow_Status"));
    QVERIFY(line);
    for (int round = 0; round < 2; ++round) {
        line->setText(QStringLiteral("lunch"));
        emit line->returnPressed();
    }
    QCOMPARE(away->getDesiredPresence().getDescription(), QStringLiteral("lunch"));
    QCOMPARE(away->getDesiredPresence().getFlag(), VeskPresence::Away);
    QCOMPARE(free->getDesiredPresence().getDescription(), QStringLiteral("lunch"));
    QCOMPARE(free->getDesiredPresence().getFlag(), VeskPresence::Available);
    const QStringList stored = settings()
                                   ->readGlobalSetting(VeskField::comboBox(
                                       QString(), QStringLiteral("status_window/descriptions"), {}, {}, QString()))
                                   .getComboBoxIds();
    QCOMPARE(stored.count(QStringLiteral("lunch")), 1);
    QCOMPARE(stored.first(), QStringLiteral("lunch"));

    // The wheel steps through the stored descriptions.
    line->setText(QStringLiteral("other"));
    QWheelEvent wheel(QPointF(1, 1), line->mapToGlobal(QPoint(1, 1)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(line, &wheel);
    QCOMPARE(line->text(), stored.value(1 % stored.size()));
}

void TestMainWindowPresence::descriptionStaysWithItsProfile()
{
    // A description typed in a profile, with or without accounts to carry it.
    QVERIFY(load());
    auto *line = m_window->findChild<QLineEdit *>(QStringLiteral("MainWindow_Status"));
    QVERIFY(line);
    line->setText(QStringLiteral("lunch"));
    emit line->returnPressed();

    // A switch to a profile without accounts, as the application makes it: nothing of the
    // description shows there, in the line, its tip or its text while edited.
    m_window->clear();
    m_window->reload();
    QVERIFY2(!line->text().contains(QStringLiteral("lunch")), qPrintable(line->text()));
    QVERIFY2(!line->toolTip().contains(QStringLiteral("lunch")), qPrintable(line->toolTip()));
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(line, &focusIn);
    QCOMPARE(line->text(), QString());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(line, &focusOut);
    QVERIFY2(!line->text().contains(QStringLiteral("lunch")), qPrintable(line->text()));
}

void TestMainWindowPresence::statusButtonOffersStatusMenu()
{
    m_world->accounts().add(QStringLiteral("me@test"));
    writeCheck(QStringLiteral("unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    button->click();
    QCOMPARE(m_modals->seenMenus.size(), 1);
    QVERIFY(!m_modals->seenMenus.at(0).texts.isEmpty());
}

void TestMainWindowPresence::accountsMenuRebuilt()
{
    QVERIFY(load());
    QMenu *menu = m_window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuAccounts"));
    m_window->accountsMenuChanged();
    QVERIFY(menu->actions().size() > 2);
    QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("Logout All"));
    const int size = menu->actions().size();
    m_window->accountsMenuChanged();
    QCOMPARE(menu->actions().size(), size);
}

void TestMainWindowPresence::muteAndDescriptionKeys()
{
    QVERIFY(load());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    VeskBusRecorder notices(QStringLiteral("Notices"));
    notices.enterTable();
    QVERIFY(notices.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification")));
    const bool before = readCheck(QStringLiteral("mute"), false);
    QTest::keyClick(m_window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(readCheck(QStringLiteral("mute"), false), !before);
    QTest::keyClick(m_window, Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(readCheck(QStringLiteral("mute"), false), before);
    // One notice each time, telling the new state.
    QStringList posted;
    for (const VeskBusRecorder::Call &call : qAsConst(*notices.log)) {
        if (call.args.size() > 2 && call.args.at(0).toString() == QLatin1String("info_notify"))
            posted << call.args.at(2).toString();
    }
    const QString muted = QStringLiteral("Sounds muted");
    const QString unmuted = QStringLiteral("Sounds unmuted");
    QCOMPARE(posted, before ? QStringList({unmuted, muted}) : QStringList({muted, unmuted}));
    notices.leaveTable();

    // Ctrl+O shows or hides the roster's descriptions.
    const bool shown = readCheck(QStringLiteral("show_descriptions"), true);
    QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(readCheck(QStringLiteral("show_descriptions"), true), !shown);
    QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(readCheck(QStringLiteral("show_descriptions"), true), shown);
}

namespace {

QString unreadFilePath()
{
    QString dir = VeskSettingsManager::getInstance()->getCurrentProfileDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("unread.txt");
}

QStringList unreadLines()
{
    QFile file(unreadFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

void TestMainWindowPresence::unreadFile()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    // Settled offline: only the unread mark blinks.
    account->setPresence(VeskPresence::Unavailable, QString());
    QCOMPARE(account->getPresence(), account->getDesiredPresence());
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddy ann =
        VeskRoster::getInstance()->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    writeCheck(QStringLiteral("unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    m_window->unreadMessage(ann);
    m_window->unreadMessage(ann);
    // Written once the event loop turns.
    QTRY_COMPARE(unreadLines(), QStringList {QStringLiteral("ann@test me@test Test 2")});
    QVERIFY(m_window->blinkTimer()->isActive());
    m_window->readMessage(ann);
    QTRY_VERIFY(!QFile::exists(unreadFilePath()));
    QVERIFY(!m_window->blinkTimer()->isActive());
}

void TestMainWindowPresence::unreadFileRead()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    VeskAccountConnection *away = accounts.add(QStringLiteral("other@test"));
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster::getInstance()->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                          QStringLiteral("G"), QString(), VeskSubscriptionType());
    {
        QFile file(unreadFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ann@test me@test Test 1\n"
                   "ann@test me@test Test 3\n"
                   "three fields only\n"
                   "five fields are one too\n"
                   "two  spaces Test 1\n"
                   "bob@test other@test Test x\n");
    }
    QVERIFY(load());
    // Read, and kept for the accounts still offline (rewritten without the malformed lines).
    QTRY_COMPARE(unreadLines().size(), 3);
    accounts.protocol().accountLoggedIn(away);
    away->setPresence(VeskPresence::Away, QString());
    m_window->accountPresenceChanged(away);
    QCOMPARE(unreadLines().size(), 3);
    // Away opens nothing, not even for the account of the entries.
    accounts.protocol().accountLoggedIn(account);
    account->setPresence(VeskPresence::Away, QString());
    m_window->accountPresenceChanged(account);
    QCOMPARE(unreadLines().size(), 3);
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());

    account->setPresence(VeskPresence::Available, QString());
    m_window->accountPresenceChanged(account);
    // Both lines of one contact: one chat.
    QTRY_COMPARE(unreadLines(), QStringList {QStringLiteral("bob@test other@test Test 0")});
    const QList<VeskChatWindow *> chats = VeskChatManager::getInstance()->getExistingChatWindows();
    QCOMPARE(chats.size(), 1);
}

void TestMainWindowPresence::trayClicks()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    account->setPresence(VeskPresence::Unavailable, QString());
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddy ann =
        VeskRoster::getInstance()->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon();
    QVERIFY(tray && tray->isVisible());
    // The fixture's stand-in window was wired first; only the real one answers here.
    QObject::disconnect(tray, nullptr, m_world->mainWindow, nullptr);
    auto shownWindows = [] {
        int shown = 0;
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
            shown += top->isVisible() ? 1 : 0;
        return shown;
    };
    m_window->unreadMessage(ann);
    QVERIFY(m_window->blinkTimer()->isActive());
    QVERIFY(tray->toolTip().contains(QStringLiteral("1 - Ann")));
    const bool mainShown = m_window->isVisible();
    const int before = shownWindows();
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    // The chat comes up; the main window is left as it was.
    QTRY_COMPARE(shownWindows(), before + 1);
    QCOMPARE(m_window->isVisible(), mainShown);
    QVERIFY(!m_window->blinkTimer()->isActive());

    // Nothing waiting: the click toggles the window.
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    QTRY_VERIFY(m_window->isVisible() != mainShown);

    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Context));
    QTRY_VERIFY(!m_modals->seenMenus.isEmpty());
    QCOMPARE(m_modals->seenMenus.size(), 1);
    QCOMPARE(m_modals->seenMenus.at(0).texts.last(), QStringLiteral("Quit"));

    // Raising the waiting chat runs pending events; one of them removes it, and the click
    // uses it no further.
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *chat = chats->getChatWindow(ann);
    QVERIFY(chat);
    m_window->unreadMessage(ann);
    QMetaObject::invokeMethod(
        qApp, [chats, chat] { chats->removeChatWindow(chat); }, Qt::QueuedConnection);
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    QVERIFY(!chats->getChatWindow(ann));
    QVERIFY(!m_window->blinkTimer()->isActive());
}

void TestMainWindowPresence::trayToolTip()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *one = accounts.add(QStringLiteral("one@test"));
    VeskAccountConnection *two = accounts.add(QStringLiteral("two@test"));
    for (VeskAccountConnection *account : {one, two}) {
        accounts.protocol().accountLoggedIn(account);
        account->setPresence(VeskPresence::Available, QStringLiteral("shared words"));
    }
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    m_window->accountPresenceChanged(nullptr);
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon();
    QCOMPARE(tray->toolTip(), QStringLiteral("shared words"));
}

namespace {

// The per-account tray icon of that account, cut loose from the fixture's stand-in window.
VeskTrayIcon *accountTrayIcon(VeskAccountConnection *account, QObject *standIn)
{
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    VeskTrayIcon *icon = notifications->getTrayIcon(account->getUid() + QLatin1Char(' ') + account->getProtocolName());
    if (icon)
        QObject::disconnect(icon, nullptr, standIn, nullptr);
    return icon;
}

int shownTopLevels()
{
    int shown = 0;
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
        shown += top->isVisible() ? 1 : 0;
    return shown;
}

} // namespace

void TestMainWindowPresence::trayClickOnOtherAccount()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *first = accounts.add(QStringLiteral("one@test"));
    VeskAccountConnection *second = accounts.add(QStringLiteral("two@test"));
    // Settled offline: only the unread mark blinks.
    first->setPresence(VeskPresence::Unavailable, QString());
    second->setPresence(VeskPresence::Unavailable, QString());
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddy ann =
        VeskRoster::getInstance()->addContact(second, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    writeCheck(QStringLiteral("tray_unified_presence"), false);
    QVERIFY(load());
    m_window->reload();
    VeskTrayIcon *firstIcon = accountTrayIcon(first, m_world->mainWindow);
    VeskTrayIcon *secondIcon = accountTrayIcon(second, m_world->mainWindow);
    QVERIFY(firstIcon && secondIcon && firstIcon != secondIcon);
    m_window->unreadMessage(ann);
    QVERIFY(secondIcon->toolTip().contains(QStringLiteral("1 - Ann")));
    QVERIFY(!firstIcon->toolTip().contains(QStringLiteral("Ann")));

    // A click on the first account's icon: no chat, Ann leaves the counts, the window toggles.
    const bool mainShown = m_window->isVisible();
    const int before = shownTopLevels();
    emit firstIcon->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(m_window->isVisible() != mainShown);
    QCOMPARE(shownTopLevels(), before + (mainShown ? -1 : 1));
    // The icons catch up at the next blink.
    QTRY_VERIFY(!secondIcon->toolTip().contains(QStringLiteral("Ann")));
    QTRY_VERIFY(!m_window->blinkTimer()->isActive());

    // Nothing waiting any more: the second icon's click toggles the window back.
    emit secondIcon->activated(QSystemTrayIcon::Trigger);
    QTRY_COMPARE(m_window->isVisible(), mainShown);
    QCOMPARE(shownTopLevels(), before);
}

void TestMainWindowPresence::trayMenuAtAccountIcon()
{
    // Every icon the notification area shows reports a place of its own.
    for (int n = 0; n < 8; ++n)
        m_world->tray->areas << QRect(40 + 60 * n, 20, 16, 16);
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *first = accounts.add(QStringLiteral("one@test"));
    VeskAccountConnection *second = accounts.add(QStringLiteral("two@test"));
    writeCheck(QStringLiteral("tray_unified_presence"), false);
    QVERIFY(load());
    m_window->reload();
    VeskTrayIcon *firstIcon = accountTrayIcon(first, m_world->mainWindow);
    VeskTrayIcon *secondIcon = accountTrayIcon(second, m_world->mainWindow);
    QVERIFY(firstIcon && secondIcon);
    QVERIFY(!secondIcon->geometry().isNull());
    QVERIFY(secondIcon->geometry() != firstIcon->geometry());

    const int before = shownTopLevels();
    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    emit secondIcon->activated(QSystemTrayIcon::Context);
    QTRY_COMPARE(m_modals->seenMenus.size(), 1);
    // Shown under the icon clicked, not the first one's nor the pointer's place.
    QCOMPARE(m_modals->seenMenus.at(0).position, secondIcon->geometry().bottomLeft() + QPoint(0, 1));
    QCOMPARE(m_modals->seenMenus.at(0).texts.last(), QStringLiteral("Quit"));
    QCOMPARE(shownTopLevels(), before);

    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    emit firstIcon->activated(QSystemTrayIcon::Context);
    QTRY_COMPARE(m_modals->seenMenus.size(), 2);
    QCOMPARE(m_modals->seenMenus.at(1).position, firstIcon->geometry().bottomLeft() + QPoint(0, 1));
}

void TestMainWindowPresence::reconnectingToolTip()
{
    VeskTestAccounts &accounts = m_world->accounts();
    for (const QString &uid : {QStringLiteral("one@test"), QStringLiteral("two@test")}) {
        // Wanted available, not logged in: reconnecting.
        VeskAccountConnection *account = accounts.add(uid);
        account->setPresence(VeskPresence::Available, QString());
        QVERIFY(account->getPresence() != account->getDesiredPresence());
    }
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    writeCheck(QStringLiteral("unified_presence"), true);
    QVERIFY(load());
    m_window->reload();
    m_window->accountPresenceChanged(nullptr);
    // In the account manager's order, no separator after the last.
    QStringList uids;
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts()))
        uids << account->getUid();
    QCOMPARE(uids.size(), 2);
    const QString tail = QStringLiteral("Reconnecting accounts:\n") + uids.join(QStringLiteral(", "));
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon();
    QVERIFY2(tray->toolTip().endsWith(tail), qPrintable(tray->toolTip()));
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"));
    QVERIFY(button->toolTip().startsWith(QStringLiteral("<p>")));
    QVERIFY(button->toolTip().endsWith(tail.toHtmlEscaped() + QStringLiteral("</p>")));
}

void TestMainWindowPresence::endedAccountKeepsWhyOnItsStatus_data()
{
    QTest::addColumn<bool>("unified");
    QTest::newRow("an icon per account") << false;
    QTest::newRow("one shared icon") << true;
}

// The server ended an account for good while the user was away: why stays on the account's
// status, in the status line and its icon's tip, until the user sets a presence on it again.
void TestMainWindowPresence::endedAccountKeepsWhyOnItsStatus()
{
    QFETCH(bool, unified);
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *ended = accounts.add(QStringLiteral("ended@test"));
    VeskAccountConnection *other = accounts.add(QStringLiteral("other@test"));
    for (VeskAccountConnection *account : {ended, other}) {
        accounts.protocol().accountLoggedIn(account);
        account->setPresence(VeskPresence::Available, QString());
    }
    writeCheck(QStringLiteral("unified_presence"), unified);
    writeCheck(QStringLiteral("tray_unified_presence"), unified);
    QVERIFY(load());
    m_window->reload();
    auto *line = m_window->findChild<QLineEdit *>(QStringLiteral("MainWindow_Status"));
    QVERIFY(line);
    // Wide enough for the whole line.
    line->resize(1000, line->height());
    const auto iconTip = [&](const QString &uid) {
        if (unified)
            return m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_StatusButton"))->toolTip();
        VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon(uid + QStringLiteral(" Test"));
        return tray ? tray->toolTip() : QStringLiteral("no icon for ") + uid;
    };
    const QString why = QStringLiteral("The same account logged in elsewhere");

    // Ended as a protocol ends it: unavailable wanted, the log-out, then why.
    ended->setPresence(VeskPresence::Unavailable, QString());
    accounts.protocol().accountLoggedOut(ended);
    accounts.protocol().accountEndedForGood(ended, why);
    for (int refresh = 0; refresh < 2; ++refresh) {
        QCOMPARE(line->toolTip(), QStringLiteral("ended@test: ") + why);
        QCOMPARE(line->text(), line->toolTip());
        QVERIFY2(iconTip(QStringLiteral("ended@test")).contains(why), qPrintable(iconTip(QStringLiteral("ended@test"))));
        if (!unified)
            QVERIFY(!iconTip(QStringLiteral("other@test")).contains(why));
        // Kept across any later refresh.
        m_window->reload();
        m_window->accountPresenceChanged(other);
    }

    // The user sets a presence on it: why goes.
    ended->setPresence(VeskPresence::Available, QString());
    QCOMPARE(line->toolTip(), QStringLiteral("click to set status"));
    QVERIFY2(!iconTip(QStringLiteral("ended@test")).contains(why), qPrintable(iconTip(QStringLiteral("ended@test"))));
}

void TestMainWindowPresence::noProfileNoUnreadFile()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddy ann =
        VeskRoster::getInstance()->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    QVERIFY(load());
    const QString profileFile = unreadFilePath();
    QTemporaryDir working;
    QVERIFY(working.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    VeskProfileManager::getInstance()->unloadCurrentProfile();

    m_window->unreadMessage(ann);
    m_window->unreadMessage(ann);
    QCoreApplication::processEvents();
    m_window->clear();
    m_window->reload();
    // The destructor writes what is still queued.
    delete m_window;
    m_window = nullptr;
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(QDir(working.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!QFile::exists(profileFile));
}

void TestMainWindowPresence::unreadEntrySurvivesRestart()
{
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@test"));
    accounts.add(QStringLiteral("other@test"));
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddy ann =
        VeskRoster::getInstance()->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Ann"), offline,
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    {
        QFile file(unreadFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bob@test other@test Test 2\n");
    }
    QVERIFY(load());
    const QString bobLine = QStringLiteral("bob@test other@test Test 2");
    QCOMPARE(unreadLines(), QStringList {bobLine});
    // A change of the counts keeps the entry of the offline account.
    m_window->unreadMessage(ann);
    QTRY_COMPARE(unreadLines().size(), 2);
    QVERIFY(unreadLines().contains(bobLine));
    QVERIFY(unreadLines().contains(QStringLiteral("ann@test me@test Test 1")));

    delete m_window;
    m_window = nullptr;
    m_world->restart();
    VeskAccountConnection *other = m_world->accounts().enable(QStringLiteral("other@test"));
    QVERIFY(other);
    QVERIFY(load());
    // Read again, both stay while their accounts are offline.
    QCOMPARE(unreadLines().size(), 2);
    QVERIFY(unreadLines().contains(bobLine));

    // Its account comes online: the entry is served and leaves the file.
    m_world->accounts().protocol().accountLoggedIn(other);
    other->setPresence(VeskPresence::Available, QString());
    m_window->accountPresenceChanged(other);
    QTRY_COMPARE(unreadLines(), QStringList {QStringLiteral("ann@test me@test Test 1")});
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWindowPresence tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mainwindowpresence.moc"
