/*
 * Tests the accounts tab with accounts of the kit's Test protocol and the Conf protocol. init
 * builds a fresh AccountsWorld for each test, and cleanup tears it down. Helpers find widgets by
 * object name and rows by the uid in column 2. They answer the tab's window-modal question by
 * clicking a button and flushing deferred deletes. The tests cover ticking and unticking rows
 * (with a question only for a logged-in account), deleting by key, the add menu of protocols and
 * configurations, the main-account combo and the register button's bus signal.
 */
#include "vesktest.h"

#include "accountstestprotocol.h"
#include "veskaccountinfo.h"
#include "veskbusrecorder.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Bus id of the core; the listeners below connect to its account_enabled and register_account
// signals.
const QString coreId = QStringLiteral("__VeskPluginCore");
}

class tst_AccountsTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void disablingALoggedInAccountAsksFirst();
    void offlineAccountsSwitchAtOnce();
    void deleteAsksOnlyWithFocusAndOneRow();
    void addMenuListsProtocolsThenConfigurations();
    void choosingTheMainAccount();
    void registerButtonAsksTheBus();

private:
    VeskAccountsTab *tab();
    // Widgets are looked up by object name under the tab, so these names must match the ones the
    // tab sets.
    QTreeWidget *list() { return tab()->findChild<QTreeWidget *>(QStringLiteral("Accounts_List")); }
    QComboBox *mainCombo() { return tab()->findChild<QComboBox *>(QStringLiteral("Accounts_MainAccount")); }
    QTreeWidgetItem *row(const QString &id);
    QStringList comboTexts();
    // The open question of the tab; null when there is none.
    QMessageBox *question() { return tab()->findChild<QMessageBox *>(); }
    void answer(QMessageBox::StandardButton button);

    // Rebuilt per test; its reset deletes the tab first, flushes deferred deletes, and then drops
    // the Conf protocol, the accounts and the profile.
    std::unique_ptr<AccountsWorld> m_world;
};

void tst_AccountsTab::init()
{
    m_world = std::make_unique<AccountsWorld>();
}

void tst_AccountsTab::cleanup()
{
    m_world.reset();
}

VeskAccountsTab *tst_AccountsTab::tab()
{
    // AccountsWorld::reset deletes this shared tab between tests.
    return VeskAccountsTab::getInstance();
}

QTreeWidgetItem *tst_AccountsTab::row(const QString &id)
{
    // Column 2 holds the uid, so a row is found even when column 0 shows an alias; the result is
    // null unless exactly one row matches, so a duplicate counts as missing.
    const QList<QTreeWidgetItem *> found = list()->findItems(id, Qt::MatchExactly, 2);
    return found.size() == 1 ? found.first() : nullptr;
}

QStringList tst_AccountsTab::comboTexts()
{
    QStringList texts;
    for (int i = 0; i < mainCombo()->count(); ++i)
        texts << mainCombo()->itemText(i);
    return texts;
}

void tst_AccountsTab::answer(QMessageBox::StandardButton button)
{
    QMessageBox *box = question();
    QVERIFY(box);
    // The question must be window modal over the tab; flushing deferred deletes after the click
    // lets the box go, so no question is left open.
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    box->button(button)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!question());
}

void tst_AccountsTab::disablingALoggedInAccountAsksFirst()
{
    VeskAccountConnection *alice = m_world->accounts->add(QStringLiteral("alice"), QStringLiteral("pw"));
    m_world->accounts->add(QStringLiteral("bob"));
    AccountsTestProtocol::markLoggedIn(alice);
    tab()->readProtocolAccounts(QStringLiteral("Test"));
    tab()->show();
    QCOMPARE(comboTexts().size(), 2);

    // The same untick is tried twice: No must leave everything as it was, and Yes must then
    // disable alice.
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        row(QStringLiteral("alice"))->setCheckState(0, Qt::Unchecked);
        // Still ticked and enabled while the question is open.
        QCOMPARE(row(QStringLiteral("alice"))->checkState(0), Qt::Checked);
        // While the question is open, the manager still returns the same account object.
        QCOMPARE(VeskAccountManager::getInstance()->getAccount(QStringLiteral("alice"), QStringLiteral("Test")), alice);
        QVERIFY(question());
        QCOMPARE(question()->text(),
                 QStringLiteral("Do you want to disable account 'alice' (Test) in which you are currently logged in."));
        answer(button);
        if (button == QMessageBox::No) {
            QCOMPARE(row(QStringLiteral("alice"))->checkState(0), Qt::Checked);
            QVERIFY(VeskAccountManager::getInstance()->accountEnabled(QStringLiteral("alice"), QStringLiteral("Test")));
            QCOMPARE(comboTexts().size(), 2);
        }
    }
    // After Yes the account is disabled and gone from the manager, and the main-account combo
    // lists only bob.
    QCOMPARE(row(QStringLiteral("alice"))->checkState(0), Qt::Unchecked);
    QVERIFY(!VeskAccountManager::getInstance()->accountEnabled(QStringLiteral("alice"), QStringLiteral("Test")));
    QVERIFY(!VeskAccountManager::getInstance()->getAccount(QStringLiteral("alice"), QStringLiteral("Test")));
    QCOMPARE(comboTexts(), QStringList {"bob"});
}

