/*
 * Tests the buddy dialog's openers against a roster fixture whose test protocol records server
 * calls, added and removed contacts, authorization requests and exports. The openers cover adding,
 * adding with a preset id and account, adding over a temporary contact, and editing. Open dialogs
 * are found among the visible top-level widgets, and their fields by object name. Message boxes
 * are answered from a VeskScriptedModals queue that records each one it sees. Cleanup rejects
 * whatever is still open, waits for it to go and flushes deferred deletes before the fixtures are
 * destroyed, and only then fails the test if a modal came unscripted.
 */
#include "vesktest.h"

#include "rosterfixture.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskavatarquicksetwidget.h"
#include "veskbuddycontact.h"
#include "veskbuddydialog.h"
#include "veskbuddytemporary.h"
#include "veskconstrange.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Only visible dialogs count, so a rejected dialog drops out even before it is deleted; the order
// follows QApplication::topLevelWidgets().
QList<VeskBuddyDialog *> openDialogs()
{
    QList<VeskBuddyDialog *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *dialog = qobject_cast<VeskBuddyDialog *>(widget);
        if (dialog && dialog->isVisible())
            found << dialog;
    }
    return found;
}

// Looks up a child of type T by object name; returns null when no such child exists.
template<typename T> T *part(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QLineEdit *idEdit(QWidget *dialog)
{
    return part<QLineEdit>(dialog, "BuddyDialog_IdEdit");
}

QPushButton *saveButton(QWidget *dialog)
{
    return part<QDialogButtonBox>(dialog, "BuddyDialog_ButtonBox")->button(QDialogButtonBox::Save);
}

// Writes the global auto_request_authorization checkbox straight through the private settings
// instance, with an empty title.
void setAutoRequest(bool on)
{
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("auto_request_authorization"), on));
}

} // namespace

class tst_BuddyDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addingStoresEverything_data();
    void addingStoresEverything();
    void returnSavesFromEveryField_data();
    void returnSavesFromEveryField();
    void noAccountKeepsSaveDisabled();
    void duplicateWarnsAndStaysOpen();
    void addingOverATemporaryContact();
    void presetIdAndAccount();
    void editWithNewIdCarriesOver();
    void editWithEmptyIdCannotSave();
    void editIdDifferingInCase();
    void editKeepsMetaAndMovesGroup();
    void editClosesWhenTheAccountGoes();
    void instances();
    void groupsNeverOfferTemporaries();
    void avatarStoredBeforeSave();
    void validatorFollowsAccount();

private:
    VeskTestProtocol &protocol() { return m_world->protocol(); }
    // Returns null unless exactly one dialog is visible, so QVERIFY on the result also checks that
    // no second dialog opened.
    VeskBuddyDialog *onlyDialog()
    {
        const QList<VeskBuddyDialog *> dialogs = openDialogs();
        return dialogs.size() == 1 ? dialogs.first() : nullptr;
    }

    std::unique_ptr<RosterFixture> m_world;
    // Holds a second set of accounts on another protocol, made only by the tests that need it.
    std::unique_ptr<VeskTestAccounts> m_other;
    std::unique_ptr<VeskScriptedModals> m_modals;
};

void tst_BuddyDialog::init()
{
    m_world = std::make_unique<RosterFixture>();
    m_world->accounts->setMainAccount(QStringLiteral("me@host"));
    // With the protocol's domain set to host, the tests below expect a bare id such as ann to be
    // saved as ann@host.
    protocol().fullIdDomain = QStringLiteral("host");
    m_modals = std::make_unique<VeskScriptedModals>();
}

