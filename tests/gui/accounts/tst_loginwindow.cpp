/*
 * Tests the startup login window and the login-failed window in Qt Test, each test on a fresh
 * AccountsWorld. The global ask_startup_status setting, written before a window is built, decides
 * which account rows and which columns the login window's tree shows, and helpers reach each row's
 * widgets through itemWidget by row and column. The windows are deleted later after they close, so
 * each check of what was applied follows a flush of deferred deletes and uses QPointer to see the
 * object gone. Results are read back from the accounts, from the settings store and from the
 * protocols' recorded calls.
 */
#include "vesktest.h"

#include "accountstestprotocol.h"
#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskloginfailedwindow.h"
#include "veskloginwindow.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

class tst_LoginWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsFollowAskStartupStatus();
    void loginAppliesTheRows();
    void closingAppliesNothing();
    void loginFailedWindow();
    void loginFailedWindowInPolish();

private:
    // Written before each window is constructed; the rows checked below follow its value.
    void setAskStartupStatus(bool on)
    {
        VeskSettingsManager::getInstance()->writeGlobalSetting(
            VeskField::checkBox(QString(), QStringLiteral("ask_startup_status"), on));
    }
    static QTreeWidget *list(VeskLoginWindow *window)
    {
        return window->getWindow()->findChild<QTreeWidget *>(QStringLiteral("Login_AccountList"));
    }
    // Columns as used here: 1 is the password line edit, 2 the remember checkbox and 3 the
    // presence combo; qobject_cast gives null if the cell holds another widget type.
    template<typename T> static T *cell(VeskLoginWindow *window, int row, int column)
    {
        QTreeWidget *tree = list(window);
        return qobject_cast<T *>(tree->itemWidget(tree->topLevelItem(row), column));
    }
    // Matches the text in column 0 against the uid; -1 when no row has it, which the tests use to
    // see that a row is missing.
    static int rowOf(VeskLoginWindow *window, const QString &uid)
    {
        QTreeWidget *tree = list(window);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == uid)
                return i;
        }
        return -1;
    }
    // Reads the account's stored globals through the settings manager's private part, so it shows
    // what was written rather than the connection's password; empty when there is no password
    // field.
    static QString storedPassword(const QString &uid, const QString &protocol)
    {
        for (const VeskField &field :
             vesk_constRange(VeskSettingsManager::getInstance()->d->readAccountGlobals(uid, protocol))) {
            if (field.getId() == QLatin1String("password"))
                return field.getText();
        }
        return QString();
    }
    // Runs pending deleteLater deletions now, without an event loop, so QPointers to closed
    // windows become null.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<AccountsWorld> m_world;
};

void tst_LoginWindow::init()
{
    m_world = std::make_unique<AccountsWorld>();
}

void tst_LoginWindow::cleanup()
{
    m_world.reset();
}

void tst_LoginWindow::rowsFollowAskStartupStatus()
{
    m_world->accounts->add(QStringLiteral("alice"), QStringLiteral("pw"));
    m_world->conf->add(QStringLiteral("bob"));
    m_world->accounts->add(QStringLiteral("carol"));

    // alice has a password and bob and carol have none; with ask off only bob and carol are
    // listed, with ask on all 3 plus the presence column.
    for (const bool ask : {false, true}) {
        setAskStartupStatus(ask);
        auto *window = new VeskLoginWindow;
        QPointer<QWidget> dialog = window->getWindow();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Login - Vesk Instant Messanger"));
        window->show();
        QVERIFY(dialog->isVisible());
        QCOMPARE(list(window)->topLevelItemCount(), ask ? 3 : 2);
        QCOMPARE(rowOf(window, QStringLiteral("alice")) >= 0, ask);
        // Column 3 is the presence column, hidden when not asking.
        QCOMPARE(list(window)->header()->isSectionHidden(3), !ask);

        auto *first = cell<QLineEdit>(window, 0, 1);
        QCOMPARE(first->echoMode(), QLineEdit::Password);
        // Focus starts in the first row's password field, and the focus chain leads to the next
        // row's.
        QCOMPARE(dialog->focusWidget(), first);
        QWidget *next = first->nextInFocusChain();
        QCOMPARE(next, cell<QLineEdit>(window, 1, 1));
        if (ask) {
            // alice's stored password is filled in.
            QCOMPARE(cell<QLineEdit>(window, rowOf(window, QStringLiteral("alice")), 1)->text(), QStringLiteral("pw"));
            // Each row offers its own protocol's presences.
            auto *status = cell<QComboBox>(window, rowOf(window, QStringLiteral("bob")), 3);
            QVERIFY(status);
            // bob is on Conf, so its combo lists every presence of Conf.
            QCOMPARE(status->count(), m_world->conf->getAllPresences().size());
        }
        QSignalSpy closed(window, &VeskLoginWindow::closed);
        // Rejecting emits closed once; the window itself is deleted only at flush.
        static_cast<QDialog *>(dialog.data())->reject();
        QCOMPARE(closed.count(), 1);
        flush();
        QVERIFY(!dialog);
    }
}

