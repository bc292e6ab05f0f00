/*
 * Tests drive the public-directory search window through its singleton dialog, finding its widgets
 * by object name. They check what the test protocol records as form searches
 * (`pubdirFormSearches`) and id searches (`pubdirSearches`), and which scripted message boxes
 * appeared. `init` builds a fresh roster fixture and modal script for every test, and `cleanup`
 * deletes the shared singletons and windows before dropping the fixtures. Most tests follow one
 * order: give the protocol a directory, let the dialog read that protocol's accounts, and log the
 * account in. They then click Search and answer through `showSearchResults`, the way a protocol
 * would.
 */
#include "vesktest.h"

#include "rosterfixture.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskbuddydialog.h"
#include "veskchatmanager.h"
#include "veskconstrange.h"
#include "veskpubdirsearchdialog.h"
#include "veskscriptedmodals.h"
#include "veskshortcutsmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <memory>

namespace {

// Assigned in `giveDirectory` as the protocol's whole feature set, replacing any flags it had
// before.
const int pubdirFeature = 0x10;

// Returns the first top-level widget named "Search", or null when the dialog has not been created
// yet.
QWidget *searchWindow()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Search"))
            return widget;
    }
    return nullptr;
}

// Dereferences `searchWindow()` unchecked, so the dialog must already exist. Searches recursively
// by object name and yields null when no child matches.
template<typename T = QWidget> T *part(const char *name)
{
    return searchWindow()->findChild<T *>(QLatin1String(name));
}

QPushButton *button(const char *name)
{
    return part<QPushButton>(name);
}

QComboBox *protocolBox()
{
    return part<QComboBox>("Search_ChooseProtocolCombo");
}

QStackedWidget *options()
{
    return part<QStackedWidget>("Search_OptionsStacked");
}

QStackedWidget *resultLists()
{
    return part<QStackedWidget>("Search_ResultsStacked");
}

// The parts of the page shown for the current protocol.
QComboBox *accountBox()
{
    return options()->currentWidget()->findChild<QComboBox *>(QString(), Qt::FindDirectChildrenOnly);
}

QLineEdit *userIdField()
{
    return options()->currentWidget()->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

QGroupBox *advancedBox()
{
    return options()->currentWidget()->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
}

// Form widgets are named "VeskField" plus the field id, for example "VeskFieldname", and are
// searched recursively inside the current page.
template<typename T> T *formField(const QString &id)
{
    return options()->currentWidget()->findChild<T *>(QStringLiteral("VeskField") + id);
}

// Yields null if the current result page is not a tree widget.
QTreeWidget *shownResults()
{
    return qobject_cast<QTreeWidget *>(resultLists()->currentWidget());
}

QStringList itemTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// A missing row gives an empty list, because the loop stops on a null item. This lets callers use
// `value(0)` without a bounds check.
QStringList rowTexts(QTreeWidget *list, int row)
{
    QStringList texts;
    QTreeWidgetItem *item = list->topLevelItem(row);
    for (int column = 0; item && column < list->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

// Keeps the fields' order, so comparisons also check the order in which criteria were sent.
QStringList fieldIds(const QList<VeskField> &fields)
{
    QStringList ids;
    for (const VeskField &field : fields)
        ids << field.getId();
    return ids;
}

// Builds one unlabeled result field. Results are passed as a flat list in which, as the tests
// expect, each "id" field starts a new row and the following fields fill its columns.
VeskField line(const QString &id, const QString &text)
{
    return VeskField::lineEdit(QString(), id, text);
}

// A protocol with a directory: two basic fields, one advanced, two result columns.
void giveDirectory(VeskTestProtocol &protocol)
{
    protocol.features = pubdirFeature;
    protocol.addPubdirBaseSearchField(VeskField::lineEdit(QStringLiteral("Name"), QStringLiteral("name"), QString()));
    protocol.addPubdirBaseSearchField(VeskField::comboBox(QStringLiteral("Gender"), QStringLiteral("gender"),
                                                          {QStringLiteral("any"), QStringLiteral("f")}, {},
                                                          QStringLiteral("any")));
    protocol.addPubdirAdvancedSearchField(
        VeskField::lineEdit(QStringLiteral("City"), QStringLiteral("city"), QString()));
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), QString()));
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("City"), QStringLiteral("city"), QString()));
}

} // namespace

