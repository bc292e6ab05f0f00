#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskactionrecorder.h"
#include "veskbuddycontact.h"
#include "veskbuddymeta.h"
#include "veskbusrecorder.h"
#include "veskcontextmenu.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QAbstractProxyModel>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QScopeGuard>

#include <memory>

namespace {

// The view's index of the entry, searched through the whole tree.
QModelIndex indexOf(QAbstractItemModel *model, const VeskBuddy &buddy, const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        QModelIndex source = index;
        if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
            source = proxy->mapToSource(index);
        const VeskRosterItem *item = VeskRosterModel::itemOf(source);
        if (item && item->getBuddy() == buddy)
            return index;
        const QModelIndex inner = indexOf(model, buddy, index);
        if (inner.isValid())
            return inner;
    }
    return QModelIndex();
}

} // namespace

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
    void metaOfThree();
    void linkWords_data();
    void linkWords();
    void unloadedPluginEntryRunsNothing();
    void mainWindowMenus();

private:
    VeskBuddyContact addContact(const QString &id, const QString &group = QStringLiteral("G"),
                                const QString &meta = QString());
    // Selects the entries in the roster view and asks for its menu.
    void requestMenu(const QList<VeskBuddy> &buddies);

    std::unique_ptr<VeskGuiFixture> m_world;
    VeskAccountConnection *m_account = nullptr;
    // Goes after the world, which still speaks to its receivers when it ends.
    std::unique_ptr<VeskBusRecorder> m_other;
};

void TestGuiMenus::init()
{
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    m_world->accounts().protocol().features = 0x5F;
}

