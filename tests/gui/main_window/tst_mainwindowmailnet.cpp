/*
 * Checks end to end that the main window's open-email action logs in to a web-mail service over
 * TLS, shows the inbox in the window's mail view, and logs out again when the window goes back to
 * the roster. The HTTP stub's answers are queued per path before anything connects. The test
 * authority is added to the default SSL configuration only for this scope. The net fixture builds
 * the GUI world through a callback, and the server's configuration links are set before alice
 * connects. The email action is triggered only once the plug-in holds all five configuration keys.
 */
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskd.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskhttpstub.h"
#include "veskmainwindowprivate.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "vesksettingsmanager_p.h"
#include "vesktestcerts.h"

#include <QAction>
#include <QSslConfiguration>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtTest>

#include <memory>

using Answer = VeskHttpStub::Answer;

// The window's web mail on the home network: the main protocol plug-in logged in to veskd,
// whose web-mail service is the HTTP stub over TLS.
class TestMainWindowMailNet : public QObject
{
    Q_OBJECT

private slots:
    void openEmailShowsInbox();
};

void TestMainWindowMailNet::openEmailShowsInbox()
{
    VeskHttpStub stub(VeskHttpStub::Tls);
    QVERIFY(stub.listen());
    // The login answer sets the ssid cookie that the later inbox and logout requests are both
    // checked to carry.
    stub.queue(QStringLiteral("/mail/login"), Answer::ok("welcome", "text/html").withHeader("Set-Cookie", "ssid=E2E"));
    stub.queue(QStringLiteral("/mail"), Answer::ok("<html><body>Inbox over TLS</body></html>", "text/html"));
    stub.queue(QStringLiteral("/mail/logout"), Answer::ok("bye", "text/html"));

    // The kit's authority is trusted only while the test runs.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(VeskTestCerts::caCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The guard restores the saved configuration on any exit from the function, including the
    // early return of a failed QVERIFY, so the extra authority does not outlive this test.
    auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(saved); });

    VeskGuiFixture *gui = nullptr;
    // gui is a non-owning pointer to the world the maker builds; ownership goes with the
    // shared_ptr wrapped in GuiWorld, and the QVERIFY on gui checks that the maker actually ran.
    VeskNetFixture net(nullptr, VeskNetFixture::GuiMaker([&gui](VeskProfileFixture &profile) {
                           auto world = std::make_shared<VeskGuiFixture>(profile);
                           gui = world.get();
                           return VeskNetFixture::GuiWorld(world);
                       }));
    QVERIFY(net.loadResult());
    QVERIFY(gui);
    // base is the stub's absolute /mail URL; the login and logout links are relative to it, which
    // is why the requests are later seen at /mail/login and /mail/logout.
    const QString base = stub.url(QStringLiteral("/mail")).toString();
    net.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("base"), QString(), base);
    net.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("login"), QString(),
                                      QStringLiteral("/login"));
    net.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("logout"), QString(),
                                      QStringLiteral("/logout"));
    net.server().addConfigurationLink(QStringLiteral("mini-mail"), QStringLiteral("compose"), QString(),
                                      QStringLiteral("/compose?to=^to^"));
    net.server().addConfigurationLink(QStringLiteral("web-mail"), QStringLiteral("base"), QString(), base);
    // Selects the internal mail program, so the email action is expected to open the window's own
    // mail view rather than anything outside it.
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::radioButton(QString(), QStringLiteral("internal_mail_program"), true));

    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*gui));
    QVERIFY(window);
    VeskAccountConnection *alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
    net.connect(alice);
    QTRY_VERIFY_WITH_TIMEOUT(alice->isLoggedIn(), 10000);
    VeskProtocolPlugin *plugin = net.plugin();
    // The mini-mail keys are expected under their bare names and the web-mail base with its group
    // prefix; the email action is triggered only after all five are present.
    QTRY_VERIFY_WITH_TIMEOUT(
        plugin->hasConfiguration(alice,
                                 {QStringLiteral("base"), QStringLiteral("login"), QStringLiteral("logout"),
                                  QStringLiteral("compose"), QStringLiteral("web-mail.base")}),
        10000);

    window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskOpenEmail"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->mailView(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        window->mailView()->page()->mainFrame()->toPlainText().contains(QStringLiteral("Inbox over TLS")), 10000);
    // The first request must be the login form posted with alice's credentials, and the last must
    // be the inbox fetch carrying the cookie from the login answer.
    const QList<VeskHttpStub::Request> requests = stub.requests();
    QCOMPARE(requests.first().path, QStringLiteral("/mail/login"));
    QCOMPARE(requests.first().body, QByteArray("username=alice&password=secret"));
    QCOMPARE(requests.last().path, QStringLiteral("/mail"));
    QCOMPARE(requests.last().header("Cookie"), QByteArray("ssid=E2E"));

    // Back to the roster: the web-mail login ends.
    window->openEmailDialog(false);
    // constLast is read fresh on every retry, so the wait ends once the newest request is the
    // logout, which must still carry the session cookie.
    QTRY_VERIFY_WITH_TIMEOUT(stub.requests().constLast().path == QLatin1String("/mail/logout"), 10000);
    QCOMPARE(stub.requests().constLast().header("Cookie"), QByteArray("ssid=E2E"));
    window.reset();
}

QTEST_MAIN(TestMainWindowMailNet)
#include "tst_mainwindowmailnet.moc"