class tst_PubdirSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pagesAndAccounts();
    void criteriaAreTheChangedFields();
    void accountNotConnected();
    void resultsAndPaging();
    void resultsOfOtherRequestsAreIgnored();
    void noResultsClearsThePage();
    void unloadingKeepsPagesInStep();
    void addOpensTheAddDialog();
    void startChat();
    void searchForBuddy();
    void searchForBuddyOfANetworkWithoutDirectory();
    void noAccountOfANetworkWithDirectory();
    void escapeCloses();
    void advancedToggle();

private:
    VeskTestProtocol &protocol() { return m_world->protocol(); }
    VeskPubdirSearchDialog *dialog() { return VeskPubdirSearchDialog::getInstance(); }
    // Packs the arguments in the order `showSearchResults` takes them: the answering account, a
    // fixed number, the flat field list, and whether further pages exist. A true `more` is what
    // enables Next.
    void results(VeskAccountConnection *account, const QList<VeskField> &rows, bool more)
    {
        dialog()->showSearchResults({VeskArg(account), VeskArg(20), VeskArg(rows), VeskArg(more)});
    }
    // The test protocol with its directory, loaded, its account logged in.
    VeskAccountConnection *loadedAndLoggedIn()
    {
        // The directory is given before the dialog reads the protocol; reading a protocol without
        // one builds no page.
        giveDirectory(protocol());
        dialog()->readProtocolAccounts(QStringLiteral("Test"));
        protocol().accountLoggedIn(m_world->account);
        return m_world->account;
    }

    // `m_other` and `m_third` are set only by tests that need extra protocols. `cleanup` resets
    // all four.
    std::unique_ptr<RosterFixture> m_world;
    std::unique_ptr<VeskTestAccounts> m_other;
    std::unique_ptr<VeskTestAccounts> m_third;
    std::unique_ptr<VeskScriptedModals> m_modals;
};

void tst_PubdirSearch::init()
{
    m_world = std::make_unique<RosterFixture>();
    // Makes the fixture's own account the main one, so its page preselects it.
    m_world->accounts->setMainAccount(QStringLiteral("me@host"));
    m_modals = std::make_unique<VeskScriptedModals>();
}

void tst_PubdirSearch::cleanup()
{
    // The chat manager lives on with the process; its windows go with each test.
    if (VeskChatManager *chats = VeskChatManager::instance) {
        // The chat manager survives between tests, so each test's chat windows are removed
        // explicitly to keep later window counts exact.
        for (VeskChatWindow *window : vesk_constRange(chats->getExistingChatWindows()))
            chats->removeChatWindow(window);
    }
    delete VeskArchiveManager::getInstance();
    delete VeskPubdirSearchDialog::getInstance();
    // `topLevelWidgets` returns a list by value, so deleting buddy dialogs while iterating does
    // not disturb the loop.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (qobject_cast<VeskBuddyDialog *>(widget))
            delete widget;
    }
    delete VeskShortcutsManager::instance;
    // The count is read before the modal script is destroyed, and compared only at the end. A
    // failing `QCOMPARE` returns at once, so putting it last means teardown still runs completely.
    const int unexpected = m_modals->unexpected;
    m_modals.reset();
    m_third.reset();
    m_other.reset();
    m_world.reset();
    QCOMPARE(unexpected, 0);
}