void tst_LoginWindow::loginAppliesTheRows()
{
    VeskAccountConnection *alice = m_world->accounts->add(QStringLiteral("alice"), QStringLiteral("pw"));
    VeskAccountConnection *bob = m_world->conf->add(QStringLiteral("bob"));
    VeskAccountConnection *carol = m_world->accounts->add(QStringLiteral("carol"));
    bob->setDefaultPresence(m_world->conf->createPresenceWithFlag(VeskPresence::Available, QStringLiteral("hello")));
    setAskStartupStatus(true);

    auto *window = new VeskLoginWindow;
    window->show();
    const int aliceRow = rowOf(window, QStringLiteral("alice"));
    const int bobRow = rowOf(window, QStringLiteral("bob"));
    // A needed presence with a description matches no entry: the first stays.
    QCOMPARE(cell<QComboBox>(window, bobRow, 3)->currentIndex(), 0);
    QCOMPARE(cell<QComboBox>(window, aliceRow, 3)->currentText(), alice->getNeededPresence().getDisplay());

    // alice: remember unchecked and password changed; bob: password typed, remember checked and
    // presence set to Away.
    cell<QCheckBox>(window, aliceRow, 2)->setChecked(false);
    cell<QLineEdit>(window, aliceRow, 1)->setText(QStringLiteral("typed"));
    cell<QLineEdit>(window, bobRow, 1)->setText(QStringLiteral("bobpw"));
    cell<QCheckBox>(window, bobRow, 2)->setChecked(true);
    auto *bobStatus = cell<QComboBox>(window, bobRow, 3);
    bobStatus->setCurrentIndex(
        bobStatus->findText(m_world->conf->createPresenceWithFlag(VeskPresence::Away, QString()).getDisplay()));
    // Disabled while the window is open: skipped.
    m_world->accounts->disable(carol);

    QSignalSpy closed(window, &VeskLoginWindow::closed);
    // Clicking Login applies the rows and closes the window.
    window->getWindow()->findChild<QPushButton *>(QStringLiteral("Login_LoginButton"))->click();
    QCOMPARE(closed.count(), 1);
    flush();

    QCOMPARE(alice->getPassword(), QStringLiteral("typed"));
    QVERIFY(!alice->rememberPassword());
    // Not remembered: serves this login and is not written.
    QCOMPARE(storedPassword(QStringLiteral("alice"), QStringLiteral("Test")), QString());
    QCOMPARE(bob->getPassword(), QStringLiteral("bobpw"));
    QCOMPARE(storedPassword(QStringLiteral("bob"), QStringLiteral("Conf")), QStringLiteral("bobpw"));
    // bob's chosen Away keeps the description of its default presence, hello.
    QCOMPARE(bob->getDesiredPresence(),
             m_world->conf->createPresenceWithFlag(VeskPresence::Away, QStringLiteral("hello")));
    // One loginAccount on each protocol: bob on Conf and alice on Test; carol, disabled, adds
    // nothing to Test's count.
    QCOMPARE(m_world->conf->calls.count(QStringLiteral("loginAccount")), 1);
    QCOMPARE(m_world->test().calls.count(QStringLiteral("loginAccount")), 1);
}

void tst_LoginWindow::closingAppliesNothing()
{
    VeskAccountConnection *bob = m_world->conf->add(QStringLiteral("bob"));
    auto *window = new VeskLoginWindow;
    QPointer<VeskLoginWindow> alive(window);
    window->show();
    cell<QLineEdit>(window, 0, 1)->setText(QStringLiteral("typed"));
    QSignalSpy closed(window, &VeskLoginWindow::closed);
    // Closing through the window frame still emits closed but applies nothing: no password, no
    // desired presence and no protocol calls.
    window->getWindow()->close();
    QCOMPARE(closed.count(), 1);
    flush();
    QVERIFY(!alive);
    QCOMPARE(bob->getPassword(), QString());
    QVERIFY(!bob->getDesiredPresence().isValid());
    QVERIFY(m_world->conf->calls.isEmpty());
}

