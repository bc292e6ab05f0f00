/*
 * Checks the context menus that the GUI plug-in builds for roster entries, for the main window and
 * for a single contact's entries. Each test gets a fresh fixture with one account from init. It
 * adds contacts, groups, metas or custom entries to the roster singleton, selects their rows in
 * the roster view and sends it a context-menu event. VeskScriptedModals records each shown menu's
 * texts and position, and answers it with a queued pick or dismissal. Recorder plug-ins put into
 * the plug-in manager's map log the arguments their actions receive, and cleanup tears things down
 * in a set order before the next test.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskactionrecorder.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddymeta.h"
#include "veskbusrecorder.h"
#include "veskconferencechatmanager.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager_p.h"
#include "veskpluginrosterhandler.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QImage>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QWindow>

#include <memory>

namespace {

// The owner of custom roster entries, which removes and renames them itself.
class CustomOwner : public VeskActionRecorder, public VeskPluginRosterHandler
{
public:
    // Passes "Owner" as the recorder's name, which the tests use both as the key in the plug-in
    // map and as the owner given to addCustom.
    CustomOwner()
        : VeskActionRecorder(QStringLiteral("Owner"))
    { }
    // Hands out itself as the roster handler; the const_cast is needed because the override is
    // const while the returned pointer is not.
    VeskPluginRosterHandler *getRosterHandler() const override { return const_cast<CustomOwner *>(this); }
    // Both entries are actions bound to this object's members, so a chosen "Remove" or "Rename"
    // lands in removed or renamed with the menu's arguments.
    VeskPluginAction customBuddyRemove() override { return ownAction(&CustomOwner::removed); }
    VeskPluginAction customBuddyRename() override { return ownAction(&CustomOwner::renamed); }
    // Prefixes the arguments with a tag so the test can tell which action ran, e.g. removing entry
    // one records {"remove", one}.
    void removed(QList<VeskArg> &args) { calls << (QList<VeskArg> {VeskArg(QStringLiteral("remove"))} + args); }
    void renamed(QList<VeskArg> &args) { calls << (QList<VeskArg> {VeskArg(QStringLiteral("rename"))} + args); }

private:
    // Wraps a member of this class into an action on this object; the static_cast turns it into
    // the generic member type the action stores.
    VeskPluginAction ownAction(void (CustomOwner::*member)(QList<VeskArg> &))
    {
        return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(member));
    }
};

// Takes the files handed to the desktop.
class FileCatcher : public QObject
{
    Q_OBJECT

public:
    // Registers this object's open slot for the "file" scheme, so a local file opened through
    // QDesktopServices reaches open() instead of another program; the destructor removes the
    // handler so it does not outlive the catcher.
    FileCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FileCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Every URL received, in order of arrival.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Each private slot is a test; Qt Test runs init before and cleanup after every one of them.
class TestGuiMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noSelectionShowsNothing();
    void oneContact();
    void twoContactsOfOneAccount();
    void groupsByPosition();
    void rightClickAfterPressingAcrossGroups();
    void metaOfThree();
    void linkWords_data();
    void linkWords();
    void unloadedPluginEntryRunsNothing();
    void mainWindowMenus();
    void customEntriesOfTheirOwner();
    void contactEntries();
    void servicesPlacedAndMetaMembers();

private:
    // Adds a contact whose id is also its display name, to the given group and, when meta is not
    // empty, to the meta of that name.
    VeskBuddyContact addContact(const QString &id, const QString &group = QStringLiteral("G"),
                                const QString &meta = QString());
    // Selects the entries in the roster view and asks for its menu.
    void requestMenu(const QList<VeskBuddy> &buddies);

    std::unique_ptr<VeskGuiFixture> m_world;
    // The single account that every test adds its contacts to.
    VeskAccountConnection *m_account = nullptr;
    // Goes after the world, which still speaks to its receivers when it ends.
    std::unique_ptr<VeskBusRecorder> m_other;
};

void TestGuiMenus::init()
{
    // Speeds up the scaled time; cleanup sets the factor back to 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    // Sets the protocol's feature bits. The tests that later clear them to 0 expect the conference
    // entries to disappear.
    m_world->accounts().protocol().features = 0x5F;
}

void TestGuiMenus::cleanup()
{
    // Drops the world first; m_other has to outlive it because the world still sends to its
    // receivers while ending.
    m_world.reset();
    // The emoticon choosers a conference window made are kept for the process.
    VeskStyledChat::clear();
    if (m_other)
        m_other->leaveTable();
    m_other.reset();
    // Runs pending deleteLater requests of every object now, so nothing from this test is
    // destroyed during the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskBuddyContact TestGuiMenus::addContact(const QString &id, const QString &group, const QString &meta)
{
    // The contact starts with an unavailable presence, an empty description and a default
    // subscription type.
    return VeskRoster::getInstance()->addContact(
        m_account, id, id, m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        group, meta, VeskSubscriptionType());
}

void TestGuiMenus::requestMenu(const QList<VeskBuddy> &buddies)
{
    VeskRosterView *view = VeskRosterView::getInstance();
    // Brings the view up to date at once, so entries added just before have rows to select.
    m_world->plugin->helper->updateRosterViewNow();
    view->expandAll();
    // Starts from an empty selection; with an empty list nothing is selected, which
    // noSelectionShowsNothing relies on.
    view->selectionModel()->clearSelection();
    for (const VeskBuddy &buddy : buddies) {
        const QModelIndex index = vesk_rosterIndexOf(view->model(), buddy);
        // A failed QVERIFY here only returns from this helper, and the calling test goes on to its
        // own checks.
        QVERIFY(index.isValid());
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Local position (5,5) in the view, global position (40,50); oneContact checks that the menu
    // opens at the global one.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &event);
}

void TestGuiMenus::noSelectionShowsNothing()
{
    // A contact exists but none is selected, so no menu may open and no other modal may appear.
    VeskScriptedModals modals;
    addContact(QStringLiteral("a"));
    requestMenu({});
    QVERIFY(modals.seenMenus.isEmpty());
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiMenus::oneContact()
{
    VeskScriptedModals modals;
    VeskActionRecorder voip;
    // Makes the recorder findable by name, so the service's action below reaches it; it is taken
    // out again at the end of the test.
    VeskPluginManagerPrivate::instance->pluginsById.insert(voip.name(), &voip);
    m_world->accounts().protocol().addService(
        VeskService(QStringLiteral("voip"), QStringLiteral("Voice"), QString(), QStringLiteral("Test"), voip.action()));
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    // A plug-in adds its own entry before the standard ones.
    m_other = std::make_unique<VeskBusRecorder>(QStringLiteral("Other"));
    VeskBusRecorder &other = *m_other;
    other.enterTable();
    // Listens for the GUI plug-in's context_menu_requested signal, which carries the menu before
    // it is shown.
    QVERIFY(other.connectTo(QStringLiteral("__VeskPluginGui"), QStringLiteral("context_menu_requested")));
    // The first argument is the menu; only the contact-items menu gets a "Plugged" entry, with an
    // empty action.
    other.reaction = [](VeskBusRecorder *self, const QString &, QList<VeskArg> &args) {
        auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
        if (menu->getId() == QLatin1String("roster_contact_items"))
            menu->addAction(QStringLiteral("Plugged"), QString(), VeskPluginAction(), {});
        (void)self;
    };

    // Choosing the service runs the voip recorder once, with the selected contact as its only
    // argument, as checked below.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Start voice chat")}));
    requestMenu({a});
    QCOMPARE(modals.seenMenus.size(), 1);
    // The protocol's service, then the standard entries; no empty "Send" sub-menu.
    const QStringList expected {QStringLiteral("Start voice chat"),
                                QStringLiteral("Plugged"),
                                QStringLiteral("-"),
                                QStringLiteral("Rename"),
                                QStringLiteral("Edit"),
                                QStringLiteral("History"),
                                QStringLiteral("Notify when user become available"),
                                QStringLiteral("Search in pubdir"),
                                QStringLiteral("Start conference"),
                                QStringLiteral("Change tags"),
                                QStringLiteral("Change group"),
                                QStringLiteral("Remove"),
                                QStringLiteral("Fill contacts info from pubdir")};
    // Compares the joined strings so a failure prints the whole menu in one line.
    QCOMPARE(modals.seenMenus.first().texts.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    QCOMPARE(modals.seenMenus.first().position, QPoint(40, 50));
    QCOMPARE(voip.calls.size(), 1);
    QCOMPARE(voip.calls.first().size(), 1);
    QCOMPARE(voip.calls.first().first().toBuddy(), VeskBuddy(a));

    // An entry given no arguments gets the selection: the notification mark is set.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Notify when user become available")}));
    requestMenu({a});
    // The notify entry was given no arguments of its own, yet it marked the selected contact.
    QVERIFY(VeskBuddyContact(a).getAttribs().contains(QStringLiteral("notify_when_available")));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({a});
    // With the mark set, the same menu offers the cancelling entry instead.
    QVERIFY(modals.seenMenus.last().texts.contains(QStringLiteral("Cancel notify when user become available")));
    VeskPluginManagerPrivate::instance->pluginsById.remove(voip.name());
}

// With two contacts selected, the menu offers entries for several contacts and leaves out the
// one-contact "Rename".
void TestGuiMenus::twoContactsOfOneAccount()
{
    VeskScriptedModals modals;
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    const VeskBuddyContact b = addContact(QStringLiteral("b"));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({a, b});
    QCOMPARE(modals.seenMenus.size(), 1);
    const QStringList texts = modals.seenMenus.first().texts;
    for (const char *entry :
         {"Start conference", "Add conference to roster", "Send multi message", "Create meta contact from selected"})
        QVERIFY2(texts.contains(QLatin1String(entry)), entry);
    QVERIFY(!texts.contains(QStringLiteral("Rename")));

    // Without conferences on the protocol, no conference entries.
    m_world->accounts().protocol().features = 0;
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({a, b});
    QVERIFY(!modals.seenMenus.last().texts.contains(QStringLiteral("Start conference")));
    QVERIFY(modals.seenMenus.last().texts.contains(QStringLiteral("Send multi message")));
}

void TestGuiMenus::groupsByPosition()
{
    VeskScriptedModals modals;
    addContact(QStringLiteral("a"), QStringLiteral("First"));
    addContact(QStringLiteral("b"), QStringLiteral("Second"));
    // addGroup is called with names the contacts already use; its results serve as the group rows
    // to select.
    const VeskBuddy first = VeskRoster::getInstance()->addGroup(QStringLiteral("First"));
    const VeskBuddy second = VeskRoster::getInstance()->addGroup(QStringLiteral("Second"));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({first});
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({second});
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    // With both groups selected no menu opens, so only two menus are seen. The first group can
    // only move down and the second only up.
    requestMenu({first, second});
    QCOMPARE(modals.seenMenus.size(), 2); // several groups: nothing to show
    QCOMPARE(modals.seenMenus.at(0).texts, (QStringList {QStringLiteral("Rename"), QStringLiteral("Down")}));
    QCOMPARE(modals.seenMenus.at(1).texts, (QStringList {QStringLiteral("Rename"), QStringLiteral("Up")}));
}

// Pressing on one contact and letting go over another in the next group selects the rows
// between, a group among them (the view drags nothing): a right-click on the last contact
// opens its menu at once.
void TestGuiMenus::rightClickAfterPressingAcrossGroups()
{
    VeskScriptedModals modals;
    const VeskBuddyContact a = addContact(QStringLiteral("a"), QStringLiteral("First"));
    const VeskBuddyContact b = addContact(QStringLiteral("b"), QStringLiteral("Second"));
    VeskRosterView *view = VeskRosterView::getInstance();
    m_world->plugin->helper->updateRosterViewNow();
    view->expandAll();
    // The view is shown as a real top-level window, so mouse events go through the normal event
    // path.
    view->resize(300, 400);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QWindow *window = view->windowHandle();
    // Maps a row's centre from viewport to view coordinates. With the view top-level, these match
    // the window's coordinates.
    const auto at = [view](const VeskBuddy &buddy) {
        const QModelIndex index = vesk_rosterIndexOf(view->model(), buddy);
        return view->viewport()->mapTo(view, view->visualRect(index).center());
    };
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(a));
    QTest::mouseMove(window, at(b));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(b));
    // The drag from a to b selects more than two rows: a, the group "Second" and b.
    QVERIFY(view->selectionModel()->selectedRows().size() > 2);

    modals.enqueueMenu(VeskScriptedModals::dismiss());
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at(b));
    QCOMPARE(modals.seenMenus.size(), 1);
    QVERIFY(modals.seenMenus.first().texts.contains(QStringLiteral("Rename")));
    // The right-click on b replaced the mixed selection of contacts and a group with b alone.
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList {vesk_rosterIndexOf(view->model(), b)});
    // A right-click within a selection of one kind keeps it, with the menu of them all.
    view->selectionModel()->select(vesk_rosterIndexOf(view->model(), a),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    // Now a and b, both contacts, are selected, so the right-click keeps both and shows the
    // multi-contact menu.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at(b));
    QCOMPARE(modals.seenMenus.size(), 2);
    QVERIFY(modals.seenMenus.last().texts.contains(QStringLiteral("Send multi message")));
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiMenus::metaOfThree()
{
    VeskScriptedModals modals;
    const VeskBuddyContact a = addContact(QStringLiteral("a"), QStringLiteral("G"), QStringLiteral("M"));
    addContact(QStringLiteral("b"), QStringLiteral("G"), QStringLiteral("M"));
    addContact(QStringLiteral("c"), QStringLiteral("G"), QStringLiteral("M"));
    // Three contacts given the same meta name share one parent meta.
    const VeskBuddyMeta meta(a.getParent());
    QVERIFY(meta.isValid());
    QCOMPARE(meta.childCount(), 3);
    const QString current = meta.getCurrentBuddy().getDisplay();
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({meta});
    QCOMPARE(modals.seenMenus.size(), 1);
    const QStringList texts = modals.seenMenus.first().texts;
    // The menu opens with the current member's display and a separator, then that member's
    // entries.
    QCOMPARE(texts.at(0), current);
    QCOMPARE(texts.at(1), QStringLiteral("-"));
    QCOMPARE(texts.at(2), QStringLiteral("Edit")); // the member's own "Rename" is left out
    // The meta's own entries come in the order "Rename", "Split", "Remove", then a separator.
    const int split = texts.indexOf(QStringLiteral("Split"));
    QCOMPARE(texts.at(split - 1), QStringLiteral("Rename"));
    QCOMPARE(texts.at(split + 1), QStringLiteral("Remove"));
    QCOMPARE(texts.at(split + 2), QStringLiteral("-"));
    // Counts top-level sub-menu headings, which end in '/' and hold exactly one. For example "b/"
    // counts but "b/Send/" does not. The two found belong to the other members, and the current
    // member has none.
    int submenus = 0;
    for (const QString &text : texts)
        submenus += text.endsWith(QLatin1Char('/')) && text.count(QLatin1Char('/')) == 1 ? 1 : 0;
    QCOMPARE(submenus, 2);
    QVERIFY(!texts.contains(current + QStringLiteral("/")));
}

void TestGuiMenus::linkWords_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("targets");
    const QString longLink = QStringLiteral("https://example.org/abcdefghij");
    QTest::newRow("long https") << longLink << QStringList {QStringLiteral("Open link https://example.org/...")}
                                << QStringList {longLink};
    QTest::newRow("www") << QStringLiteral("see www.x.org now") << QStringList {QStringLiteral("Open link www.x.org")}
                         << QStringList {QStringLiteral("http://www.x.org")};
    // Links count only at the start of a word, and the sftp and ftps schemes are not offered.
    QTest::newRow("not at the start") << QStringLiteral("xhttp://x.org") << QStringList() << QStringList();
    QTest::newRow("sftp") << QStringLiteral("sftp://x.org ftps://y.org") << QStringList() << QStringList();
    // The label doubles the ampersand; linkWords turns "&&" back into "&" before comparing.
    QTest::newRow("ampersand") << QStringLiteral("http://a.b/?x&y")
                               << QStringList {QStringLiteral("Open link http://a.b/?x&y")}
                               << QStringList {QStringLiteral("http://a.b/?x&y")};
}

void TestGuiMenus::linkWords()
{
    QFETCH(QString, description);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, targets);
    VeskScriptedModals modals;
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    VeskRoster::getInstance()->updateContactPresence(
        a, m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Available, description),
        VeskBuddyResource());
    // Builds the contact's menu directly, without showing it, and deletes it once the labels and
    // targets are read.
    auto *menu = new VeskContextMenu(QStringLiteral("x"), QString(), QString(), {});
    m_world->plugin->addBuddyMenu(menu, a, false);
    QStringList shown;
    QStringList opened;
    for (VeskAction *entry : vesk_constRange(menu->actionList())) {
        if (entry->getLabel().startsWith(QStringLiteral("Open link"))) {
            shown << entry->getLabel().replace(QStringLiteral("&&"), QStringLiteral("&"));
            // The first argument of a link entry is the URL it opens.
            opened << entry->getActionData().value(0).toString();
        }
    }
    delete menu;
    QCOMPARE(shown, labels);
    QCOMPARE(opened, targets);
}

void TestGuiMenus::unloadedPluginEntryRunsNothing()
{
    VeskScriptedModals modals;
    auto recorder = std::make_unique<VeskActionRecorder>(QStringLiteral("Going"));
    VeskPluginManagerPrivate::instance->pluginsById.insert(recorder->name(), recorder.get());
    m_world->accounts().protocol().addService(VeskService(QStringLiteral("sms"), QStringLiteral("SMS"), QString(),
                                                          QStringLiteral("Test"), recorder->action()));
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    // The entry's plug-in leaves the table and goes while the menu is open.
    modals.enqueueMenu([&](QMenu *menu) {
        QAction *chosen = VeskScriptedModals::pick({QStringLiteral("SMS")})(menu);
        VeskPluginManagerPrivate::instance->pluginsById.remove(QStringLiteral("Going"));
        recorder.reset();
        return chosen;
    });
    requestMenu({a});
    QCOMPARE(modals.seenMenus.size(), 1);
    QVERIFY(modals.seenMenus.first().texts.contains(QStringLiteral("SMS")));
    QVERIFY(!recorder);
}

void TestGuiMenus::mainWindowMenus()
{
    VeskScriptedModals modals;
    // Passes the menu and the coordinates 7 and 8 the way the signal's arguments are laid out; the
    // stub main window records the menu id and position it is given.
    const auto request = [this](const QString &id) {
        auto *menu = new VeskContextMenu(id, QString(), QString(), {});
        QList<VeskArg> args {VeskArg(static_cast<void *>(menu)), VeskArg(7), VeskArg(8)};
        m_world->plugin->showContextMenu(QStringLiteral("__VeskPluginGui"), args);
    };
    request(QStringLiteral("accounts_menu"));
    request(QStringLiteral("vesk_status_menu"));
    const QStringList shown = m_world->mainWindow->calls.filter(QStringLiteral("contextMenu"));
    // The accounts menu is shown at -1 -1 although 7 and 8 were passed, while the status menu
    // keeps 7 8.
    QCOMPARE(shown,
             (QStringList {QStringLiteral("contextMenu accounts_menu -1 -1"),
                           QStringLiteral("contextMenu vesk_status_menu 7 8")}));
    QVERIFY(modals.seenMenus.isEmpty()); // neither reached the roster view
}

void TestGuiMenus::customEntriesOfTheirOwner()
{
    VeskScriptedModals modals;
    CustomOwner owner;
    VeskPluginManagerPrivate::instance->pluginsById.insert(owner.name(), &owner);
    // Takes the owner out of the plug-in map on every way out of the test, before the owner itself
    // is destroyed.
    const auto ownerGuard = qScopeGuard([&] { VeskPluginManagerPrivate::instance->pluginsById.remove(owner.name()); });
    VeskRoster *roster = VeskRoster::getInstance();
    // Custom entries name their owner by its plug-in name, so their removal and renaming go to
    // CustomOwner.
    const VeskBuddyCustom one = roster->addCustom(QStringLiteral("One"), QStringLiteral("G"), QStringLiteral("note"),
                                                  owner.name(), {}, QString(), QString(), QString());
    const VeskBuddyCustom two = roster->addCustom(QStringLiteral("Two"), QStringLiteral("G"), QStringLiteral("note"),
                                                  owner.name(), {}, QString(), QString(), QString());

    // One entry: the owner removes and renames it, given the entry.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Remove")}));
    requestMenu({one});
    // One custom entry offers group change, removal and renaming, and no contact entries.
    QCOMPARE(modals.seenMenus.last().texts,
             (QStringList {QStringLiteral("Change group"), QStringLiteral("Remove"), QStringLiteral("Rename")}));
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Rename")}));
    requestMenu({one});
    QCOMPARE(owner.calls.size(), 2);
    QCOMPARE(owner.calls.at(0), (QList<VeskArg> {VeskArg(QStringLiteral("remove")), VeskArg(VeskBuddy(one))}));
    QCOMPARE(owner.calls.at(1), (QList<VeskArg> {VeskArg(QStringLiteral("rename")), VeskArg(VeskBuddy(one))}));

    // Two of one owner: one removal of both; no renaming.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Remove")}));
    requestMenu({one, two});
    // Two entries of one owner offer no renaming, and "Remove" reaches the owner once with both
    // entries.
    QCOMPARE(modals.seenMenus.last().texts, (QStringList {QStringLiteral("Change group"), QStringLiteral("Remove")}));
    QCOMPARE(owner.calls.size(), 3);
    // mid(1) drops the "remove" tag; the two remaining arguments are the entries, checked without
    // regard to order.
    QCOMPARE(owner.calls.at(2).mid(1).size(), 2);
    QVERIFY(owner.calls.at(2).contains(VeskArg(VeskBuddy(one))));
    QVERIFY(owner.calls.at(2).contains(VeskArg(VeskBuddy(two))));
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiMenus::contactEntries()
{
    VeskScriptedModals modals;
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    // Rebuilds the contact's menu into the given pointer, which deletes the previous one, and
    // returns its labels. find reads that same menu, so it must follow an entries call.
    const auto entries = [&](std::unique_ptr<VeskContextMenu> &menu) {
        menu = std::make_unique<VeskContextMenu>(QStringLiteral("x"), QString(), QString(), QList<VeskArg>());
        m_world->plugin->addBuddyMenu(menu.get(), a, false);
        QStringList labels;
        for (VeskAction *entry : vesk_constRange(menu->actionList()))
            labels << entry->getLabel();
        return labels;
    };
    const auto find = [](const std::unique_ptr<VeskContextMenu> &menu, const QString &prefix) -> VeskAction * {
        for (VeskAction *entry : vesk_constRange(menu->actionList())) {
            if (entry->getLabel().startsWith(prefix))
                return entry;
        }
        return nullptr;
    };
    std::unique_ptr<VeskContextMenu> menu;

    // Only the first "email" counts: empty, so no mail entry though the second has one.
    roster->updateContact(a,
                          {VeskField::lineEdit(QString(), QStringLiteral("email"), QString()),
                           VeskField::lineEdit(QString(), QStringLiteral("email"), QStringLiteral("a@b.c"))});
    QVERIFY(!entries(menu).contains(QStringLiteral("Compose mail")));
    roster->updateContact(a,
                          {VeskField::lineEdit(QString(), QStringLiteral("email"), QStringLiteral("a@b.c")),
                           VeskField::lineEdit(QString(), QStringLiteral("email"), QString())});
    QVERIFY(entries(menu).contains(QStringLiteral("Compose mail")));
    QCOMPARE(find(menu, QStringLiteral("Compose mail"))->getActionData(),
             QList<VeskArg> {VeskArg(QStringLiteral("a@b.c"))});

    // The avatar entry, with the picture it opens.
    QVERIFY(!entries(menu).contains(QStringLiteral("Open avatar")));
    // Saves a real 4 by 4 picture in the data directory to serve as the contact's local avatar.
    const QString picture = VeskSettingsManager::getInstance()->getVeskDataDir() + QStringLiteral("/avatar_a.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    roster->updateContactLocalAvatar(a, picture);
    QVERIFY(entries(menu).contains(QStringLiteral("Open avatar")));
    QCOMPARE(find(menu, QStringLiteral("Open avatar"))->getActionData().value(0).toString(), picture);
    // Created just before the pick, so opening the avatar lands in the catcher.
    FileCatcher catcher;
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Open avatar")}));
    requestMenu({a});
    QCOMPARE(catcher.opened.size(), 1);
    // Compares canonical paths, since the URL's file path and the saved path may be spelled
    // differently for the same file.
    QCOMPARE(QFileInfo(catcher.opened.first().toLocalFile()).canonicalFilePath(),
             QFileInfo(picture).canonicalFilePath());

    // Invitations: one per conference in which the account may invite.
    VeskConferenceChatManager::getInstance()->createConferenceChatWindow(
        m_account, QStringLiteral("room1"), QStringLiteral("me"), QStringLiteral("Lobby & Co"), QString(), {});
    // With the protocol's privileges at 0 no invitation is offered; at 1 there is one for the open
    // conference.
    m_world->accounts().protocol().privileges = 0;
    QVERIFY(entries(menu).filter(QStringLiteral("Invite to conference")).isEmpty());
    m_world->accounts().protocol().privileges = 1;
    QCOMPARE(entries(menu).filter(QStringLiteral("Invite to conference")),
             QStringList {QStringLiteral("Invite to conference Lobby && Co")});
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Invite to conference Lobby & Co")}));
    requestMenu({a});
    // Choosing the invitation asks the protocol to invite contact "a" into room1.
    QCOMPARE(m_world->accounts().protocol().roomRequests.last(),
             (QStringList {QStringLiteral("inviteToConference"), QStringLiteral("room1"), QStringLiteral("a")}));
    // No conferences on the protocol: none.
    m_world->accounts().protocol().features = 0;
    QVERIFY(entries(menu).filter(QStringLiteral("Invite to conference")).isEmpty());
    QCOMPARE(modals.unexpected, 0);
}

void TestGuiMenus::servicesPlacedAndMetaMembers()
{
    VeskScriptedModals modals;
    VeskActionRecorder services(QStringLiteral("Services"));
    VeskPluginManagerPrivate::instance->pluginsById.insert(services.name(), &services);
    const auto guard = qScopeGuard([&] { VeskPluginManagerPrivate::instance->pluginsById.remove(services.name()); });
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    // Each service's action is made with its own id as an argument and is shown as "Shown" plus
    // the id.
    for (const char *id : {"picsend", "voip", "sms"}) {
        protocol.addService(VeskService(QLatin1String(id), QStringLiteral("Shown ") + QLatin1String(id), QString(),
                                        QStringLiteral("Test"), services.action({VeskArg(QLatin1String(id))})));
    }
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({a});
    // The pictures go under "Send"; voice chat under its own label; any other by its display.
    // The protocol keeps its services in no order.
    const QStringList texts = modals.seenMenus.last().texts;
    // The picture service comes first, as "Picture" in the "Send" sub-menu. The other two follow
    // in any order, so they are sorted before comparing: voice chat under its fixed label and sms
    // under its display.
    QCOMPARE(texts.mid(0, 2), (QStringList {QStringLiteral("Send/"), QStringLiteral("Send/Picture")}));
    QStringList others = texts.mid(2, 2);
    others.sort();
    QCOMPARE(others, (QStringList {QStringLiteral("Shown sms"), QStringLiteral("Start voice chat")}));

    // A meta runs them for its current member.
    addContact(QStringLiteral("m1"), QStringLiteral("G"), QStringLiteral("M"));
    // Two contacts with the meta name "M" form a meta; its current member is read before the menus
    // run.
    const VeskBuddyContact m2 = addContact(QStringLiteral("m2"), QStringLiteral("G"), QStringLiteral("M"));
    const VeskBuddyMeta meta(m2.getParent());
    QVERIFY(meta.isValid());
    const VeskBuddy current = meta.getCurrentBuddy();
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Shown sms")}));
    requestMenu({meta});
    // Walks into the "Send" sub-menu and picks "Picture".
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Send"), QStringLiteral("Picture")}));
    requestMenu({meta});
    // Each of the two calls holds only the meta's current member, not the service id the action
    // was made with.
    QCOMPARE(services.calls.size(), 2);
    for (const QList<VeskArg> &call : qAsConst(services.calls))
        QCOMPARE(call, QList<VeskArg> {VeskArg(current)});
    QCOMPARE(modals.unexpected, 0);
}

// Creates the application object and runs each private slot of TestGuiMenus as a test.
QTEST_MAIN(TestGuiMenus)
#include "tst_guimenus.moc"