void tst_AccountsTab::offlineAccountsSwitchAtOnce()
{
    VeskAccountConnection *carol = m_world->accounts->add(QStringLiteral("carol"));
    m_world->accounts->add(QStringLiteral("dave"));
    // carol starts disabled, so her row is read unticked.
    m_world->accounts->disable(carol);
    tab()->readProtocolAccounts(QStringLiteral("Test"));
    QCOMPARE(row(QStringLiteral("carol"))->checkState(0), Qt::Unchecked);
    QCOMPARE(row(QStringLiteral("dave"))->checkState(0), Qt::Checked);

    Listener listener;
    // The listener has to be in the plug-in table before it connects; ticking carol must log
    // exactly one account_enabled with her account as the first argument.
    QVERIFY(listener.connectTo(coreId, QStringLiteral("account_enabled")));
    row(QStringLiteral("carol"))->setCheckState(0, Qt::Checked);
    QVERIFY(VeskAccountManager::getInstance()->accountEnabled(QStringLiteral("carol"), QStringLiteral("Test")));
    QCOMPARE(listener.log->size(), 1);
    QCOMPARE(listener.log->at(0).args.at(0).toAccount()->getUid(), QStringLiteral("carol"));

    // Offline: no question.
    row(QStringLiteral("dave"))->setCheckState(0, Qt::Unchecked);
    QVERIFY(!question());
    QVERIFY(!VeskAccountManager::getInstance()->accountEnabled(QStringLiteral("dave"), QStringLiteral("Test")));
    QCOMPARE(comboTexts(), QStringList {"carol"});

    // A renamed row changes no state; the main-account list follows the new alias.
    VeskAccountConnection *renamed =
        VeskAccountManager::getInstance()->getAccount(QStringLiteral("carol"), QStringLiteral("Test"));
    renamed->setAlias(QStringLiteral("Caroline"));
    // updateAccount refreshes the alias in column 0 while the uid in column 2 stays, so row()
    // still finds carol.
    tab()->updateAccount(renamed);
    QCOMPARE(row(QStringLiteral("carol"))->text(0), QStringLiteral("Caroline"));
    QVERIFY(VeskAccountManager::getInstance()->accountEnabled(QStringLiteral("carol"), QStringLiteral("Test")));
    QCOMPARE(comboTexts(), QStringList {"Caroline"});
}

void tst_AccountsTab::deleteAsksOnlyWithFocusAndOneRow()
{
    VeskAccountConnection *alice = m_world->accounts->add(QStringLiteral("alice"));
    m_world->accounts->add(QStringLiteral("bob"));
    // Markup and an ampersand in the alias check how the delete question escapes them.
    alice->setAlias(QStringLiteral("<b>Al</b> & co"));
    tab()->readProtocolAccounts(QStringLiteral("Test"));
    tab()->updateAccount(alice);
    tab()->show();
    // Key clicks and focus changes need an active window.
    QVERIFY(QTest::qWaitForWindowActive(tab()));

    // Focus elsewhere: nothing.
    row(QStringLiteral("alice"))->setSelected(true);
    mainCombo()->setFocus();
    QTRY_VERIFY(mainCombo()->hasFocus());
    QTest::keyClick(mainCombo(), Qt::Key_Delete);
    QVERIFY(!question());

    list()->setFocus();
    QTRY_VERIFY(list()->hasFocus());
    // alice is still selected from before, so two rows are now selected and Delete asks nothing.
    row(QStringLiteral("bob"))->setSelected(true);
    QTest::keyClick(list(), Qt::Key_Delete);
    QVERIFY(!question());
    // With no selection, Delete asks nothing either.
    list()->clearSelection();
    QTest::keyClick(list(), Qt::Key_Delete);
    QVERIFY(!question());

    row(QStringLiteral("alice"))->setSelected(true);
    QTest::keyClick(list(), Qt::Key_Delete);
    QVERIFY(question());
    // The alias is shown as it is, not as markup.
    QCOMPARE(question()->textFormat(), Qt::RichText);
    // The alias appears as &lt;, &gt; and &amp; inside the rich text.
    QVERIFY(question()->text().contains(QStringLiteral("'&lt;b&gt;Al&lt;/b&gt; &amp; co' (Test)")));
    answer(QMessageBox::Yes);
    QVERIFY(!row(QStringLiteral("alice")));
    QVERIFY(row(QStringLiteral("bob")));
    // Only bob's account remains in the manager.
    QVERIFY(VeskAccountManager::getInstance()->getAccountsInfo(QStringLiteral("Test")).size() == 1);
}

