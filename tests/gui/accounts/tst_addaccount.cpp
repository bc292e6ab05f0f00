/*
 * Tests the add-account dialog through VeskScriptedModals. run() queues a handler that receives
 * the dialog when it goes modal, lets the test's lambda act on it and rejects the dialog if it is
 * still open. It returns the dialog's result and then checks that the dialog object was deleted.
 * Helpers find line edits by object name, read a setting's text from the VeskFieldWidget fields,
 * and fill in the login and password before clicking Save. Tests cover prefilling from predefined
 * configurations, the host rule for XMPP logins, the login mask and the need for a password,
 * duplicates, unremembered passwords and the layout of long settings.
 */
#include "vesktest.h"

#include "accountstestprotocol.h"
#include "veskaddaccountdialog.h"
#include "veskconstrange.h"
#include "veskfieldwidget.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

class tst_AddAccount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void configurationPrefills_data();
    void configurationPrefills();
    void noneClearsTheConfiguration();
    void xmppLoginGetsTheHost_data();
    void xmppLoginGetsTheHost();
    void loginOutsideTheMaskCannotBeTyped();
    void duplicateKeepsTheDialogOpen();
    void unrememberedPasswordIsNotStored();
    void settingsShowWhole();

private:
    using Check = std::function<void(QDialog *dialog)>;
    // Opens the dialog, lets `check` act in it while it runs, and closes it if still open.
    void run(VeskProtocol *protocol, const QString &configuration, const Check &check);
    // Looks the edit up by object name anywhere under the dialog.
    static QLineEdit *edit(QDialog *dialog, const char *name)
    {
        return dialog->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QString setting(QDialog *dialog, const char *id)
    {
        for (const VeskField &field : vesk_constRange(dialog->findChild<VeskFieldWidget *>()->getFields())) {
            if (field.getId() == QLatin1String(id))
                return field.getText();
        }
        return QStringLiteral("<none>");
    }
    // If Save is disabled, QVERIFY marks the test failed and returns from this helper only, so the
    // caller carries on.
    static void save(QDialog *dialog, const QString &login, const QString &password)
    {
        edit(dialog, "AddAccount_UsernameEdit")->setText(login);
        edit(dialog, "AddAccount_PasswordEdit")->setText(password);
        QPushButton *saveButton = dialog->findChild<QDialogButtonBox *>(QStringLiteral("AddAccount_ButtonFrame"))
                                      ->button(QDialogButtonBox::Save);
        QVERIFY(saveButton->isEnabled());
        saveButton->click();
    }

    std::unique_ptr<AccountsWorld> m_world;
};

void tst_AddAccount::init()
{
    m_world = std::make_unique<AccountsWorld>();
}

void tst_AddAccount::cleanup()
{
    m_world.reset();
}

void tst_AddAccount::run(VeskProtocol *protocol, const QString &configuration, const Check &check)
{
    VeskScriptedModals modals;
    QPointer<QDialog> shown;
    bool finished = false;
    // The queued handler gets the dialog when it goes modal, and its return value stands in as the
    // result of exec.
    modals.enqueue([&](QDialog *dialog) {
        shown = dialog;
        // finished records whether the check closed the dialog itself; the local context cuts the
        // connection when the handler returns.
        QObject context;
        connect(dialog, &QDialog::finished, &context, [&finished] { finished = true; });  // clazy:exclude=lambda-in-connect context ends first
        check(dialog);
        // The dialog is rejected only if it is still open, so it never finishes twice.
        if (!finished)
            dialog->reject();
        // If the dialog is already gone, the handler reports Accepted.
        return shown ? shown->result() : int(QDialog::Accepted);
    });
    auto *object =
        new VeskAddAccountDialog(protocol, configuration, VeskAccountsTab::getInstance(), Qt::WindowFlags(5));
    QPointer<VeskAddAccountDialog> alive(object);
    object->exec();
    QCOMPARE(modals.unexpected, 0);
    // Deferred deletes are flushed so that a dialog deleted later is gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog and its object went when it finished.
    QVERIFY(!alive);
    QVERIFY(!shown);
}