void tst_PubdirSearch::pagesAndAccounts()
{
    giveDirectory(protocol());
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    VeskAccountConnection *otherAccount = m_other->add(QStringLiteral("me@other"));
    // The main account is switched before bob is created, and the next check shows the manager
    // then reports bob as main.
    m_world->accounts->setMainAccount(QStringLiteral("bob@host"));
    VeskAccountConnection *bob = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("Bobby"), QStringLiteral("bob@host"), QString(), false, &protocol(),
        protocol().createPresenceWithFlag(VeskPresence::Available, QString()), {});
    QCOMPARE(VeskAccountManager::getInstance()->getMainAccount(), bob);

    dialog()->readProtocolAccounts(QStringLiteral("Test"));
    // "Other" has no directory, so reading it adds no protocol entry, option page or result list.
    dialog()->readProtocolAccounts(QStringLiteral("Other"));
    QVERIFY(searchWindow());
    QCOMPARE(itemTexts(protocolBox()), QStringList {"Test"});
    QCOMPARE(options()->count(), 1);
    QCOMPARE(resultLists()->count(), 1);
    // In the account manager's order.
    QStringList labels = itemTexts(accountBox());
    // Sorted because the combo follows the account manager's order, which the test does not fix.
    labels.sort();
    QCOMPARE(labels, (QStringList {"Bobby (bob@host)", "me@host"}));
    // The main account is the preselected one.
    QCOMPARE(accountBox()->currentText(), QStringLiteral("Bobby (bob@host)"));
    // Column 0 is always the identifier, and the protocol's result columns follow it. Nick and
    // City therefore sit at 1 and 2.
    QCOMPARE(shownResults()->headerItem()->text(0), QStringLiteral("Identifier"));
    QCOMPARE(shownResults()->headerItem()->text(2), QStringLiteral("City"));
    QVERIFY(options()->currentWidget()->isEnabled());
    QVERIFY(button("Search_SearchButton")->isEnabled());
    // Add stays disabled until a result row is selected.
    QVERIFY(!button("Search_AddContactButton")->isEnabled());

    // Log-ins of a protocol without a page change nothing; log-outs take accounts away.
    dialog()->addAccount(otherAccount);
    QCOMPARE(protocolBox()->count(), 1);
    // Removing every account of the page empties its combo and disables both the page and Search.
    dialog()->removeAccount(bob);
    dialog()->removeAccount(m_world->account);
    QCOMPARE(accountBox()->count(), 0);
    QVERIFY(!options()->currentWidget()->isEnabled());
    QVERIFY(!button("Search_SearchButton")->isEnabled());
    dialog()->addAccount(m_world->account);
    // Adding the same account twice leaves a single entry.
    dialog()->addAccount(m_world->account);
    QCOMPARE(itemTexts(accountBox()), QStringList {"me@host"});
    // Clear stays usable even when no account is available.
    QVERIFY(button("Search_ClearButton")->isEnabled());
}

void tst_PubdirSearch::criteriaAreTheChangedFields()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    // Returns a copy of the recorded searches, taken after each click.
    auto formSearches = [this] { return protocol().pubdirFormSearches; };

    // Nothing was edited, so the first search sends an empty form for page 0.
    button("Search_SearchButton")->click();
    QCOMPARE(formSearches().size(), 1);
    QCOMPARE(formSearches().at(0).connection, account);
    QVERIFY(formSearches().at(0).form.isEmpty());
    QCOMPARE(formSearches().at(0).page, 0);

    formField<QLineEdit>(QStringLiteral("name"))->setText(QStringLiteral("Ann"));
    advancedBox()->setChecked(true);
    // Return in a line edit of the form searches too.
    QTest::keyClick(formField<QLineEdit>(QStringLiteral("name")), Qt::Key_Return);
    QCOMPARE(formSearches().size(), 2);
    QCOMPARE(fieldIds(formSearches().at(1).form), QStringList {"name"});
    QCOMPARE(formSearches().at(1).form.at(0).getText(), QStringLiteral("Ann"));

    formField<QLineEdit>(QStringLiteral("city"))->setText(QStringLiteral("Lodz"));
    button("Search_SearchButton")->click();
    QCOMPARE(fieldIds(formSearches().at(2).form), (QStringList {"name", "city"}));
    // Unchecking the advanced box drops city from the criteria even though its text is still set.
    advancedBox()->setChecked(false);
    button("Search_SearchButton")->click();
    QCOMPARE(fieldIds(formSearches().at(3).form), QStringList {"name"});

    // A user id wins over the forms.
    userIdField()->setText(QStringLiteral("ann@host"));
    // With a user id filled in, the search becomes an id search. The form-search count stays at 4
    // and no modal is shown.
    button("Search_SearchButton")->click();
    QCOMPARE(formSearches().size(), 4);
    QCOMPARE(protocol().pubdirSearches.size(), 1);
    QCOMPARE(protocol().pubdirSearches.at(0).first, account);
    QCOMPARE(protocol().pubdirSearches.at(0).second, QStringLiteral("ann@host"));
    QVERIFY(m_modals->seen.isEmpty());
}

