/*
 * Drives the GUI plug-in's public-directory features through a test protocol, and checks what
 * reaches contacts, other receivers, the search dialog and the account editor. Each test gets a
 * fresh fixture with one account. The test protocol records every directory search it is asked
 * for, and result() emits a search result as that protocol would. The contact-filling tests start
 * a fill over a selection, feed results one at a time and read each contact's extra information
 * back through extra(). How many searches have been made shows how the plug-in walks its queue:
 * each next search is expected only after the previous contact's result has filled it.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountstab.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpubdiraccountreceivedevent.h"
#include "veskpubdirsearchdialog.h"
#include "veskroster.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <memory>

namespace {

// Builds a line-edit field that carries only an id and a text, the form in which both results and
// stored contact details are given here.
VeskField line(const QString &id, const QString &text)
{
    return VeskField::lineEdit(QString(), id, text, 32767, QString());
}

// A contact's extra information as "id=value", sorted.
QStringList extra(const VeskBuddyContact &contact)
{
    QStringList shown;
    for (const VeskField &field : vesk_constRange(contact.getExtraInfo()))
        shown << field.getId() + QLatin1Char('=') + field.getText();
    // Sorted so that comparisons do not depend on the order in which the plug-in stored the
    // fields.
    shown.sort();
    return shown;
}

// Keeps what reaches the account editor.
class EventCatcher : public QObject
{
public:
    // Records the account and field list of each VeskPubdirAccountReceivedEvent; the static_cast
    // relies on the type check above it. Returning false lets every event, recorded or not, go on
    // to the editor.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == VeskPubdirAccountReceivedEvent::eventType) {
            auto *received = static_cast<VeskPubdirAccountReceivedEvent *>(event);
            accounts << received->getAccount();
            data << received->getData();
        }
        return false;
    }
    // Parallel lists: entry i of accounts and entry i of data come from the same event.
    QList<VeskAccountConnection *> accounts;
    QList<QList<VeskField>> data;
};

// Reaches the helper's count of connections.
class HelperPeek : public VeskGuiPluginHelper
{
public:
    using QObject::receivers;
};

} // namespace

class TestGuiPubdir : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contactsFilledInTurn();
    void fieldsReplacedOthersKept();
    void onlyTheWholeIdFills_data();
    void onlyTheWholeIdFills();
    void everyResultIsPassedOn();
    void searchActions();
    void accountEditorHearsOfItsEntry();

private:
    VeskTestProtocol &protocol() { return m_world->accounts().protocol(); }
    VeskBuddyContact addContact(const QString &id, const QString &display);
    void result(const QList<VeskField> &fields)
    {
        // Emits the protocol's search-result signal for the test account with the given fields;
        // the 1 and false arguments are the same in every call here.
        protocol().signalEmit(QStringLiteral("pubdir_search_result_received"),
                              {VeskArg(m_account), VeskArg(1), VeskArg(fields), VeskArg(false)});
    }
    QStringList searched() const;

    // Rebuilt for every test by init() and destroyed by cleanup().
    std::unique_ptr<VeskGuiFixture> m_world;
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiPubdir::init()
{
    // cleanup() sets the factor back to 1, so the 0.01 used here only holds while a test runs.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
}

void TestGuiPubdir::cleanup()
{
    m_world.reset();
    VeskTimeScale::setFactor(1);
}

VeskBuddyContact TestGuiPubdir::addContact(const QString &id, const QString &display)
{
    // Every contact added this way is in group G and starts unavailable.
    return VeskRoster::getInstance()->addContact(
        m_account, id, display, protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
}

QStringList TestGuiPubdir::searched() const
{
    QStringList ids;
    // Each recorded search is a pair of account and searched id; only the ids are returned, in the
    // order the searches were made.
    for (const auto &search : qAsConst(m_world->accounts().protocol().pubdirSearches))
        ids << search.second;
    return ids;
}

void TestGuiPubdir::contactsFilledInTurn()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"));
    QList<VeskArg> selection {VeskArg(VeskBuddy(ann)),
                              VeskArg(VeskBuddy(VeskRoster::getInstance()->addGroup(QStringLiteral("G")))),
                              VeskArg(VeskBuddy(bob))};
    // The group in the middle of the selection is not searched, and only the first contact is
    // searched until its result comes.
    m_world->plugin->fillContactsInfoAction(selection);
    QCOMPARE(searched(), QStringList {QStringLiteral("ann@host")});
    QCOMPARE(protocol().pubdirSearches.first().first, m_account);

    // The uid field picks the contact and is not stored; c is stored as city, while first keeps
    // its id.
    result({line(QStringLiteral("uid"), QStringLiteral("ann@host")),
            line(QStringLiteral("first"), QStringLiteral("Anna")),
            line(QStringLiteral("c"), QStringLiteral("Gdynia"))});
    QCOMPARE(extra(ann), QStringList({"city=Gdynia", "first=Anna"}));
    QCOMPARE(searched(), QStringList({"ann@host", "bob@host"}));

    // The uid differs from bob's id only in letter case and still matches; GIVEN and FAMILY are
    // stored as first and surname.
    result({line(QStringLiteral("uid"), QStringLiteral("BOB@host")),
            line(QStringLiteral("GIVEN"), QStringLiteral("Robert")),
            line(QStringLiteral("FAMILY"), QStringLiteral("Kot"))});
    QCOMPARE(extra(bob), QStringList({"first=Robert", "surname=Kot"}));
    // bob was the last queued contact, so no third search starts.
    QCOMPARE(searched().size(), 2);
    // The queue is done: a late result for Bob fills nothing more.
    result(
        {line(QStringLiteral("uid"), QStringLiteral("bob@host")), line(QStringLiteral("first"), QStringLiteral("X"))});
    QCOMPARE(extra(bob), QStringList({"first=Robert", "surname=Kot"}));

    // A new start drops what was still queued.
    QList<VeskArg> again {VeskArg(VeskBuddy(ann)), VeskArg(VeskBuddy(bob))};
    m_world->plugin->fillContactsInfoAction(again);
    QList<VeskArg> onlyBob {VeskArg(VeskBuddy(bob))};
    m_world->plugin->fillContactsInfoAction(onlyBob);
    // The first start's queue was replaced by the start with only bob, so this result for ann
    // changes nothing and ann keeps the values from the first round.
    result({line(QStringLiteral("uid"), QStringLiteral("ann@host")),
            line(QStringLiteral("first"), QStringLiteral("Zofia"))});
    QCOMPARE(extra(ann), QStringList({"city=Gdynia", "first=Anna"}));
}

void TestGuiPubdir::fieldsReplacedOthersKept()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    // Four stored fields; the result below touches only first and surname.
    VeskRoster::getInstance()->updateContact(
        ann,
        {line(QStringLiteral("first"), QStringLiteral("Old")), line(QStringLiteral("surname"), QStringLiteral("Old")),
         line(QStringLiteral("city"), QStringLiteral("Hel")), line(QStringLiteral("phone"), QStringLiteral("123"))});
    QList<VeskArg> selection {VeskArg(VeskBuddy(ann))};
    m_world->plugin->fillContactsInfoAction(selection);
    // Two rows: the last one's values win; a row without a city leaves the city alone.
    result(
        {line(QStringLiteral("uid"), QStringLiteral("ann@host")), line(QStringLiteral("first"), QStringLiteral("Ania")),
         line(QStringLiteral("uid"), QStringLiteral("ann@host")), line(QStringLiteral("first"), QStringLiteral("Anna")),
         line(QStringLiteral("last"), QStringLiteral("Nowak")), line(QStringLiteral("birth"), QStringLiteral("1990"))});
    // Trace: the second row's first=Anna replaces the first row's Ania, last is stored as surname
    // and replaces Old, city and phone stay from before, and birth is not kept.
    QCOMPARE(extra(ann), QStringList({"city=Hel", "first=Anna", "phone=123", "surname=Nowak"}));
}

void TestGuiPubdir::onlyTheWholeIdFills_data()
{
    // Columns: the contact's id, the uid the result carries (held in the column named first), and
    // whether the contact is expected to be filled.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("filled");
    // A uid that is only a prefix of the id, is empty, or extends the id does not match; one equal
    // up to letter case, or a bare uid without the domain, does.
    QTest::newRow("prefix") << "123"
                            << "1" << false;
    QTest::newRow("empty") << "123"
                           << "" << false;
    QTest::newRow("other") << "123"
                           << "1234" << false;
    QTest::newRow("same") << "123"
                          << "123" << true;
    QTest::newRow("other case") << "ann@host"
                                << "ANN@HOST" << true;
    QTest::newRow("without domain") << "ann@host"
                                    << "ann" << true;
}

void TestGuiPubdir::onlyTheWholeIdFills()
{
    QFETCH(QString, id);
    QFETCH(QString, first);
    QFETCH(bool, filled);
    // Needed by the without-domain row, whose bare uid is expected to match the contact's id in
    // this domain.
    protocol().fullIdDomain = QStringLiteral("host");
    const VeskBuddyContact contact = addContact(id, QString());
    const VeskBuddyContact next = addContact(QStringLiteral("next@host"), QString());
    QList<VeskArg> selection {VeskArg(VeskBuddy(contact)), VeskArg(VeskBuddy(next))};
    m_world->plugin->fillContactsInfoAction(selection);
    result({line(QStringLiteral("uid"), first), line(QStringLiteral("first"), QStringLiteral("Name"))});
    // A match fills the contact and lets the queue move on to next, giving two searches; a
    // mismatch leaves the queue waiting on the first contact, with one search.
    QCOMPARE(extra(contact), filled ? QStringList {QStringLiteral("first=Name")} : QStringList());
    QCOMPARE(searched().size(), filled ? 2 : 1);
}

void TestGuiPubdir::everyResultIsPassedOn()
{
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    // The search dialog, the roster view and the chat manager.
    int (QObject::*receivers)(const char *) const = &HelperPeek::receivers;
    QCOMPARE((helper->*receivers)(SIGNAL(pubdirSearchResultReceived(QList<VeskArg>))), 3);
    QList<QList<VeskArg>> passed;
    QObject context;
    QObject::connect(helper, &VeskGuiPluginHelper::pubdirSearchResultReceived, &context,
                     [&passed](const QList<VeskArg> &args) { passed << args; }); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    QList<VeskArg> selection {VeskArg(VeskBuddy(ann))};
    m_world->plugin->fillContactsInfoAction(selection);
    // An empty result, one for another uid and one for ann: all three are expected to be passed
    // on, and only the last to fill the contact.
    result({});
    result({line(QStringLiteral("uid"), QStringLiteral("eve@host"))});
    result({line(QStringLiteral("uid"), QStringLiteral("ann@host")),
            line(QStringLiteral("first"), QStringLiteral("Anna"))});
    QCOMPARE(passed.size(), 3);
    const QList<VeskArg> last = passed.last();
    // The passed arguments keep the four-element shape that result() emits.
    QCOMPARE(last.size(), 4);
    QCOMPARE(last.at(0).toAccount(), m_account);
    QCOMPARE(last.at(2).toFieldList().size(), 2);
    QCOMPARE(extra(ann), QStringList {QStringLiteral("first=Anna")});
}

void TestGuiPubdir::searchActions()
{
    // The chat window's entry acts only for a window the chat manager lists.
    QWidget *dialog = nullptr;
    // The search dialog is found among top-level widgets by the object name Search; with several
    // matches the last one wins.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Search"))
            dialog = widget;
    }
    QVERIFY(dialog);
    dialog->hide();
    int stranger = 0;
    // A pointer to a local int is not a window the chat manager lists, so this action must leave
    // the dialog hidden.
    QList<VeskArg> notListed {VeskArg(static_cast<void *>(&stranger))};
    m_world->plugin->searchInPubdirActionChatWindow(notListed);
    QVERIFY(!dialog->isVisible());
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    QList<VeskArg> buddy {VeskArg(VeskBuddy(ann))};
    m_world->plugin->searchInPubdirAction(buddy);
    QVERIFY(dialog->isVisible());
    // Hidden again, so the dialog is not left on screen.
    dialog->hide();
}

void TestGuiPubdir::accountEditorHearsOfItsEntry()
{
    EventCatcher catcher;
    // No editor open: nothing is kept for later.
    protocol().signalEmit(QStringLiteral("pubdir_account_data_received"),
                          {VeskArg(m_account), VeskArg(QList<VeskField> {line(QStringLiteral("first"), "Ja")})});
    // The editor is opened only after that first emission.
    VeskAccountsTab::getInstance()->editAccount(m_account);
    QObject *editor = VeskAccountsTab::getInstance()->getAccEdit();
    QVERIFY(editor);
    // Installed only once the editor exists, since editAccount is what creates it.
    editor->installEventFilter(&catcher);
    QVERIFY(catcher.data.isEmpty());

    protocol().signalEmit(QStringLiteral("pubdir_account_data_received"),
                          {VeskArg(m_account), VeskArg(QList<VeskField> {line(QStringLiteral("first"), "Ja")})});
    // Removed and edited carry only the account, so their events reach the editor with an empty
    // field list.
    protocol().signalEmit(QStringLiteral("pubdir_account_data_removed"), {VeskArg(m_account)});
    protocol().signalEmit(QStringLiteral("pubdir_account_data_edited"), {VeskArg(m_account)});
    // Each of the three signals gives one event for the same account, in emission order.
    QCOMPARE(catcher.accounts, QList<VeskAccountConnection *>({m_account, m_account, m_account}));
    QCOMPARE(catcher.data.size(), 3);
    QCOMPARE(catcher.data.at(0).size(), 1);
    QCOMPARE(catcher.data.at(0).first().getText(), QStringLiteral("Ja"));
    QVERIFY(catcher.data.at(1).isEmpty());
    QVERIFY(catcher.data.at(2).isEmpty());
    editor->removeEventFilter(&catcher);
    // Closed only if the editor is a widget.
    if (auto *window = qobject_cast<QWidget *>(editor))
        window->close();
}

QTEST_MAIN(TestGuiPubdir)
#include "tst_guipubdir.moc"