void tst_LoginWindow::loginFailedWindow()
{
    VeskAccountConnection *bob = m_world->conf->add(QStringLiteral("bob"), QStringLiteral("wrong"));
    bob->setPresence(m_world->conf->createPresenceWithFlag(VeskPresence::Available, QString()));
    // Clears the calls made by setting the presence, so only the window's effects are counted.
    m_world->conf->calls.clear();

    // "Modify accounts" stores nothing; the account stays offline.
    auto *failed = new VeskLoginFailedWindow(bob);
    QPointer<VeskLoginFailedWindow> alive(failed);
    // Building the window already sets the desired presence to Unavailable.
    QCOMPARE(bob->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QPointer<QWidget> dialog = failed->getWindow();
    failed->show();
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("LoginFailed_Login"))->text(), QStringLiteral("bob"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("LoginFailed_Protocol"))->text(), QStringLiteral("Conf"));
    auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("LoginFailed_Password"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral("right"));
    QSignalSpy modify(failed->modifyButton, &QAbstractButton::clicked);
    // Modify accounts closes and deletes the window, keeps the old password and makes no login
    // call.
    failed->modifyButton->click();
    QCOMPARE(modify.count(), 1);
    flush();
    QVERIFY(!alive);
    QVERIFY(!dialog);
    QCOMPARE(bob->getPassword(), QStringLiteral("wrong"));
    QVERIFY(!m_world->conf->calls.contains(QStringLiteral("loginAccount")));

    // Save logs in with the new password; the remember flag stays.
    failed = new VeskLoginFailedWindow(bob);
    alive = failed;
    failed->show();
    failed->getWindow()
        ->findChild<QLineEdit *>(QStringLiteral("LoginFailed_Password"))
        ->setText(QStringLiteral("right"));
    failed->getWindow()->findChild<QPushButton *>(QStringLiteral("LoginFailed_Save"))->click();
    flush();
    QVERIFY(!alive);
    QCOMPARE(bob->getPassword(), QStringLiteral("right"));
    QVERIFY(bob->rememberPassword());
    // Save stores the typed password, sets the desired presence back to Available and logs in
    // once.
    QCOMPARE(bob->getDesiredPresence().getFlag(), VeskPresence::Available);
    QCOMPARE(m_world->conf->calls.count(QStringLiteral("loginAccount")), 1);

    // An account gone meanwhile: Save only closes.
    failed = new VeskLoginFailedWindow(bob);
    alive = failed;
    m_world->conf->calls.clear();
    // Disabling the account after the window was made leaves Save only closing it.
    VeskAccountManager::getInstance()->disableAccount(QStringLiteral("bob"), QStringLiteral("Conf"));
    failed->getWindow()->findChild<QPushButton *>(QStringLiteral("LoginFailed_Save"))->click();
    flush();
    QVERIFY(!alive);
    QVERIFY(!m_world->conf->calls.contains(QStringLiteral("loginAccount")));
}

// The button that stores the typed password and logs in again reads as trying again, not
// as the "Save" of other windows.
void tst_LoginWindow::loginFailedWindowInPolish()
{
    // Kept as a local for the whole test, so the window below is built while the catalogue exists;
    // isLoaded stops the test early when it is missing.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());

    VeskAccountConnection *bob = m_world->conf->add(QStringLiteral("bob"), QStringLiteral("wrong"));
    auto *failed = new VeskLoginFailedWindow(bob);
    QPointer<QWidget> dialog = failed->getWindow();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Logowanie nie powiodło się"));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("LoginFailed_Save"))->text(),
             QStringLiteral("Spróbuj ponownie"));
    QCOMPARE(failed->modifyButton->text(), QStringLiteral("Zmień konta"));
    // Under the translation, Modify still closes and deletes the window.
    failed->modifyButton->click();
    flush();
    QVERIFY(!dialog);
}

VESK_TEST_MAIN(tst_LoginWindow)
#include "tst_loginwindow.moc"