void tst_PubdirSearch::accountNotConnected()
{
    giveDirectory(protocol());
    dialog()->readProtocolAccounts(QStringLiteral("Test"));
    // The scripted press answers the "not connected" message box, so it does not count as
    // unexpected.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    button("Search_SearchButton")->click();
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Search result"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("The chosen account is not connected."));
    // The account was never logged in, so no request reached the protocol.
    QVERIFY(protocol().pubdirFormSearches.isEmpty());
    // Nothing is pending: a late answer fills nothing.
    protocol().accountLoggedIn(m_world->account);
    results(m_world->account, {line("id", "ann@host")}, false);
    QCOMPARE(shownResults()->topLevelItemCount(), 0);
}

void tst_PubdirSearch::resultsAndPaging()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    button("Search_SearchButton")->click();
    // The flat list forms two rows at the two "id" fields. The icon field sets the first row's
    // icon, the unknown field is dropped, and bob has no city.
    results(account,
            {line("id", "ann@host"), line("nick", "Ann"), line("city", "Lodz"),
             line("icon", ":/windows/icons/buddy.png"), line("unknown", "x"), line("id", "bob@host"),
             line("nick", "Bob\nby")},
            true);
    QTreeWidget *list = shownResults();
    QCOMPARE(list->topLevelItemCount(), 2);
    // Sorting makes the row order fixed before comparing.
    list->sortItems(0, Qt::AscendingOrder);
    QCOMPARE(rowTexts(list, 0), (QStringList {"ann@host", "Ann", "Lodz"}));
    // The newline inside a cell is replaced with U+FFFD, and bob's missing city shows as an empty
    // column.
    QCOMPARE(rowTexts(list, 1), (QStringList {"bob@host", QStringLiteral("Bob\uFFFDby"), ""}));
    QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
    QVERIFY(list->topLevelItem(1)->icon(0).isNull());
    // Next is enabled because `more` was true. Previous is off on page 0.
    QVERIFY(button("Search_NextButton")->isEnabled());
    QVERIFY(!button("Search_PreviosButton")->isEnabled());
    QVERIFY(!button("Search_AddContactButton")->isEnabled());
    list->topLevelItem(0)->setSelected(true);
    QVERIFY(button("Search_AddContactButton")->isEnabled());
    QVERIFY(button("Search_StartChatButton")->isEnabled());

    // Next asks for page 1, clears the list, and enables Previous.
    button("Search_NextButton")->click();
    QCOMPARE(protocol().pubdirFormSearches.last().page, 1);
    QVERIFY(button("Search_PreviosButton")->isEnabled());
    QCOMPARE(list->topLevelItemCount(), 0);
    results(account, {line("id", "cid@host")}, false);
    // An answer with `more` false disables Next.
    QVERIFY(!button("Search_NextButton")->isEnabled());
    button("Search_PreviosButton")->click();
    QCOMPARE(protocol().pubdirFormSearches.last().page, 0);
    QVERIFY(!button("Search_PreviosButton")->isEnabled());

    // Every new search from the first page disables Previous.
    button("Search_NextButton")->setEnabled(true);
    button("Search_NextButton")->click();
    QVERIFY(button("Search_PreviosButton")->isEnabled());
    button("Search_SearchButton")->click();
    QCOMPARE(protocol().pubdirFormSearches.last().page, 0);
    QVERIFY(!button("Search_PreviosButton")->isEnabled());
}

void tst_PubdirSearch::resultsOfOtherRequestsAreIgnored()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    // A second logged-in account of the same protocol, used to send an answer that does not match
    // the pending request.
    VeskAccountConnection *second = m_world->accounts->add(QStringLiteral("two@host"));
    protocol().accountLoggedIn(second);

    // Nothing pending: a tool-tip's look-up fills nothing.
    results(account, {line("id", "tip@host")}, false);
    QCOMPARE(shownResults()->topLevelItemCount(), 0);

    button("Search_SearchButton")->click();
    // The pending search belongs to the first account, so an answer naming the second fills
    // nothing.
    results(second, {line("id", "other@host")}, false);
    QCOMPARE(shownResults()->topLevelItemCount(), 0);
    // Malformed arguments are dropped as well.
    dialog()->showSearchResults({VeskArg(account), VeskArg(20)});
    dialog()->showSearchResults({VeskArg(account), VeskArg(20), VeskArg(QStringLiteral("x")), VeskArg(false)});
    results(account, {line("id", "ann@host")}, false);
    // Only an id was sent, so the nick and city columns are empty.
    QCOMPARE(rowTexts(shownResults(), 0), (QStringList {"ann@host", "", ""}));
    // A second answer to the same request is ignored.
    results(account, {line("id", "bob@host")}, false);
    QCOMPARE(shownResults()->topLevelItemCount(), 1);
    QVERIFY(m_modals->seen.isEmpty());
}

