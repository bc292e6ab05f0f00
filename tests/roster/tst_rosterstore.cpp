/*
 * Tests what the roster keeps on disk and how it brings items back. Contacts are stored per
 * account in INI files under the accounts directory's roster folder, with one section per contact
 * id. Custom items are stored in one file per owner plug-in, and group order and collapsed state
 * are stored through the fixture's data object. Disabling and enabling accounts through the
 * fixture saves and tears down, or reloads, the contacts. The core plug-in signals raised by
 * emitCore make the roster drop an owner's custom items or restore them through that owner's
 * roster handler.
 */
#include "vesktest.h"

#include "rosterfixture.h"
#include "veskaccountconnection.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpluginrosterhandler.h"
#include "veskroster_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QSettings>

#include <memory>

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recorder in the plug-in table for as long as it lives.
class TableRecorder : public VeskBusRecorder
{
public:
    explicit TableRecorder(const QString &name)
        : VeskBusRecorder(name)
    {
        enterTable();
    }
    // Leaves the table before the base recorder's destructor runs.
    ~TableRecorder() override { leaveTable(); }
};

// A plug-in that owns custom items and, like the GUI plug-in, puts each stored one back.
class ItemOwner : public VeskBusRecorder, public VeskPluginRosterHandler
{
public:
    // withHandler decides whether the plug-in exposes a roster handler. Without one it models a
    // plug-in that gets no stored items back.
    explicit ItemOwner(bool withHandler)
        : VeskBusRecorder(QStringLiteral("ItemOwner"))
        , m_withHandler(withHandler)
    {
        enterTable();
    }
    ~ItemOwner() override { leaveTable(); }

    VeskPluginRosterHandler *getRosterHandler() const override
    {
        // The const_cast lets the const getter hand out this object as a handler that can be
        // changed.
        return m_withHandler ? const_cast<ItemOwner *>(this) : nullptr;
    }
    VeskPluginAction customBuddyRead() override
    {
        // The action bound to itemRead, which the roster calls once for each stored item it
        // restores.
        return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&ItemOwner::itemRead));
    }
    // Argument 0 is the stored item. It is added back with "icon.png" as its presence icon, so a
    // restored item differs from the stored one, and the tests can see that the file was
    // rewritten.
    void itemRead(QList<VeskArg> &args)
    {
        const VeskBuddyCustom item(args.value(0).toBuddy());
        delivered.append(item.getDisplay());
        VeskRoster::getInstance()->addCustom(item.getDisplay(), item.getParent().getDisplay(), item.getSubType(),
                                             item.getOwnerId(), item.getAttribs(), item.getDescription(), "icon.png",
                                             QString());
        // When a file is being watched, records its bytes right after each item is added back.
        if (!watchedFile.isEmpty())
            watchedBytes.append(fileBytes(watchedFile));
    }

    // Displays of the items delivered, in the order they were read.
    QStringList delivered;
    // The file's bytes after each item was added back.
    QString watchedFile;
    QList<QByteArray> watchedBytes;

private:
    bool m_withHandler;
};

// Raises a core signal with the plug-in id, an empty service list and an empty string list as its
// arguments.
void emitCore(const QString &name, const QString &pluginId)
{
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        name, {VeskArg(pluginId), VeskArg(QList<VeskService>()), VeskArg(QStringList())});
}
} // namespace

// What the roster keeps on disk and how accounts, plug-ins and the profile bring items in
// and take them out again.
class TestRosterStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_world = std::make_unique<RosterFixture>(); }
    void cleanup() { m_world.reset(); }

    void enablingRestoresTheStoredRoster();
    void disablingWritesBeforeRemoving();
    void unstorableAttributeCostsOnlyItself();
    void idsWithSlashesSurvive();
    void mergingStoredDataIntoTheTree();
    void idsDifferingInCaseShareOnePlace();
    void startPresence_data();
    void startPresence();
    void pluginItemsComeAndGo();
    void pluginWithoutHandlerGetsNothingBack();
    void groupSettings();
    void clearEmptiesTheTree();

private:
    // Path of a roster file in the roster folder under the accounts directory.
    QString rosterFile(const QString &name) const
    {
        return VeskSettingsManager::getInstance()->getAccountsDir() + "roster/" + name;
    }

    std::unique_ptr<RosterFixture> m_world;
};

