/*
 * Tests the plug-in manager's named-signal bus with VeskBusRecorder objects. Each recorder is
 * entered in the plug-in table and connected to a signal that one recorder, the owner, registers;
 * the shared call log is checked after each emission. init creates the manager and a fresh log,
 * and the owner registers message_received with a string and an int argument. cleanup deletes the
 * manager first and then the recorders. Most tests give a recorder a reaction that rewrites the
 * arguments or changes the bus from inside a call, then compare the order and arguments the log
 * holds.
 */
#include "vesktest.h"

#include "veskbusrecorder.h"
#include "veskcoreplugin.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpluginaction.h"

#include <stdexcept>

// The named-signal bus: who is called, in which order, with which arguments.
class TestPluginBus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dispatchOrder();
    void rewrittenArgumentsCarryForward();
    void absentReceiverIsPruned();
    void removedReceiverLosesConnections();
    void connectRules();
    void registerTwiceKeepsFirstRecord();
    void argumentsReachReceiversUnchecked();
    void nestedEmissionRunsToItsEnd();
    void receiversChangingTheBusMidDispatch();
    void unregisterDuringDispatch();
    void throwingReceiverDoesNotStopDispatch();
    void receiverWithItsPluginBaseSecond();

private:
    // Reads the private static pointer directly, so it only points at a live object between init,
    // which creates the manager, and cleanup, which deletes it.
    VeskPluginManagerPrivate *bus() const { return VeskPluginManagerPrivate::instance; }
    // A recorder entered in the plug-in table, sharing the test's log.
    VeskBusRecorder *plugin(const QString &name);

    // One log shared by every recorder of a test, so the order of calls across receivers can be
    // read from a single list; init replaces it for each test.
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    // Recorders made through plugin(); cleanup deletes them once the manager is gone.
    QList<VeskBusRecorder *> m_plugins;
    // The recorder that registers message_received in init, and so the owner id every test emits
    // from.
    VeskBusRecorder *m_owner = nullptr;
};

// The one signal the tests register and emit; its text also appears in the warning the
// throwing-receiver test expects.
static const QString signalName = QStringLiteral("message_received");

VeskBusRecorder *TestPluginBus::plugin(const QString &name)
{
    // Built on the shared log, so its calls land in the same list as every other recorder's.
    auto *recorder = new VeskBusRecorder(name, m_log);
    // Being in the table is what lets the bus call it; connecting does not need it, as
    // connectRules shows.
    recorder->enterTable();
    m_plugins.append(recorder);
    return recorder;
}

void TestPluginBus::init()
{
    // Creates the manager, and with it the private instance that bus() returns.
    VeskPluginManager::getInstance();
    // A fresh log, so no calls from the previous test remain.
    m_log = std::make_shared<VeskBusRecorder::Log>();
    m_owner = plugin(QStringLiteral("Owner"));
    // The owner declares a string and an int, but emissions are not checked against them, as
    // argumentsReachReceiversUnchecked shows.
    m_owner->signalRegister(signalName, {VeskArg::String, VeskArg::Int});
}

void TestPluginBus::cleanup()
{
    // Deleting the manager must clear both static instance pointers, which the next two checks
    // require; the next init then builds a new one.
    delete VeskPluginManager::instance;
    QVERIFY(!VeskPluginManager::instance);
    QVERIFY(!VeskPluginManagerPrivate::instance);
    qDeleteAll(m_plugins);
    // Cleared so that the next test's list holds only its own recorders.
    m_plugins.clear();
}

void TestPluginBus::dispatchOrder()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    VeskBusRecorder *gui = plugin(QStringLiteral("__VeskPluginGui"));
    VeskBusRecorder *roster = plugin(QStringLiteral("__VeskPluginRoster"));
    // The core plug-in has no members to connect; a recorder takes its place in the table.
    VeskBusRecorder *core = plugin(QStringLiteral("__VeskPluginCore"));

    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(gui->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(roster->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(core->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(gui->connectTo(QStringLiteral("Owner"), signalName, true));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName, true));

    // The expected list gives the dispatch order, not the connection order: ordinary receivers A
    // and B in the order they connected, then the GUI, roster and core recorders, and the owner
    // last. Entries ending in /2 come from connections made with true. The GUI's /2 entry comes
    // before its plain one, and the owner appears only once, under the /2 connection it made last.
    m_owner->signalEmit(signalName, {VeskArg("hello"), VeskArg(1)});
    const QStringList expected {
        "A", "B", "__VeskPluginGui/2", "__VeskPluginGui", "__VeskPluginRoster", "__VeskPluginCore", "Owner/2"};
    QCOMPARE(m_log->size(), expected.size());
    // order() lists every receiver in the shared log, not only A's own calls.
    QCOMPARE(a->order(), expected);
    // Every receiver is told the owner's id, whichever plug-in it is.
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log))
        QCOMPARE(call.ownerId, QStringLiteral("Owner"));
}