void tst_PubdirSearch::noResultsClearsThePage()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    button("Search_SearchButton")->click();
    results(account, {line("id", "ann@host")}, true);
    formField<QLineEdit>(QStringLiteral("name"))->setText(QStringLiteral("Ann"));
    formField<QComboBox>(QStringLiteral("gender"))->setCurrentIndex(1);
    userIdField()->setText(QStringLiteral("kept@host"));
    // Moves to page 1 so the test can check that an empty answer also resets paging.
    button("Search_NextButton")->click();

    // The scripted press answers the "no results" box.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // Rows before the first id are no rows.
    results(account, {line("nick", "Nobody")}, true);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Search result"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("No results found for given criteria."));
    QCOMPARE(shownResults()->topLevelItemCount(), 0);
    // An empty answer resets the form to its defaults: name is cleared and gender returns to index
    // 0. The user id field keeps its text, and both paging buttons are disabled.
    QCOMPARE(formField<QLineEdit>(QStringLiteral("name"))->text(), QString());
    QCOMPARE(formField<QComboBox>(QStringLiteral("gender"))->currentIndex(), 0);
    QCOMPARE(userIdField()->text(), QStringLiteral("kept@host"));
    QVERIFY(!button("Search_NextButton")->isEnabled());
    QVERIFY(!button("Search_PreviosButton")->isEnabled());
}

void tst_PubdirSearch::unloadingKeepsPagesInStep()
{
    giveDirectory(protocol());
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    m_third = std::make_unique<VeskTestAccounts>(QStringLiteral("Third"));
    giveDirectory(m_other->protocol());
    giveDirectory(m_third->protocol());
    VeskAccountConnection *other = m_other->add(QStringLiteral("me@other"));
    VeskAccountConnection *third = m_third->add(QStringLiteral("me@third"));
    m_other->protocol().accountLoggedIn(other);
    m_third->protocol().accountLoggedIn(third);
    // All three protocols have directories and logged-in accounts, so each gets a page in load
    // order.
    for (const char *name : {"Test", "Other", "Third"})
        dialog()->readProtocolAccounts(QLatin1String(name));
    QCOMPARE(itemTexts(protocolBox()), (QStringList {"Test", "Other", "Third"}));

    // One answer in each remaining list.
    for (auto pair : {qMakePair(1, other), qMakePair(2, third)}) {
        protocolBox()->setCurrentIndex(pair.first);
        button("Search_SearchButton")->click();
        results(pair.second, {line("id", pair.second->getUid())}, false);
    }
    // "Test" is the current page when it is removed, which covers removing the page that is shown.
    protocolBox()->setCurrentIndex(0);
    dialog()->removeProtocolAccounts(QStringLiteral("Test"));

    QCOMPARE(itemTexts(protocolBox()), (QStringList {"Other", "Third"}));
    QCOMPARE(options()->count(), 2);
    QCOMPARE(resultLists()->count(), 2);
    // The walk 0, 1, 0 checks that the combo, option stack and result stack stay on the same index
    // in both directions after the removal.
    for (int index : {0, 1, 0}) {
        protocolBox()->setCurrentIndex(index);
        VeskAccountConnection *expected = index == 0 ? other : third;
        QCOMPARE(options()->currentIndex(), index);
        QCOMPARE(resultLists()->currentIndex(), index);
        QCOMPARE(itemTexts(accountBox()), QStringList {expected->getUid()});
        QCOMPARE(rowTexts(shownResults(), 0).value(0), expected->getUid());
    }
    // Loading it again builds a new page, at the end.
    dialog()->readProtocolAccounts(QStringLiteral("Test"));
    QCOMPARE(itemTexts(protocolBox()), (QStringList {"Other", "Third", "Test"}));
    QCOMPARE(options()->count(), 3);
}

