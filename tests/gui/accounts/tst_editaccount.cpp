/*
 * Drives the account editing dialog of the accounts tab through Qt Test, with a fresh
 * AccountsWorld built in init before each test function and destroyed in cleanup after it. Each
 * test opens the dialog with editAccount, then reaches its widgets by object name through dialog()
 * and part(), so every lookup goes to whichever dialog named EditAccount is currently a child of
 * the tab. Directory data reaches the dialog as a VeskPubdirAccountReceivedEvent sent at once to
 * the object returned by getAccEdit. The protocols' recorded calls lists show what saving or
 * cancelling asked of them. The last test loads a real plug-in library and unloads it to check how
 * the tab copes when a protocol goes away.
 */
#include "vesktest.h"

#include "accountstestprotocol.h"
#include "veskavatarquicksetwidget.h"
#include "veskeditaccountdialog.h"
#include "veskfieldwidget.h"
#include "veskpluginlibrary.h"
#include "veskpubdiraccountreceivedevent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

class tst_EditAccount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheStoredAccount();
    void restoreBoxesDisableTheirWidgets();
    void directoryEventsFillTheForm();
    void unchangedDirectorySendsNothing();
    void changedPasswordReappliesThePresence();
    void secondDialogDeletesTheFirst();
    void avatarIsSetAtOnce();
    void unknownProtocolShowsNothing();
    void protocolLibraryGoes_data();
    void protocolLibraryGoes();

private:
    // Opens the edit dialog of the account; null when no dialog was made.
    QDialog *open(VeskAccountConnection *account);
    // Searches the tab's descendants by object name on every call, so after a second open it finds
    // the new dialog; findChild returns null when there is none.
    QDialog *dialog() { return VeskAccountsTab::getInstance()->findChild<QDialog *>(QStringLiteral("EditAccount")); }
    // Searches only inside the current dialog and dereferences dialog(), so it must be used only
    // while a dialog exists.
    template<typename T> T *part(const char *name) { return dialog()->findChild<T *>(QLatin1String(name)); }
    QString nick() { return part<QLineEdit>("VeskFieldnick")->text(); }
    // Clicks the dialog's own Save button, so the same path runs as for a user's click.
    void save() { part<QDialogButtonBox>("EditAccount_FrameButtons")->button(QDialogButtonBox::Save)->click(); }
    // sendEvent delivers synchronously, so the form is already updated when deliver returns; the
    // event can live on the stack because sendEvent does not take it over.
    static void deliver(VeskAccountConnection *account, const QList<VeskField> &data)
    {
        VeskPubdirAccountReceivedEvent event(account, data);
        QCoreApplication::sendEvent(VeskAccountsTab::getInstance()->getAccEdit(), &event);
    }

    // Holds the test protocols and their accounts; recreated for each test function so accounts
    // from one test never reach another.
    std::unique_ptr<AccountsWorld> m_world;
};

void tst_EditAccount::init()
{
    m_world = std::make_unique<AccountsWorld>();
}

void tst_EditAccount::cleanup()
{
    m_world.reset();
}

// Returns the dialog found after editAccount, or null when editAccount made none.
QDialog *tst_EditAccount::open(VeskAccountConnection *account)
{
    VeskAccountsTab::getInstance()->editAccount(account);
    return dialog();
}

