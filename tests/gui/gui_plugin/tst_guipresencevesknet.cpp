/*
 * Qt Test suite that runs the GUI plug-in against a veskd server started on the local machine for
 * each test. init builds the GUI fixture and the server, points the protocol plug-in at the
 * server's port, registers the plug-in with the plug-in manager's private tables, and attaches a
 * bus recorder to the plug-in core's post_notification. cleanup undoes these steps and closes
 * leftover windows. Each test creates accounts through addAccount, polls roster and presence state
 * with timeouts, and checks the recorded notification kinds that kinds() returns.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskstyledchat.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTimer>

#include <memory>

// The GUI plug-in over the home network: two accounts of one profile on veskd, each in
// the other's roster, so what one does reaches the other through the server.
class TestGuiPresenceVeskNet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contactsPresenceReachesTheGui();
    void wrongPasswordOpensTheLoginFailedWindow();

private:
    // Creates an account with this uid as both id and name, using a deep copy of the plug-in's
    // first account setting with "Vesk" selected, and an Available presence with no description.
    VeskAccountConnection *addAccount(const QString &uid, const QString &password);
    // Returns the first argument of every recorded call as a string, in the order the calls were
    // recorded.
    QStringList kinds() const;

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<Veskd> m_server;
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Deleted in cleanup once it has been unregistered, unloaded and removed from the manager.
    VeskProtocolPlugin *m_plugin = nullptr;
};

void TestGuiPresenceVeskNet::init()
{
    m_world = std::make_unique<VeskGuiFixture>();
    m_server = std::make_unique<Veskd>();
    QVERIFY(m_server->listen());
    m_plugin = VeskProtocolPlugin::getInstance();
    // Every account created later connects to this local server and not to a configured host.
    m_plugin->setCustomHostAndPort(QStringLiteral("127.0.0.1"), m_server->port());
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // The plug-in goes into the manager's id table by hand, is then loaded and then registered as
    // a protocol; cleanup reverses these three steps.
    manager->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
    QVERIFY(m_plugin->load());
    manager->protocolRegister(m_plugin);
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_listener->enterTable();
    // From here on, each call to the core's post_notification is logged, and kinds() reads that
    // log.
    m_listener->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification"));
}

void TestGuiPresenceVeskNet::cleanup()
{
    m_listener->leaveTable();
    m_listener.reset();
    // Closing visible dialogs and notification widgets stops a window left by one test, such as
    // the login-failed window, from being found by the next test.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && (qobject_cast<QDialog *>(widget) || widget->inherits("VeskNotifyWidget")))
            widget->close();
    }
    // The manager may already be gone, so unregistering happens only while its instance exists.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        manager->protocolUnregister(m_plugin);
        m_plugin->unload();
        manager->pluginsById.remove(m_plugin->getPluginId());
    }
    m_world.reset();
    delete m_plugin;
    m_plugin = nullptr;
    m_server.reset();
    VeskStyledChat::clear();
    // A zero wait still processes pending events, including deferred deletions that cleanup has
    // just queued.
    QTest::qWait(0);
}

VeskAccountConnection *TestGuiPresenceVeskNet::addAccount(const QString &uid, const QString &password)
{
    VeskField resource = m_plugin->getAccountSettings().value(0).deepCopy();
    resource.setSelectedId(QStringLiteral("Vesk"));
    return VeskAccountManager::getInstance()->createAccount(
        uid, uid, password, true, m_plugin, m_plugin->createPresenceWithFlag(VeskPresence::Available, QString()),
        {resource});
}

QStringList TestGuiPresenceVeskNet::kinds() const
{
    QStringList list;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_listener->log))
        list << call.args.at(0).toString();
    return list;
}

void TestGuiPresenceVeskNet::contactsPresenceReachesTheGui()
{
    const QString a = m_plugin->toFullId(QStringLiteral("ala"));
    const QString b = m_plugin->toFullId(QStringLiteral("bolek"));
    m_server->addAccount(a, QStringLiteral("secret"));
    m_server->addAccount(b, QStringLiteral("secret"));
    VeskdRosterItem itemB;
    itemB.jid = b;
    itemB.name = QStringLiteral("Bolek");
    itemB.subscription = QStringLiteral("both");
    itemB.group = QStringLiteral("Friends");
    VeskdRosterItem itemA;
    itemA.jid = a;
    itemA.name = QStringLiteral("Ala");
    itemA.subscription = QStringLiteral("both");
    itemA.group = QStringLiteral("Friends");
    // Each roster lists the other account with subscription "both", so a presence change on either
    // side reaches the other through the server.
    m_server->setRoster(a, {itemB});
    m_server->setRoster(b, {itemA});

    VeskAccountConnection *alice = addAccount(QStringLiteral("ala"), QStringLiteral("secret"));
    VeskAccountConnection *bolek = addAccount(QStringLiteral("bolek"), QStringLiteral("secret"));
    alice->setPresence(VeskPresence::Available, QString());
    bolek->setPresence(VeskPresence::Available, QString());
    // Each wait in these tests allows up to 10000 ms.
    QVERIFY(QTest::qWaitFor([&] { return alice->isLoggedIn() && bolek->isLoggedIn(); }, 10000));
    QVERIFY(QTest::qWaitFor(
        [&] { return VeskRoster::getInstance()->getContactById(b, alice).getType() == VeskBuddy::Contact; }, 10000));
    // The contact is looked up only after it has become a real contact; the checks below poll this
    // object.
    const VeskBuddyContact seen(VeskRoster::getInstance()->getContactById(b, alice));
    QVERIFY(QTest::qWaitFor([&] { return seen.getPresence().getFlag() == VeskPresence::Available; }, 10000));
    // Past the quiet period after the logins.
    QVERIFY(QTest::qWaitFor([&] { return alice->getLoginTime().msecsTo(QTime::currentTime()) > 3500; }, 10000));
    // Clearing the log after the quiet-period wait means only notifications caused by the status
    // changes below are compared.
    m_listener->log->clear();

    bolek->setPresence(VeskPresence::Away, QStringLiteral("na obiedzie"));
    QVERIFY(QTest::qWaitFor([&] { return seen.getPresence().getFlag() == VeskPresence::Away; }, 10000));
    QCOMPARE(seen.getPresence().getDescription(), QStringLiteral("na obiedzie"));
    // The order is exact: first the went-away notice, then the status change. The first call's
    // second argument is the contact's display name.
    QCOMPARE(kinds(), QStringList({"buddy_went_away", "buddy_changed_status"}));
    QCOMPARE(m_listener->log->first().args.at(1).toString(), seen.getDisplay());

    bolek->setPresence(VeskPresence::Unavailable, QString());
    QVERIFY(QTest::qWaitFor([&] { return seen.getPresence().getFlag() == VeskPresence::Unavailable; }, 10000));
    // After going unavailable, the contact carries a last_online_time attribute of string type.
    QCOMPARE(seen.getAttrib(QStringLiteral("last_online_time")).getType(), VeskArg::String);
    // Only membership is checked here, because other kinds may be posted alongside it.
    QVERIFY(kinds().contains(QStringLiteral("buddy_went_offline")));
}

void TestGuiPresenceVeskNet::wrongPasswordOpensTheLoginFailedWindow()
{
    m_server->addAccount(m_plugin->toFullId(QStringLiteral("reksio")), QStringLiteral("secret"));
    VeskAccountConnection *account = addAccount(QStringLiteral("reksio"), QStringLiteral("wrong"));
    // Finds a visible top-level window that has a button named LoginFailed_Modify. The cast on
    // nullptr gives both returns the same QWidget * type for the lambda.
    const auto failedWindow = [] {
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->isVisible() && widget->findChild<QAbstractButton *>(QStringLiteral("LoginFailed_Modify")))
                return widget;
        }
        return static_cast<QWidget *>(nullptr);
    };
    account->setPresence(VeskPresence::Available, QString());
    QVERIFY(QTest::qWaitFor([&] { return failedWindow() != nullptr; }, 10000));
    // Once that window is shown, the account must still not be logged in.
    QVERIFY(!account->isLoggedIn());
}

QTEST_MAIN(TestGuiPresenceVeskNet)

#include "tst_guipresencevesknet.moc"