void tst_PubdirSearch::addOpensTheAddDialog()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    button("Search_SearchButton")->click();
    results(account, {line("id", "ann@host"), line("nick", "Ann")}, false);
    // Without a selection nothing opens.
    QMetaObject::invokeMethod(dialog(), "addSelectedContact");
    QVERIFY(!searchWindow()->findChild<VeskBuddyDialog *>());

    shownResults()->topLevelItem(0)->setSelected(true);
    button("Search_AddContactButton")->click();
    // The add dialog is created as a child of the search window.
    auto *added = searchWindow()->findChild<VeskBuddyDialog *>();
    QVERIFY(added);
    auto *id = added->findChild<QLineEdit *>(QStringLiteral("BuddyDialog_IdEdit"));
    QCOMPARE(id->text(), QStringLiteral("ann@host"));
    QVERIFY(id->isReadOnly());
    auto *accounts = added->findChild<QComboBox *>(QStringLiteral("BuddyDialog_AddFrame_Acc"));
    // The add dialog's account combo preselects the account whose page produced the result, stored
    // as a plain pointer.
    QCOMPARE(accounts->currentData().value<void *>(), static_cast<void *>(account));
}

void tst_PubdirSearch::startChat()
{
    // The archive is loaded because opening a chat needs it. `cleanup` deletes it again.
    VeskArchiveManager::load(m_world->profile->dataDir() + QStringLiteral("archive.db"), 30);
    // With this domain set, the bare result id "ann" becomes "ann@host" as a full id.
    protocol().fullIdDomain = QStringLiteral("host");
    VeskAccountConnection *account = loadedAndLoggedIn();
    const VeskBuddyContact bob = m_world->contact(account, QStringLiteral("bob@host"), QString());
    button("Search_SearchButton")->click();
    results(account, {line("id", "ann"), line("id", "bob@host")}, false);
    QTreeWidget *list = shownResults();
    // Sorting puts "ann" before "bob@host", fixing which row each selection below picks.
    list->sortItems(0, Qt::AscendingOrder);

    list->topLevelItem(0)->setSelected(true);
    button("Search_StartChatButton")->click();
    // A person not on the roster chats as a temporary contact of the account, by full id.
    const VeskBuddy ann = m_world->roster->getContactById(QStringLiteral("ann@host"), account);
    QCOMPARE(ann.getType(), VeskBuddy::Temporary);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(ann));

    // A person the account has already gets that entry's chat and no temporary contact.
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    button("Search_StartChatButton")->click();
    // An existing roster entry is reused: bob's contact is unchanged and no temporary contact
    // replaces it.
    QCOMPARE(m_world->roster->getContactById(QStringLiteral("bob@host"), account), VeskBuddy(bob));
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(bob));
    // One window for ann and one for bob, since the cleanup removed those of earlier tests.
    QCOMPARE(VeskChatManager::getInstance()->getExistingChatWindows().size(), 2);
    // Start chat opens no add dialog.
    QVERIFY(!searchWindow()->findChild<VeskBuddyDialog *>());
}

void tst_PubdirSearch::searchForBuddy()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    const VeskBuddyContact ann = m_world->contact(account, QStringLiteral("ann@host"), QString());
    // Creating the dialog does not show it; `searchForBuddy` is what shows it.
    QVERIFY(!searchWindow()->isVisible());
    dialog()->searchForBuddy(ann);
    QVERIFY(searchWindow()->isVisible());
    // The contact's id is put into the user id field and sent at once as an id search.
    QCOMPARE(userIdField()->text(), QStringLiteral("ann@host"));
    QCOMPARE(protocol().pubdirSearches.size(), 1);
    QCOMPARE(protocol().pubdirSearches.at(0).second, QStringLiteral("ann@host"));
    results(account, {line("id", "ann@host"), line("nick", "Ann")}, false);
    QCOMPARE(rowTexts(shownResults(), 0), (QStringList {"ann@host", "Ann", ""}));

    // Closing only hides the window.
    searchWindow()->close();
    QVERIFY(searchWindow());
    QMetaObject::invokeMethod(dialog(), "show");
    QCOMPARE(shownResults()->topLevelItemCount(), 1);
}