void TestPluginBus::rewrittenArgumentsCarryForward()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    VeskBusRecorder *gui = plugin(QStringLiteral("__VeskPluginGui"));
    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(gui->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    // A changes the first argument and adds a third; later receivers must see both changes.
    a->reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        args[0] = VeskArg(QStringLiteral("rewritten"));
        args.append(VeskArg(true));
    };
    // The GUI recorder drops the added bool again, so the owner, called last, gets two arguments.
    gui->reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) { args.removeLast(); };

    const QList<VeskArg> emitted {VeskArg("original"), VeskArg(7)};
    m_owner->signalEmit(signalName, emitted);

    // The entries are A, B, GUI and owner. A logged the arguments as they were emitted, B the
    // three that A left, and the owner the two that the GUI left, with the first still rewritten.
    QCOMPARE(m_log->size(), 4);
    QCOMPARE(m_log->at(0).args.at(0).toString(), QStringLiteral("original"));
    QCOMPARE(m_log->at(1).receiver, QStringLiteral("B"));
    QCOMPARE(m_log->at(1).args.size(), 3);
    QCOMPARE(m_log->at(1).args.at(0).toString(), QStringLiteral("rewritten"));
    QCOMPARE(m_log->at(2).receiver, QStringLiteral("__VeskPluginGui"));
    QCOMPARE(m_log->at(3).receiver, QStringLiteral("Owner"));
    QCOMPARE(m_log->at(3).args.size(), 2);
    QCOMPARE(m_log->at(3).args.at(0).toString(), QStringLiteral("rewritten"));
    // The emitter's own list keeps what it sent.
    QCOMPARE(emitted.at(0).toString(), QStringLiteral("original"));
    QCOMPARE(emitted.size(), 2);
}

void TestPluginBus::absentReceiverIsPruned()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName, true));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));

    // A leaves the table while still connected, so the next emission skips it.
    a->leaveTable();
    m_owner->signalEmit(signalName, {});
    QCOMPARE(a->order(), QStringList {"B"});

    // Back in the table, A must connect again: the emission dropped both its connections.
    a->enterTable();
    m_log->clear();
    m_owner->signalEmit(signalName, {});
    QCOMPARE(a->order(), QStringList {"B"});
}

void TestPluginBus::removedReceiverLosesConnections()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("app_initialized")));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));

    // Removes A's connections to every owner, including the core plug-in's app_initialized, while
    // A stays in the table.
    bus()->removeSignalReceiver(a);
    m_owner->signalEmit(signalName, {});
    bus()->emitCoreSignal(QStringLiteral("app_initialized"), {});
    // Neither the owner's signal nor the core signal reaches A; only B is logged.
    QCOMPARE(a->order(), QStringList {"B"});
}

void TestPluginBus::connectRules()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    // A second identical connect succeeds but adds no second call, as the single A below shows.
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    // Connecting fails for a signal the owner never registered and for an owner id that is not in
    // the table.
    QVERIFY(!a->connectTo(QStringLiteral("Owner"), QStringLiteral("not_registered")));
    QVERIFY(!a->connectTo(QStringLiteral("Nobody"), signalName));

    m_owner->signalEmit(signalName, {});
    QCOMPARE(a->order(), QStringList {"A"});

    a->disconnectFrom(QStringLiteral("Owner"), signalName, true); // not connected: nothing happens
    a->disconnectFrom(QStringLiteral("Owner"), signalName);
    m_log->clear();
    m_owner->signalEmit(signalName, {});
    QVERIFY(m_log->isEmpty());

    // A receiver need not be in the table to connect, only to be called.
    VeskBusRecorder later(QStringLiteral("Later"), m_log);
    QVERIFY(later.connectTo(QStringLiteral("Owner"), signalName));
    later.enterTable();
    m_owner->signalEmit(signalName, {});
    later.leaveTable();
    QCOMPARE(a->order(), QStringList {"Later"});

    // Neither an owner outside the table nor an unregistered name emits anything.
    m_log->clear();
    VeskBusRecorder outsider(QStringLiteral("Outsider"), m_log);
    outsider.signalRegister(signalName, {});
    // The outsider is not in the table, so its registration records nothing.
    QVERIFY(outsider.getRegisteredSignals().isEmpty());
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    m_owner->signalEmit(QStringLiteral("not_registered"), {});
    // Emitting under the outsider's id calls no one, even though A is connected to Owner's signal
    // of the same name.
    bus()->signalEmit(QStringLiteral("Outsider"), signalName, {});
    QVERIFY(m_log->isEmpty());
}

