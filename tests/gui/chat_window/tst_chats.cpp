/*
 * Drives the chat room browser singleton through a scripted test protocol and checks its widgets,
 * stored settings and the room requests it sends. Each test gets a fresh profile and a set of test
 * accounts from init, talks to VeskChats::getInstance(), and reads results back through the
 * browser's named child widgets, the global settings and the protocol's recorded roomRequests.
 * Helpers in the anonymous namespace turn string lists into call arguments, read tree columns and
 * find the visible nick dialogs. cleanup removes dialogs and the browser before the accounts and
 * profile they were created against.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskaccountconnection.h"
#include "veskchats.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesktestaccounts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <memory>

// Reaches the browser's widgets and slots as its window and the GUI plug-in do.
class VeskChatsTestAccess
{
public:
    // Looks up a child of the browser singleton by object name; findChild gives nullptr if no
    // child of that type and name exists, so a renamed widget makes the calling test crash rather
    // than fail an assertion.
    template<typename T> static T *part(const char *name)
    {
        return VeskChats::getInstance()->findChild<T *>(QLatin1String(name));
    }
    // Switches the browser's side panel by row; the tests use row 2 for the favorites list and row
    // 1 for the room creation panel.
    static void setPanel(int row) { part<QListWidget>("Chats_PanelList")->setCurrentRow(row); }
    static void removeFavorite(const QString &id) { VeskChats::getInstance()->removeFavoriteRoom(id); }
    static void createRoom() { VeskChats::getInstance()->createRoomClicked(); }
};

using Access = VeskChatsTestAccess;

namespace {

// Wraps each string as one VeskArg, in order, matching the flat argument lists the protocol passes
// to listRooms and listGroups.
QList<VeskArg> args(const QStringList &texts)
{
    QList<VeskArg> list;
    for (const QString &text : texts)
        list << VeskArg(text);
    return list;
}

// Collects the text of one column from top-level items only, in current display order, so child
// rows of expanded groups are ignored.
QStringList column(QTreeWidget *tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

// Stores a text value under a global settings key with an empty label.
void writeText(const char *key, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::textEdit(QString(), QLatin1String(key), value));
}

// Reads back the stored favorites list so tests can compare its ids and labels.
VeskField favorites()
{
    return VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("chats/favorites"), {}, {}, QString()));
}

// Answers the nick dialog that the last request opened.
QList<QWidget *> nickDialogs()
{
    // Despite the name this returns every visible top-level widget named ChatsEnter, in the order
    // QApplication lists them, not only the newest one.
    QList<QWidget *> dialogs;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        if (widget->objectName() == QLatin1String("ChatsEnter") && widget->isVisible())
            dialogs << widget;
    return dialogs;
}

} // namespace

class tst_Chats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedAccountEvenLoggedOut();
    void noAccountWithRooms();
    void rooms();
    void groups();
    void favoritesList();
    void eachDialogKeepsItsRoom();
    void createNeedsGroupAndName();

private:
    VeskTestProtocol &protocol() { return m_accounts->protocol(); }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskTestAccounts> m_accounts;
};

// Fresh fixtures per test keep stored settings, accounts and recorded requests from leaking
// between tests.
void tst_Chats::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_accounts = std::make_unique<VeskTestAccounts>(QStringLiteral("VeskNet"));
    // noAccountWithRooms shows that with this feature value an account is accepted by the browser,
    // while 0x1 leaves it without one.
    protocol().features = 0x4;
}

void tst_Chats::cleanup()
{
    // Dialogs are deleted before the browser, then pending deferred deletions run, and only then
    // are the accounts and profile released, the reverse of the order init built them in.
    for (QWidget *dialog : vesk_constRange(nickDialogs()))
        delete dialog;
    delete VeskChats::instance;
    flushDeletes();
    m_accounts.reset();
    m_profile.reset();
}

void tst_Chats::storedAccountEvenLoggedOut()
{
    m_accounts->add(QStringLiteral("first"));
    VeskAccountConnection *stored = m_accounts->add(QStringLiteral("me@home"));
    // The stored value is the account name followed by @ and the protocol name, so it matches the
    // second account even though "first" was added earlier.
    writeText("last_chat_account", QStringLiteral("me@home@VeskNet"));
    QVERIFY(!stored->isLoggedIn());
    QCOMPARE(VeskChats::getInstance()->getAccount(), stored);
    // Picking the stored account is expected to trigger the nick and top-level group queries at
    // once, the group query with an empty parent id.
    QVERIFY(protocol().roomRequests.contains({QStringLiteral("getRegisteredNicks")}));
    QVERIFY(protocol().roomRequests.contains({QStringLiteral("conferenceListGroups"), QString()}));
    // The stored form stays.
    QCOMPARE(VeskSettingsManager::getInstance()
                 ->readGlobalSetting(VeskField::textEdit(QString(), QStringLiteral("last_chat_account"), QString()))
                 .getText(),
             QStringLiteral("me@home@VeskNet"));
}

void tst_Chats::noAccountWithRooms()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    // Changing the features after login means the account is not offered, so the account combo
    // stays empty until addAccount is called with the feature value restored.
    protocol().features = 0x1;
    QVERIFY(!VeskChats::getInstance()->getAccount());
    QCOMPARE(Access::part<QComboBox>("Chats_Accounts")->count(), 0);
    protocol().features = 0x4;
    VeskChats::getInstance()->addAccount(account);
    QCOMPARE(VeskChats::getInstance()->getAccount(), account);
    QCOMPARE(Access::part<QComboBox>("Chats_Accounts")->currentText(), QStringLiteral("me (VeskNet)"));
}

void tst_Chats::rooms()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    QVERIFY(VeskChats::getInstance()->getAccount());
    QTreeWidget *rooms = Access::part<QTreeWidget>("Chats_Rooms");
    // Rooms arrive in groups of four values, id then shown name then two more; the id ends up as
    // the item's UserRole data, as the check on "r3" shows.
    VeskChats::getInstance()->listRooms(QString(),
                                        args({"r1", "five", "0", "5", "r2", "twelve", "8", "12", "r3", "hundred", "32",
                                              "100", "r4", "odd", "0", "lots"}));
    // Expected default order: hundred, twelve, five, then odd, whose last value is not a number.
    QCOMPARE(column(rooms, 0), QStringList({"hundred", "twelve", "five", "odd"}));
    QCOMPARE(rooms->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("r3"));
    rooms->sortByColumn(0, Qt::AscendingOrder);
    // Each call replaces the previous list; after sorting by name ascending, "Alpha" comes before
    // "beta".
    VeskChats::getInstance()->listRooms(QString(), args({"b", "beta", "0", "1", "a", "Alpha", "0", "2"}));
    QCOMPARE(column(rooms, 0), QStringList({"Alpha", "beta"}));
    // An incomplete tail is dropped.
    VeskChats::getInstance()->listRooms(QString(), args({"x", "<b>x</b>", "0", "3", "y", "y", "0"}));
    QCOMPARE(column(rooms, 0), QStringList {QStringLiteral("<b>x</b>")});
}

void tst_Chats::groups()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    QVERIFY(VeskChats::getInstance()->getAccount());
    QTreeWidget *groups = Access::part<QTreeWidget>("Chats_Groups");
    // Groups come in triples of id, name and a flag; "1" gives Sport one child row so it can be
    // expanded, "0" gives towns none, and the incomplete "g3","x" pair is dropped.
    VeskChats::getInstance()->listGroups(QString(), args({"g2", "towns", "0", "g1", "Sport", "1", "g3", "x"}));
    QCOMPARE(column(groups, 0), QStringList({"Sport", "towns"}));
    QTreeWidgetItem *sport = groups->topLevelItem(0);
    QCOMPARE(sport->childCount(), 1);
    QCOMPARE(groups->topLevelItem(1)->childCount(), 0);
    protocol().roomRequests.clear();
    sport->setExpanded(true);
    // Expanding a group asks for its subgroups by that group's id.
    QCOMPARE(protocol().roomRequests, QList<QStringList>({{"conferenceListGroups", "g1"}}));
    VeskChats::getInstance()->listGroups(QStringLiteral("g1"), args({"g11", "Football", "0"}));
    // The answer for g1 replaces Sport's single child rather than adding beside it, so the count
    // stays 1.
    QCOMPARE(sport->childCount(), 1);
    QCOMPARE(sport->child(0)->text(0), QStringLiteral("Football"));
    // An answer for a group no longer shown goes nowhere.
    VeskChats::getInstance()->listGroups(QString(), args({"g5", "news", "0"}));
    // Once the root list has been replaced by "news", the late answer for g1 finds no matching
    // item and changes nothing.
    VeskChats::getInstance()->listGroups(QStringLiteral("g1"), args({"g12", "Tennis", "0"}));
    QCOMPARE(column(groups, 0), QStringList {QStringLiteral("news")});
    // Choosing a group asks for its rooms.
    groups->setCurrentItem(groups->topLevelItem(0));
    QCOMPARE(protocol().roomRequests.last(), QStringList({"conferenceListRooms", "g5"}));
}

void tst_Chats::favoritesList()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    QVERIFY(VeskChats::getInstance()->getAccount());
    QSignalSpy added(VeskChats::getInstance(), &VeskChats::favoriteRoomAdded);
    VeskChats::getInstance()->addToFavorites(QStringLiteral("r1"), QStringLiteral("One"));
    VeskChats::getInstance()->addToFavorites(QStringLiteral("r2"), QStringLiteral("Two"));
    VeskChats::getInstance()->addToFavorites(QStringLiteral("r1"), QStringLiteral("One again"));
    // The signal fires on every add, including the repeated id.
    QCOMPARE(added.count(), 3);
    // Favorites are stored as given, so a repeated id appears twice.
    QCOMPARE(favorites().getComboBoxIds(), QStringList({"r1", "r2", "r1"}));
    Access::setPanel(2);
    QListWidget *list = Access::part<QListWidget>("Chats_FavoriteRooms");
    QCOMPARE(list->count(), 3);
    Access::removeFavorite(QStringLiteral("r1"));
    // Removing an id drops only its first entry: r2 stays and the later r1 keeps its newer label
    // "One again".
    QCOMPARE(favorites().getComboBoxIds(), QStringList({"r2", "r1"}));
    QCOMPARE(favorites().getComboBoxLabels(), QStringList({"Two", "One again"}));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Two"));
    QCOMPARE(list->count(), 2);
}

void tst_Chats::eachDialogKeepsItsRoom()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    // Registered nicks are set before any dialog opens, so each dialog's nick box lists an empty
    // entry followed by them.
    VeskChats::getInstance()->listNicks({QStringLiteral("nick1")});
    VeskChats::getInstance()->enterRoom(QStringLiteral("older"));
    QCOMPARE(nickDialogs().size(), 1);
    QWidget *older = nickDialogs().constFirst();
    VeskChats::getInstance()->enterRoom(QStringLiteral("newer"));
    QList<QWidget *> dialogs = nickDialogs();
    QCOMPARE(dialogs.size(), 2);
    dialogs.removeOne(older);
    QWidget *newer = dialogs.first();
    auto *nicks = older->findChild<QComboBox *>(QStringLiteral("ChatsEnter_AnonymousLogin"));
    QCOMPARE(nicks->count(), 2);
    QCOMPARE(nicks->itemText(0), QString());
    QCOMPARE(nicks->itemText(1), QStringLiteral("nick1"));
    protocol().roomRequests.clear();
    // The older dialog enters the older room, with the empty nick as chosen.
    older->findChild<QAbstractButton *>(QStringLiteral("ChatsEnter_EnterRoomButton"))->click();
    // The older dialog sends its own room id, not the one most recently entered.
    QCOMPARE(protocol().roomRequests, QList<QStringList>({{"enterConference", "older", ""}}));
    newer->findChild<QComboBox *>(QStringLiteral("ChatsEnter_AnonymousLogin"))->setCurrentIndex(1);
    newer->findChild<QAbstractButton *>(QStringLiteral("ChatsEnter_EnterRoomButton"))->click();
    QCOMPARE(protocol().roomRequests.last(), QStringList({"enterConference", "newer", "nick1"}));
    // Entering with a chosen nick also makes it the browser's current chat nick.
    QCOMPARE(VeskChats::getChatNick(), QStringLiteral("nick1"));
    flushDeletes();
    // Both dialogs go away only after deferred deletions run.
    QVERIFY(nickDialogs().isEmpty());

    // A dialog whose account logged out sends nothing.
    VeskChats::getInstance()->enterRoom(QStringLiteral("later"));
    QCOMPARE(nickDialogs().size(), 1);
    // Logging out after the dialog opened must stop its button from sending enterConference.
    protocol().accountLoggedOut(account);
    protocol().roomRequests.clear();
    nickDialogs().constFirst()->findChild<QAbstractButton *>(QStringLiteral("ChatsEnter_EnterRoomButton"))->click();
    QVERIFY(protocol().roomRequests.isEmpty());
}

void tst_Chats::createNeedsGroupAndName()
{
    VeskAccountConnection *account = m_accounts->add(QStringLiteral("me"));
    protocol().accountLoggedIn(account);
    // Gives the protocol one extra room field, which the create panel can offer alongside the room
    // name.
    protocol().roomFields = {VeskField::lineEdit(QStringLiteral("Topic"), QStringLiteral("topic"), QString())};
    QVERIFY(VeskChats::getInstance()->getAccount());
    VeskScriptedModals modals;
    // Each queued press answers one message box; two are queued for the two failed attempts.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    Access::createRoom();
    Access::setPanel(1);
    // The group list is also shown in the create panel's own tree, so a group can be picked there.
    VeskChats::getInstance()->listGroups(QString(), args({"g1", "Sport", "0"}));
    QTreeWidget *groups = Access::part<QTreeWidget>("Chats_GroupsCreate");
    QCOMPARE(groups->topLevelItemCount(), 1);
    groups->setCurrentItem(groups->topLevelItem(0));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    Access::createRoom();
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.at(0).text, QStringLiteral("You have to choose group"));
    QCOMPARE(modals.seen.at(1).text, QStringLiteral("Room name is empty!"));
    // Neither failed attempt opens a nick dialog.
    QVERIFY(nickDialogs().isEmpty());

    Access::part<QLineEdit>("Chats_CreateRoomName")->setText(QStringLiteral("mine"));
    Access::createRoom();
    QCOMPARE(nickDialogs().size(), 1);
    auto *nicks = nickDialogs().constFirst()->findChild<QComboBox *>(QStringLiteral("ChatsEnter_AnonymousLogin"));
    // The nick box is editable, so a nick not in the list can be typed.
    nicks->setEditText(QStringLiteral("me1"));
    nickDialogs().constFirst()->findChild<QAbstractButton *>(QStringLiteral("ChatsEnter_EnterRoomButton"))->click();
    // Creating sends the room name, the chosen group id, a "1", and the nick from the dialog.
    QCOMPARE(protocol().roomRequests.last(), QStringList({"createConferenceRoom", "mine", "g1", "1", "me1"}));
}

QTEST_MAIN(tst_Chats)
#include "tst_chats.moc"
