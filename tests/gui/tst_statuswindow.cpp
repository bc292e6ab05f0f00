/*
 * Drives the status window end to end against a throwaway profile, fake accounts and scripted
 * message boxes, and checks both what the window shows and what it writes back. Settings are
 * seeded and read through the private settings instance, so a test can preset stored lists and
 * then see what the window rewrote. Each test gets fresh fixtures from init(), opens a window with
 * open() or exec(), works its widgets by object name or button text, and then checks the accounts'
 * desired presences. cleanup() then requires that no message box appeared without a queued answer.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskconstrange.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "vesktestaccounts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The private side of the settings singleton, used directly so tests can write and read global
// values without going through the window.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Stores a global check-box value under key with an empty group; checked() reads the same kind of
// field back.
void setChecked(const char *key, bool on)
{
    store()->writeGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), on));
}

// Writes a combo-box setting as a list of ids and, optionally, which id is selected.
void setIds(const char *key, const QStringList &ids, const QString &selected = QString())
{
    store()->writeGlobalSetting(VeskField::comboBox(QString(), QLatin1String(key), ids, {}, selected));
}

// Reads back the id list of the combo-box setting stored under key.
QStringList ids(const char *key)
{
    return store()
        ->readGlobalSetting(VeskField::comboBox(QString(), QLatin1String(key), {}, {}, QString()))
        .getComboBoxIds();
}

// Reads which id a combo-box setting has selected; the description tests use it to see whether
// removing an entry cleared a choice.
QString selectedId(const char *key)
{
    return store()
        ->readGlobalSetting(VeskField::comboBox(QString(), QLatin1String(key), {}, {}, QString()))
        .getSelectedId();
}

bool checked(const char *key)
{
    return store()->readGlobalSetting(VeskField::checkBox(QString(), QLatin1String(key), false)).isChecked();
}

// The text the window keeps as the last entered description; tests compare it with what reached
// the account, for example without the time stamp.
QString lastDesc()
{
    return store()
        ->readGlobalSetting(VeskField::textEdit(QString(), QStringLiteral("status_window/last_desc"), QString()))
        .getText();
}

// Per-account key used in the stored account lists: uid, a dot and the protocol name, all
// lower-cased, so uid "Bob" on protocol "Proto" gives "bob.proto".
QString key(VeskAccountConnection *account)
{
    return (account->getUid() + QLatin1Char('.') + account->getProtocolName()).toLower();
}

} // namespace

class tst_StatusWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void limits_data();
    void limits();
    void lengthQuestion();
    void timeStamp();
    void shortLimitOnlyCuts();
    void presencesForAllAccounts_data();
    void presencesForAllAccounts();
    void advancedSave();
    void individualOptions();
    void simpleSave();
    void exitMode();
    void exitModeCancel();
    void logoutAccounts();
    void descriptions();
    void addingDescriptions();
    void disabledAccountIsSkipped();
    void incompleteThemeFormFallsBack();

private:
    // The window widget itself, which is a different object from the VeskStatusWindow; every
    // lookup below searches beneath it.
    QWidget *dialog() const { return m_window->getWindow(); }
    // Finds a child by object name and gives null when none exists, which the tests use to prove a
    // widget is absent or was supplied by the fallback.
    template<typename T = QWidget> T *part(const char *name) const
    {
        return dialog()->findChild<T *>(QLatin1String(name));
    }
    // Takes the first text edit found, so it assumes the window holds a single editor.
    QTextEdit *editor() const { return dialog()->findChild<QTextEdit *>(); }
    QPushButton *button(const QString &text) const
    {
        // Matches the exact visible text and returns null when no button carries it.
        for (QPushButton *candidate : vesk_constRange(dialog()->findChildren<QPushButton *>())) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QPushButton *ok() const { return part<QDialogButtonBox>("Status_Buttons")->button(QDialogButtonBox::Ok); }
    // The advanced toggle switches its label between "More..." and "Less..." with its state, so
    // both labels are tried.
    QPushButton *more() const
    {
        QPushButton *found = button(QStringLiteral("More..."));
        return found ? found : button(QStringLiteral("Less..."));
    }
    // Column 3 of each account row holds that account's own option combo box.
    QComboBox *rowOption(int row) const
    {
        auto *tree = part<QTreeWidget>("Status_IndividualAccList");
        return qobject_cast<QComboBox *>(tree->itemWidget(tree->topLevelItem(row), 3));
    }
    // Column 4 of each row carries the account pointer under Qt::UserRole; rows are looked up by
    // it so tests never assume which row an account got.
    int rowOf(VeskAccountConnection *account) const
    {
        auto *tree = part<QTreeWidget>("Status_IndividualAccList");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(4, Qt::UserRole).value<void *>() == account)
                return i;
        }
        return -1;
    }
    // Builds a new window on each call; m_window is a QPointer, so it turns null once the window
    // deletes itself after a save, which QTRY_VERIFY(!m_window) waits for. Passing an account
    // opens the form that shows the account combo.
    VeskStatusWindow *open(VeskAccountConnection *account = nullptr)
    {
        m_window = new VeskStatusWindow;
        m_window->show(account);
        return m_window;
    }
    // Created on first use, so only tests that need a second protocol build it; it is a separate
    // set of accounts with its own protocol limits and presences.
    VeskTestAccounts &second()
    {
        if (!m_other)
            m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
        return *m_other;
    }
    // Presences of the main test protocol, whose ids the presence combo carries as item data.
    VeskPresence presence(VeskPresence::Flag flag, const QString &description = QString())
    {
        return m_accounts->protocol().createPresenceWithFlag(flag, description);
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskTestAccounts> m_accounts;
    std::unique_ptr<VeskTestAccounts> m_other;
    // Answers message boxes from a queue; seen records each box's title and text, and unexpected
    // counts boxes shown with nothing queued.
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Guarded, since the window may delete itself; cleanup() deletes whatever is left, and
    // deleting a null pointer does nothing.
    QPointer<VeskStatusWindow> m_window;
};

void tst_StatusWindow::init()
{
    // Fresh profile first, then accounts and scripted modals, so no setting or account carries
    // over between tests.
    m_profile = std::make_unique<VeskProfileFixture>();
    m_accounts = std::make_unique<VeskTestAccounts>();
    m_modals = std::make_unique<VeskScriptedModals>();
}

void tst_StatusWindow::cleanup()
{
    // The window goes first, then the modal check, then the fixtures in the reverse order of
    // init(), so nothing outlives the accounts and profile beneath it.
    delete m_window;
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
    m_other.reset();
    m_accounts.reset();
    m_profile.reset();
}

// The shown budget is the smallest protocol limit over all accounts, minus 14 when the stamp is
// on: 255 - 14 = 241, and with no account 0 - 14 = -14.
void tst_StatusWindow::limits_data()
{
    QTest::addColumn<QList<int>>("protocolLimits");
    QTest::addColumn<bool>("stamp");
    QTest::addColumn<int>("limit");
    QTest::newRow("one protocol") << QList<int> {255} << false << 255;
    QTest::newRow("one protocol with the stamp") << QList<int> {255} << true << 241;
    QTest::newRow("the smallest of two") << QList<int> {255, 70} << false << 70;
    QTest::newRow("the smallest, first") << QList<int> {70, 255} << false << 70;
    QTest::newRow("no account") << QList<int> {} << false << 0;
    QTest::newRow("no account with the stamp") << QList<int> {} << true << -14;
}

void tst_StatusWindow::limits()
{
    QFETCH(QList<int>, protocolLimits);
    QFETCH(bool, stamp);
    QFETCH(int, limit);
    // The first limit goes to an account of the main protocol and the second to an account of a
    // separate protocol, so two different limits meet.
    if (protocolLimits.size() > 0) {
        m_accounts->protocol().maxDescription = protocolLimits.at(0);
        m_accounts->add(QStringLiteral("a"));
    }
    if (protocolLimits.size() > 1) {
        second().protocol().maxDescription = protocolLimits.at(1);
        second().add(QStringLiteral("b"));
    }
    setChecked("status_window/addDateTime", stamp);
    open();
    QVERIFY(dialog()->isVisible());
    QCOMPARE(part<QCheckBox>("Status_AddDateTime")->isChecked(), stamp);
    QCOMPARE(part<QLabel>("Status_CharacterCount")->text(), QStringLiteral("0/%1").arg(limit));
    QCOMPARE(part<QLabel>("Status_CharacterCount")->isEnabled(), limit >= 0);
    // Filling exactly to the limit keeps the counter enabled and one more character disables it; a
    // negative limit gets no text and is already disabled.
    editor()->setPlainText(QString(qMax(limit, 0), QLatin1Char('x')));
    QCOMPARE(part<QLabel>("Status_CharacterCount")->isEnabled(), limit >= 0);
    editor()->insertPlainText(QStringLiteral("x"));
    QVERIFY(!part<QLabel>("Status_CharacterCount")->isEnabled());
}

void tst_StatusWindow::lengthQuestion()
{
    // A limit of 10 lets the steps below hit exactly 10 characters, then 11, then the cut to 7 +
    // 3.
    m_accounts->protocol().maxDescription = 10;
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("a"));
    account->setPresence(VeskPresence::Unavailable, QStringLiteral("before"));

    // Exactly at the limit: saved without a question.
    open();
    QVERIFY(part<QComboBox>("Status_AccountCombo")->isHidden());
    QVERIFY(more()->isHidden());
    QSignalSpy closed(m_window, &VeskStatusWindow::closed);
    editor()->setPlainText(QStringLiteral("0123456789"));
    QVERIFY(part<QLabel>("Status_CharacterCount")->isEnabled());
    ok()->click();
    QVERIFY(m_modals->seen.isEmpty());
    QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("0123456789"));
    QCOMPARE(lastDesc(), QStringLiteral("0123456789"));
    QCOMPARE(closed.count(), 1);
    // One account: no advanced settings written.
    QVERIFY(!checked("status_window/more"));
    // The window deletes itself after a save; waiting for that lets the next open() start clean.
    QTRY_VERIFY(!m_window);

    // One more: asked; "No" changes nothing and keeps the window.
    open();
    editor()->setPlainText(QStringLiteral("0123456789A"));
    QVERIFY(!part<QLabel>("Status_CharacterCount")->isEnabled());
    // The message box that Ok raises consumes this queued answer; without it cleanup() would count
    // an unexpected box.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    ok()->click();
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Description to long"));
    QCOMPARE(m_modals->seen.at(0).text,
             QStringLiteral("Entered description is to long. Do you want to automaticly chop last 1 characters"));
    QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("0123456789"));
    QCOMPARE(lastDesc(), QStringLiteral("0123456789"));
    QVERIFY(m_window);
    QVERIFY(dialog()->isVisible());

    // "Yes" keeps limit - 3 characters and "...".
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // 11 characters against 10: the text keeps 10 - 3 = 7 characters, "0123456", and then "...".
    ok()->click();
    QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("0123456..."));
    QCOMPARE(lastDesc(), QStringLiteral("0123456..."));
}

void tst_StatusWindow::timeStamp()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("a"));
    open();
    // Clicking the stamp box takes 14 from the protocol's default limit, so 241 + 14 = 255.
    part<QCheckBox>("Status_AddDateTime")->click();
    QCOMPARE(part<QLabel>("Status_CharacterCount")->text(), QStringLiteral("0/241"));
    editor()->setPlainText(QStringLiteral("at work"));
    ok()->click();
    const QString saved = account->getDesiredPresence().getDescription();
    // The account gets the text plus a space and a bracketed stamp shaped like [00:00 00.00],
    // while the remembered text stays without it and the check box state is stored.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^at work \\[\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\]$")).match(saved).hasMatch(),
        qPrintable(saved));
    QCOMPARE(lastDesc(), QStringLiteral("at work"));
    QVERIFY(checked("status_window/addDateTime"));
}

void tst_StatusWindow::shortLimitOnlyCuts()
{
    m_accounts->protocol().maxDescription = 2;
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("a"));
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    open();
    // The text is "a", the pair and "bc", five units against a limit of 2; the limit is below the
    // 3 that "..." needs, so Yes only cuts.
    editor()->setPlainText(QStringLiteral("a") + pair + QStringLiteral("bc"));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    ok()->click();
    // Two units would split the pair: only "a" stays.
    QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("a"));
}

void tst_StatusWindow::presencesForAllAccounts_data()
{
    QTest::addColumn<bool>("bothHaveIt");
    QTest::newRow("only the main protocol") << false;
    QTest::newRow("both protocols") << true;
}

void tst_StatusWindow::presencesForAllAccounts()
{
    QFETCH(bool, bothHaveIt);
    // The extra presence with id "ffc" goes on the main protocol only, or on both; the combo
    // offers only presences that both accounts' protocols have.
    m_accounts->protocol().addPresenceType(QStringLiteral("Free for chat"), QStringLiteral("ffc"),
                                           QStringLiteral("ffc.png"), 5);
    if (bothHaveIt)
        second().protocol().addPresenceType(QStringLiteral("Free for chat"), QStringLiteral("ffc"),
                                            QStringLiteral("ffc.png"), 5);
    // Set before adding, so the account created as "a" becomes the manager's main account.
    m_accounts->setMainAccount(QStringLiteral("a"));
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = second().add(QStringLiteral("b"));
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), a);
    m_accounts->protocol().accountLoggedIn(a);
    second().protocol().accountLoggedIn(b);
    a->setPresence(VeskPresence::Away, QStringLiteral("same"));
    b->setPresence(second().protocol().createPresenceWithFlag(VeskPresence::Away, QStringLiteral("same")));

    open();
    auto *presences = part<QComboBox>("Status_PresenceCombo");
    QStringList offered;
    for (int i = 0; i < presences->count(); ++i)
        offered << presences->itemData(i).toString();
    QCOMPARE(offered.contains(QStringLiteral("ffc")), bothHaveIt);
    // The offered count is the main protocol's presence count, less the one extra when the second
    // protocol lacks it.
    QCOMPARE(offered.size(), m_accounts->protocol().getAllPresences().size() - (bothHaveIt ? 0 : 1));
    // The presence both share is preselected, and so is their common description.
    QCOMPARE(presences->currentData().toString(), presence(VeskPresence::Away).getId());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("same"));
    // With no account given, the account combo stays hidden; two accounts bring up the More
    // toggle, which lengthQuestion's single account does not show.
    QVERIFY(part<QComboBox>("Status_AccountCombo")->isHidden());
    QVERIFY(!more()->isHidden());
}

void tst_StatusWindow::advancedSave()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    a->setPresence(VeskPresence::Unavailable, QStringLiteral("da"));
    b->setPresence(VeskPresence::Unavailable, QStringLiteral("db"));
    setChecked("status_window/more", true);
    setChecked("status_window/individual", false);
    // The stored all-accounts option is 1, and the window shows it as the option combo's current
    // index.
    store()->writeGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("status_window/allAdvOpt"), 2, 0, 1));
    // "a" is not in the stored lists; "b" has an option out of range.
    setIds("status_window/accList", {QStringLiteral("gone.test"), key(b)});
    // The check-state and option lists run parallel to accList by position: "gone.test" gets 0 and
    // 1, and b gets 1 and 7.
    setIds("status_window/accListCheckState", {QStringLiteral("0"), QStringLiteral("1")});
    setIds("status_window/accListAdvOpt", {QStringLiteral("1"), QStringLiteral("7")});

    open();
    auto *tree = part<QTreeWidget>("Status_IndividualAccList");
    QCOMPARE(tree->topLevelItemCount(), 2);
    QVERIFY(!tree->isHidden());
    QCOMPARE(more()->text(), QStringLiteral("Less..."));
    QVERIFY(part<QRadioButton>("Status_AdvAllAccountsRadio")->isChecked());
    QCOMPARE(part<QComboBox>("Status_AdvOptionCombo")->currentIndex(), 1);
    const QList<VeskAccountConnection *> order = VeskAccountManager::getInstance()->getAccounts();
    // Not individual: every row shows checked with option 0 and a disabled combo, b's stored 7
    // does not survive, and a is listed although no stored list names it.
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(tree->topLevelItem(row)->checkState(0), Qt::Checked);
        QCOMPARE(rowOption(row)->currentIndex(), 0);
        QVERIFY(!rowOption(row)->isEnabled());
        QCOMPARE(tree->topLevelItem(row)->data(4, Qt::UserRole).value<void *>(), order.at(row));
    }
    // Changed while disabled; the all-accounts option still decides the save, but this value is
    // stored below.
    rowOption(rowOf(b))->setCurrentIndex(2);
    auto *presences = part<QComboBox>("Status_PresenceCombo");
    presences->setCurrentIndex(presences->findData(presence(VeskPresence::Away).getId()));
    editor()->setPlainText(QStringLiteral("entered"));
    ok()->click();

    // The all-accounts option "presence": each keeps its description.
    QCOMPARE(a->getDesiredPresence().getId(), presence(VeskPresence::Away).getId());
    QCOMPARE(a->getDesiredPresence().getDescription(), QStringLiteral("da"));
    QCOMPARE(b->getDesiredPresence().getId(), presence(VeskPresence::Away).getId());
    QCOMPARE(b->getDesiredPresence().getDescription(), QStringLiteral("db"));
    // Yet each row's own option is stored, in row order; the gone account is dropped.
    QCOMPARE(ids("status_window/accList"), QStringList({key(order.at(0)), key(order.at(1))}));
    QCOMPARE(ids("status_window/accListCheckState"), QStringList({QStringLiteral("1"), QStringLiteral("1")}));
    QStringList options {QStringLiteral("0"), QStringLiteral("0")};
    options[rowOf(b)] = QStringLiteral("2");
    QCOMPARE(ids("status_window/accListAdvOpt"), options);
    QVERIFY(checked("status_window/more"));
    QVERIFY(!checked("status_window/individual"));
    // The option combo's index 1 is written back as the spin value.
    QCOMPARE(store()
                 ->readGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("status_window/allAdvOpt"), 2, 0, 0))
                 .getIntValue(),
             1);
}

void tst_StatusWindow::individualOptions()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    VeskAccountConnection *c = m_accounts->add(QStringLiteral("c"));
    b->setPresence(VeskPresence::Unavailable, QStringLiteral("db"));
    c->setPresence(VeskPresence::Unavailable, QStringLiteral("dc"));
    setChecked("status_window/more", true);
    setChecked("status_window/individual", true);

    open();
    // Individual mode disables the shared option combo, so each row's own combo decides.
    QVERIFY(part<QRadioButton>("Status_AdvIndividualRadio")->isChecked());
    QVERIFY(!part<QComboBox>("Status_AdvOptionCombo")->isEnabled());
    QVERIFY(rowOption(0)->isEnabled());
    // Index 0 sets presence and description, index 1 only the presence (as in advancedSave), and
    // index 2 only the description.
    rowOption(rowOf(a))->setCurrentIndex(0);
    rowOption(rowOf(b))->setCurrentIndex(2);
    part<QTreeWidget>("Status_IndividualAccList")->topLevelItem(rowOf(c))->setCheckState(0, Qt::Unchecked);
    auto *presences = part<QComboBox>("Status_PresenceCombo");
    presences->setCurrentIndex(presences->findData(presence(VeskPresence::Away).getId()));
    editor()->setPlainText(QStringLiteral("entered"));
    ok()->click();

    QCOMPARE(a->getDesiredPresence().getId(), presence(VeskPresence::Away).getId());
    QCOMPARE(a->getDesiredPresence().getDescription(), QStringLiteral("entered"));
    // "description": the presence stays.
    QCOMPARE(b->getDesiredPresence().getId(), presence(VeskPresence::Unavailable).getId());
    QCOMPARE(b->getDesiredPresence().getDescription(), QStringLiteral("entered"));
    // Unchecked outside the quit question: untouched.
    QCOMPARE(c->getDesiredPresence().getDescription(), QStringLiteral("dc"));
    QVERIFY(checked("status_window/individual"));
    QStringList checks {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
    checks[rowOf(c)] = QStringLiteral("0");
    QCOMPARE(ids("status_window/accListCheckState"), checks);
}

void tst_StatusWindow::simpleSave()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    a->setPresence(VeskPresence::Unavailable, QStringLiteral("da"));
    b->setPresence(VeskPresence::Unavailable, QStringLiteral("db"));
    setChecked("status_window/more", true);
    store()->writeGlobalSetting(
        VeskField::textEdit(QString(), QStringLiteral("status_window/last_desc"), QStringLiteral("last")));

    open();
    // Different descriptions: the last one saved is offered.
    QCOMPARE(editor()->toPlainText(), QStringLiteral("last"));
    // Shutting the advanced part before Ok saves in simple mode: every account takes both presence
    // and text, the toggle is stored as off and no account list is written.
    more()->click();
    QCOMPARE(more()->text(), QStringLiteral("More..."));
    QVERIFY(part<QTreeWidget>("Status_IndividualAccList")->isHidden());
    auto *presences = part<QComboBox>("Status_PresenceCombo");
    presences->setCurrentIndex(presences->findData(presence(VeskPresence::Away).getId()));
    editor()->setPlainText(QStringLiteral("both"));
    ok()->click();
    for (VeskAccountConnection *account : {a, b}) {
        QCOMPARE(account->getDesiredPresence().getId(), presence(VeskPresence::Away).getId());
        QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("both"));
    }
    QVERIFY(!checked("status_window/more"));
    QVERIFY(ids("status_window/accList").isEmpty());
}

void tst_StatusWindow::exitMode()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    // Never logged in, so the quit form leaves it out of the account list, which holds two rows.
    m_accounts->add(QStringLiteral("offline"));
    m_accounts->protocol().accountLoggedIn(a);
    m_accounts->protocol().accountLoggedIn(b);
    a->setPresence(VeskPresence::Available, QString());
    b->setPresence(VeskPresence::Available, QString());
    // The choice names an entry of the list, else opening the window would clear it.
    setIds("status_window/descriptions", {QStringLiteral("bye")});
    setIds("logout_description", {QString(), QStringLiteral("bye")}, QStringLiteral("bye"));

    // Built without show(): exec() runs the quit form, and the queued script acts while exec()
    // waits.
    m_window = new VeskStatusWindow;
    QSignalSpy closed(m_window, &VeskStatusWindow::closed);
    QString preset;
    bool hiddenParts = false;
    m_modals->enqueue([&](QDialog *dialog) {
        // The preset text comes from the selected logout description.
        preset = editor()->toPlainText();
        // In the quit form the presence combo, individual radio and logout button are hidden, the
        // shared option combo is not built at all, and the option column is hidden.
        hiddenParts = part<QComboBox>("Status_PresenceCombo")->isHidden() && !part("Status_AdvOptionCombo")
            && part<QRadioButton>("Status_AdvIndividualRadio")->isHidden()
            && button(QStringLiteral("Logout accounts"))->isHidden()
            && part<QTreeWidget>("Status_IndividualAccList")->isColumnHidden(3);
        // Opens the advanced part if it is shut, so that b's row can be unchecked.
        if (!more()->isChecked())
            more()->click();
        part<QTreeWidget>("Status_IndividualAccList")->topLevelItem(rowOf(b))->setCheckState(0, Qt::Unchecked);
        editor()->setPlainText(QStringLiteral("see you"));
        ok()->click();
        // exec() returns what the script returns, so the dialog's own result is passed on.
        return dialog->result();
    });
    QCOMPARE(m_window->exec(), 1);
    QCOMPARE(preset, QStringLiteral("bye"));
    QVERIFY(hiddenParts);
    QCOMPARE(part<QTreeWidget>("Status_IndividualAccList")->topLevelItemCount(), 2);
    // Both go unavailable; the checked account a takes the text and the unchecked b goes with no
    // description.
    QCOMPARE(a->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(a->getDesiredPresence().getDescription(), QStringLiteral("see you"));
    QCOMPARE(b->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(b->getDesiredPresence().getDescription(), QString());
    // Ok at quit only accepts: the owner deletes the window.
    QCOMPARE(closed.count(), 0);
    // Runs pending deleteLater calls to show that the window does not delete itself here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window);
}

void tst_StatusWindow::exitModeCancel()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    m_accounts->protocol().accountLoggedIn(a);
    m_accounts->protocol().accountLoggedIn(b);
    a->setPresence(VeskPresence::Available, QStringLiteral("here"));
    b->setPresence(VeskPresence::Available, QStringLiteral("here"));

    m_window = new VeskStatusWindow;
    QSignalSpy closed(m_window, &VeskStatusWindow::closed);
    m_modals->enqueue([&](QDialog *dialog) {
        part<QDialogButtonBox>("Status_Buttons")->button(QDialogButtonBox::Cancel)->click();
        return dialog->result();
    });
    // Cancel makes exec() return 0 and emits closed, and no presence changes.
    QCOMPARE(m_window->exec(), 0);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(a->getDesiredPresence().getFlag(), VeskPresence::Available);

    // Closed with the advanced part shut: every logged-in account goes with the text.
    m_window = new VeskStatusWindow;
    QString preset;
    // The preset is the description both accounts share.
    m_modals->enqueue([&](QDialog *dialog) {
        if (more()->isChecked())
            more()->click();
        preset = editor()->toPlainText();
        ok()->click();
        return dialog->result();
    });
    QCOMPARE(m_window->exec(), 1);
    QCOMPARE(preset, QStringLiteral("here"));
    for (VeskAccountConnection *account : {a, b}) {
        QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
        QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("here"));
    }
}

void tst_StatusWindow::logoutAccounts()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    // Runs once in the general form and once opened for account a; each pass first logs both
    // accounts in and sets a description.
    for (bool perAccount : {false, true}) {
        for (VeskAccountConnection *account : {a, b}) {
            m_accounts->protocol().accountLoggedIn(account);
            account->setPresence(VeskPresence::Away, QStringLiteral("busy"));
        }
        open(perAccount ? a : nullptr);
        QCOMPARE(part<QComboBox>("Status_AccountCombo")->isHidden(), !perAccount);
        // In either form, logout sets every account unavailable with an empty description and
        // leaves the window open, so the pass deletes the window itself.
        button(QStringLiteral("Logout accounts"))->click();
        for (VeskAccountConnection *account : {a, b}) {
            QCOMPARE(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
            QCOMPARE(account->getDesiredPresence().getDescription(), QString());
        }
        QVERIFY(dialog()->isVisible());
        delete m_window;
    }
}

void tst_StatusWindow::descriptions()
{
    const QString longOne = QString(41, QLatin1Char('d'));
    // 41 characters to test the 40-character cut in the list, plus a two-line entry and a blank
    // one.
    const QStringList old {QStringLiteral("first"), longOne, QStringLiteral("two\nlines"), QStringLiteral("   ")};
    setIds("last_descriptions", old);
    setIds("auto_away_description", {QString(), QStringLiteral("first")}, QStringLiteral("first"));
    setIds("auto_ext_away_description", {QString(), longOne}, longOne);
    m_accounts->add(QStringLiteral("a"));

    open();
    // Opening moves the old last_descriptions list to status_window/descriptions and empties the
    // old key; the stored list keeps the blank entry until a rewrite.
    QCOMPARE(ids("last_descriptions"), QStringList());
    QCOMPARE(ids("status_window/descriptions"), old);
    QCOMPARE(selectedId("auto_away_description"), QStringLiteral("first"));
    auto *list = part<QComboBox>("Status_DescListCombo");
    QCOMPARE(list->count(), 4); // the blank one is not shown
    QVERIFY(list->isEnabled());
    // Index 0 is the entry that matches no stored text, so stored entries start at 1; the 41 "d"s
    // show as 40 plus "...", and the newline shows as a space.
    QCOMPARE(list->itemText(2), QString(40, QLatin1Char('d')) + QStringLiteral("..."));
    QCOMPARE(list->itemText(3), QStringLiteral("two lines"));

    // Emitted directly, as a user's pick would be; the editor gets the full text, not the cut one,
    // and add is off because that text is already stored.
    emit list->activated(2);
    QCOMPARE(editor()->toPlainText(), longOne);
    QVERIFY(!part<QToolButton>("Status_DescAddButton")->isEnabled());
    QVERIFY(part<QToolButton>("Status_DescRemoveButton")->isEnabled());
    QCOMPARE(list->currentIndex(), 2);

    // Removing the entry a choice setting names empties that choice only; the blank entry,
    // not shown, goes with the rewrite.
    emit list->activated(1);
    part<QToolButton>("Status_DescRemoveButton")->click();
    // Each removal rewrites the stored list, rebuilds logout_description as a blank entry followed
    // by the remaining texts, and clears the editor.
    QCOMPARE(ids("status_window/descriptions"), QStringList({longOne, QStringLiteral("two\nlines")}));
    QCOMPARE(selectedId("auto_away_description"), QString());
    QCOMPARE(selectedId("auto_ext_away_description"), longOne);
    QCOMPARE(ids("logout_description"), QStringList({QString(), longOne, QStringLiteral("two\nlines")}));
    QCOMPARE(editor()->toPlainText(), QString());

    // Always removes index 1, so count - 1 rounds leave only the index 0 entry, and the list is
    // then disabled.
    for (int left = list->count() - 1; left > 0; --left) {
        emit list->activated(1);
        part<QToolButton>("Status_DescRemoveButton")->click();
    }
    QCOMPARE(list->count(), 1);
    QVERIFY(!list->isEnabled());
    QVERIFY(editor()->toPlainText().isEmpty());
    QCOMPARE(ids("status_window/descriptions"), QStringList());
    QCOMPARE(selectedId("auto_ext_away_description"), QString());
}

void tst_StatusWindow::addingDescriptions()
{
    setIds("status_window/descriptions", {QStringLiteral("old")});
    m_accounts->add(QStringLiteral("a"));
    open();
    auto *list = part<QComboBox>("Status_DescListCombo");
    auto *add = part<QToolButton>("Status_DescAddButton");
    QVERIFY(!add->isEnabled()); // empty editor
    editor()->setPlainText(QStringLiteral("old"));
    QVERIFY(!add->isEnabled());
    // Editor text equal to a stored entry selects that entry; other text falls back to index 0.
    QCOMPARE(list->currentIndex(), 1);
    editor()->setPlainText(QStringLiteral("new\ntext"));
    QVERIFY(add->isEnabled());
    QCOMPARE(list->currentIndex(), 0);
    // Add puts the new text first in the stored list and selects it, and rebuilds
    // auto_away_description as a blank entry plus the list; last_descriptions stays empty.
    add->click();
    QCOMPARE(list->itemText(1), QStringLiteral("new\ntext"));
    QCOMPARE(list->currentIndex(), 1);
    QVERIFY(!add->isEnabled());
    QCOMPARE(ids("status_window/descriptions"), QStringList({QStringLiteral("new\ntext"), QStringLiteral("old")}));
    QCOMPARE(ids("auto_away_description"),
             QStringList({QString(), QStringLiteral("new\ntext"), QStringLiteral("old")}));
    QVERIFY(ids("last_descriptions").isEmpty());
}

void tst_StatusWindow::disabledAccountIsSkipped()
{
    VeskAccountConnection *a = m_accounts->add(QStringLiteral("a"));
    VeskAccountConnection *b = m_accounts->add(QStringLiteral("b"));
    // Checks both modes; in advanced mode the stored accList must then name only a.
    for (bool advanced : {false, true}) {
        setChecked("status_window/more", advanced);
        open();
        editor()->setPlainText(QStringLiteral("text"));
        m_accounts->disable(b); // deletes its connection
        ok()->click();
        QCOMPARE(a->getDesiredPresence().getDescription(), QStringLiteral("text"));
        if (advanced)
            QCOMPARE(ids("status_window/accList"), QStringList({key(a)}));
        // Re-enabled under the same uid for the next round; b takes the new connection pointer.
        b = m_accounts->enable(QStringLiteral("b"));
        QVERIFY(b);
        QTRY_VERIFY(!m_window);
    }
    // Logging out is guarded the same way.
    open();
    // b's connection is gone while the window still lists it; logout must still reach a.
    m_accounts->disable(b);
    button(QStringLiteral("Logout accounts"))->click();
    QCOMPARE(a->getDesiredPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(a->getDesiredPresence().getDescription(), QString());
}

void tst_StatusWindow::incompleteThemeFormFallsBack()
{
    QTemporaryDir theme;
    QVERIFY(QDir(theme.path()).mkpath(QStringLiteral("ui")));
    QFile form(theme.path() + QStringLiteral("/ui/Status.ui"));
    QVERIFY(form.open(QIODevice::WriteOnly));
    // A form that holds only the account combo, so every other widget the window needs is missing.
    form.write("<ui version=\"4.0\"><class>Status</class><widget class=\"QDialog\" name=\"Status\">"
               "<widget class=\"QComboBox\" name=\"Status_AccountCombo\"/></widget></ui>");
    form.close();
    // Points theme "main" at the temporary directory, with a trailing slash, where ui/Status.ui
    // was written.
    store()->themeDirs.insert(QStringLiteral("main"), theme.path() + QLatin1Char('/'));
    m_accounts->add(QStringLiteral("a"));

    // The window warns that the form lacks the presence combo, then supplies what is missing;
    // ignoreMessage also fails the test if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lacks.*Status_PresenceCombo")));
    open();
    QVERIFY(part<QComboBox>("Status_PresenceCombo"));
    QVERIFY(part<QDialogButtonBox>("Status_Buttons"));
    // The editor took the placeholder's place in its layout.
    QVERIFY(!part("Status_DescEdit"));
    QVERIFY(editor()->parentWidget()->layout()->indexOf(editor()) >= 0);
}

VESK_TEST_MAIN(tst_StatusWindow)
#include "tst_statuswindow.moc"