void TestPluginBus::registerTwiceKeepsFirstRecord()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    // Registering the same name again with other argument types adds a second entry to the
    // plug-in's list, while the bus keeps the first record, so A's connection survives.
    m_owner->signalRegister(signalName, {VeskArg::Bool});
    QCOMPARE(m_owner->getRegisteredSignals(), QStringList({signalName, signalName}));
    m_owner->signalEmit(signalName, {});
    QCOMPARE(a->order(), QStringList {"A"});

    // One unregister removes the bus record, so connecting fails, yet the plug-in's own list still
    // holds both entries.
    m_owner->signalUnregister(signalName);
    QVERIFY(!a->connectTo(QStringLiteral("Owner"), signalName));
    QCOMPARE(m_owner->getRegisteredSignals().size(), 2);
}

void TestPluginBus::argumentsReachReceiversUnchecked()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    // Three arguments that do not match the registered string and int, then none at all: both
    // emissions reach A as given.
    m_owner->signalEmit(signalName, {VeskArg(1.5), VeskArg("x"), VeskArg(true)});
    m_owner->signalEmit(signalName, {});
    QCOMPARE(m_log->size(), 2);
    QCOMPARE(m_log->at(0).args.size(), 3);
    QCOMPARE(m_log->at(0).args.at(0).getType(), VeskArg::Double);
    QVERIFY(m_log->at(1).args.isEmpty());
}

void TestPluginBus::nestedEmissionRunsToItsEnd()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    // Counts A's calls so that only the first one emits again, which keeps the nesting to one
    // level.
    int depth = 0;
    a->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        if (depth++ == 0)
            m_owner->signalEmit(signalName, {VeskArg("inner")});
        args = {VeskArg("outer rewritten")};
    };

    // Trace: A, called for the outer emission, emits the inner one. A is logged again and rewrites
    // the inner list, so B and Owner get "outer rewritten" in the inner dispatch. Back in the
    // outer call, A rewrites its own list and B and Owner are called again. The inner emission
    // finishes before the outer one resumes.
    m_owner->signalEmit(signalName, {VeskArg("outer")});
    QCOMPARE(a->order(), QStringList({"A", "A", "B", "Owner", "B", "Owner"}));
    QCOMPARE(m_log->at(2).args.at(0).toString(), QStringLiteral("outer rewritten"));
    QCOMPARE(m_log->at(5).args.at(0).toString(), QStringLiteral("outer rewritten"));
}

void TestPluginBus::receiversChangingTheBusMidDispatch()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    VeskBusRecorder *c = plugin(QStringLiteral("C"));
    VeskBusRecorder *d = plugin(QStringLiteral("D"));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(c->connectTo(QStringLiteral("Owner"), signalName));
    a->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        b->disconnectFrom(QStringLiteral("Owner"), signalName); // still called in this dispatch
        c->leaveTable(); // skipped, and its connection dropped
        QVERIFY(d->connectTo(QStringLiteral("Owner"), signalName)); // only for the next dispatch
    };

    m_owner->signalEmit(signalName, {});
    // C was skipped and D was not yet called, so only A and B are logged.
    QCOMPARE(a->order(), QStringList({"A", "B"}));

    a->reaction = nullptr;
    // C returns to the table, but its connection was dropped; B was disconnected, so only A and
    // the new D remain.
    c->enterTable();
    m_log->clear();
    m_owner->signalEmit(signalName, {});
    QCOMPARE(a->order(), QStringList({"A", "D"}));
}