void tst_EditAccount::showsTheStoredAccount()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"), QStringLiteral("pw"));
    // Markup in the alias checks that the alias field shows it verbatim.
    alice->setAlias(QStringLiteral("<b>Alice</b>"));
    QDialog *shown = open(alice);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->windowTitle(), QStringLiteral("Edit account"));
    QVERIFY(shown->styleSheet().contains(QLatin1String("#ededed")));
    // The identifier joins the account id and the protocol name in parentheses: alice on Conf
    // gives "alice (Conf)", shown as plain text.
    QCOMPARE(part<QLabel>("EditAccount_Identifier")->text(), QStringLiteral("alice (Conf)"));
    QCOMPARE(part<QLabel>("EditAccount_Identifier")->textFormat(), Qt::PlainText);
    QCOMPARE(part<QLineEdit>("EditAccount_Alias")->text(), QStringLiteral("<b>Alice</b>"));
    QCOMPARE(part<QLineEdit>("EditAccount_Password")->echoMode(), QLineEdit::Password);
    QCOMPARE(part<QComboBox>("EditAccount_PresenceCombo")->currentText(), alice->getDefaultPresence().getDisplay());
    // The Conf account gets a second tab; bob below, on the other test protocol, gets only one.
    QCOMPARE(part<QTabWidget>("EditAccount_Tabs")->count(), 2);
    QVERIFY(part<QWidget>("EditAccount_AccSettings")->findChild<QLineEdit *>(QStringLiteral("VeskFieldhost")));

    // Saving a new alias shows it in the list.
    VeskAccountsTab::getInstance()->addAccountEntry(alice);
    part<QLineEdit>("EditAccount_Alias")->setText(QStringLiteral("Ally"));
    save();
    QCOMPARE(alice->getAlias(), QStringLiteral("Ally"));
    QCOMPARE(VeskAccountsTab::getInstance()->findChild<QTreeWidget *>()->topLevelItem(0)->text(0),
             QStringLiteral("Ally"));
    // Saving hides the dialog instead of deleting it, so dialog() still finds it here.
    QVERIFY(!dialog()->isVisible());

    // Without directory fields there is no directory tab.
    VeskAccountConnection *bob = m_world->accounts->add(QStringLiteral("bob"));
    // Opening for bob replaces alice's dialog, so part() below reads bob's.
    open(bob);
    QCOMPARE(part<QTabWidget>("EditAccount_Tabs")->count(), 1);
}

void tst_EditAccount::restoreBoxesDisableTheirWidgets()
{
    VeskAccountConnection *both = m_world->conf->add(QStringLiteral("both"));
    both->setRestoreLastPresence(true);
    VeskAccountConnection *descOnly = m_world->conf->add(QStringLiteral("desc"));
    descOnly->setRestoreLastDescription(true);

    // Restoring the last presence disables both the presence combo and the description edit;
    // restoring only the description disables just the edit.
    open(both);
    QVERIFY(!part<QComboBox>("EditAccount_PresenceCombo")->isEnabled());
    QVERIFY(!part<QTextEdit>("EditAccount_DescriptionEdit")->isEnabled());
    open(descOnly);
    QVERIFY(part<QComboBox>("EditAccount_PresenceCombo")->isEnabled());
    QVERIFY(!part<QTextEdit>("EditAccount_DescriptionEdit")->isEnabled());
    // Unchecking the box enables the edit at once, without saving.
    part<QCheckBox>("EditAccount_RememberDescription")->setChecked(false);
    QVERIFY(part<QTextEdit>("EditAccount_DescriptionEdit")->isEnabled());
}

void tst_EditAccount::directoryEventsFillTheForm()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    VeskAccountConnection *bob = m_world->conf->add(QStringLiteral("bob"));
    // Only alice is logged in; bob exists only to send an entry for the wrong account.
    AccountsTestProtocol::markLoggedIn(alice);
    open(alice);

    // Choosing the tab asks for the entry.
    part<QTabWidget>("EditAccount_Tabs")->setCurrentIndex(1);
    // Counts exactly one request by name in the Conf protocol's recorded calls.
    QCOMPARE(m_world->conf->calls.count(QStringLiteral("getAccountPubdirInfo")), 1);

    // An empty entry resets a form that was never filled.
    part<QLineEdit>("VeskFieldnick")->setText(QStringLiteral("typed"));
    // The form was never filled, so an empty entry clears it: "typed" becomes empty.
    deliver(alice, {});
    QCOMPARE(nick(), QString());

    const QList<VeskField> entry {VeskField::lineEdit(QString(), QStringLiteral("nick"), QStringLiteral("Al")),
                                  VeskField::lineEdit(QString(), QStringLiteral("city"), QStringLiteral("Oslo"))};
    // The dialog edits alice, so an entry for bob is ignored and the nick stays empty.
    deliver(bob, entry);
    QCOMPARE(nick(), QString());
    deliver(alice, entry);
    QCOMPARE(nick(), QStringLiteral("Al"));
    QCOMPARE(part<QLineEdit>("VeskFieldcity")->text(), QStringLiteral("Oslo"));

    // Once filled, an empty entry leaves the form alone.
    deliver(alice, {});
    QCOMPARE(nick(), QStringLiteral("Al"));

    // Other events do nothing.
    QEvent other(QEvent::User);
    // A plain User event is not a directory event, so the form is left as it is.
    QCoreApplication::sendEvent(VeskAccountsTab::getInstance()->getAccEdit(), &other);
    QCOMPARE(nick(), QStringLiteral("Al"));
}