// Leftover dialogs are rejected and waited for, and DeferredDelete events are sent so the dialogs
// are destroyed before the fixtures they use. The unexpected count is read before m_modals is
// reset and compared last, because a failing QCOMPARE returns at once and would skip the resets.
void tst_BuddyDialog::cleanup()
{
    for (VeskBuddyDialog *dialog : vesk_constRange(openDialogs()))
        dialog->reject();
    QTRY_VERIFY(openDialogs().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int unexpected = m_modals->unexpected;
    m_modals.reset();
    m_other.reset();
    m_world.reset();
    QCOMPARE(unexpected, 0);
}

// Runs the add test once with authorization requests switched on and once with them off.
void tst_BuddyDialog::addingStoresEverything_data()
{
    QTest::addColumn<bool>("autoRequest");
    QTest::newRow("authorization asked") << true;
    QTest::newRow("authorization not asked") << false;
}

void tst_BuddyDialog::addingStoresEverything()
{
    QFETCH(bool, autoRequest);
    setAutoRequest(autoRequest);
    // Adds two accounts on a second protocol. Only me@other logs in, so the combo lists three
    // accounts but idle@other must get no export.
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    VeskAccountConnection *other = m_other->add(QStringLiteral("me@other"));
    VeskAccountConnection *idle = m_other->add(QStringLiteral("idle@other"));
    protocol().accountLoggedIn(m_world->account);
    m_other->protocol().accountLoggedIn(other);
    QVERIFY(!idle->isLoggedIn());

    VeskBuddyDialog::addBuddyDialog(nullptr);
    QPointer<VeskBuddyDialog> dialog = onlyDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add buddy"));
    // The main account is the one chosen.
    auto *accounts = part<QComboBox>(dialog, "BuddyDialog_AddFrame_Acc");
    QCOMPARE(accounts->count(), 3);
    QCOMPARE(accounts->currentText(), QStringLiteral("me@host"));
    // Save stays disabled until an id is typed.
    QVERIFY(!saveButton(dialog)->isEnabled());

    idEdit(dialog)->setText(QStringLiteral("ann"));
    QVERIFY(saveButton(dialog)->isEnabled());
    // Tags are split at commas and trimmed, and the empty piece is kept: " a , b,,c" becomes [a,
    // b, "", c].
    part<QLineEdit>(dialog, "BuddyDialog_Tags")->setText(QStringLiteral(" a , b,,c"));
    part<QComboBox>(dialog, "BuddyDialog_Group")->setEditText(QStringLiteral("Friends"));
    saveButton(dialog)->click();

    const VeskBuddyContact contact(m_world->roster->getContactById(QStringLiteral("ann@host"), m_world->account));
    QVERIFY(contact.isValid());
    QCOMPARE(contact.getDisplay(), QStringLiteral("ann@host"));
    QCOMPARE(contact.getTags(), (QStringList {"a", "b", "", "c"}));
    QCOMPARE(contact.getParent().getDisplay(), QStringLiteral("Friends"));
    QCOMPARE(protocol().addedContacts, QStringList {"ann@host"});
    QCOMPARE(protocol().authorizationRequests, autoRequest ? QStringList {"ann@host"} : QStringList());
    // Added on the server before the authorization is asked for.
    QStringList order = protocol().calls;
    order.removeAll(QStringLiteral("updateContact"));
    const int added = order.indexOf(QStringLiteral("addContact"));
    QVERIFY(added >= 0);
    if (autoRequest)
        QCOMPARE(order.value(added + 1), QStringLiteral("requestAuthorization"));
    // One tag export for each logged-in account, none for the others.
    QList<VeskAccountConnection *> exported;
    // The main protocol's exports come first in the joined list, so the expected order is the main
    // account, then me@other.
    for (const auto &exportCall : vesk_constRange(protocol().exports + m_other->protocol().exports)) {
        QCOMPARE(exportCall.first, VeskProtocol::ContactTags);
        exported << exportCall.second;
    }
    QCOMPARE(exported, (QList<VeskAccountConnection *> {m_world->account, other}));
    // The account's roster file holds the contact.
    const QDir rosterDir(VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/"));
    QString stored;
    for (const QString &name : vesk_constRange(rosterDir.entryList({QStringLiteral("*.blist")}))) {
        QFile file(rosterDir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored += QString::fromUtf8(file.readAll());
    }
    QVERIFY(stored.contains(QStringLiteral("ann@host")));
    // A successful save closes the dialog; QTRY waits for its deletion, which clears the QPointer.
    QTRY_VERIFY(!dialog);
}

// Add rows include the account combo; edit rows leave it out, since the edit dialog shows the
// account as a label.
void tst_BuddyDialog::returnSavesFromEveryField_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("field");
    for (const char *field : {"BuddyDialog_AddFrame_Acc", "BuddyDialog_IdEdit", "BuddyDialog_NickEdit",
                              "BuddyDialog_Group", "BuddyDialog_Tags"})
        QTest::newRow(QByteArray("add, ").append(field).constData()) << false << QString::fromLatin1(field);
    for (const char *field : {"BuddyDialog_IdEdit", "BuddyDialog_NickEdit", "BuddyDialog_Group", "BuddyDialog_Tags"})
        QTest::newRow(QByteArray("edit, ").append(field).constData()) << true << QString::fromLatin1(field);
}

// Return in any listed field must save without a message box. On edit the contact already exists,
// so nothing is added on the server, yet the new tag x is stored.
void tst_BuddyDialog::returnSavesFromEveryField()
{
    QFETCH(bool, edit);
    QFETCH(QString, field);
    VeskBuddyContact contact;
    if (edit) {
        contact = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
        VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    } else {
        VeskBuddyDialog::addBuddyDialog(nullptr);
    }
    QPointer<VeskBuddyDialog> dialog = onlyDialog();
    QVERIFY(dialog);
    if (!edit)
        idEdit(dialog)->setText(QStringLiteral("ann"));
    part<QLineEdit>(dialog, "BuddyDialog_Tags")->setText(QStringLiteral("x"));
    QWidget *target = dialog->findChild<QWidget *>(field);
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Return);

    const VeskBuddyContact saved(m_world->roster->getContactById(QStringLiteral("ann@host"), m_world->account));
    QVERIFY(saved.isValid());
    QCOMPARE(saved.getTags(), QStringList {"x"});
    QCOMPARE(protocol().addedContacts, edit ? QStringList() : QStringList {"ann@host"});
    QVERIFY(m_modals->seen.isEmpty());
    QTRY_VERIFY(!dialog);
}

// With the only account disabled the account combo is empty, so an id alone does not enable Save.
void tst_BuddyDialog::noAccountKeepsSaveDisabled()
{
    m_world->accounts->disable(m_world->account);
    m_world->account = nullptr;
    VeskBuddyDialog::addBuddyDialog(nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    QCOMPARE(part<QComboBox>(dialog, "BuddyDialog_AddFrame_Acc")->count(), 0);
    idEdit(dialog)->setText(QStringLiteral("ann"));
    QVERIFY(!saveButton(dialog)->isEnabled());
    // Return in the id field goes the same way.
    QTest::keyClick(idEdit(dialog), Qt::Key_Return);
    QVERIFY(protocol().addedContacts.isEmpty());
    QVERIFY(dialog->isVisible());
}

// ANN differs only in case from the existing ann@host and still counts as a duplicate. The message
// escapes the HTML in the existing display name and shows the typed id with the domain. After Ok
// the dialog stays open with both fields as typed, and nothing is added.
void tst_BuddyDialog::duplicateWarnsAndStaysOpen()
{
    VeskBuddyContact existing = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
    m_world->roster->renameBuddy(existing, QStringLiteral("<b>Ann</b>"));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));

    VeskBuddyDialog::addBuddyDialog(nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    idEdit(dialog)->setText(QStringLiteral("ANN"));
    part<QLineEdit>(dialog, "BuddyDialog_NickEdit")->setText(QStringLiteral("Annie"));
    QTest::keyClick(part<QLineEdit>(dialog, "BuddyDialog_NickEdit"), Qt::Key_Return);

    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Error"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("User already exists: &lt;b&gt;Ann&lt;/b&gt;(ANN@host)"));
    QVERIFY(protocol().addedContacts.isEmpty());
    QCOMPARE(m_world->roster->getBuddiesForAccount(m_world->account).size(), 1);
    QCOMPARE(onlyDialog(), dialog);
    QCOMPARE(idEdit(dialog)->text(), QStringLiteral("ANN"));
    QCOMPARE(part<QLineEdit>(dialog, "BuddyDialog_NickEdit")->text(), QStringLiteral("Annie"));
}

// A temporary contact opens with its id fixed and Save already enabled. Saving turns it into a
// real contact and adds it on the server.
void tst_BuddyDialog::addingOverATemporaryContact()
{
    const VeskBuddyTemporary temporary = m_world->roster->addTemporaryContact(
        m_world->account, QStringLiteral("tom@host"), m_world->presence(VeskPresence::Unavailable));
    QVERIFY(temporary.isValid());

    VeskBuddyDialog::addTemporaryBuddy(temporary, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Buddy dialog"));
    QCOMPARE(idEdit(dialog)->text(), QStringLiteral("tom@host"));
    QVERIFY(idEdit(dialog)->isReadOnly());
    QVERIFY(saveButton(dialog)->isEnabled());
    // The group box starts at the first group, never at the temporary contacts' own.
    QVERIFY(part<QComboBox>(dialog, "BuddyDialog_Group")->currentText().isEmpty());
    // Return in the group box saves.
    QTest::keyClick(part<QComboBox>(dialog, "BuddyDialog_Group"), Qt::Key_Return);

    QVERIFY(m_modals->seen.isEmpty());
    const VeskBuddy found = m_world->roster->getContactById(QStringLiteral("tom@host"), m_world->account);
    QCOMPARE(found.getType(), VeskBuddy::Contact);
    QCOMPARE(protocol().addedContacts, QStringList {"tom@host"});
    QTRY_VERIFY(openDialogs().isEmpty());
}

void tst_BuddyDialog::presetIdAndAccount()
{
    // The other protocol's account shares the alias me@host with the main account, so the combo
    // must choose by the account pointer, not by the shown text.
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    // The same alias on another protocol: the preset account itself is chosen.
    VeskAccountConnection *other = m_other->add(QStringLiteral("me@host"));

    VeskBuddyDialog::addBuddyWithIdAndAcc(QStringLiteral("bob@other"), other, nullptr);
    VeskBuddyDialog::addBuddyWithIdAndAcc(QStringLiteral("cid@other"), other, nullptr);
    // Dialogs for different ids are separate, and the order of openDialogs() is not fixed, so the
    // bob dialog is picked by its id.
    QCOMPARE(openDialogs().size(), 2);
    VeskBuddyDialog *dialog = openDialogs().constFirst();
    if (idEdit(dialog)->text() != QLatin1String("bob@other"))
        dialog = openDialogs().constLast();
    QVERIFY(idEdit(dialog)->isReadOnly());
    QVERIFY(saveButton(dialog)->isEnabled());
    auto *accounts = part<QComboBox>(dialog, "BuddyDialog_AddFrame_Acc");
    QCOMPARE(accounts->currentData().value<void *>(), static_cast<void *>(other));
    saveButton(dialog)->click();

    QCOMPARE(m_other->protocol().addedContacts, QStringList {"bob@other"});
    QVERIFY(protocol().addedContacts.isEmpty());
    QTRY_COMPARE(openDialogs().size(), 1);
}

// Changing the id replaces the contact: the old one is removed on the server, and the new one
// keeps its attributes, local avatar and group. The cleared nick makes the display fall back to
// the id.
void tst_BuddyDialog::editWithNewIdCarriesOver()
{
    VeskBuddyContact old = m_world->contact(m_world->account, QStringLiteral("ann@host"), QStringLiteral("Work"));
    m_world->roster->updateContactAttrib(old, QStringLiteral("note"), VeskArg(QStringLiteral("met at work")));
    m_world->roster->updateContactAttrib(old, QStringLiteral("count"), VeskArg(3));
    m_world->roster->updateContactAvatar(old, QStringLiteral("/avatars/server.png"));
    m_world->roster->updateContactLocalAvatar(old, QStringLiteral("/avatars/local.png"));

    VeskBuddyDialog::editBuddyDialog(old, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Editing ann@host on account me@host (Test)"));
    QCOMPARE(part<QLabel>(dialog, "BuddyDialog_Account")->text(), QStringLiteral("me@host"));
    QCOMPARE(part<QComboBox>(dialog, "BuddyDialog_Group")->currentText(), QStringLiteral("Work"));
    idEdit(dialog)->setText(QStringLiteral("anna"));
    part<QLineEdit>(dialog, "BuddyDialog_NickEdit")->clear();
    saveButton(dialog)->click();

    QCOMPARE(protocol().removedContacts, QStringList {"ann@host"});
    QVERIFY(!m_world->roster->getContactById(QStringLiteral("ann@host"), m_world->account).isValid());
    const VeskBuddyContact renamed(m_world->roster->getContactById(QStringLiteral("anna@host"), m_world->account));
    QVERIFY(renamed.isValid());
    QCOMPARE(renamed.getDisplay(), QStringLiteral("anna@host"));
    QCOMPARE(renamed.getAttrib(QStringLiteral("note")).toString(), QStringLiteral("met at work"));
    QCOMPARE(renamed.getAttrib(QStringLiteral("count")).toInt(), 3);
    QCOMPARE(renamed.getLocalAvatarPath(), QStringLiteral("/avatars/local.png"));
    // The avatar shown before (the local one) stands as the server's.
    QCOMPARE(renamed.getServerAvatarPath(), QStringLiteral("/avatars/local.png"));
    QCOMPARE(renamed.getParent().getDisplay(), QStringLiteral("Work"));
    QTRY_VERIFY(openDialogs().isEmpty());
    // The entry of the old contact went with the dialog: a new edit opens again.
    VeskBuddyDialog::editBuddyDialog(renamed, nullptr);
    QVERIFY(onlyDialog());
}

// Clearing the id disables Save, and Return from the nick or group field must not save either, so
// the contact and the dialog stay as they were.
void tst_BuddyDialog::editWithEmptyIdCannotSave()
{
    VeskBuddyContact contact = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
    VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    QVERIFY(saveButton(dialog)->isEnabled());
    idEdit(dialog)->clear();
    QVERIFY(!saveButton(dialog)->isEnabled());
    QTest::keyClick(part<QLineEdit>(dialog, "BuddyDialog_NickEdit"), Qt::Key_Return);
    QTest::keyClick(part<QComboBox>(dialog, "BuddyDialog_Group"), Qt::Key_Return);

    QVERIFY(protocol().removedContacts.isEmpty());
    QVERIFY(protocol().addedContacts.isEmpty());
    QVERIFY(m_world->roster->getContactById(QStringLiteral("ann@host"), m_world->account).isValid());
    QCOMPARE(onlyDialog(), dialog);
}

void tst_BuddyDialog::editIdDifferingInCase()
{
    // Both protocols get the same extra-information field. Only the other protocol's account is
    // logged in, while the edited contact is on the main account.
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    VeskAccountConnection *other = m_other->add(QStringLiteral("me@other"));
    m_other->protocol().accountLoggedIn(other);
    m_other->protocol().addBuddyExtraInfoField(
        VeskField::lineEdit(QStringLiteral("First"), QStringLiteral("first"), QString(), 20, QString()));
    protocol().addBuddyExtraInfoField(
        VeskField::lineEdit(QStringLiteral("First"), QStringLiteral("first"), QString(), 20, QString()));
    VeskBuddyContact contact = m_world->contact(m_world->account, QStringLiteral("ann@host"), QStringLiteral("Work"));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));

    VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    idEdit(dialog)->setText(QStringLiteral("Ann@host"));
    part<QLineEdit>(dialog, "BuddyDialog_NickEdit")->setText(QStringLiteral("Annie"));
    part<QLineEdit>(dialog, "BuddyDialog_Tags")->setText(QStringLiteral("x"));
    part<QComboBox>(dialog, "BuddyDialog_Group")->setEditText(QStringLiteral("Home"));
    // The editor for the extra-information field is named after its key with the VeskField prefix.
    auto *first = dialog->findChild<QLineEdit *>(QStringLiteral("VeskFieldfirst"));
    QVERIFY(first);
    first->setText(QStringLiteral("Anne"));
    // Return in the extra-information form saves.
    QTest::keyClick(first, Qt::Key_Return);

    // Changing only the case of the id raises one "already exists" message and keeps the old id.
    // The nick, tags, group and extra information are still saved, and nothing is removed.
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("User already exists: ann@host(Ann@host)"));
    QVERIFY(protocol().removedContacts.isEmpty());
    QCOMPARE(contact.getId(), QStringLiteral("ann@host"));
    QCOMPARE(contact.getDisplay(), QStringLiteral("Annie"));
    QCOMPARE(contact.getTags(), QStringList {"x"});
    QCOMPARE(contact.getParent().getDisplay(), QStringLiteral("Home"));
    QCOMPARE(contact.getExtraInfo().value(0).getText(), QStringLiteral("Anne"));
    // Tags, then extra information, for the one logged-in account.
    QCOMPARE(m_other->protocol().exports.size(), 2);
    QCOMPARE(m_other->protocol().exports.at(0).first, VeskProtocol::ContactTags);
    QCOMPARE(m_other->protocol().exports.at(1).first, VeskProtocol::ContactsExtraInfo);
    QVERIFY(protocol().exports.isEmpty());
    QTRY_VERIFY(openDialogs().isEmpty());
}

