#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprotocol.h"
#include "veskscriptedpeer.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstandardpluginloader.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <memory>

namespace {
const QString coreId = QStringLiteral("__VeskPluginCore");
const QString protocolId = QStringLiteral("VeskPluginLoader.XMPP");
const QString uid = QStringLiteral("ala@vesk.example");

VeskPluginManagerPrivate *manager()
{
    return VeskPluginManager::getInstance()->d;
}

// A plug-in on the bus for the whole test.
class Listener : public VeskBusRecorder
{
public:
    Listener(const QString &name, std::shared_ptr<Log> log)
        : VeskBusRecorder(name, std::move(log))
    {
        enterTable();
    }
    ~Listener() override { leaveTable(); }
};

// The account as an earlier session left it: enabled, password remembered, server on
// loopback.
void writeAccount(quint16 port)
{
    VeskSettingsManager::getInstance()->d->writeAccount(
        uid, QStringLiteral("XMPP"),
        {VeskField::lineEdit(QString(), QStringLiteral("alias"), QStringLiteral("Ala")),
         VeskField::passwordEdit(QString(), QStringLiteral("password"), QStringLiteral("secret")),
         VeskField::checkBox(QString(), QStringLiteral("password/remember"), true),
         VeskField::checkBox(QString(), QStringLiteral("enabled"), true)},
        {VeskField::lineEdit(QString(), QStringLiteral("host"), QStringLiteral("127.0.0.1")),
         VeskField::spinBox(QString(), QStringLiteral("port"), 65535, 1, port)});
}

// What the listeners saw, one line per call: who heard what.
QStringList describe(const VeskBusRecorder::Log &log)
{
    QStringList lines;
    for (const VeskBusRecorder::Call &call : log) {
        if (call.receiver == QLatin1String("P2P")) {
            const VeskXmlNode node = call.args.at(1).toXmlNode();
            if (!node.isNull())
                lines << QStringLiteral("P2P node ") + node.name();
        } else if (call.receiver == QLatin1String("Chat")) {
            lines << QStringLiteral("Chat message %1: %2").arg(call.args.at(1).toString(), call.args.at(2).toString());
        } else if (call.receiver == QLatin1String("Chat/2")) {
            lines << QStringLiteral("Chat logged in");
        } else if (call.receiver == QLatin1String("Status")) {
            lines << QStringLiteral("Status logged out");
        }
    }
    return lines;
}
} // namespace

// An XML stream protocol built as a plug-in library, found and loaded by the standard
// loader, logging its stored account in to a scripted server on loopback.
class TestXmlStream : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stanzaReachesOtherPluginsBeforeTheProtocol();
    void brokenStreamTakesTheAccountOfflineUntilItsRetry();

private:
    // Starts the program's plug-ins as the application does, with plug-ins standing for
    // the roster (which brings enabled accounts online), the P2P core and the chat
    // windows listening, and waits for the account to have logged in.
    void startAndLogIn();

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskStandardPluginLoader> m_loader;
    std::unique_ptr<VeskScriptedPeer> m_server;
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    std::unique_ptr<Listener> m_roster;
    std::unique_ptr<Listener> m_p2p;
    std::unique_ptr<Listener> m_chat;
    std::unique_ptr<Listener> m_status;
    std::unique_ptr<Listener> m_announcements;
    VeskAccountConnection *m_account = nullptr;
};

void TestXmlStream::init()
{
    VeskTimeScale::setFactor(0.02);
    m_profile = std::make_unique<VeskProfileFixture>();
    m_loader = std::make_unique<VeskStandardPluginLoader>();
    m_server = std::make_unique<VeskScriptedPeer>();
    m_server->expect("<?xml version='1.0' encoding='UTF-8'?><stream to=\"127.0.0.1\">")
        .send("<?xml version='1.0'?><stream from='vesk.example'>\n")
        .expect("<auth user=\"ala@vesk.example\"/>")
        .send("<success/> ")
        .send("<message from='ola@vesk.example/pc'><body>Hel")
        .send("lo</body></message>");
    QVERIFY(m_server->listen());
    writeAccount(m_server->port());
}