void TestRosterStore::enablingRestoresTheStoredRoster()
{
    RosterFixture &w = *m_world;
    w.protocol().addBuddyExtraInfoField(VeskField::lineEdit("Phone", "phone", QString()));
    w.protocol().addBuddyExtraInfoField(VeskField::lineEdit("City", "city", "Warsaw"));
    const VeskSubscriptionType both = w.protocol().getSubscriptionWithId("both");
    // A mixed-case id, a subscription and a non-default presence, to check what is stored and what
    // is restored.
    w.roster->addContact(w.account, "Grouped@host", "Greg", w.presence(VeskPresence::Available), "Friends", QString(),
                         both);
    const VeskBuddyContact mum = w.contact(w.account, "mum@host", "Family", "Mum");
    w.roster->updateContact(mum, {VeskField::lineEdit("Phone", "phone", "123")});
    w.roster->updateContactAttrib(mum, "count", VeskArg(7));
    w.roster->updateContactAttrib(mum, "note", VeskArg(QStringLiteral("hi")));
    // Passes the current extra info back in, so setting the tags keeps the phone field.
    w.roster->updateContact(mum, "Mum's phone", "Family", "Mum", mum.getExtraInfo(), {"home", "close"});
    w.roster->addTemporaryContact(w.account, "stranger@host", VeskPresence());

    // Disabling the account writes its file. The temporary contact is left out of it.
    w.accounts->disable(w.account);
    QSettings stored(rosterFile("me@host.test.blist"), QSettings::IniFormat);
    QCOMPARE(stored.childGroups(), QStringList({"Grouped@host", "mum@host"}));
    QCOMPARE(stored.value("Grouped@host/display").toString(), QStringLiteral("Greg"));
    QCOMPARE(stored.value("Grouped@host/group").toString(), QStringLiteral("Friends"));
    QCOMPARE(stored.value("Grouped@host/subscription").toString(), QStringLiteral("both"));
    // A contact in a meta stores meta/<meta name> with the group as its value, in place of a group
    // key.
    QCOMPARE(stored.value("mum@host/meta/Mum").toString(), QStringLiteral("Family"));
    QVERIFY(!stored.contains("mum@host/group"));
    QCOMPARE(stored.value("mum@host/tags").toString(), QStringLiteral("home,close"));
    QCOMPARE(stored.value("mum@host/extrainfo/phone").toString(), QStringLiteral("123"));
    QCOMPARE(stored.value("mum@host/attribs/count").toInt(), 7);
    QCOMPARE(stored.value("mum@host/attribs/note").toString(), QStringLiteral("hi"));
    // Disabling the only account took every contact out of the tree.
    QVERIFY(w.roster->isEmpty());
    w.spy->clear();

    w.account = w.accounts->enable("me@host");
    QVERIFY(w.account);
    QCOMPARE(w.spy->names().count("contact_added"), 2);
    // The lookup by the lower-case id finds the contact, while the id keeps the case it was stored
    // with.
    const VeskBuddyContact greg(w.roster->getContactById("grouped@host", w.account));
    QCOMPARE(greg.getId(), QStringLiteral("Grouped@host"));
    QCOMPARE(greg.getDisplay(), QStringLiteral("Greg"));
    QCOMPARE(greg.getParent().getDisplay(), QStringLiteral("Friends"));
    QCOMPARE(greg.getSubscription().getId(), QStringLiteral("both"));
    // Presence is not restored, and every contact comes back Unavailable.
    QCOMPARE(greg.getPresence().getFlag(), VeskPresence::Unavailable);
    const VeskBuddyContact restored(w.roster->getContactById("mum@host", w.account));
    const VeskBuddyMeta meta(restored.getParent());
    QCOMPARE(meta.getDisplay(), QStringLiteral("Mum"));
    QCOMPARE(meta.getGroup().getDisplay(), QStringLiteral("Family"));
    QCOMPARE(meta.getCurrentBuddy(), VeskBuddy(restored));
    QCOMPARE(w.roster->getMetas(), QList<VeskBuddyMeta> {meta});
    QCOMPARE(restored.getPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(restored.getTags(), QStringList({"home", "close"}));
    QCOMPARE(restored.getExtraInfo().size(), 1);
    QCOMPARE(restored.getExtraInfo().constFirst().getText(), QStringLiteral("123"));
    // The attribute comes back with its Int type, not just its text.
    QCOMPARE(restored.getAttrib("count").getType(), VeskArg::Int);
    QCOMPARE(restored.getAttrib("count").toInt(), 7);
    QCOMPARE(restored.getAttrib("note").toString(), QStringLiteral("hi"));
    QVERIFY(!w.roster->contactExists("stranger@host", w.account));
}

// The file must already hold every contact when the first removal is announced, and a second save
// of the same roster must be byte-identical.
void TestRosterStore::disablingWritesBeforeRemoving()
{
    RosterFixture &w = *m_world;
    w.contact(w.account, "alice@host", "Friends");
    w.contact(w.account, "bob@host", "Friends", "Bob");
    const QString path = rosterFile("me@host.test.blist");
    QStringList storedAtRemoval;
    TableRecorder watcher(QStringLiteral("watcher"));
    // Watches the roster's contact_removed signal on the plug-in bus and lists the file's sections
    // at each removal.
    QVERIFY(watcher.connectTo("__VeskPluginRoster", "contact_removed"));
    watcher.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        storedAtRemoval.append(QSettings(path, QSettings::IniFormat).childGroups().join(','));
    };

    w.accounts->disable(w.account);
    QCOMPARE(storedAtRemoval, QStringList({"alice@host,bob@host", "alice@host,bob@host"}));
    // The last signal of the teardown is the removal of the emptied group.
    QCOMPARE(w.spy->names().mid(w.spy->names().size() - 1), QStringList {"group_removed"});
    const QByteArray first = fileBytes(path);
    QVERIFY(!first.isEmpty());

    // Enabling and disabling again writes the file anew, with the same bytes.
    w.accounts->disable(w.accounts->enable("me@host"));
    QCOMPARE(fileBytes(path), first);
}