void TestGuiMenus::cleanup()
{
    m_world.reset();
    if (m_other)
        m_other->leaveTable();
    m_other.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskBuddyContact TestGuiMenus::addContact(const QString &id, const QString &group, const QString &meta)
{
    return VeskRoster::getInstance()->addContact(
        m_account, id, id, m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        group, meta, VeskSubscriptionType());
}

void TestGuiMenus::requestMenu(const QList<VeskBuddy> &buddies)
{
    VeskRosterView *view = VeskRosterView::getInstance();
    m_world->plugin->helper->updateRosterViewNow();
    view->expandAll();
    view->selectionModel()->clearSelection();
    for (const VeskBuddy &buddy : buddies) {
        const QModelIndex index = indexOf(view->model(), buddy);
        QVERIFY(index.isValid());
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &event);
}

void TestGuiMenus::noSelectionShowsNothing()
{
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
    VeskPluginManagerPrivate::instance->pluginsById.insert(voip.name(), &voip);
    m_world->accounts().protocol().addService(
        VeskService(QStringLiteral("voip"), QStringLiteral("Voice"), QString(), QStringLiteral("Test"), voip.action()));
    const VeskBuddyContact a = addContact(QStringLiteral("a"));
    // A plug-in adds its own entry before the standard ones.
    m_other = std::make_unique<VeskBusRecorder>(QStringLiteral("Other"));
    VeskBusRecorder &other = *m_other;
    other.enterTable();
    QVERIFY(other.connectTo(QStringLiteral("__VeskPluginGui"), QStringLiteral("context_menu_requested")));
    other.reaction = [](VeskBusRecorder *self, const QString &, QList<VeskArg> &args) {
        auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
        if (menu->getId() == QLatin1String("roster_contact_items"))
            menu->addAction(QStringLiteral("Plugged"), QString(), VeskPluginAction(), {});
        (void)self;
    };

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
    QCOMPARE(modals.seenMenus.first().texts.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    QCOMPARE(modals.seenMenus.first().position, QPoint(40, 50));
    QCOMPARE(voip.calls.size(), 1);
    QCOMPARE(voip.calls.first().size(), 1);
    QCOMPARE(voip.calls.first().first().toBuddy(), VeskBuddy(a));

    // An entry given no arguments gets the selection: the notification mark is set.
    modals.enqueueMenu(VeskScriptedModals::pick({QStringLiteral("Notify when user become available")}));
    requestMenu({a});
    QVERIFY(VeskBuddyContact(a).getAttribs().contains(QStringLiteral("notify_when_available")));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({a});
    QVERIFY(modals.seenMenus.last().texts.contains(QStringLiteral("Cancel notify when user become available")));
    VeskPluginManagerPrivate::instance->pluginsById.remove(voip.name());
}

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
    const VeskBuddy first = VeskRoster::getInstance()->addGroup(QStringLiteral("First"));
    const VeskBuddy second = VeskRoster::getInstance()->addGroup(QStringLiteral("Second"));
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({first});
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({second});
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({first, second});
    QCOMPARE(modals.seenMenus.size(), 2); // several groups: nothing to show
    QCOMPARE(modals.seenMenus.at(0).texts, (QStringList {QStringLiteral("Rename"), QStringLiteral("Down")}));
    QCOMPARE(modals.seenMenus.at(1).texts, (QStringList {QStringLiteral("Rename"), QStringLiteral("Up")}));
}

void TestGuiMenus::metaOfThree()
{
    VeskScriptedModals modals;
    const VeskBuddyContact a = addContact(QStringLiteral("a"), QStringLiteral("G"), QStringLiteral("M"));
    addContact(QStringLiteral("b"), QStringLiteral("G"), QStringLiteral("M"));
    addContact(QStringLiteral("c"), QStringLiteral("G"), QStringLiteral("M"));
    const VeskBuddyMeta meta(a.getParent());
    QVERIFY(meta.isValid());
    QCOMPARE(meta.childCount(), 3);
    const QString current = meta.getCurrentBuddy().getDisplay();
    modals.enqueueMenu(VeskScriptedModals::dismiss());
    requestMenu({meta});
    QCOMPARE(modals.seenMenus.size(), 1);
    const QStringList texts = modals.seenMenus.first().texts;
    QCOMPARE(texts.at(0), current);
    QCOMPARE(texts.at(1), QStringLiteral("-"));
    QCOMPARE(texts.at(2), QStringLiteral("Edit")); // the member's own "Rename" is left out
    const int split = texts.indexOf(QStringLiteral("Split"));
    QCOMPARE(texts.at(split - 1), QStringLiteral("Rename"));
    QCOMPARE(texts.at(split + 1), QStringLiteral("Remove"));
    QCOMPARE(texts.at(split + 2), QStringLiteral("-"));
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
    QTest::newRow("not at the start") << QStringLiteral("xhttp://x.org") << QStringList() << QStringList();
    QTest::newRow("sftp") << QStringLiteral("sftp://x.org ftps://y.org") << QStringList() << QStringList();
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
    auto *menu = new VeskContextMenu(QStringLiteral("x"), QString(), QString(), {});
    m_world->plugin->addBuddyMenu(menu, a, false);
    QStringList shown;
    QStringList opened;
    for (VeskAction *entry : menu->actionList()) {
        if (entry->getLabel().startsWith(QStringLiteral("Open link"))) {
            shown << entry->getLabel().replace(QStringLiteral("&&"), QStringLiteral("&"));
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
    const auto request = [this](const QString &id) {
        auto *menu = new VeskContextMenu(id, QString(), QString(), {});
        QList<VeskArg> args {VeskArg(static_cast<void *>(menu)), VeskArg(7), VeskArg(8)};
        m_world->plugin->showContextMenu(QStringLiteral("__VeskPluginGui"), args);
    };
    request(QStringLiteral("accounts_menu"));
    request(QStringLiteral("vesk_status_menu"));
    const QStringList shown = m_world->mainWindow->calls.filter(QStringLiteral("contextMenu"));
    QCOMPARE(shown,
             (QStringList {QStringLiteral("contextMenu accounts_menu -1 -1"),
                           QStringLiteral("contextMenu vesk_status_menu 7 8")}));
    QVERIFY(modals.seenMenus.isEmpty()); // neither reached the roster view
}

QTEST_MAIN(TestGuiMenus)
#include "tst_guimenus.moc"