void tst_AddAccount::configurationPrefills_data()
{
    QTest::addColumn<QString>("configuration");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("helpLink");
    // current is the expected combo text; empty, unknown and differently cased names all fall back
    // to None, so the name must match exactly, case included.
    QTest::newRow("named") << "Office"
                           << "Office"
                           << "office.user"
                           << "office.example" << false;
    QTest::newRow("help link") << "Facebook"
                               << "Facebook"
                               << ""
                               << "chat.facebook.example" << true;
    QTest::newRow("empty") << ""
                           << "None"
                           << ""
                           << "" << false;
    QTest::newRow("unknown") << "Elsewhere"
                             << "None"
                             << ""
                             << "" << false;
    QTest::newRow("other case") << "office"
                                << "None"
                                << ""
                                << "" << false;
}

void tst_AddAccount::configurationPrefills()
{
    QFETCH(QString, configuration);
    QFETCH(QString, current);
    QFETCH(QString, login);
    QFETCH(QString, host);
    QFETCH(bool, helpLink);
    run(m_world->conf.get(), configuration, [&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add account"));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("AddAccount_Configuration"))->currentText(), current);
        QCOMPARE(edit(dialog, "AddAccount_UsernameEdit")->text(), login);
        QCOMPARE(setting(dialog, "host"), host);
        // port keeps its field default of 5222 in every row, since no configuration sets it.
        QCOMPARE(setting(dialog, "port"), QStringLiteral("5222"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("AddAccount_UsernameLabel"));
        // Only the configuration with the help link puts that URL into the username label, and the
        // label must not open links itself.
        QCOMPARE(label->text().contains(QLatin1String(VeskAddAccountDialog::facebookLoginHelpUrl)), helpLink);
        QVERIFY(QLatin1String(VeskAddAccountDialog::facebookLoginHelpUrl).startsWith(QLatin1String("https://")));
        QVERIFY(!label->openExternalLinks());
    });
}

void tst_AddAccount::noneClearsTheConfiguration()
{
    run(m_world->conf.get(), QStringLiteral("Office"), [&](QDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("AddAccount_Configuration"));
        // Choosing None empties both the login and the host that Office had filled in.
        combo->setCurrentIndex(combo->findText(QStringLiteral("None")));
        QCOMPARE(edit(dialog, "AddAccount_UsernameEdit")->text(), QString());
        QCOMPARE(setting(dialog, "host"), QString());
    });
    // The kit's protocol has neither configurations nor settings.
    run(&m_world->test(), QString(), [&](QDialog *dialog) {
        QVERIFY(dialog->findChild<QComboBox *>(QStringLiteral("AddAccount_Configuration"))->isHidden());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("AddAccount_ConfigurationLabel"))->isHidden());
        // A protocol without settings gets no field widget at all.
        QVERIFY(!dialog->findChild<VeskFieldWidget *>());
    });
}

void tst_AddAccount::xmppLoginGetsTheHost_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("stored");
    // A bare login gets "@" and the host appended; an empty host, or a login with its own @, is
    // stored as typed, while the alias keeps the typed text in every row.
    QTest::newRow("host appended") << "bob"
                                   << "example.org"
                                   << "bob@example.org";
    QTest::newRow("no host") << "bob"
                             << ""
                             << "bob";
    QTest::newRow("has a domain") << "bob@elsewhere.org"
                                  << "example.org"
                                  << "bob@elsewhere.org";
}

void tst_AddAccount::xmppLoginGetsTheHost()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(QString, stored);
    // The host rule is checked on a protocol named XMPP that is built from the same test class.
    AccountsTestProtocol xmpp(QStringLiteral("XMPP"));
    run(&xmpp, QString(), [&](QDialog *dialog) {
        // VeskFieldhost is the object name of the host edit inside the field widget.
        edit(dialog, "VeskFieldhost")->setText(host);
        QCOMPARE(setting(dialog, "host"), host);
        save(dialog, typed, QStringLiteral("pw"));
    });
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(stored, QStringLiteral("XMPP"));
    QVERIFY(account);
    QCOMPARE(account->getAlias(), typed);
    // The tab's list must show the new account under the stored uid in column 2.
    QCOMPARE(VeskAccountsTab::getInstance()->findChild<QTreeWidget *>()->findItems(stored, Qt::MatchExactly, 2).size(),
             1);
}