void TestRosterStore::unstorableAttributeCostsOnlyItself()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact mum = w.contact(w.account, "mum@host", "Family");
    // Many beside the one: whatever order the table keeps, some would come after it.
    for (int i = 0; i < 40; ++i)
        w.roster->updateContactAttrib(mum, QStringLiteral("n%1").arg(i), VeskArg(i));
    // A byte-array attribute cannot be stored. It is left out of the file, and the others are
    // still written.
    w.roster->updateContactAttrib(mum, "blob", VeskArg(QByteArray("\x01\x02")));

    w.accounts->disable(w.account);
    QSettings stored(rosterFile("me@host.test.blist"), QSettings::IniFormat);
    stored.beginGroup("mum@host/attribs");
    for (int i = 0; i < 40; ++i)
        QCOMPARE(stored.value(QStringLiteral("n%1").arg(i)).toInt(), i);
    QVERIFY(!stored.contains("blob"));
}

void TestRosterStore::idsWithSlashesSurvive()
{
    RosterFixture &w = *m_world;
    w.contact(w.account, "a/b@x", "Odd/Group");
    w.contact(w.account, "c\\d%25@x", "Odd/Group", "Meta/Name");
    // Writes the file without disabling the account.
    w.roster->saveRoster(w.account);
    // Two sections: the slash did not split an id into nested groups.
    QCOMPARE(QSettings(rosterFile("me@host.test.blist"), QSettings::IniFormat).childGroups().size(), 2);

    w.accounts->disable(w.account);
    w.account = w.accounts->enable("me@host");
    const VeskBuddyContact slash(w.roster->getContactById("a/b@x", w.account));
    QCOMPARE(slash.getId(), QStringLiteral("a/b@x"));
    QCOMPARE(slash.getParent().getDisplay(), QStringLiteral("Odd/Group"));
    const VeskBuddyContact backslash(w.roster->getContactById("c\\d%25@x", w.account));
    QCOMPARE(backslash.getId(), QStringLiteral("c\\d%25@x"));
    // The meta name with a slash comes back as the parent's display.
    QCOMPARE(backslash.getParent().getDisplay(), QStringLiteral("Meta/Name"));
}

void TestRosterStore::mergingStoredDataIntoTheTree()
{
    RosterFixture &w = *m_world;
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends");
    const VeskBuddyContact bob = w.contact(w.account, "bob@host", "Friends");
    w.roster->updateContactAttrib(alice, "count", VeskArg(2));
    // The path of an existing file serves as the local avatar.
    w.roster->updateContactLocalAvatar(alice, QFINDTESTDATA("tst_rosterstore.cpp"));
    w.roster->saveRoster(w.account);
    w.roster->updateContactAttrib(alice, "count", VeskArg(9));
    w.roster->updateContactLocalAvatar(alice, QString());
    w.spy->clear();

    // Listed keys take their stored local data; contacts in the tree that are not listed go.
    w.data()->fixContacts(w.account, {"alice@host"});
    QCOMPARE(alice.getAttrib("count").toInt(), 2);
    QCOMPARE(alice.getLocalAvatarPath(), QFINDTESTDATA("tst_rosterstore.cpp"));
    QCOMPARE(w.spy->calls(), QStringList {"contact_removed bob@host"});
    QVERIFY(!w.roster->contactExists("bob@host", w.account));
    // The removed contact's handle no longer has a parent.
    QVERIFY(!bob.getParent().isValid());
}

