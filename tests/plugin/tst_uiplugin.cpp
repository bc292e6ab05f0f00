/*
 * Tests a UI plug-in's window handling against a recorder that stands in for the GUI plug-in on
 * the bus. Before each test, init puts a fresh Parlavox into the plug-in manager's private map and
 * creates the recorder under the GUI plug-in's name; cleanup deletes the manager, the recorder and
 * the plug-in. loadWithGui enters the recorder in the table, registers its change signal, loads
 * the plug-in and connects the recorder to the four UI signals. Tests then read what the plug-in
 * emitted from the recorder's log, or emit changes back through the recorder to a Receiver.
 */
#include "vesktest.h"

#include "veskbusrecorder.h"
#include "veskguieventsreceiver.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskuiplugin.h"

namespace {
// Minimal concrete UI plug-in: only the name and version carry values, and the name is what the
// tests expect as owner id and first argument.
class Parlavox : public VeskUIPlugin
{
public:
    QString name() const override { return QStringLiteral("Parlavox"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 1; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
};

// Records each callback as one string, so a single list comparison checks both the order and the
// content of all calls.
class Receiver : public VeskGuiEventsReceiver
{
public:
    void guiValueChanged(QString guiName, QString widget, VeskArg value) override
    {
        // The value goes through toString, so the change VeskArg("7") on "volume" becomes "changed
        // Settings volume 7".
        calls.append(QStringLiteral("changed %1 %2 %3").arg(guiName, widget, value.toString()));
    }
    void guiClosed(QString guiName) override { calls.append(QStringLiteral("closed ") + guiName); }

    QStringList calls;
};

// Test data; no static initialiser reads it.
const QStringList uiSignals {"load_plugin_gui", "close_plugin_gui", "gui_plugin_set_widget_value",  // clazy:exclude=non-pod-global-static
                             "gui_plugin_set_widget_attribute"};
} // namespace

// A UI plug-in and its windows, against a GUI plug-in that only records and reports.
class TestUiPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadNeedsTheGuiPlugin();
    void windowsAreDrivenOverTheBus();
    void changesReachTheirReceiver();
    void emptyHandle();

private:
    // Enters the fake GUI plug-in with its change signal and loads the UI plug-in.
    void loadWithGui();

