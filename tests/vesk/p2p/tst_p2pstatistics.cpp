/*
 * Checks that the P2P statistics singleton turns one connection record into a single outgoing
 * "message" node addressed to the configured statistics address. It watches for this by recording
 * the account protocol's xml_protocol_node_sent calls on the bus. init builds a profile, a test
 * account, the bus recorder, the address setting, a fixed OS version source and a filled record,
 * and cleanup takes these down again. sent() reduces the recorded calls to the nodes sent for this
 * test's account. The cases check the attribute set, number formatting, the inputs that send
 * nothing and the real OS version format.
 */
#include "veskaccountconnection.h"
#include "veskbusrecorder.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2pstatistics.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesktest.h"
#include "vesktestaccounts.h"
#include "veskupnp.h"
#include "veskxmlnode.h"

#include <QDateTime>

#include <memory>

namespace {

const QString address = QStringLiteral("stats@vesk.example");

// Writes the global setting that report() reads as the destination; nothingSent shows that an
// empty value sends nothing.
void setAddress(const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("p2p_statistics_address"), value));
}

} // namespace

class TestP2PStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reportFields();
    void numbers_data();
    void numbers();
    void nothingSent();
    void osVersion();

private:
    QList<VeskXmlNode> sent() const;

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskTestAccounts> m_accounts;
    std::unique_ptr<VeskBusRecorder> m_listener;
    VeskAccountConnection *m_account = nullptr;
    std::unique_ptr<VeskP2PSingleConnectionInfo> m_info;
};

void TestP2PStatistics::init()
{
    VeskUpnp::setDiscoveryTimeout(10);
    m_profile = std::make_unique<VeskProfileFixture>();
    m_accounts = std::make_unique<VeskTestAccounts>(QStringLiteral("VeskNet"), true);
    m_account = m_accounts->add(QStringLiteral("alice"));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_listener->enterTable();
    QVERIFY(m_listener->connectTo(m_accounts->protocol().getPluginId(), QStringLiteral("xml_protocol_node_sent")));
    setAddress(address);
    // Pinning the source makes the "os" attribute predictable ("6.1.1") in reportFields; cleanup
    // clears it again with nullptr so the pin does not carry into the next test.
    VeskP2PStatistics::getInstance()->setOsVersionSource([] { return QStringLiteral("6.1.1"); });

    m_info = std::make_unique<VeskP2PSingleConnectionInfo>();
    m_info->setAccount(m_account);
    m_info->service = QStringLiteral("vv");
    m_info->method = 5;
}

void TestP2PStatistics::cleanup()
{
    VeskP2PStatistics::getInstance()->setOsVersionSource(nullptr);
    m_info.reset();
    m_listener->leaveTable();
    m_listener.reset();
    m_accounts.reset();
    m_profile.reset();
}

QList<VeskXmlNode> TestP2PStatistics::sent() const
{
    QList<VeskXmlNode> nodes;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_listener->log)) {
        // Only calls with exactly two arguments whose first is this account count, so other bus
        // traffic is ignored; the second argument is the node that was sent.
        if (call.args.size() == 2 && call.args.at(0).toAccount() == m_account)
            nodes << call.args.at(1).toXmlNode();
    }
    return nodes;
}