// Two sections differing only in case are written straight into the file while the account is
// disabled.
void TestRosterStore::idsDifferingInCaseShareOnePlace()
{
    RosterFixture &w = *m_world;
    w.accounts->disable(w.account);
    {
        QSettings file(rosterFile("me@host.test.blist"), QSettings::IniFormat);
        file.setValue("Twin@host/display", "Twin@host");
        file.setValue("Twin@host/group", "One");
        file.setValue("twin@host/display", "twin@host");
        file.setValue("twin@host/group", "Two");
    }
    w.spy->clear();
    w.account = w.accounts->enable("me@host");
    // The later one read takes the key; the earlier does not linger in the tree.
    const VeskBuddyContact twin(w.roster->getContactById("TWIN@host", w.account));
    QCOMPARE(twin.getId(), QStringLiteral("twin@host"));
    QCOMPARE(w.roster->getGroupsNames(), QStringList {"Two"});
    // Group Two is created before the first twin is removed, and the emptied group One goes before
    // the second twin is added.
    QCOMPARE(w.spy->calls(),
             QStringList({"group_added One", "contact_added Twin@host", "group_added Two", "contact_removed Twin@host",
                          "group_removed One", "contact_added twin@host"}));
}

// Each row sets a stored password, the global ask_startup_status setting, and whether adding the
// account should log in.
void TestRosterStore::startPresence_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("askStatus");
    QTest::addColumn<bool>("logsIn");
    QTest::newRow("stored password") << "secret" << false << true;
    QTest::newRow("no password") << QString() << false << false;
    QTest::newRow("asked at start") << "secret" << true << false;
}

void TestRosterStore::startPresence()
{
    QFETCH(QString, password);
    QFETCH(bool, askStatus);
    QFETCH(bool, logsIn);
    RosterFixture &w = *m_world;
    // The setting is written before the account is added, since the start presence is chosen when
    // the account is added.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::checkBox(QString(), "ask_startup_status", askStatus));
    TableRecorder listener(QStringLiteral("listener"));
    // Listens to the protocol plug-in's account_presence_changed.
    QVERIFY(listener.connectTo(w.protocol().getPluginId(), "account_presence_changed"));
    w.protocol().calls.clear();

    // Only the row with a stored password and no startup question logs in.
    VeskAccountConnection *account = w.accounts->add("other@host", password);
    QCOMPARE(w.protocol().calls.contains("loginAccount"), logsIn);
    // Logging in announces it too; the roster's announcement comes in every case, last.
    QVERIFY(!listener.log->isEmpty());
    QCOMPARE(listener.log->size() > 1, logsIn);
    // The last announcement names the newly added account.
    QCOMPARE(listener.log->last().args.value(0).toAccount(), account);
}

