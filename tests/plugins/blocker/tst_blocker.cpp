/*
 * Tests the blocker plug-in through the roster view's context menu, the chat window's entries, its
 * settings page and the list file in the settings folder. Two accounts share one test protocol
 * whose block and hide services record each call, so a test can check what the protocol was told.
 * Three recorders behind the plug-in on the bus log every event, with a blanked sender where it
 * was swallowed. A test changes a list through toggle(), a chat entry or a Remove button, then
 * checks contact marks, isBlocked(), the file and the pages; after a reload, listen() rewires the
 * recorders.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskactionrecorder.h"
#include "veskarchivebackendconversation.h"
#include "veskarchivebackendconversationentry.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskblockinginterface.h"
#include "veskbuddycontact.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskpluginmanager.h"
#include "veskpreferencesplugins.h"
#include "veskrefusedwrites.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

// Reads the chat window's private entry table: m_entries maps an entry id to its QAction and
// m_entryActions maps that QAction to the plug-in action behind it. An unknown id gives an empty
// text or a default-made plug-in action.
class VeskChatWindowTestAccess
{
public:
    static QString entryText(VeskChatWindow *window, const QString &id)
    {
        QAction *entry = window->d->m_entries.value(id);
        return entry ? entry->text() : QString();
    }
    static VeskPluginAction action(VeskChatWindow *window, const QString &id)
    {
        return window->d->m_entryActions.value(window->d->m_entries.value(id)).getPluginAction();
    }
    static void trigger(VeskChatWindow *window, const QString &id)
    {
        QAction *entry = window->d->m_entries.value(id);
        QVERIFY(entry);
        entry->trigger();
    }
};
using Access = VeskChatWindowTestAccess;

namespace {

const QString protocolId = QStringLiteral("Test");
const QString stamp = QStringLiteral("01022026101112");
const QString ann = QStringLiteral("ann@host");
const QString bob = QStringLiteral("bob@host");

// The texts of every archived chat line, oldest first.
QStringList archived()
{
    using Conversation = VeskArchiveBackendConversation;
    VeskArchiveBackendSearchCriteria criteria;
    criteria.types = {Conversation::Chat};
    QStringList lines;
    for (const Conversation &conversation :
         vesk_constRange(VeskArchiveManager::getInstance()->searchForConversations(criteria, true))) {
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries()))
            lines << entry->getMessage();
    }
    return lines;
}

QString listFile()
{
    // The plug-in's list file in the profile's settings folder.
    return VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("blocker.config");
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened, an absent one included, reads as an empty array, so tests can
    // compare contents without checking that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray entry(const char *tag, const QString &protocol, const QString &id)
{
    // Builds one list entry as the file holds it: entry("buddy", "Test", "a@host") gives
    // <buddy><protocol>Test</protocol><id>a@host</id></buddy>. The id goes in as UTF-8 with
    // nothing escaped.
    return "<" + QByteArray(tag) + "><protocol>" + protocol.toUtf8() + "</protocol><id>" + id.toUtf8() + "</id></"
        + QByteArray(tag) + ">";
}

bool strike(const VeskBuddyContact &contact, const QString &attribute = QStringLiteral("strike"))
{
    // A mark counts only when the attribute is a boolean true; an absent attribute or one of
    // another type reads as unmarked.
    const VeskArg value = contact.getAttrib(attribute);
    return value.getType() == VeskArg::Bool && value.toBool();
}

} // namespace

class TestBlocker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void blockSwallowsAndTellsEveryAccount();
    void ignoreMarksWithoutBlocking();
    void filter_data();
    void filter();
    void metaFlipsEachMember();
    void menuOffers_data();
    void menuOffers();
    void contactsOnly();
    void chatWindowEntries();
    void entriesInPolish_data();
    void entriesInPolish();
    void fileKeepsAllListsInOrder();
    void unwritableFolderKeepsFileAndLists();
    void unreadableFiles_data();
    void unreadableFiles();
    void pageRowsAndRemove();
    void pageRemoveTellsOnce();
    void pageWithoutWidgets();
    void switchedOffAndOnInPreferences();

private:
    VeskTestProtocol &protocol() { return m_world->accounts().protocol(); }
    VeskPlugin *plugin() const { return m_library->plugin(); }
    VeskBlockingInterface *blocking() const { return dynamic_cast<VeskBlockingInterface *>(plugin()); }
    VeskBuddyContact addContact(const QString &id, VeskAccountConnection *account = nullptr,
                                const QString &meta = QString());
    // Shows the roster view's menu for the buddies and chooses the path in it (nothing when
    // empty); answers the blocker's entries of the menu shown.
    QStringList menu(const QList<VeskBuddy> &buddies, const QStringList &path = QStringList());
    QStringList toggle(const VeskBuddy &buddy, const QString &label)
    {
        return menu({buddy}, {plugin()->friendlyName(), label});
    }
    void listen();
    void event(const QString &kind, const QString &sender, VeskAccountConnection *account = nullptr);
    // The senders later receivers saw, "<kind> <sender>".
    QStringList passed() const;
    void reload();
    // The settings page as the settings window makes it.
    QWidget *openPage();
    void removeRow(QWidget *page, const QString &list, int row);
    QStringList rows(QWidget *page, const QString &list) const;

    std::unique_ptr<VeskGuiFixture> m_world;
    // Records each call of the block service: the id, true to block or false to unblock, and the
    // account.
    std::unique_ptr<VeskActionRecorder> m_block;
    // Records each call of the hide service: the buddy and true to hide or false to show.
    std::unique_ptr<VeskActionRecorder> m_hide;
    std::unique_ptr<VeskPluginLibrary> m_library;
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    std::unique_ptr<VeskBusRecorder> m_messages;
    std::unique_ptr<VeskBusRecorder> m_alerts;
    std::unique_ptr<VeskBusRecorder> m_typing;
    // Owns the page openPage() made; it is reset first in cleanup() so it is gone while the
    // plug-in bound to it is still loaded.
    std::unique_ptr<QWidget> m_page;
    VeskAccountConnection *m_me = nullptr;
    VeskAccountConnection *m_work = nullptr;
};

void TestBlocker::init()
{
    m_world = std::make_unique<VeskGuiFixture>();
    m_me = m_world->accounts().add(QStringLiteral("me@host"));
    m_work = m_world->accounts().add(QStringLiteral("work@host"));
    m_block = std::make_unique<VeskActionRecorder>(QStringLiteral("Block"));
    m_hide = std::make_unique<VeskActionRecorder>(QStringLiteral("Hide"));
    // Both services belong to the test protocol and are in place before the plug-in loads;
    // menuOffers() removes the hide one to see its entry go.
    protocol().addService(
        VeskService(QStringLiteral("block"), QStringLiteral("Block"), QString(), protocolId, m_block->action()));
    protocol().addService(
        VeskService(QStringLiteral("hide"), QStringLiteral("Hide"), QString(), protocolId, m_hide->action()));
    m_library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_BLOCKER_PLUGIN));
    QVERIFY(m_library->load());
    m_log = std::make_shared<VeskBusRecorder::Log>();
    m_messages = std::make_unique<VeskBusRecorder>(QStringLiteral("message"), m_log);
    m_alerts = std::make_unique<VeskBusRecorder>(QStringLiteral("alert"), m_log);
    m_typing = std::make_unique<VeskBusRecorder>(QStringLiteral("typing"), m_log);
    for (VeskBusRecorder *recorder : {m_messages.get(), m_alerts.get(), m_typing.get()})
        recorder->enterTable();
    listen();
}

void TestBlocker::cleanup()
{
    m_page.reset();
    for (VeskBusRecorder *recorder : {m_messages.get(), m_alerts.get(), m_typing.get()}) {
        if (recorder)
            recorder->leaveTable();
    }
    m_messages.reset();
    m_alerts.reset();
    m_typing.reset();
    VeskGuiFixture::closeTransientWindows();
    m_library.reset();
    m_world.reset();
    // The action recorders are dropped only after the fixture, whose protocol was given their
    // actions.
    m_block.reset();
    m_hide.reset();
    // The emoticon choosers of the chat windows, as the application releases them at its end.
    VeskStyledChat::clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

VeskBuddyContact TestBlocker::addContact(const QString &id, VeskAccountConnection *account, const QString &meta)
{
    return VeskRoster::getInstance()->addContact(
        account ? account : m_me, id, id, protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), meta, VeskSubscriptionType());
}

QStringList TestBlocker::menu(const QList<VeskBuddy> &buddies, const QStringList &path)
{
    VeskScriptedModals modals;
    // The scripted answer is queued before the request so it answers the menu the request shows.
    modals.enqueueMenu(path.isEmpty() ? VeskScriptedModals::dismiss() : VeskScriptedModals::pick(path));
    VeskRosterView *view = VeskRosterView::getInstance();
    // Refreshed and expanded so newly added buddies have rows; a buddy without one returns a
    // marker no expected list equals.
    m_world->plugin->helper->updateRosterViewNow();
    view->expandAll();
    view->selectionModel()->clearSelection();
    for (const VeskBuddy &buddy : buddies) {
        const QModelIndex index = vesk_rosterIndexOf(view->model(), buddy);
        if (!index.isValid())
            return {QStringLiteral("not in the view")};
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &request);
    // Any count but one returns a marker, so the caller's comparison fails instead of seeing an
    // empty list.
    if (modals.seenMenus.size() != 1)
        return {QStringLiteral("no menu")};
    QStringList entries;
    // With a friendly name N, the line "N/Block buddy" gives "Block buddy".
    const QString submenu = plugin()->friendlyName() + QLatin1Char('/');
    for (const QString &text : qAsConst(modals.seenMenus.first().texts)) {
        // The sub-menu's own line comes without a text of its own.
        if (text.startsWith(submenu) && text.size() > submenu.size())
            entries << text.mid(submenu.size());
    }
    return entries;
}

void TestBlocker::listen()
{
    const QList<QPair<VeskBusRecorder *, QString>> wiring = {{m_messages.get(), QStringLiteral("message_received")},
                                                             {m_alerts.get(), QStringLiteral("alert_received")},
                                                             {m_typing.get(), QStringLiteral("typing_notify")}};
    for (const auto &wire : wiring) {
        wire.first->disconnectFrom(protocolId, wire.second);
        QVERIFY(wire.first->connectTo(protocolId, wire.second));
    }
}

void TestBlocker::event(const QString &kind, const QString &sender, VeskAccountConnection *account)
{
    if (!account)
        account = m_me;
    if (kind == QLatin1String("message"))
        protocol().messageReceived(account, sender, QStringLiteral("hi from ") + sender, stamp, QString(), QString());
    else if (kind == QLatin1String("alert"))
        protocol().alertReceived(account, sender, QString());
    else
        protocol().typingNotifyReceived(account, sender, VeskProtocol::TypingStarted, QString());
}

QStringList TestBlocker::passed() const
{
    QStringList lines;
    // Every call is listed, so a swallowed event shows as "<kind> " with an empty sender.
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log))
        lines << call.receiver + QLatin1Char(' ') + call.args.at(1).toString();
    return lines;
}

void TestBlocker::reload()
{
    // The plug-in rejoins the bus on load, so the recorders reconnect to stay behind it.
    m_library->unload();
    QVERIFY(m_library->load());
    listen();
}

QWidget *TestBlocker::openPage()
{
    // Resetting m_page deletes the page made before, so pointers into an earlier page must not be
    // used after this call.
    m_page.reset(VeskUILoader::getInstance()->loadUI(QStringLiteral("Blocker_Settings"), QString()));
    if (m_page)
        plugin()->setSttingsUi(m_page.get());
    return m_page.get();
}

QStringList TestBlocker::rows(QWidget *page, const QString &list) const
{
    QStringList texts;
    // The widget name is the prefix plus the list's suffix: "Blocked" gives
    // Blocker_Settings_BuddiesBlocked. A missing widget gives an empty list.
    auto *widget = page->findChild<QListWidget *>(QStringLiteral("Blocker_Settings_Buddies") + list);
    for (int row = 0; widget && row < widget->count(); ++row)
        texts << widget->item(row)->text();
    return texts;
}

void TestBlocker::removeRow(QWidget *page, const QString &list, int row)
{
    auto *widget = page->findChild<QListWidget *>(QStringLiteral("Blocker_Settings_Buddies") + list);
    QVERIFY(widget);
    // The row is made current before the list's own Remove button is clicked; the page removes the
    // current row.
    widget->setCurrentRow(row);
    auto *button = page->findChild<QAbstractButton *>(QStringLiteral("Blocker_Settings_Remove") + list);
    QVERIFY(button);
    button->click();
}

void TestBlocker::identity()
{
    QCOMPARE(plugin()->name(), QStringLiteral("Blocker"));
    QCOMPARE(plugin()->getPluginId(), QStringLiteral("VeskPluginLoader.Blocker"));
    QCOMPARE(plugin()->version(), 0x10000);
    QVERIFY(!QImage(plugin()->icon(0)).isNull());
    QVERIFY(!QImage(plugin()->icon(1)).isNull());
    QCOMPARE(plugin()->getPluginSettingsUi(), QStringLiteral("Settings"));
    QStringList ids;
    for (const VeskField &field : vesk_constRange(plugin()->getPluginPrefs()))
        ids << field.getId();
    QCOMPARE(ids,
             QStringList({"Blocker_Settings_BuddiesBlocked", "Blocker_Settings_BuddiesIgnored",
                          "Blocker_Settings_BuddiesArchive", "Blocker_Settings_BuddiesNotify",
                          "Blocker_Settings_BuddiesHideStatus", "Blocker_Settings_BlockTemporary"}));
    // The plug-in is the only one offering the blocking service, and blocking() casts it to that
    // interface.
    QCOMPARE(VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("blocking")),
             QList<VeskPlugin *> {plugin()});
    QVERIFY(blocking());
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    // A null account gives false rather than failing.
    QVERIFY(!blocking()->isBlocked(nullptr, ann));
    QVERIFY(
        !QImage(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/block.png")).isNull());
}

void TestBlocker::blockSwallowsAndTellsEveryAccount()
{
    const VeskBuddyContact contact = addContact(ann);
    addContact(ann, m_work);
    // All five entries of a contact's menu, in order; the first is chosen.
    QCOMPARE(toggle(contact, QStringLiteral("Block buddy")),
             QStringList({"Block buddy", "Ignore buddy", "Block history", "Disable notifications", "Hide status"}));
    QVERIFY(strike(contact));
    // The service is told once per account of the protocol, with the id, true and the account.
    QCOMPARE(m_block->calls.size(), 2);
    QSet<VeskAccountConnection *> told;
    for (const QList<VeskArg> &call : qAsConst(m_block->calls)) {
        QCOMPARE(call.size(), 3);
        QCOMPARE(call.at(0).toString(), ann);
        QCOMPARE(call.at(1).toBool(), true);
        told << call.at(2).toAccount();
    }
    QCOMPARE(told, (QSet<VeskAccountConnection *> {m_me, m_work}));
    QVERIFY(blocking()->isBlocked(m_me, ann));
    QVERIFY(blocking()->isBlocked(m_work, ann));
    QVERIFY(m_hide->calls.isEmpty());

    for (const QString &kind : {QStringLiteral("message"), QStringLiteral("alert"), QStringLiteral("typing")})
        event(kind, ann);
    // Each kind reaches later receivers with its sender blanked.
    QCOMPARE(passed(), QStringList({"message ", "alert ", "typing "}));
    // The swallowed message is not archived and opens no chat window.
    QVERIFY(archived().isEmpty());
    QVERIFY(VeskChatManager::getInstance()->getExistingChatWindows().isEmpty());

    m_log->clear();
    QCOMPARE(toggle(contact, QStringLiteral("Unblock buddy")).constFirst(), QStringLiteral("Unblock buddy"));
    QVERIFY(!strike(contact));
    QCOMPARE(m_block->calls.size(), 4);
    // Unblocking tells both accounts again, with false.
    QCOMPARE(m_block->calls.at(2).at(1).toBool(), false);
    QCOMPARE(m_block->calls.at(3).at(1).toBool(), false);
    QVERIFY(m_block->calls.at(2).at(2).toAccount() != m_block->calls.at(3).at(2).toAccount());
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    event(QStringLiteral("message"), ann);
    QCOMPARE(passed(), QStringList {"message ann@host"});
    QCOMPARE(archived(), QStringList {"hi from ann@host"});
}

void TestBlocker::ignoreMarksWithoutBlocking()
{
    const VeskBuddyContact contact = addContact(ann);
    // Ignoring marks the contact and swallows its events, but the block service is not called and
    // isBlocked() stays false.
    toggle(contact, QStringLiteral("Ignore buddy"));
    QVERIFY(strike(contact));
    QVERIFY(m_block->calls.isEmpty());
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    event(QStringLiteral("message"), ann);
    QCOMPARE(passed(), QStringList {"message "});

    // Blocked as well, then unblocked: the mark follows the last change, though still ignored.
    toggle(contact, QStringLiteral("Block buddy"));
    QVERIFY(strike(contact));
    toggle(contact, QStringLiteral("Unblock buddy"));
    QVERIFY(!strike(contact));
    QCOMPARE(menu({contact}).at(1), QStringLiteral("Unblock ignored buddy"));
    m_log->clear();
    event(QStringLiteral("message"), ann);
    QCOMPARE(passed(), QStringList {"message "});

    // The other marks.
    toggle(contact, QStringLiteral("Block history"));
    toggle(contact, QStringLiteral("Disable notifications"));
    toggle(contact, QStringLiteral("Hide status"));
    // Each list has its own attribute on the contact.
    QVERIFY(strike(contact, QStringLiteral("archive_blocked")));
    QVERIFY(strike(contact, QStringLiteral("disable_notifications")));
    QVERIFY(strike(contact, QStringLiteral("hide_status")));
    // Hidden from the contact on the one account whose roster holds it.
    QCOMPARE(m_hide->calls.size(), 1);
    QCOMPARE(VeskBuddyContact(m_hide->calls.first().at(0).toBuddy()), contact);
    QCOMPARE(m_hide->calls.first().at(1).toBool(), true);
}

void TestBlocker::filter_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("swallowed");
    // Matching is on the exact id: a resource suffix or another letter case is not the blocked
    // contact.
    QTest::newRow("blocked") << ann << ann << true;
    QTest::newRow("with a resource") << ann << ann + QStringLiteral("/home") << false;
    QTest::newRow("other letter case") << ann << QStringLiteral("Ann@host") << false;
    QTest::newRow("someone else") << ann << bob << false;
}

void TestBlocker::filter()
{
    QFETCH(QString, blocked);
    QFETCH(QString, sender);
    QFETCH(bool, swallowed);
    toggle(addContact(blocked), QStringLiteral("Block buddy"));
    event(QStringLiteral("message"), sender);
    // The typing event comes in over the second account, which has no contact for the id, and is
    // still swallowed; the list holds protocol and id, not an account.
    event(QStringLiteral("typing"), sender, m_work);
    const QString seen = swallowed ? QString() : sender;
    QCOMPARE(passed(), QStringList({"message " + seen, "typing " + seen}));
}

void TestBlocker::metaFlipsEachMember()
{
    const VeskBuddyContact first = addContact(ann, m_me, QStringLiteral("M"));
    const VeskBuddyContact second = addContact(bob, m_me, QStringLiteral("M"));
    toggle(first, QStringLiteral("Block buddy"));
    // The one meta contact groups both buddies, which were added with the same meta.
    const VeskBuddyMeta meta = VeskRoster::getInstance()->getMetas().value(0);
    QVERIFY(meta.isValid());
    // Chosen on the meta, the entry flips each member by its own state: the blocked one is
    // unblocked and the other blocked.
    menu({meta}, {QStringLiteral("Blocker"), QStringLiteral("Unblock buddy")});
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    QVERIFY(blocking()->isBlocked(m_me, bob));
    QVERIFY(!strike(first));
    QVERIFY(strike(second));
}

void TestBlocker::menuOffers_data()
{
    QTest::addColumn<QString>("privateStatus");
    QTest::addColumn<bool>("hideService");
    QTest::addColumn<bool>("offered");
    // Hide status is offered unless the account's private_status setting is off, and only while
    // the protocol has a hide service.
    QTest::newRow("no setting") << "absent" << true << true;
    QTest::newRow("setting on") << "on" << true << true;
    QTest::newRow("setting off") << "off" << true << false;
    QTest::newRow("no hide service") << "absent" << false << false;
}

void TestBlocker::menuOffers()
{
    QFETCH(QString, privateStatus);
    QFETCH(bool, hideService);
    QFETCH(bool, offered);
    if (privateStatus != QLatin1String("absent"))
        m_me->setAccountSetting(
            QStringLiteral("private_status"),
            VeskField::checkBox(QString(), QStringLiteral("private_status"), privateStatus == QLatin1String("on")));
    if (!hideService)
        protocol().removeService(protocol().getService(QStringLiteral("hide")));
    const VeskBuddyContact contact = addContact(ann);
    QCOMPARE(menu({contact}).contains(QStringLiteral("Hide status")), offered);
    // Several buddies chosen: no entries at all.
    const VeskBuddyContact other = addContact(bob);
    // menu() would return its marker if no menu showed, so an empty list means a menu without
    // blocker entries.
    QVERIFY(menu({contact, other}).isEmpty());
    // A temporary contact gets the entries.
    const VeskBuddy stranger = VeskRoster::getInstance()->addTemporaryContact(
        m_me, QStringLiteral("eve@host"), protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    QCOMPARE(menu({stranger}).value(0), QStringLiteral("Block buddy"));
}

void TestBlocker::contactsOnly()
{
    addContact(ann);
    VeskRoster::getInstance()->addTemporaryContact(
        m_me, bob, protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    QWidget *page = openPage();
    QVERIFY(page);
    // The check starts off; clicking it sets the preference at once.
    auto *check = page->findChild<QAbstractButton *>(QStringLiteral("Blocker_Settings_BlockTemporary"));
    QVERIFY(check);
    QVERIFY(!check->isChecked());
    check->click();
    QVERIFY(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BlockTemporary")).isChecked());
    for (const QString &sender : {ann, bob, QStringLiteral("eve@host")})
        event(QStringLiteral("message"), sender);
    // The roster contact passes; the temporary contact and an unknown sender are swallowed.
    QCOMPARE(passed(), QStringList({"message ann@host", "message ", "message "}));
    check->click();
    QVERIFY(!plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BlockTemporary")).isChecked());
    m_log->clear();
    event(QStringLiteral("message"), bob);
    QCOMPARE(passed(), QStringList {"message bob@host"});
    // Shown again, the page shows the stored state.
    check->click();
    // The check is set again before the page is made anew, and the new page's box shows the stored
    // preference.
    QVERIFY(openPage()->findChild<QAbstractButton *>(QStringLiteral("Blocker_Settings_BlockTemporary"))->isChecked());

    // Preferences handed over from the settings count as soon as they are set.
    plugin()->setPluginPrefs({VeskField::checkBox(QString(), QStringLiteral("Blocker_Settings_BlockTemporary"), false)});
    m_log->clear();
    event(QStringLiteral("message"), bob);
    QCOMPARE(passed(), QStringList {"message bob@host"});
    plugin()->setPluginPrefs({VeskField::checkBox(QString(), QStringLiteral("Blocker_Settings_BlockTemporary"), true)});
    m_log->clear();
    event(QStringLiteral("message"), bob);
    QCOMPARE(passed(), QStringList {"message "});
}

void TestBlocker::chatWindowEntries()
{
    const VeskBuddyContact first = addContact(ann);
    const VeskBuddyContact second = addContact(bob);
    VeskChatManager *chats = VeskChatManager::getInstance();
    // Opened before the plug-in is loaded again.
    VeskChatWindow *before = chats->createChatWindow(first);
    QVERIFY(before);
    reload();
    VeskChatWindow *after = chats->createChatWindow(second);
    QVERIFY(after);
    for (VeskChatWindow *window : {before, after}) {
        // Both windows get the entries, the one opened before the reload included.
        QCOMPARE(Access::entryText(window, QStringLiteral("block_buddy")), QStringLiteral("Block buddy"));
        QCOMPARE(Access::entryText(window, QStringLiteral("block_history")), QStringLiteral("Block history"));
    }
    Access::trigger(before, QStringLiteral("block_buddy"));
    QVERIFY(blocking()->isBlocked(m_me, ann));
    QVERIFY(!blocking()->isBlocked(m_me, bob));
    // Each window's entry text follows its own buddy's state.
    QCOMPARE(Access::entryText(before, QStringLiteral("block_buddy")), QStringLiteral("Unblock buddy"));
    QCOMPARE(Access::entryText(after, QStringLiteral("block_buddy")), QStringLiteral("Block buddy"));
    Access::trigger(after, QStringLiteral("block_history"));
    QVERIFY(strike(second, QStringLiteral("archive_blocked")));
    QCOMPARE(Access::entryText(after, QStringLiteral("block_history")), QStringLiteral("Unblock history"));
    // A change from the roster menu shows in the window too.
    toggle(first, QStringLiteral("Block history"));
    QCOMPARE(Access::entryText(before, QStringLiteral("block_history")), QStringLiteral("Unblock history"));
    toggle(first, QStringLiteral("Unblock buddy"));
    QCOMPARE(Access::entryText(before, QStringLiteral("block_buddy")), QStringLiteral("Block buddy"));

    // The entry's action given a window the chat manager no longer lists does nothing.
    VeskPluginAction action = Access::action(after, QStringLiteral("block_history"));
    QVERIFY(action.isValid());
    chats->removeChatWindow(after);
    // Posted deferred deletes run so the removed window is destroyed; its old pointer is then
    // passed only as a value.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<VeskArg> stale {VeskArg(static_cast<void *>(after))};
    action(stale);
    QVERIFY(strike(second, QStringLiteral("archive_blocked")));
    // An argument that is not a window pointer leaves the mark as it was too.
    QList<VeskArg> wrongKind {VeskArg(QStringLiteral("bob@host"))};
    action(wrongKind);
    QVERIFY(strike(second, QStringLiteral("archive_blocked")));
}

// Each list's entry reads in Polish from the built-in catalogue before and after it is
// chosen, in the roster menu and, for the two the chat window offers, in its menu.
void TestBlocker::entriesInPolish_data()
{
    QTest::addColumn<QString>("absent");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("chatEntry");
    QTest::newRow("blocked") << "Zablokuj kontakt"
                             << "Odblokuj kontakt"
                             << "block_buddy";
    QTest::newRow("ignored") << "Ignoruj kontakt"
                             << "Przestań ignorować kontakt"
                             << "";
    QTest::newRow("history") << "Zablokuj historię"
                             << "Odblokuj historię"
                             << "block_history";
    QTest::newRow("notifications") << "Wyłącz powiadomienia"
                                   << "Włącz powiadomienia"
                                   << "";
    QTest::newRow("status") << "Ukryj status"
                            << "Pokaż status"
                            << "";
}

void TestBlocker::entriesInPolish()
{
    QFETCH(QString, absent);
    QFETCH(QString, present);
    QFETCH(QString, chatEntry);
    // Loaded before the window and menus are made, and for the whole test.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());

    const VeskBuddyContact contact = addContact(ann);
    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(contact);
    QVERIFY(window);
    const QStringList before = menu({contact});
    QVERIFY2(before.contains(absent), qPrintable(before.join(QLatin1String(", "))));
    // Rows with an empty chatEntry name lists the chat window has no entry for.
    if (!chatEntry.isEmpty())
        QCOMPARE(Access::entryText(window, chatEntry), absent);
    // The entry is chosen by its Polish label.
    toggle(contact, absent);
    const QStringList after = menu({contact});
    QVERIFY2(after.contains(present), qPrintable(after.join(QLatin1String(", "))));
    if (!chatEntry.isEmpty())
        QCOMPARE(Access::entryText(window, chatEntry), present);
}

void TestBlocker::fileKeepsAllListsInOrder()
{
    // An id with a colon and a letter outside ASCII, used to check writing, reading and finding it
    // from a page row.
    const QString odd = QStringLiteral("zó\u0142w:1@host");
    const QList<QPair<QString, QString>> steps = {{QStringLiteral("a@host"), QStringLiteral("Block buddy")},
                                                  {QStringLiteral("b@host"), QStringLiteral("Ignore buddy")},
                                                  {QStringLiteral("c@host"), QStringLiteral("Block history")},
                                                  {QStringLiteral("d@host"), QStringLiteral("Disable notifications")},
                                                  {QStringLiteral("e@host"), QStringLiteral("Hide status")},
                                                  {odd, QStringLiteral("Block buddy")}};
    for (const auto &step : steps)
        QCOMPARE(toggle(addContact(step.first), step.second).size(), 5);
    // Entries are grouped by list (buddy, archive, ignored, notify, hide_status) whatever the
    // order of the toggles; within a list they keep the order they were added in, a@host before
    // the odd id.
    const QByteArray expected = "<blocked>" + entry("buddy", protocolId, QStringLiteral("a@host"))
        + entry("buddy", protocolId, odd) + entry("archive", protocolId, QStringLiteral("c@host"))
        + entry("ignored", protocolId, QStringLiteral("b@host")) + entry("notify", protocolId, QStringLiteral("d@host"))
        + entry("hide_status", protocolId, QStringLiteral("e@host")) + "</blocked>";
    QCOMPARE(readFile(listFile()), expected);
    // The owner can read the file; group and others may neither read nor write it.
    const QFileDevice::Permissions permissions = QFile::permissions(listFile());
    QVERIFY(permissions & QFileDevice::ReadOwner);
    QVERIFY(!(permissions
              & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    // Preference ids read "<protocol>: <id>" with a blank, page rows "<protocol>:<id>" without
    // one; the first id is the selected one.
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BuddiesBlocked")).getComboBoxIds(),
             QStringList({"Test: a@host", "Test: " + odd}));
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BuddiesBlocked")).getSelectedId(),
             QStringLiteral("Test: a@host"));

    // After a restart the lists are back, duplicates of the file once.
    m_library->unload();
    // Unloading leaves the file as it was.
    QCOMPARE(readFile(listFile()), expected);
    // A second copy of the odd id is added before the load; the page below lists it once.
    writeFile(listFile(), QByteArray(expected).replace("</blocked>", entry("buddy", protocolId, odd) + "</blocked>"));
    QVERIFY(m_library->load());
    listen();
    QVERIFY(blocking()->isBlocked(m_me, QStringLiteral("a@host")));
    QVERIFY(blocking()->isBlocked(m_me, odd));
    QVERIFY(!blocking()->isBlocked(m_me, QStringLiteral("b@host")));
    QWidget *page = openPage();
    QCOMPARE(rows(page, QStringLiteral("Blocked")), QStringList({"Test:a@host", "Test:" + odd}));
    QCOMPARE(rows(page, QStringLiteral("Ignored")), QStringList {"Test:b@host"});
    QCOMPARE(rows(page, QStringLiteral("Archive")), QStringList {"Test:c@host"});
    QCOMPARE(rows(page, QStringLiteral("Notify")), QStringList {"Test:d@host"});
    QCOMPARE(rows(page, QStringLiteral("HideStatus")), QStringList {"Test:e@host"});
    // b@host is ignored, not blocked, yet its message is swallowed.
    event(QStringLiteral("message"), QStringLiteral("b@host"));
    QCOMPARE(passed(), QStringList {"message "});

    // The id with ":" and letters outside ASCII is found again from its row.
    removeRow(page, QStringLiteral("Blocked"), 1);
    QVERIFY(!blocking()->isBlocked(m_me, odd));
    QCOMPARE(rows(page, QStringLiteral("Blocked")), QStringList {"Test:a@host"});
    QVERIFY(!readFile(listFile()).contains(odd.toUtf8()));
    // The block service is told of the unblock with the id as it was stored.
    QCOMPARE(m_block->calls.last().at(0).toString(), odd);
    QCOMPARE(m_block->calls.last().at(1).toBool(), false);
}

void TestBlocker::unwritableFolderKeepsFileAndLists()
{
    toggle(addContact(ann), QStringLiteral("Block buddy"));
    const QByteArray before = readFile(listFile());
    QVERIFY(before.contains("ann@host"));
    {
        // While the settings folder refuses writes, bob is blocked in memory but the file and the
        // preference's list keep their old content.
        VeskRefusedWrites refused(VeskSettingsManager::getInstance()->getSettingsDir());
        toggle(addContact(bob), QStringLiteral("Block buddy"));
    }
    QCOMPARE(readFile(listFile()), before);
    QVERIFY(blocking()->isBlocked(m_me, bob));
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BuddiesBlocked")).getComboBoxIds(),
             QStringList {"Test: ann@host"});
    // The next change writes everything.
    toggle(addContact(QStringLiteral("carl@host")), QStringLiteral("Ignore buddy"));
    // The preference list gains bob only with the write that stores him.
    QVERIFY(readFile(listFile()).contains("bob@host"));
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BuddiesBlocked")).getComboBoxIds(),
             QStringList({"Test: ann@host", "Test: bob@host"}));
}

void TestBlocker::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    // A root other than blocked is not read, though its entry names ann.
    QTest::newRow("wrong root") << "<other>" + entry("buddy", protocolId, ann) + "</other>";
    QTest::newRow("not XML") << QByteArray("<blocked><buddy>");
    // Read, the entry would count; the nesting before it passes the reader's limit.
    QTest::newRow("too deep") << "<blocked>" + QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)
            + entry("buddy", protocolId, ann) + "</blocked>";
    // A file declaring an entity is unreadable as a whole, so no id is taken from it.
    QTest::newRow("entity expansion") << QByteArray("<!DOCTYPE blocked [<!ENTITY a \"aaaaaaaa\">]><blocked>"
                                                    "<buddy><protocol>Test</protocol><id>&a;</id></buddy></blocked>");
}

void TestBlocker::unreadableFiles()
{
    QFETCH(QByteArray, file);
    // Written while the plug-in is unloaded, so it is read on the load that follows.
    m_library->unload();
    writeFile(listFile(), file);
    QVERIFY(m_library->load());
    // Nothing is taken from the file: no block and no rows.
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    QVERIFY(rows(openPage(), QStringLiteral("Blocked")).isEmpty());
    // The next save writes a new file; the unreadable one is kept aside as it was.
    QVERIFY(!QFile::exists(listFile()));
    QCOMPARE(readFile(listFile() + QStringLiteral(".damaged")), file);
    toggle(addContact(bob), QStringLiteral("Block buddy"));
    QVERIFY(readFile(listFile()).contains("bob@host"));
    QCOMPARE(readFile(listFile() + QStringLiteral(".damaged")), file);
}

void TestBlocker::pageRowsAndRemove()
{
    const VeskBuddyContact contact = addContact(ann);
    toggle(contact, QStringLiteral("Block buddy"));
    const VeskBuddy stranger = VeskRoster::getInstance()->addTemporaryContact(
        m_me, bob, protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    // A temporary contact can be blocked from the menu and is listed like a contact.
    toggle(stranger, QStringLiteral("Block buddy"));
    QWidget *page = openPage();
    QCOMPARE(rows(page, QStringLiteral("Blocked")), QStringList({"Test:ann@host", "Test:bob@host"}));

    // No row chosen: nothing happens.
    auto *widget = page->findChild<QListWidget *>(QStringLiteral("Blocker_Settings_BuddiesBlocked"));
    widget->setCurrentRow(-1);
    page->findChild<QAbstractButton *>(QStringLiteral("Blocker_Settings_RemoveBlocked"))->click();
    QCOMPARE(rows(page, QStringLiteral("Blocked")).size(), 2);
    // A Remove button of another list leaves this one alone.
    widget->setCurrentRow(0);
    page->findChild<QAbstractButton *>(QStringLiteral("Blocker_Settings_RemoveIgnored"))->click();
    QCOMPARE(rows(page, QStringLiteral("Blocked")).size(), 2);

    // The temporary contact is gone from every roster: row and entry go without side effects.
    VeskRoster::getInstance()->removeTemporary(VeskBuddyTemporary(stranger));
    const int calls = m_block->calls.size();
    removeRow(page, QStringLiteral("Blocked"), 1);
    QCOMPARE(rows(page, QStringLiteral("Blocked")), QStringList {"Test:ann@host"});
    QVERIFY(!blocking()->isBlocked(m_me, bob));
    QVERIFY(!readFile(listFile()).contains("bob@host"));
    // No block call is made for an id no roster holds any more.
    QCOMPARE(m_block->calls.size(), calls);

    // A menu toggle asks the settings page to be refreshed; shown again it has the new row.
    toggle(addContact(QStringLiteral("carl@host")), QStringLiteral("Disable notifications"));
    QCOMPARE(rows(openPage(), QStringLiteral("Notify")), QStringList {"Test:carl@host"});
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("Blocker_Settings_BuddiesNotify")).getComboBoxIds(),
             QStringList {"Test: carl@host"});
}

void TestBlocker::pageRemoveTellsOnce()
{
    const VeskBuddyContact mine = addContact(ann);
    const VeskBuddyContact theirs = addContact(ann, m_work);
    toggle(mine, QStringLiteral("Block buddy"));
    toggle(mine, QStringLiteral("Hide status"));
    // Hiding goes to both contacts, one on each account.
    QCOMPARE(m_hide->calls.size(), 2);
    // Calls so far are cleared so the counts below cover only the page's removals.
    m_block->calls.clear();
    m_hide->calls.clear();
    QWidget *page = openPage();
    removeRow(page, QStringLiteral("Blocked"), 0);
    removeRow(page, QStringLiteral("HideStatus"), 0);
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    QVERIFY(rows(page, QStringLiteral("Blocked")).isEmpty());
    QVERIFY(!readFile(listFile()).contains("ann@host"));
    // The first account holding the contact takes the change: its contact loses the mark.
    QVERIFY(!strike(mine) || !strike(theirs));
    // Unblocked on both accounts and shown to both contacts, once each.
    QCOMPARE(m_block->calls.size(), 2);
    QSet<VeskAccountConnection *> unblocked;
    for (const QList<VeskArg> &call : qAsConst(m_block->calls)) {
        QCOMPARE(call.at(1).toBool(), false);
        unblocked << call.at(2).toAccount();
    }
    QCOMPARE(unblocked, (QSet<VeskAccountConnection *> {m_me, m_work}));
    QCOMPARE(m_hide->calls.size(), 2);
    QSet<VeskBuddy> shown;
    for (const QList<VeskArg> &call : qAsConst(m_hide->calls)) {
        QCOMPARE(call.at(1).toBool(), false);
        shown << call.at(0).toBuddy();
    }
    QCOMPARE(shown, (QSet<VeskBuddy> {VeskBuddy(mine), VeskBuddy(theirs)}));
}

void TestBlocker::pageWithoutWidgets()
{
    toggle(addContact(ann), QStringLiteral("Block buddy"));
    // A theme's page with the blocked list only: the rest is not bound, the list works.
    QWidget page;
    // Children of the stack page, so they go with it at the end of the test.
    auto *list = new QListWidget(&page);
    list->setObjectName(QStringLiteral("Blocker_Settings_BuddiesBlocked"));
    auto *button = new QPushButton(&page);
    button->setObjectName(QStringLiteral("Blocker_Settings_RemoveBlocked"));
    plugin()->setSttingsUi(&page);
    // The blocked list is filled when the page is bound: one row, for ann.
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    button->click();
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    // The list widget is deleted with its page while the plug-in still holds the binding.
    delete list;
    toggle(addContact(bob), QStringLiteral("Block buddy"));
    // With the list gone the click removes nothing: bob stays blocked.
    button->click();
    QVERIFY(blocking()->isBlocked(m_me, bob));
}

// Switched off and on again in the Preferences' plug-in list, the blocker works as it did: the
// contact it blocked is still blocked and listed on its page, its menu offers its entries
// once, and unblocking tells the protocol as blocking did and lets the contact's messages
// through.
void TestBlocker::switchedOffAndOnInPreferences()
{
    const VeskBuddyContact contact = addContact(ann);
    toggle(contact, QStringLiteral("Block buddy"));
    // The protocol's service hears of it once for each of its accounts.
    const int told = m_block->calls.size();
    QCOMPARE(told, 2);
    const QStringList entries = menu({contact});
    QCOMPARE(entries.value(0), QStringLiteral("Unblock buddy"));

    // The settings window's instance is deleted when the test leaves, on failure too.
    const auto closeWindow = qScopeGuard([] { delete VeskSettingsManagerWindow::instance; });
    const QString name = plugin()->friendlyName();
    QVERIFY(vesk_switchPluginInPreferences(name, false));
    QVERIFY(vesk_switchPluginInPreferences(name, true));
    // The plug-in rejoins the bus when switched on, so the recorders reconnect behind it.
    listen();

    QVERIFY(blocking()->isBlocked(m_me, ann));
    // The entries appear once, not doubled by the second start.
    QCOMPARE(menu({contact}), entries);
    VeskSettingsManagerWindow::getInstance()->openSection(name);
    auto *blocked = VeskSettingsManagerWindow::getInstance()->widget()->findChild<QListWidget *>(
        QStringLiteral("Blocker_Settings_BuddiesBlocked"));
    QVERIFY(blocked);
    QCOMPARE(blocked->count(), 1);
    QCOMPARE(blocked->item(0)->text(), QStringLiteral("Test:ann@host"));

    const int calls = m_block->calls.size();
    toggle(contact, QStringLiteral("Unblock buddy"));
    // After the restart the service is told of the unblock once per account, no more.
    QCOMPARE(m_block->calls.size(), calls + told);
    QVERIFY(!blocking()->isBlocked(m_me, ann));
    event(QStringLiteral("message"), ann);
    QCOMPARE(passed(), QStringList {QStringLiteral("message ann@host")});
}

VESK_TEST_MAIN(TestBlocker)
#include "tst_blocker.moc"