void tst_AccountsTab::addMenuListsProtocolsThenConfigurations()
{
    // carl belongs to Conf and alice to Test; reading the unknown protocol "Nothing" must add
    // neither an entry nor a row.
    m_world->conf->add(QStringLiteral("carl"));
    m_world->accounts->add(QStringLiteral("alice"));
    const auto menuTexts = [this] {
        QStringList texts;
        const QList<QAction *> actions =
            tab()->findChild<QToolButton *>(QStringLiteral("Accounts_AddButton"))->menu()->actions();
        for (QAction *action : actions)
            texts << action->text();
        return texts;
    };
    tab()->readProtocolAccounts(QStringLiteral("Test"));
    tab()->readProtocolAccounts(QStringLiteral("Conf"));
    tab()->readProtocolAccounts(QStringLiteral("Nothing"));
    // Protocol names come first in reading order, followed by Conf's predefined configurations in
    // the order Conf returns them.
    const QStringList expected {"Test", "Conf", "Facebook", "Office"};
    QCOMPARE(menuTexts(), expected);
    QCOMPARE(list()->topLevelItemCount(), 2);

    // Removing Conf drops its protocol entry, its configurations and its rows.
    tab()->removeProtocolAccounts(QStringLiteral("Conf"));
    QCOMPARE(menuTexts(), QStringList {"Test"});
    QVERIFY(!row(QStringLiteral("carl")));
    // Reading Conf again restores the same menu without duplicates.
    tab()->readProtocolAccounts(QStringLiteral("Conf"));
    QCOMPARE(menuTexts(), expected);
    QCOMPARE(list()->topLevelItemCount(), 2);

    // An entry of a protocol gone opens nothing.
    QAction *office = tab()->findChild<QToolButton *>(QStringLiteral("Accounts_AddButton"))->menu()->actions().last();
    m_world->conf.reset();
    VeskScriptedModals modals;
    office->trigger();
    QVERIFY(modals.seen.isEmpty());
}

void tst_AccountsTab::choosingTheMainAccount()
{
    // The main account is set before the accounts exist; alice must still be main once she is
    // added.
    m_world->accounts->setMainAccount(QStringLiteral("alice"));
    VeskAccountConnection *alice = m_world->accounts->add(QStringLiteral("alice"));
    VeskAccountConnection *bob = m_world->accounts->add(QStringLiteral("bob"));
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), alice);
    tab()->readProtocolAccounts(QStringLiteral("Test"));
    // Spies on the overload of mainAccountChanged that takes no arguments.
    QSignalSpy changed(tab(), qOverload<>(&VeskAccountsTab::mainAccountChanged));
    tab()->show();
    QCOMPARE(comboTexts().size(), 2);
    QCOMPARE(mainCombo()->currentText(), QStringLiteral("alice"));
    // Filling the combo on show must not emit the signal.
    QCOMPARE(changed.count(), 0);

    mainCombo()->setCurrentIndex(comboTexts().indexOf(QStringLiteral("bob")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), bob);
    const VeskField stored = VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("main_account"), QString()));
    // The setting is stored as the uid, "@@" and the protocol name.
    QCOMPARE(stored.getText(), QStringLiteral("bob@@Test"));

    // Rebuilding keeps the choice and says nothing.
    tab()->hide();
    tab()->show();
    QCOMPARE(mainCombo()->currentText(), QStringLiteral("bob"));
    QCOMPARE(changed.count(), 1);
}

void tst_AccountsTab::registerButtonAsksTheBus()
{
    Listener listener;
    QVERIFY(listener.connectTo(coreId, QStringLiteral("register_account")));
    // The click must emit register_account exactly once and with no arguments.
    tab()->findChild<QToolButton *>(QStringLiteral("Accounts_RegisterButton"))->click();
    QCOMPARE(listener.log->size(), 1);
    QVERIFY(listener.log->at(0).args.isEmpty());
}

VESK_TEST_MAIN(tst_AccountsTab)
#include "tst_accountstab.moc"