void tst_AddAccount::loginOutsideTheMaskCannotBeTyped()
{
    run(&m_world->test(), QString(), [&](QDialog *dialog) {
        QLineEdit *login = edit(dialog, "AddAccount_UsernameEdit");
        // The edit refuses the spaces and the "!", while letters, @ and dots pass.
        QTest::keyClicks(login, QStringLiteral("a b!c@d.e"));
        QCOMPARE(login->text(), QStringLiteral("abc@d.e"));
        QPushButton *saveButton = dialog->findChild<QDialogButtonBox *>(QStringLiteral("AddAccount_ButtonFrame"))
                                      ->button(QDialogButtonBox::Save);
        // A password is needed even without remembering it.
        dialog->findChild<QCheckBox *>(QStringLiteral("AddAccount_RememberPasswordCheckbox"))->setChecked(false);
        // With a login but no password, Save stays disabled.
        QVERIFY(!saveButton->isEnabled());
        edit(dialog, "AddAccount_PasswordEdit")->setText(QStringLiteral("x"));
        QVERIFY(saveButton->isEnabled());
        QCOMPARE(edit(dialog, "AddAccount_PasswordEdit")->echoMode(), QLineEdit::Password);
    });
}

void tst_AddAccount::duplicateKeepsTheDialogOpen()
{
    // With b&b already present, B&B counts as a duplicate, so uids are compared without regard to
    // case.
    m_world->accounts->add(QStringLiteral("b&b"));
    VeskScriptedModals modals;
    QPointer<QDialog> shown;
    bool stayedOpen = false;
    // The dialog is shown so the check can see it stay visible with the login kept after Save; the
    // second queued modal is the warning, answered with Ok.
    modals.enqueue([&](QDialog *dialog) {
        shown = dialog;
        dialog->show();
        save(dialog, QStringLiteral("B&B"), QStringLiteral("pw"));
        stayedOpen =
            shown && shown->isVisible() && edit(dialog, "AddAccount_UsernameEdit")->text() == QLatin1String("B&B");
        dialog->reject();
        return int(QDialog::Rejected);
    });
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    auto *object =
        new VeskAddAccountDialog(&m_world->test(), QString(), VeskAccountsTab::getInstance(), Qt::WindowFlags(5));
    object->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(stayedOpen);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.at(1).title, QStringLiteral("Add account"));
    // The ampersand of the login is escaped in the warning text.
    QCOMPARE(modals.seen.at(1).text, QStringLiteral("Account 'B&amp;B' alerady exists!"));
    // There is still one Test account, so the duplicate was not created.
    QCOMPARE(VeskAccountManager::getInstance()->getAccountsInfo(QStringLiteral("Test")).size(), 1);
}