void tst_EditAccount::unchangedDirectorySendsNothing()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    AccountsTestProtocol::markLoggedIn(alice);
    // As the protocol sends it: its own form with values.
    const QList<VeskField> entry {
        VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), QStringLiteral("Al")),
        VeskField::lineEdit(QStringLiteral("City"), QStringLiteral("city"), QStringLiteral("Oslo"))};
    open(alice);
    deliver(alice, entry);
    // Saving the entry exactly as delivered makes no update call.
    save();
    QCOMPARE(m_world->conf->calls.count(QStringLiteral("updateAccountPubdirInfo")), 0);

    open(alice);
    deliver(alice, entry);
    // Changing one field, nick from Al to Alice, makes exactly one update call.
    part<QLineEdit>("VeskFieldnick")->setText(QStringLiteral("Alice"));
    save();
    QCOMPARE(m_world->conf->calls.count(QStringLiteral("updateAccountPubdirInfo")), 1);
    // Disabled until the server's answer comes.
    QVERIFY(!part<QWidget>("EditAccount_PubDirResults")->findChild<VeskFieldWidget *>()->isEnabled());
}

void tst_EditAccount::changedPasswordReappliesThePresence()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"), QStringLiteral("old"));
    // Records bus signals named account_presence_changed from Conf into log; connectTo must
    // succeed before any save.
    Listener listener;
    QVERIFY(listener.connectTo(QStringLiteral("Conf"), QStringLiteral("account_presence_changed")));

    // Unchanged: the presence is left alone.
    open(alice);
    save();
    QCOMPARE(listener.log->size(), 0);
    QVERIFY(!m_world->conf->calls.contains(QStringLiteral("loginAccount")));

    open(alice);
    part<QLineEdit>("EditAccount_Password")->setText(QStringLiteral("new"));
    save();
    // A new password, old to new, logs the account in again, emits a presence change for alice and
    // sets the desired presence to the default one.
    QCOMPARE(alice->getPassword(), QStringLiteral("new"));
    QVERIFY(m_world->conf->calls.contains(QStringLiteral("loginAccount")));
    QVERIFY(listener.log->size() >= 1);
    QCOMPARE(listener.log->last().args.at(0).toAccount(), alice);
    QCOMPARE(alice->getDesiredPresence(), alice->getDefaultPresence());
}

void tst_EditAccount::secondDialogDeletesTheFirst()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    open(alice);
    // Each QPointer clears itself when its object is deleted, which lets the test see the
    // deletion.
    QPointer<QObject> first = VeskAccountsTab::getInstance()->getAccEdit();
    QPointer<QDialog> firstDialog = dialog();
    QVERIFY(first);
    // Closing only hides it: it stays the target of directory data.
    firstDialog->reject();
    QCOMPARE(VeskAccountsTab::getInstance()->getAccEdit(), first.data());

    open(alice);
    // Opening again deletes both the old handler and its dialog; a new handler takes their place
    // and only one EditAccount dialog is left.
    QVERIFY(!first);
    QVERIFY(!firstDialog);
    QVERIFY(VeskAccountsTab::getInstance()->getAccEdit());
    QCOMPARE(VeskAccountsTab::getInstance()->findChildren<QDialog *>(QStringLiteral("EditAccount")).size(), 1);
}

