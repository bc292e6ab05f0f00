#include "vesktest.h"

#include "veskprosody.h"
#include "vesktestcerts.h"
#include "vesktimescale.h"
#include "xmppworld.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

QWidget *certificateWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("VeskCertificateWidget"))
            return widget;
    }
    return nullptr;
}

bool sentContains(const XmppWorld &world, const QString &text)
{
    for (const QString &node : world.nodes(QStringLiteral("xml_protocol_node_sent"))) {
        if (node.contains(text))
            return true;
    }
    return false;
}

} // namespace

// The plug-in against a real prosody on loopback.
class TestXmppProsody : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VeskTimeScale::setFactor(0.01); }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void loadNeedsTheGuiPlugin();
    void tables();
    void untrustedCertificateAsksThenLogsIn();
    void startTlsPlainBindSessionLogin();
    void wrongPasswordOneErrorNoRetry();
    void withoutTls_data();
    void withoutTls();
};

void TestXmppProsody::loadNeedsTheGuiPlugin()
{
    {
        XmppWorld world;
        QVERIFY(world.loaded);
        QCOMPARE(world.protocol()->name(), QStringLiteral("XMPP"));
        QCOMPARE(world.protocol()->getPluginId(), QStringLiteral("VeskPluginLoader.XMPP"));
    }
    XmppWorld withoutGui(false);
    QVERIFY(!withoutGui.loaded);
}

void TestXmppProsody::tables()
{
    XmppWorld world;
    VeskProtocol *xmpp = world.protocol();
    QCOMPARE(xmpp->predefinedConfigurations(), QStringList({"Facebook", "GTalk", "AQQ", "NKTalk"}));
    auto ids = [](const QList<VeskField> &fields) {
        QStringList found;
        for (const VeskField &field : fields)
            found << field.getId();
        return found;
    };
    const QList<VeskField> gtalk = xmpp->predefinedConfiguration(QStringLiteral("GTalk"));
    QCOMPARE(ids(gtalk), QStringList({"login", "host", "port", "allow_plain", "tls", "tls_req"}));
    QVERIFY(gtalk.at(0).getText().startsWith(QLatin1Char('@')));
    QVERIFY(gtalk.at(5).isChecked());
    QCOMPARE(xmpp->predefinedConfiguration(QStringLiteral("AQQ")).at(2).getIntValue(), 5223);
    QVERIFY(!xmpp->predefinedConfiguration(QStringLiteral("Facebook")).at(5).isChecked());
    QVERIFY(xmpp->predefinedConfiguration(QStringLiteral("gtalk")).isEmpty());
    QCOMPARE(ids(xmpp->getAccountSettings()),
             QStringList({"host", "port", "allow_plain", "tls", "tls_req", "resource", "disable_roster_sync"}));
    QCOMPARE(ids(xmpp->getPubdirResultColumns()), QStringList({"NICKNAME", "FAMILY", "FN", "GIVEN", "BDAY", "URL"}));
    QCOMPARE(ids(xmpp->getPubdirAccountFields()), QStringList({"NICKNAME", "FAMILY", "FN", "GIVEN", "BDAY", "URL"}));
    QCOMPARE(xmpp->icon(0), QStringLiteral(":/Xmpp_icon.png"));
    QCOMPARE(xmpp->icon(2), QStringLiteral(":/Xmpp_icon_big.png"));
    QVERIFY(QFile::exists(xmpp->icon(2)));
    QCOMPARE(xmpp->protocolFeatures(), 40);
    QCOMPARE(xmpp->getProtocolUrl(), QStringLiteral("xmpp"));
    QCOMPARE(xmpp->maxDescriptionLength(), 255);
    QCOMPARE(xmpp->pingInterval(), 30u);
}

void TestXmppProsody::untrustedCertificateAsksThenLogsIn()
{
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("alice"), QStringLiteral("secret")));
    QVERIFY(server.start());
    XmppWorld world;
    QVERIFY(world.loaded);
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("alice@localhost"), QStringLiteral("secret"), server.port());
    QVERIFY(account);
    account->setPresence(VeskPresence::Available, QString());

    QTRY_VERIFY_WITH_TIMEOUT(certificateWindow(), 20000);
    QWidget *window = certificateWindow();
    QVERIFY(window->findChild<QLabel *>() != nullptr);
    for (QPushButton *button : window->findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault(), qPrintable(button->text()));
    // The question names the account's domain, not the loopback address it was reached on.
    bool named = false;
    for (QLabel *label : window->findChildren<QLabel *>())
        named = named || label->text().contains(QLatin1String("localhost"));
    QVERIFY(named);
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
    QVERIFY(!sentContains(world, QStringLiteral("PLAIN")));

    QPushButton *proceed = nullptr;
    for (QAbstractButton *button : window->findChild<QDialogButtonBox *>()->buttons()) {
        if (button->text() == QLatin1String("Continue"))
            proceed = static_cast<QPushButton *>(button);
    }
    QVERIFY(proceed);
    proceed->click();
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    QVERIFY(account->isLoggedIn());
}