void tst_AddAccount::unrememberedPasswordIsNotStored()
{
    run(m_world->conf.get(), QString(), [&](QDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("AddAccount_RememberPasswordCheckbox"))->setChecked(false);
        auto *presence = dialog->findChild<QComboBox *>(QStringLiteral("AddAccount_PresenceCombo"));
        // Conf has the standard presences, three of them here; index 1 must map to Away.
        QCOMPARE(presence->count(), 3);
        presence->setCurrentIndex(1);
        save(dialog, QStringLiteral("carol"), QStringLiteral("s3cret"));
    });
    VeskAccountConnection *carol =
        VeskAccountManager::getInstance()->getAccount(QStringLiteral("carol"), QStringLiteral("Conf"));
    QVERIFY(carol);
    // For this login only.
    QCOMPARE(carol->getPassword(), QStringLiteral("s3cret"));
    QVERIFY(!carol->rememberPassword());
    QCOMPARE(carol->getDefaultPresence().getFlag(), VeskPresence::Away);

    // The account file on disk must not contain the password, and any password field among its
    // globals must be empty.
    const QString path =
        VeskSettingsManager::getInstance()->d->accountFilePath(QStringLiteral("carol"), QStringLiteral("Conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains("s3cret"));
    for (const VeskField &field : vesk_constRange(VeskSettingsManager::getInstance()->d->readAccountGlobals(
             QStringLiteral("carol"), QStringLiteral("Conf")))) {
        if (field.getId() == QLatin1String("password"))
            QCOMPARE(field.getText(), QString());
    }
}

// Settings as a protocol lays them out (check boxes, one with a description longer than the
// form is wide, a number, a group of its own): every text of the form is shown whole, none
// cut at its top, bottom or end.
void tst_AddAccount::settingsShowWhole()
{
    AccountsTestProtocol protocol(QStringLiteral("Long"));
    const QString server = QStringLiteral("server");
    protocol.addAccountSettingsField(
        VeskField::checkBox(QStringLiteral("Wait for acknowledge after sending message"), QStringLiteral("ack"), true));
    protocol.addAccountSettingsField(
        VeskField::spinBox(QStringLiteral("maximum picture size in KB"), QStringLiteral("picture"), 255, 0, 255));
    // The check box and the address field share the group name "server", which forms the group of
    // its own.
    protocol.addAccountSettingsField(VeskField::checkBox(QStringLiteral("manually specify server"),
                                                         QStringLiteral("specify"), false, server));
    protocol.addAccountSettingsField(
        VeskField::lineEdit(QStringLiteral("address"), QStringLiteral("address"), QString(), 32767, server));
    protocol.addAccountSettingsField(
        VeskField::checkBox(QStringLiteral("Auto accept conference added to roster"), QStringLiteral("conf"), true));
    VeskField autoExport =
        VeskField::checkBox(QStringLiteral("Automatically export roster"), QStringLiteral("export"), false);
    // The description is shown in a label named VeskFieldWidget_ExtendedDescription, and the check
    // below requires that label.
    autoExport.setExtendedDescription(QStringLiteral(
        "Export the contact list to the server automatically after each change made to it on this computer"));
    protocol.addAccountSettingsField(autoExport);
    protocol.addAccountSettingsField(
        VeskField::checkBox(QStringLiteral("Show sent messages from other session"), QStringLiteral("multi"), true));

    run(&protocol, QString(), [&](QDialog *dialog) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Pending layout requests are processed so that sizes are final before they are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *settings = dialog->findChild<VeskFieldWidget *>();
        QVERIFY(settings);
        QVERIFY(settings->findChild<QLabel *>(QStringLiteral("VeskFieldWidget_ExtendedDescription")));
        QStringList cut;
        QList<QWidget *> texts;
        for (QLabel *label : vesk_constRange(settings->findChildren<QLabel *>()))
            texts << label;
        for (QAbstractButton *button : vesk_constRange(settings->findChildren<QAbstractButton *>()))
            texts << button;
        for (QWidget *widget : qAsConst(texts)) {
            // Hidden widgets are skipped.
            if (!widget->isVisible())
                continue;
            auto *label = qobject_cast<QLabel *>(widget);
            const bool wraps = label && label->wordWrap();
            // A wrapping label is judged by its minimum width and by its height for its actual
            // width, and any other text by its size hint; e.g. a button of 120x20 with a hint of
            // 150x20 is listed as "text: 120x20 of 150x20".
            const QSize needed(wraps ? label->minimumSizeHint().width() : widget->sizeHint().width(),
                               wraps ? label->heightForWidth(label->width()) : widget->sizeHint().height());
            // The position is in dialog coordinates, so a widget partly outside the dialog's
            // rectangle also counts as cut.
            const QRect shown(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
            if (widget->width() < needed.width() || widget->height() < needed.height()
                || !dialog->rect().contains(shown)) {
                cut << QStringLiteral("%1: %2x%3 of %4x%5")
                           .arg(label ? label->text() : static_cast<QAbstractButton *>(widget)->text())
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(needed.width())
                           .arg(needed.height());
            }
        }
        // On failure, every cut text is printed, one per line.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    });
}

VESK_TEST_MAIN(tst_AddAccount)
#include "tst_addaccount.moc"