void tst_EditAccount::avatarIsSetAtOnce()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    open(alice);
    auto *avatar = dialog()->findChild<VeskAvatarQuickSetWidget *>();
    QVERIFY(avatar);
    QCOMPARE(avatar->parentWidget()->objectName(), QStringLiteral("EditAccount_AvatarPlacement"));
    // Emitting imageSelected stands for the user picking a file; the avatar is sent at once, so
    // even after Cancel setAccountAvatar is the only recorded call.
    emit avatar->imageSelected(QStringLiteral("/pictures/me.png"));
    part<QDialogButtonBox>("EditAccount_FrameButtons")->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog()->isVisible());
    // The whole call list is compared, and its single entry has the form name:argument.
    QCOMPARE(m_world->conf->calls, QStringList {"setAccountAvatar:/pictures/me.png"});
}

void tst_EditAccount::unknownProtocolShowsNothing()
{
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    open(alice);
    QPointer<QObject> first = VeskAccountsTab::getInstance()->getAccEdit();
    // A dialog built for a protocol name that no plug-in provides deletes the previous handler,
    // leaves none in its place and shows no dialog.
    new VeskEditAccountDialog(QStringLiteral("alice"), QStringLiteral("Nothing"), VeskAccountsTab::getInstance(),
                              Qt::WindowFlags(5));
    QVERIFY(!first);
    QVERIFY(!VeskAccountsTab::getInstance()->getAccEdit());
    QVERIFY(!dialog());
}

void tst_EditAccount::protocolLibraryGoes_data()
{
    QTest::addColumn<bool>("tabTold");
    // As the GUI plug-in does, and as when nothing tells the tab: the texts are the dialog's own.
    QTest::newRow("tab told") << true;
    QTest::newRow("tab not told") << false;
}

void tst_EditAccount::protocolLibraryGoes()
{
    QFETCH(bool, tabTold);
    Listener listener;
    if (tabTold) {
        // When the tab is told, the reaction removes the accounts of the unloaded protocol,
        // passing the signal's second argument as the protocol.
        QVERIFY(listener.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("protocol_unloaded")));
        listener.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
            VeskAccountsTab::getInstance()->removeProtocolAccounts(args.at(1).toString());
        };
    }
    // The library's path comes from the macro VESK_GONE_PROTOCOL; loading it registers the
    // protocol named gone.
    VeskPluginLibrary library(QStringLiteral(VESK_GONE_PROTOCOL));
    QVERIFY(library.load());
    VeskProtocol *gone = VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("gone"));
    QVERIFY(gone);
    // Created through the account manager for the plug-in's own protocol, not in the test world.
    VeskAccountConnection *ghost = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("Ghost"), QStringLiteral("ghost"), QString(), false, gone,
        gone->createPresenceWithFlag(VeskPresence::Available, QString()), {});
    QVERIFY(ghost);
    AccountsTestProtocol::markLoggedIn(ghost);

    open(ghost);
    QCOMPARE(part<QLabel>("EditAccount_Identifier")->text(), QStringLiteral("ghost (Gone)"));
    {
        // The directory entry as the protocol sends it: its own form with values.
        QList<VeskField> entry = gone->getPubdirAccountFields();
        // The first field of the protocol's own form is the nick, as the check below shows.
        entry.first().setText(QStringLiteral("Casper"));
        deliver(ghost, entry);
        QCOMPARE(nick(), QStringLiteral("Casper"));
    }
    // Rejecting only hides the dialog, so its handler is still registered when the library goes.
    dialog()->reject();

    library.unload();
    QVERIFY(!VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("gone")));
    // With the tab told, the handler is gone after unloading; without it, the handler survives,
    // which is why the result is compared against tabTold.
    QCOMPARE(!VeskAccountsTab::getInstance()->getAccEdit(), tabTold);

    // Editing another account replaces what is left of the first dialog.
    VeskAccountConnection *alice = m_world->conf->add(QStringLiteral("alice"));
    // Either way, opening alice's dialog must work and leave exactly one EditAccount dialog.
    QDialog *shown = open(alice);
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(part<QLabel>("EditAccount_Identifier")->text(), QStringLiteral("alice (Conf)"));
    QCOMPARE(VeskAccountsTab::getInstance()->findChildren<QDialog *>(QStringLiteral("EditAccount")).size(), 1);
    if (tabTold)
        listener.reaction = nullptr;
}

VESK_TEST_MAIN(tst_EditAccount)
#include "tst_editaccount.moc"