void TestXmlStream::cleanup()
{
    // What the listeners kept may point into the protocol's library: gone before it is.
    m_announcements.reset();
    m_status.reset();
    m_chat.reset();
    m_p2p.reset();
    m_roster.reset();
    m_log.reset();
    if (VeskPluginManager::instance) {
        const QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getPlugins();
        for (_VeskPluginData *data : descriptions)
            manager()->pluginUnload(data, true);
    }
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    m_server.reset();
    m_loader.reset();
    m_profile.reset();
    m_account = nullptr;
    VeskTimeScale::setFactor(1);
}

void TestXmlStream::startAndLogIn()
{
    m_log = std::make_shared<VeskBusRecorder::Log>();
    m_roster = std::make_unique<Listener>(QStringLiteral("Roster"), m_log);
    m_roster->reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        args.at(0).toAccount()->setPresence(VeskPresence::Available, QString());
    };
    QVERIFY(m_roster->connectTo(coreId, QStringLiteral("account_enabled")));
    // Plug-ins connect to a protocol when it is announced.
    m_p2p = std::make_unique<Listener>(QStringLiteral("P2P"), m_log);
    m_chat = std::make_unique<Listener>(QStringLiteral("Chat"), m_log);
    m_status = std::make_unique<Listener>(QStringLiteral("Status"), m_log);
    m_announcements = std::make_unique<Listener>(QStringLiteral("Announcements"), m_log);
    m_announcements->reaction = [this](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        const QString id = args.at(1).toPlugin()->getPluginId();
        QVERIFY(m_p2p->connectTo(id, QStringLiteral("xml_protocol_on_node")));
        QVERIFY(m_chat->connectTo(id, QStringLiteral("message_received")));
        QVERIFY(m_chat->connectTo(id, QStringLiteral("account_logged_in"), true));
        QVERIFY(m_status->connectTo(id, QStringLiteral("account_logged_out")));
    };
    QVERIFY(m_announcements->connectTo(coreId, QStringLiteral("protocol_loaded")));

    // The standard loader scans the plug-in folders and loads the default plug-ins found.
    manager()->pluginsById.insert(m_loader->getPluginId(), m_loader.get());
    manager()->pluginLoaderRegister(m_loader.get());

    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("xmpp"));
    QVERIFY(protocol);
    QCOMPARE(protocol->getPluginId(), protocolId);
    QVERIFY(protocol->isXmlProtocol());
    m_account = VeskAccountManager::getInstance()->getAccount(uid, QStringLiteral("xmpp"));
    QVERIFY(m_account);
    QTRY_VERIFY(m_account->isLoggedIn());
}

void TestXmlStream::stanzaReachesOtherPluginsBeforeTheProtocol()
{
    startAndLogIn();
    if (QTest::currentTestFailed())
        return;

    // The protocol's onNode turns the stanza into "message_received" only after the P2P
    // core has seen it.
    QTRY_COMPARE(describe(*m_log).size(), 4);
    QCOMPARE(describe(*m_log),
             QStringList({"P2P node success", "Chat logged in", "P2P node message",
                          "Chat message ola@vesk.example/pc: Hello"}));
    QVERIFY(m_server->received(0).endsWith("<auth user=\"ala@vesk.example\"/>"));
    QCOMPARE(m_server->connectionCount(), 1);
}

void TestXmlStream::brokenStreamTakesTheAccountOfflineUntilItsRetry()
{
    startAndLogIn();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(describe(*m_log).size(), 4);
    QSignalSpy closed(m_server.get(), &VeskScriptedPeer::connectionClosed);

    m_server->sendNow("<message from='ola@vesk.example/pc'><body>x</wrong>", 0);

    // The client hangs up, the account is announced offline, and the retry logs in again
    // on a new stream, which the same script answers.
    QVERIFY(closed.wait());
    QCOMPARE(closed.first().first().toInt(), 0);
    QTRY_COMPARE(m_server->connectionCount(), 2);
    QTRY_COMPARE(describe(*m_log).size(), 9);
    QCOMPARE(describe(*m_log).mid(4),
             QStringList({"Status logged out", "P2P node success", "Chat logged in", "P2P node message",
                          "Chat message ola@vesk.example/pc: Hello"}));
    QVERIFY(m_account->isLoggedIn());
    QVERIFY(m_server->isConnected(1));
}

VESK_TEST_MAIN(TestXmlStream)
#include "tst_xmlstream.moc"