// The window says why nothing can be searched for the contact, until it opens for another.
void tst_PubdirSearch::searchForBuddyOfANetworkWithoutDirectory()
{
    VeskAccountConnection *account = loadedAndLoggedIn();
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    VeskAccountConnection *otherAccount = m_other->add(QStringLiteral("me@other"));
    dialog()->readProtocolAccounts(QStringLiteral("Other"));
    const VeskBuddyContact stranger = m_world->contact(otherAccount, QStringLiteral("ann@other"), QString());
    // The contact belongs to "Other", which has no page, so no search is sent and the notice
    // explains why. The notice uses plain text, so account and network names are never read as
    // markup.
    dialog()->searchForBuddy(stranger);
    QVERIFY(searchWindow()->isVisible());
    auto *notice = part<QLabel>("Search_Notice");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("The account me@other belongs to the Other network, which has no public directory."));
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    QVERIFY(protocol().pubdirSearches.isEmpty());

    // Searching for a contact of a network with a directory hides the notice again, and showing
    // the window without a contact hides it too.
    dialog()->searchForBuddy(m_world->contact(account, QStringLiteral("ann@host"), QString()));
    QVERIFY(!notice->isVisible());
    QCOMPARE(protocol().pubdirSearches.size(), 1);
    dialog()->searchForBuddy(stranger);
    QVERIFY(notice->isVisible());
    // Opened for no one, it has nothing to say.
    QMetaObject::invokeMethod(dialog(), "show");
    QVERIFY(!notice->isVisible());
}

// Every account is of a network without a directory: the window says why its page is grey,
// and no more once such a network has an account.
void tst_PubdirSearch::noAccountOfANetworkWithDirectory()
{
    m_other = std::make_unique<VeskTestAccounts>(QStringLiteral("Other"));
    // Here only "Other" has a directory, and it has no accounts yet. "Test" has accounts but no
    // directory, so the only page is Other's, shown grey.
    giveDirectory(m_other->protocol());
    dialog()->readProtocolAccounts(QStringLiteral("Test"));
    dialog()->readProtocolAccounts(QStringLiteral("Other"));
    QCOMPARE(itemTexts(protocolBox()), QStringList {"Other"});
    QMetaObject::invokeMethod(dialog(), "show");
    auto *notice = part<QLabel>("Search_Notice");
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("No account belongs to a network with a public directory."));
    QVERIFY(!options()->currentWidget()->isEnabled());

    VeskAccountConnection *otherAccount = m_other->add(QStringLiteral("me@other"));
    // Adding an account to the directory network enables its page and hides the notice.
    dialog()->addAccount(otherAccount);
    QVERIFY(!notice->isVisible());
    QVERIFY(options()->currentWidget()->isEnabled());
    // Logged out, the account is still there: it is not the network that lacks one.
    dialog()->removeAccount(otherAccount);
    QMetaObject::invokeMethod(dialog(), "show");
    QVERIFY(!notice->isVisible());
}

void tst_PubdirSearch::escapeCloses()
{
    loadedAndLoggedIn();
    QMetaObject::invokeMethod(dialog(), "show");
    QWidget *window = searchWindow();
    // The key click reaches the field only once the window is active.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(userIdField(), Qt::Key_Escape);
    // Polls until the window is hidden, then confirms it was hidden rather than destroyed.
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(searchWindow());
}

void tst_PubdirSearch::advancedToggle()
{
    // Creates the singleton so that `part()` has a window to search.
    dialog();
    QWidget *frame = part("Search_AdvancedFrame");
    // `isVisibleTo` ignores whether the window itself is shown. At start the easy frame is hidden
    // and the advanced frame is visible inside the window.
    QVERIFY(!part("Search_EasyFrame")->isVisibleTo(searchWindow()));
    QVERIFY(frame->isVisibleTo(searchWindow()));
    QPushButton *advanced = button("Search_AdvancedButton");
    // The first switch changes the button to "Simple search" and keeps the frame shown. The second
    // switch restores the label and hides the frame.
    QMetaObject::invokeMethod(dialog(), "switchAdvanced");
    QCOMPARE(advanced->text(), QStringLiteral("Simple search"));
    QVERIFY(frame->isVisibleTo(searchWindow()));
    QMetaObject::invokeMethod(dialog(), "switchAdvanced");
    QCOMPARE(advanced->text(), QStringLiteral("Advanced search"));
    QVERIFY(!frame->isVisibleTo(searchWindow()));
}

// Generates a `main` that creates the application object the widgets need and runs each private
// slot between `init` and `cleanup`. The moc include is needed because the test class is declared
// in this source file.
QTEST_MAIN(tst_PubdirSearch)
#include "tst_pubdirsearch.moc"