void TestXmppProsody::startTlsPlainBindSessionLogin()
{
    VeskSocket::trustCertificates(QStringLiteral("localhost"),
                                  {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()});
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("bob"), QStringLiteral("pass word")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("bob@localhost"), QStringLiteral("pass word"), server.port());
    account->setPresence(VeskPresence::Available, QString());

    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    QVERIFY(sentContains(world, QStringLiteral("<starttls")));
    QVERIFY(sentContains(world, QStringLiteral("mechanism=\"PLAIN\"")));
    const QList<VeskBusRecorder::Call> resources = world.listeners->calls(QStringLiteral("account_resource_changed"));
    QCOMPARE(resources.size(), 1);
    QCOMPARE(resources.first().args.value(1).toString(), QStringLiteral("Vesk"));
    QVERIFY(certificateWindow() == nullptr);

    // Pings go out on the scaled 30 s period and the server answers them.
    QTRY_VERIFY_WITH_TIMEOUT(sentContains(world, QStringLiteral("urn:xmpp:ping")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &node : world.nodes(QStringLiteral("xml_protocol_on_node"))) {
                if (node.contains(QLatin1String("type=\"result\"")) && node.contains(QLatin1String("id=\"ping")))
                    return true;
            }
            return false;
        }(),
        5000);
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 1);
    QVERIFY(account->isLoggedIn());
}

void TestXmppProsody::wrongPasswordOneErrorNoRetry()
{
    VeskProsody server;
    QVERIFY(server.addUser(QStringLiteral("carol"), QStringLiteral("right")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("carol@localhost"), QStringLiteral("wrong"), server.port());
    account->setPresence(VeskPresence::Available, QString());
    QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_authorization_error")), 1, 20000);
    // The login time-out ends the connection; no second attempt follows it.
    const int streams = world.nodes(QStringLiteral("xml_protocol_node_sent")).size();
    QTRY_VERIFY_WITH_TIMEOUT(!account->isConnectedToHost(), 20000);
    QCOMPARE(world.count(QStringLiteral("account_authorization_error")), 1);
    QCOMPARE(world.nodes(QStringLiteral("xml_protocol_node_sent")).size(), streams);
    QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
}

void TestXmppProsody::withoutTls_data()
{
    QTest::addColumn<bool>("tlsRequired");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("logsIn");
    QTest::addColumn<bool>("plainSent");
    QTest::newRow("tls required") << true << true << false << false;
    QTest::newRow("plain not allowed") << false << false << false << false;
    QTest::newRow("both allow") << false << true << true << true;
}

void TestXmppProsody::withoutTls()
{
    QFETCH(bool, tlsRequired);
    QFETCH(bool, allowPlain);
    QFETCH(bool, logsIn);
    QFETCH(bool, plainSent);
    VeskProsody::Options options;
    options.tls = false;
    options.plainWithoutTls = true;
    VeskProsody server(options);
    QVERIFY(server.addUser(QStringLiteral("dave"), QStringLiteral("secret")));
    QVERIFY(server.start());
    XmppWorld world;
    VeskAccountConnection *account =
        world.addAccount(QStringLiteral("dave@localhost"), QStringLiteral("secret"), server.port(),
                         {{QStringLiteral("tls_req"), tlsRequired}, {QStringLiteral("allow_plain"), allowPlain}});
    account->setPresence(VeskPresence::Available, QString());
    if (logsIn) {
        QTRY_COMPARE_WITH_TIMEOUT(world.count(QStringLiteral("account_logged_in")), 1, 20000);
    } else {
        // The account gives up by itself: unavailable is what it wants now.
        QTRY_COMPARE_WITH_TIMEOUT(account->getDesiredPresence().getFlag(), VeskPresence::Unavailable, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!account->isConnectedToHost(), 20000);
        QCOMPARE(world.count(QStringLiteral("account_logged_in")), 0);
    }
    QCOMPARE(sentContains(world, QStringLiteral("PLAIN")), plainSent);
    if (tlsRequired)
        QVERIFY(!sentContains(world, QStringLiteral("<auth")));
}

VESK_TEST_MAIN(TestXmppProsody)
#include "tst_xmppprosody.moc"