void TestPluginBus::unregisterDuringDispatch()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    VeskBusRecorder *c = plugin(QStringLiteral("C"));
    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(c->connectTo(QStringLiteral("Owner"), signalName));
    // The record goes away while its dispatch runs; B then leaves the table, so the
    // dispatch has a connection to drop from a record that no longer exists.
    a->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        m_owner->signalUnregister(signalName);
        b->leaveTable();
    };

    m_owner->signalEmit(signalName, {});
    // With the record gone, the dispatch still skips B, calls C and ends with the owner.
    QCOMPARE(a->order(), QStringList({"A", "C", "Owner"}));
    // The signal is no longer registered, so a new connect fails.
    QVERIFY(!a->connectTo(QStringLiteral("Owner"), signalName));
}

void TestPluginBus::throwingReceiverDoesNotStopDispatch()
{
    VeskBusRecorder *a = plugin(QStringLiteral("A"));
    VeskBusRecorder *b = plugin(QStringLiteral("B"));
    QVERIFY(m_owner->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(a->connectTo(QStringLiteral("Owner"), signalName));
    QVERIFY(b->connectTo(QStringLiteral("Owner"), signalName));
    // A rewrites its list, then reads an argument as the wrong type.
    a->reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        args[0] = VeskArg("half done");
        // at(1) holds the int 3, so reading it as a string throws.
        args.at(1).toString();
    };

    // Declares the warning the bus prints when A throws; QTest fails the test if no matching
    // message arrives.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("receiver A of signal message_received of Owner threw:.*"
                                            "invalid conversion from VeskArg::Int to VeskArg::String"));
    m_owner->signalEmit(signalName, {VeskArg("text"), VeskArg(3)});
    // B and the owner are still called after A throws.
    QCOMPARE(a->order(), QStringList({"A", "B", "Owner"}));
    // What the failing receiver had changed does not travel on.
    QCOMPARE(m_log->at(1).args.at(0).toString(), QStringLiteral("text"));
}

// A plug-in that is a QObject first, as one with its own slots must be: its plug-in base
// lies past the start of the object, so every member pointer it hands out is adjusted.
class QObjectFirstPlugin : public QObject, public VeskBusRecorder
{
public:
    // Given the recorder name Later and the shared log; QObject is the first base, so the plug-in
    // base is placed after it.
    QObjectFirstPlugin(std::shared_ptr<VeskBusRecorder::Log> log)
        : VeskBusRecorder(QStringLiteral("Later"), std::move(log))
    { }
    void own(const QString &ownerId, QList<VeskArg> &args)
    {
        // Records the owner id the bus passes, which shows that the adjusted member pointer
        // reached this object.
        ownerIds.append(ownerId);
        seen.append(args.value(0).toString());
    }
    // Takes no owner id, which matches the member type VeskPluginAction calls.
    void act(QList<VeskArg> &args) { seen.append(args.value(0).toString()); }
    bool connectOwn(const QString &ownerId, const QString &signal)
    {
        // Casting the derived member pointer to Slot keeps the offset to the plug-in base, so the
        // bus can call it through a VeskPlugin pointer.
        return slotConnect(ownerId, signal, static_cast<Slot>(&QObjectFirstPlugin::own));
    }
    QStringList ownerIds;
    QStringList seen;
};

void TestPluginBus::receiverWithItsPluginBaseSecond()
{
    QObjectFirstPlugin later(m_log);
    // Checks the premise: the plug-in base address differs from the object's, so the calls below
    // go through an adjusted pointer.
    QVERIFY(static_cast<void *>(static_cast<VeskPlugin *>(&later)) != static_cast<void *>(&later));
    later.enterTable();
    QVERIFY(later.connectOwn(QStringLiteral("Owner"), signalName));

    m_owner->signalEmit(signalName, {VeskArg("through the bus"), VeskArg(1)});
    QCOMPARE(later.ownerIds, QStringList {QStringLiteral("Owner")});

    // The action holds the object, the member and the argument list; calling it runs act with
    // those arguments.
    VeskPluginAction action(&later, static_cast<VeskPluginAction::Member>(&QObjectFirstPlugin::act),
                            {VeskArg("through an action")});
    action();
    QCOMPARE(later.seen, QStringList({"through the bus", "through an action"}));
    // Leaves the table before the stack object is destroyed at the end of the test.
    later.leaveTable();
}

VESK_TEST_MAIN(TestPluginBus)
#include "tst_pluginbus.moc"