void TestP2PStatistics::reportFields()
{
    // Backdating creation by 73 seconds makes the expected "time" attribute "73", the age in
    // seconds when the report is made.
    m_info->created = QDateTime::currentSecsSinceEpoch() - 73;
    // Five billion is above the 32-bit range, so "data" must be written as the full 64-bit count
    // "5000000000".
    m_info->bytesTransferred = 5000000000LL;
    VeskP2PStatistics::getInstance()->report(VeskP2PStatistics::TransmissionClosed, m_info.get());
    const QList<VeskXmlNode> nodes = sent();
    QCOMPARE(nodes.size(), 1);
    const VeskXmlNode message = nodes.first();
    QCOMPARE(message.name(), QStringLiteral("message"));
    QCOMPARE(message.getAttribute(QStringLiteral("to")), address);
    const QList<VeskXmlNode> children = message.getChildNodes();
    QCOMPARE(children.size(), 1);
    const VeskXmlNode r = children.first();
    QCOMPARE(r.name(), QStringLiteral("r"));
    // The expected values tie back to the record: TransmissionClosed is written as "0" in "t", "m"
    // is the method 5 set in init, and "n" is "-1" because init leaves udpParameter unset.
    const QList<QPair<QString, QString>> fields {
        {"jid", "alice"},
        {"plugin", "vv"},
        {"os", "6.1.1"},
        {"t", "0"},
        {"m", "5"},
        {"v", versionString()},
        {"upnp", VeskUpnp::getInstance()->upnpAvailable() ? "1" : "0"},
        {"time", "73"},
        {"data", "5000000000"},
        {"n", "-1"},
    };
    for (const auto &field : fields)
        QCOMPARE(r.getAttribute(field.first), field.second);
    QVERIFY(!r.hasChildNodes());
}

void TestP2PStatistics::numbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<QString>("time");
    QTest::newRow("failed attempt") << 1 << qint64(0) << "0";
    // 1234567 seconds is expected in six-significant-digit exponent form, "1.23457e+06", while an
    // age of 0 gives plain "0".
    QTest::newRow("long call") << 0 << qint64(1234567) << "1.23457e+06";
}

void TestP2PStatistics::numbers()
{
    QFETCH(int, type);
    QFETCH(qint64, age);
    QFETCH(QString, time);
    m_info->created = QDateTime::currentSecsSinceEpoch() - age;
    m_info->udpParameter = 3;
    VeskP2PStatistics::getInstance()->report(type, m_info.get());
    const QList<VeskXmlNode> nodes = sent();
    QCOMPARE(nodes.size(), 1);
    const VeskXmlNode r = nodes.first().getChildNodes().value(0);
    QCOMPARE(r.getAttribute(QStringLiteral("t")), QString::number(type));
    QCOMPARE(r.getAttribute(QStringLiteral("time")), time);
    // init never sets bytesTransferred, so "data" is "0"; udpParameter 3 shows up as "n".
    QCOMPARE(r.getAttribute(QStringLiteral("data")), QStringLiteral("0"));
    QCOMPARE(r.getAttribute(QStringLiteral("n")), QStringLiteral("3"));
}

void TestP2PStatistics::nothingSent()
{
    // With the address empty the report is dropped even for a complete record.
    setAddress(QString());
    VeskP2PStatistics::getInstance()->report(1, m_info.get());
    QCOMPARE(sent().size(), 0);

    setAddress(address);
    // A null record and a record with no account are both dropped once the address is back.
    VeskP2PStatistics::getInstance()->report(1, nullptr);
    VeskP2PSingleConnectionInfo noAccount;
    VeskP2PStatistics::getInstance()->report(1, &noAccount);
    QCOMPARE(sent().size(), 0);

    // The account was removed after the attempt began.
    m_accounts->disable(m_account);
    VeskP2PStatistics::getInstance()->report(1, m_info.get());
    QCOMPARE(sent().size(), 0);
    // The log is cleared so that the final count sees only bob's message.
    m_listener->log->clear();
    m_account = m_accounts->add(QStringLiteral("bob"));
    m_info->setAccount(m_account);
    VeskP2PStatistics::getInstance()->report(1, m_info.get());
    QCOMPARE(sent().size(), 1);
}

void TestP2PStatistics::osVersion()
{
    const QString os = VeskP2PStatistics::osVersionString();
    // The real string must have the form major.minor.0, and its major part must equal the first
    // component of the kernel version.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.0$")).match(os).hasMatch(), qPrintable(os));
    const QStringList kernel = QSysInfo::kernelVersion().split('.');
    QVERIFY(os.startsWith(kernel.value(0) + '.'));
}

VESK_TEST_MAIN(TestP2PStatistics)
#include "tst_p2pstatistics.moc"