    Parlavox *m_plugin = nullptr;
    VeskBusRecorder *m_gui = nullptr;
};

void TestUiPlugin::init()
{
    m_plugin = new Parlavox;
    m_gui = new VeskBusRecorder(QStringLiteral("__VeskPluginGui"));
    // Inserted directly by plugin id, so connectTo in loadWithGui can reach the plug-in without a
    // separate load step.
    VeskPluginManager::getInstance()->d->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
}

void TestUiPlugin::cleanup()
{
    // The manager goes first, while the plug-in its map points at is still alive.
    delete VeskPluginManager::instance;
    delete m_gui;
    delete m_plugin;
}

void TestUiPlugin::loadWithGui()
{
    m_gui->enterTable();
    // Five arguments, matching what the change lambda emits: plugin name, gui name, widget,
    // receiver pointer and value.
    m_gui->signalRegister(QStringLiteral("plugin_gui_changed_widget_value"),
                          {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::Pointer, VeskArg::Undefined});
    QVERIFY(m_plugin->load());
    // The GUI plug-in listens to every plug-in with the service "gui".
    for (const QString &signal : uiSignals)
        QVERIFY(m_gui->connectTo(m_plugin->getPluginId(), signal));
}

void TestUiPlugin::loadNeedsTheGuiPlugin()
{
    const QList<VeskService> services = m_plugin->getProvidedServices();
    QCOMPARE(services.size(), 1);
    QCOMPARE(services.first().getService(), QStringLiteral("gui"));
    QCOMPARE(services.first().getDisplay(), QStringLiteral("gui"));
    QVERIFY(services.first().getProtocol().isEmpty());

    // With no GUI plug-in in the table, load fails, yet the four UI signals are already
    // registered, in the order of uiSignals.
    QVERIFY(!m_plugin->load());
    QCOMPARE(m_plugin->getRegisteredSignals(), uiSignals);
    loadWithGui();
}

void TestUiPlugin::windowsAreDrivenOverTheBus()
{
    loadWithGui();
    Receiver receiver;
    void *const r = &receiver;

    VeskGui gui = m_plugin->createGui(QStringLiteral("Settings"), &receiver);
    QVERIFY(gui.isValid());
    QVERIFY(!gui.isClosed());
    QCOMPARE(gui.getReceiver(), &receiver);
    QCOMPARE(gui.getGuiName(), QStringLiteral("Settings"));
    // Creating a window emits exactly one message, carrying owner name, gui name and the receiver
    // as an untyped pointer.
    QCOMPARE(m_gui->log->size(), 1);
    QCOMPARE(m_gui->log->last().ownerId, QStringLiteral("Parlavox"));
    QList<VeskArg> args = m_gui->log->last().args;
    QCOMPARE(args.size(), 3);
    QCOMPARE(args.at(0).toString(), QStringLiteral("Parlavox"));
    QCOMPARE(args.at(1).toString(), QStringLiteral("Settings"));
    QCOMPARE(args.at(2).toPointer(), r);

    gui.show();
    args = m_gui->log->last().args;
    // Attribute messages carry six arguments: an empty widget name for show, the receiver, the
    // attribute code and a typed value.
    QCOMPARE(args.size(), 6);
    QCOMPARE(args.at(2).toString(), QString());
    QCOMPARE(args.at(3).toPointer(), r);
    QCOMPARE(args.at(4).toInt(), int(VeskGuiWidgetAttribute::Show));
    QCOMPARE(args.at(5).getType(), VeskArg::Bool);
    QVERIFY(args.at(5).toBool());

    gui.setStyleSheet(QStringLiteral("color: red"));
    args = m_gui->log->last().args;
    QCOMPARE(args.at(4).toInt(), int(VeskGuiWidgetAttribute::StyleSheet));
    QCOMPARE(args.at(5).toString(), QStringLiteral("color: red"));

    gui.setWidgetValue(QStringLiteral("name"), VeskArg(42));
    args = m_gui->log->last().args;
    QCOMPARE(args.size(), 5);
    QCOMPARE(args.at(2).toString(), QStringLiteral("name"));
    QCOMPARE(args.at(4).toInt(), 42);

    gui.close();
    // Five messages in all: create, show, style sheet, widget value and close.
    QCOMPARE(m_gui->log->size(), 5);
    args = m_gui->log->last().args;
    QCOMPARE(args.size(), 3);
    QCOMPARE(args.at(1).toString(), QStringLiteral("Settings"));
    // close only sends the request; the handle counts as closed once setClosed is called.
    QVERIFY(!gui.isClosed());
    gui.setClosed();
    QVERIFY(gui.isClosed());
}

void TestUiPlugin::changesReachTheirReceiver()
{
    loadWithGui();
    Receiver receiver;
    const auto change = [&](const QString &plugin, const QString &widget, const VeskArg &value) {
        m_gui->signalEmit(
            QStringLiteral("plugin_gui_changed_widget_value"),
            {VeskArg(plugin), VeskArg("Settings"), VeskArg(widget), VeskArg(static_cast<void *>(&receiver)), value});
    };
    // "close" on MainWindow becomes guiClosed and "open" becomes an ordinary value change; the
    // change named "Other" is dropped, as the expected list shows.
    change(QStringLiteral("Parlavox"), QStringLiteral("MainWindow"), VeskArg("close"));
    change(QStringLiteral("Parlavox"), QStringLiteral("MainWindow"), VeskArg("open"));
    change(QStringLiteral("Parlavox"), QStringLiteral("volume"), VeskArg("7"));
    change(QStringLiteral("Other"), QStringLiteral("MainWindow"), VeskArg("close"));
    QCOMPARE(receiver.calls,
             QStringList({"closed Settings", "changed Settings MainWindow open", "changed Settings volume 7"}));

    // A short or receiver-less change goes nowhere.
    m_gui->signalEmit(QStringLiteral("plugin_gui_changed_widget_value"), {VeskArg("Parlavox")});
    m_gui->signalEmit(
        QStringLiteral("plugin_gui_changed_widget_value"),
        {VeskArg("Parlavox"), VeskArg("Settings"), VeskArg("x"), VeskArg(static_cast<void *>(nullptr)), VeskArg(1)});
    // Still three calls, since both the one-argument change and the change with a null receiver
    // were ignored.
    QCOMPARE(receiver.calls.size(), 3);
}

void TestUiPlugin::emptyHandle()
{
    loadWithGui();
    // A default handle is invalid, and close and show on it emit nothing.
    VeskGui gui;
    QVERIFY(!gui.isValid());
    QVERIFY(!gui.isClosed());
    QVERIFY(!gui.getReceiver());
    gui.close();
    gui.show();
    QVERIFY(m_gui->log->isEmpty());

    // A handle without a receiver opens nothing it could close.
    VeskGui orphan(nullptr, m_plugin, QStringLiteral("Settings"));
    // Valid even without a receiver, but its close still emits nothing.
    QVERIFY(orphan.isValid());
    orphan.close();
    QVERIFY(m_gui->log->isEmpty());
}

VESK_TEST_MAIN(TestUiPlugin)
#include "tst_uiplugin.moc"