void tst_BuddyDialog::editKeepsMetaAndMovesGroup()
{
    // The fourth argument places the contact inside the meta contact Ann within the group Work.
    VeskBuddyContact inMeta =
        m_world->contact(m_world->account, QStringLiteral("ann@host"), QStringLiteral("Work"), QStringLiteral("Ann"));
    VeskBuddyDialog::editBuddyDialog(inMeta, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    // The meta contact's group is shown; a changed text does not move the contact.
    QCOMPARE(part<QComboBox>(dialog, "BuddyDialog_Group")->currentText(), QStringLiteral("Work"));
    part<QComboBox>(dialog, "BuddyDialog_Group")->setEditText(QStringLiteral("Home"));
    saveButton(dialog)->click();
    QCOMPARE(inMeta.getParent().getType(), VeskBuddy::Meta);
    QCOMPARE(inMeta.getParent().getDisplay(), QStringLiteral("Ann"));
    // Nothing but the unchanged values: no export.
    QVERIFY(protocol().exports.isEmpty());
}

// Disabling the account deletes the edit dialog at once, since the QPointer is checked without
// waiting on the event loop.
void tst_BuddyDialog::editClosesWhenTheAccountGoes()
{
    VeskBuddyContact contact = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
    VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    QPointer<VeskBuddyDialog> dialog = onlyDialog();
    QVERIFY(dialog);
    m_world->accounts->disable(m_world->account);
    m_world->account = nullptr;
    QVERIFY(!dialog);
    // A contact whose account is gone opens nothing.
    VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    QVERIFY(openDialogs().isEmpty());
}

// Only one add dialog exists at a time: a second call opens nothing new, and a new one opens only
// after the first is gone.
void tst_BuddyDialog::instances()
{
    VeskBuddyDialog::addBuddyDialog(nullptr);
    QPointer<VeskBuddyDialog> first = onlyDialog();
    QVERIFY(first);
    VeskBuddyDialog::addBuddyDialog(nullptr);
    QCOMPARE(openDialogs().size(), 1);
    first->reject();
    QTRY_VERIFY(!first);
    VeskBuddyDialog::addBuddyDialog(nullptr);
    QPointer<VeskBuddyDialog> second = onlyDialog();
    QVERIFY(second);

    // A dialog that goes with its parent leaves no entry behind.
    auto parent = std::make_unique<QWidget>();
    VeskBuddyContact ann = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
    VeskBuddyContact bob = m_world->contact(m_world->account, QStringLiteral("bob@host"), QString());
    VeskBuddyDialog::editBuddyDialog(ann, parent.get());
    QPointer<VeskBuddyDialog> annDialog = parent->findChild<VeskBuddyDialog *>();
    QVERIFY(annDialog);
    // Editing a contact that already has a dialog brings that dialog back from minimized instead
    // of opening another.
    annDialog->showMinimized();
    VeskBuddyDialog::editBuddyDialog(ann, nullptr);
    QCOMPARE(parent->findChildren<VeskBuddyDialog *>().size(), 1);
    QVERIFY(!annDialog->isMinimized());
    VeskBuddyDialog::editBuddyDialog(bob, nullptr);
    // The three dialogs are the add dialog, ann's and bob's.
    QCOMPARE(openDialogs().size(), 3);
    // Destroying the parent deletes ann's dialog with it; editing ann again must then open a fresh
    // dialog, bringing the count back to three.
    parent.reset();
    QVERIFY(!annDialog);
    VeskBuddyDialog::editBuddyDialog(ann, nullptr);
    QCOMPARE(openDialogs().size(), 3);
    // Likewise the single add dialog.
    delete second;
    // After the add dialog is deleted directly, a new add dialog must open.
    VeskBuddyDialog::addBuddyDialog(nullptr);
    QCOMPARE(openDialogs().size(), 3);
}

// Adding a temporary contact creates the Temporary contacts group, which the group combo must
// leave out. Work is then the only offer and is preselected, with a case-insensitive completer.
void tst_BuddyDialog::groupsNeverOfferTemporaries()
{
    m_world->contact(m_world->account, QStringLiteral("ann@host"), QStringLiteral("Work"));
    m_world->roster->addTemporaryContact(m_world->account, QStringLiteral("tom@host"),
                                         m_world->presence(VeskPresence::Unavailable));
    QVERIFY(m_world->roster->getGroupsNames().contains(QStringLiteral("Temporary contacts")));
    VeskBuddyDialog::addBuddyDialog(nullptr);
    auto *groups = part<QComboBox>(onlyDialog(), "BuddyDialog_Group");
    QStringList offered;
    for (int i = 0; i < groups->count(); ++i)
        offered << groups->itemText(i);
    QCOMPARE(offered, QStringList {"Work"});
    QCOMPARE(groups->currentText(), QStringLiteral("Work"));
    QVERIFY(groups->completer());
    QCOMPARE(groups->completer()->caseSensitivity(), Qt::CaseInsensitive);
}

void tst_BuddyDialog::avatarStoredBeforeSave()
{
    VeskBuddyContact contact = m_world->contact(m_world->account, QStringLiteral("ann@host"), QString());
    m_world->roster->updateContactAvatar(contact, QStringLiteral("/avatars/server.png"));
    VeskBuddyDialog::editBuddyDialog(contact, nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    auto *avatar = dialog->findChild<VeskAvatarQuickSetWidget *>();
    QVERIFY(avatar);
    // The avatar widget is shown at 96x96 inside the placement widget.
    QCOMPARE(avatar->size(), QSize(96, 96));
    QCOMPARE(avatar->parentWidget(), part<QWidget>(dialog, "BuddyDialog_AvatarPlacement"));

    // Emitting imageSelected directly acts as a picked picture. The local avatar path is stored at
    // once and survives rejecting the dialog, with no contact update sent to the server.
    emit avatar->imageSelected(QStringLiteral("/avatars/mine.png"));
    QCOMPARE(contact.getLocalAvatarPath(), QStringLiteral("/avatars/mine.png"));
    dialog->reject();
    QTRY_VERIFY(openDialogs().isEmpty());
    QCOMPARE(contact.getLocalAvatarPath(), QStringLiteral("/avatars/mine.png"));
    QVERIFY(protocol().updatedContacts.isEmpty());
}

void tst_BuddyDialog::validatorFollowsAccount()
{
    // The main protocol's id mask [0-9]+ limits typing, so of "12ab" only "12" is accepted.
    protocol().idMask = QStringLiteral("[0-9]+");
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    m_other->protocol().idMask = QStringLiteral("");
    VeskAccountConnection *other = m_other->add(QStringLiteral("me@other"));
    VeskBuddyDialog::addBuddyDialog(nullptr);
    VeskBuddyDialog *dialog = onlyDialog();
    QVERIFY(dialog);
    QLineEdit *id = idEdit(dialog);
    QTest::keyClicks(id, QStringLiteral("12ab"));
    QCOMPARE(id->text(), QStringLiteral("12"));
    // A protocol without a mask leaves the field free.
    auto *accounts = part<QComboBox>(dialog, "BuddyDialog_AddFrame_Acc");
    // Switching to the account on a protocol with an empty mask removes the validator, so letters
    // are then accepted.
    accounts->setCurrentIndex(accounts->findData(QVariant::fromValue<void *>(other)));
    QVERIFY(!id->validator());
    QTest::keyClicks(id, QStringLiteral("ab"));
    QCOMPARE(id->text(), QStringLiteral("12ab"));
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_BuddyDialog)
#include "tst_buddydialog.moc"