void TestRosterStore::pluginItemsComeAndGo()
{
    RosterFixture &w = *m_world;
    ItemOwner owner(true);
    // Three items with the attribute number=5, stored under the section key display followed by
    // owner id, such as HomeItemOwner.
    for (const char *name : {"Work", "Home", "Mobile"})
        w.roster->addCustom(name, "Phones", "sms", "ItemOwner", {{"number", VeskArg(QStringLiteral("5"))}}, "d", {},
                            {});
    const QString path = rosterFile("custom_ItemOwner.blist");
    const QByteArray stored = fileBytes(path);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("HomeItemOwner/group").toString(), QStringLiteral("Phones"));
    w.spy->clear();

    // Unloading removes every item and then their emptied group, and leaves the file unchanged.
    emitCore("plugin_unloaded", "ItemOwner");
    QCOMPARE(w.spy->names(), QStringList({"custom_removed", "custom_removed", "custom_removed", "group_removed"}));
    QVERIFY(w.roster->getCustomBuddies().isEmpty());
    QCOMPARE(fileBytes(path), stored);

    // While the items come back the file stays whole: a stop midway loses none.
    owner.watchedFile = path;
    // Loading the plug-in calls itemRead once for each stored item. Each snapshot equals the
    // stored bytes, so nothing is written while the items come back.
    emitCore("plugin_loaded", "ItemOwner");
    QCOMPARE(owner.watchedBytes, QList<QByteArray>({stored, stored, stored}));
    // ... and is written once at the end, with what the owner gave back.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("HomeItemOwner/icon").toString(), QStringLiteral("icon.png"));
    // The list is this comparison's own.
    QCOMPARE(owner.delivered, QSettings(path, QSettings::IniFormat).childGroups().replaceInStrings("ItemOwner", ""));  // clazy:exclude=detaching-temporary
    // The owner received each of the three stored items once.
    QCOMPARE(owner.delivered.size(), 3);
    const QList<VeskBuddyCustom> back = w.roster->getCustomBuddiesByOwner("ItemOwner");
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.first().getParent().getDisplay(), QStringLiteral("Phones"));
    QCOMPARE(back.first().getAttribs().value("number").toString(), QStringLiteral("5"));
    // The restored items keep their group and attributes, and carry the icon the owner gave them.
    QCOMPARE(back.first().getPresenceIconPath(), QStringLiteral("icon.png"));

    // A plug-in the manager does not know brings nothing.
    emitCore("plugin_loaded", "Unknown");
    QCOMPARE(w.roster->getCustomBuddies().size(), 3);
}

// Without a handler, loading delivers nothing and adds no item back, but the stored item stays in
// the file.
void TestRosterStore::pluginWithoutHandlerGetsNothingBack()
{
    RosterFixture &w = *m_world;
    ItemOwner owner(false);
    w.roster->addCustom("Work", "Phones", "sms", "ItemOwner", {}, {}, {}, {});
    emitCore("plugin_unloaded", "ItemOwner");
    emitCore("plugin_loaded", "ItemOwner");
    QVERIFY(owner.delivered.isEmpty());
    QVERIFY(w.roster->getCustomBuddies().isEmpty());
    QCOMPARE(w.data()->readCustomBuddyList("ItemOwner").size(), 1);
    // Reading the list by owner id is case-sensitive.
    QVERIFY(w.data()->readCustomBuddyList("itemowner").isEmpty());
}

void TestRosterStore::groupSettings()
{
    RosterFixture &w = *m_world;
    // A preset order that names an unknown group, "Gone", and Friends. Groups in the list come
    // first, in that order.
    w.data()->groupOrder = QStringList({"Gone", "Friends"});
    const VeskBuddyContact alice = w.contact(w.account, "alice@host", "Friends", "Alice");
    w.contact(w.account, "bob@host", "Work");
    // Collapses the group Work, which bob's contact already created, and the meta Alice.
    w.data()->setBuddyExpanded(w.roster->addGroup("Work"), false);
    w.data()->setBuddyExpanded(alice.getParent(), false);
    w.data()->writeGroupsAndMetas();
    QCOMPARE(w.roster->getGroupsNames(), QStringList({"Friends", "Work"}));

    w.data()->groupOrder.clear();
    // Reading back restores the order without the preset, and also the names of the collapsed
    // group and meta.
    w.data()->readGroupsAndMetas();
    QCOMPARE(w.roster->getGroupsNames(), QStringList({"Friends", "Work"}));
    QCOMPARE(w.data()->closedGroups, QStringList {"Work"});
    QCOMPARE(w.data()->closedMetas, QStringList {"Alice"});
}

void TestRosterStore::clearEmptiesTheTree()
{
    RosterFixture &w = *m_world;
    ItemOwner owner(false);
    w.contact(w.account, "alice@host", "Friends", "Alice");
    w.roster->addCustom("Work", "Phones", "sms", "ItemOwner", {}, {}, {}, {});
    w.spy->clear();

    // Contacts and metas leave without signals. Only the custom item and its group Phones are
    // announced. The name Friends stays listed.
    w.data()->clear();
    QCOMPARE(w.spy->names(), QStringList({"custom_removed", "group_removed"}));
    QVERIFY(w.roster->isEmpty());
    QVERIFY(w.roster->getMetas().isEmpty());
    QVERIFY(w.roster->getCustomBuddies().isEmpty());
    QCOMPARE(w.roster->getGroupsNames(), QStringList {"Friends"});
    // The next profile's groups start afresh.
    QVERIFY(w.roster->addGroup("Friends").childCount() == 0);
}

VESK_TEST_MAIN(TestRosterStore)
#include "tst_rosterstore.moc"
