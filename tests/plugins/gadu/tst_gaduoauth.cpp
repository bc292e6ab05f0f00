// The OAuth client of the network's HTTP interface against the kit's service, which
// checks the signatures with its own HMAC-SHA1.
#include "vesktest.h"

#include "veskfield.h"
#include "veskgaduapi.h"
#include "veskgadunullhandler.h"
#include "veskoauth.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesktestcerts.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSslConfiguration>

namespace {

const quint32 uin = 4242;
const QString password = QStringLiteral("p&ss=w+rd%");

// Receives the API replies; every other packet kind is left alone.
class Receiver : public VeskGaduNullHandler
{
public:
    void apiReplyReceived(const VeskXmlNode &root) override { replies.append(root.getChild("name").getData()); }
    QStringList replies;
};

void writeSetting(const QString &id, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(QString(), id, value, 32767));
}

// The kit's service, the client's settings pointed at it, and its certificate authority
// trusted for this test process.
class Service
{
public:
    Service()
    {
        api.addAccount(uin, password);
        const bool listening = api.listen();
        Q_ASSERT(listening);
        Q_UNUSED(listening);
        api.serve(QStringLiteral("/users/1.xml"), "<result><name>one</name></result>");
        api.serve(QStringLiteral("/users/2.xml"), "<result><name>two</name></result>");
        writeSetting(QStringLiteral("gadu_api_url"), api.apiUrl());
        writeSetting(QStringLiteral("gadu_login_url"), api.loginUrl());
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(config.caCertificates() << VeskTestCerts::caCertificate());
        QSslConfiguration::setDefaultConfiguration(config);
    }

    bool authorized(const VeskOAuth &client) const
    {
        return QTest::qWaitFor([&] { return client.state() == VeskOAuth::Authorized; }, 10000);
    }

    VeskProfileFixture profile;
    VeskGaduApi api;
    Receiver receiver;
};

VeskHttpStub::Answer refusal(const QByteArray &message)
{
    VeskHttpStub::Answer answer =
        VeskHttpStub::Answer::ok("<result><status>1</status><errorMsg>" + message + "</errorMsg></result>");
    answer.status = 401;
    return answer;
}

} // namespace

class TestGaduOAuth : public QObject
{
    Q_OBJECT

private slots:
    void init() { VeskTimeScale::setFactor(1.0); }

    void handshakeAndRequests();
    void twoRequestsBeforeAReply();
    void tokenExpiry();
    void unauthorizedWhileAuthorized();
    void expiredTimestamp();
    void nonceAlreadyUsed();
    void failedStepIsRecovered_data();
    void failedStepIsRecovered();
    void authorizationOnlyOverTls();
};

// Nothing goes before the first request; the handshake's three steps carry what the
// service checks; a GET waits for the handshake and carries no signature.
void TestGaduOAuth::handshakeAndRequests()
{
    Service service;
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    QCOMPARE(client.state(), int(VeskOAuth::NoToken));
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QStringLiteral("text/xml"));
    QTRY_COMPARE(service.receiver.replies, QStringList {"one"});
    QCOMPARE(client.state(), int(VeskOAuth::Authorized));
    const QList<VeskGaduApi::Call> calls = service.api.calls();
    QStringList paths;
    for (const VeskGaduApi::Call &call : calls)
        paths << call.path;
    QCOMPARE(paths, (QStringList {"/request_token", "/authorize", "/access_token", "/users/1.xml"}));
    // The request token: signed with a key ending in "&", without a token.
    QVERIFY(calls.at(0).signatureValid);
    QVERIFY(!calls.at(0).oauth.contains(QStringLiteral("oauth_token")));
    QCOMPARE(calls.at(0).oauth.value(QStringLiteral("oauth_nonce")).size(), 79);
    QCOMPARE(calls.at(0).oauth.value(QStringLiteral("oauth_consumer_key")), QString::number(uin));
    // The authorization form: every value arrives intact, the password too.
    const QHash<QString, QString> form = service.api.forms().value(0);
    QCOMPARE(form.value(QStringLiteral("password")), password);
    QCOMPARE(form.value(QStringLiteral("uin")), QString::number(uin));
    QVERIFY(calls.at(1).oauth.isEmpty());
    QVERIFY(calls.at(2).signatureValid);
    QVERIFY(calls.at(2).oauth.contains(QStringLiteral("oauth_token")));
    QVERIFY(calls.at(3).oauth.isEmpty());
    QCOMPARE(calls.at(3).method, QByteArray("GET"));

    // Signed methods with the access token: POST, PUT, and a form signed as PUT.
    for (int method : {int(VeskOAuthRequest::Post), int(VeskOAuthRequest::Put), int(VeskOAuthRequest::PostAsPut)}) {
        const QByteArray body = method == VeskOAuthRequest::PostAsPut
            ? QByteArray("--b\r\nContent-Disposition: form-data; name=\"_method\"\r\n\r\nPUT\r\n--b--\r\n")
            : QByteArray("a=1");
        client.sendRequest(QStringLiteral("/users/2.xml"), method, body, QStringLiteral("text/plain"));
    }
    QTRY_COMPARE(service.receiver.replies, (QStringList {"one", "two", "two", "two"}));
    const QList<VeskGaduApi::Call> signedCalls = service.api.calls(QStringLiteral("/users/2.xml"));
    QCOMPARE(signedCalls.size(), 3);
    QCOMPARE(signedCalls.at(0).method, QByteArray("POST"));
    QCOMPARE(signedCalls.at(1).method, QByteArray("PUT"));
    QCOMPARE(signedCalls.at(2).method, QByteArray("POST"));
    for (const VeskGaduApi::Call &call : signedCalls)
        QVERIFY(call.signatureValid);
    QCOMPARE(service.api.accessTokens(), 1);
}

void TestGaduOAuth::twoRequestsBeforeAReply()
{
    Service service;
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Post, "x", QStringLiteral("text/plain"));
    QVERIFY(service.authorized(client));
    client.sendRequest(QStringLiteral("/users/2.xml"), VeskOAuthRequest::Post, "y", QStringLiteral("text/plain"));
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Post, "z", QStringLiteral("text/plain"));
    QTRY_COMPARE(service.receiver.replies, (QStringList {"one", "two", "one"}));
    QCOMPARE(client.queueSize(), 0);
    QCOMPARE(service.api.calls(QStringLiteral("/users/1.xml")).size(), 2);
    QCOMPARE(service.api.calls(QStringLiteral("/users/2.xml")).size(), 1);
}

// The token's "3600" seconds run out, scaled to 2 s, and the next request shakes hands
// again. Only the expiry runs scaled: the factor drops as the access token is asked for and
// comes back with the first request that uses it, so the handshake's time-outs keep their
// length. (That first request leaves with a short time-out; should it run out, the request
// stays queued and goes again after the next handshake.)
void TestGaduOAuth::tokenExpiry()
{
    Service service;
    service.api.setArrivalHook([](const QString &path) {
        if (path == QLatin1String("/access_token"))
            VeskTimeScale::setFactor(1.0 / 1800);
        else if (path.startsWith(QLatin1String("/users/")))
            VeskTimeScale::setFactor(1.0);
    });
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QVERIFY(service.authorized(client));
    QElapsedTimer held;
    held.start();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), int(VeskOAuth::NoToken), 10000);
    // The clock starts once the test has seen the token, after the expiry was set, and a
    // coarse timer may end 5 % early: three quarters still tell the token's span from none.
    QVERIFY2(held.elapsed() >= 2000 * 3 / 4, qPrintable(QString::number(held.elapsed())));
    QCOMPARE(service.api.calls(QStringLiteral("/request_token")).size(), 1);
    service.api.setArrivalHook(nullptr);
    VeskTimeScale::setFactor(1.0);
    client.sendRequest(QStringLiteral("/users/2.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.receiver.replies, (QStringList {"one", "two"}));
    QCOMPARE(service.api.calls(QStringLiteral("/request_token")).size(), 2);
    QCOMPARE(service.api.accessTokens(), 2);
}

// A 401 on an API request repeats the handshake and sends the request again.
void TestGaduOAuth::unauthorizedWhileAuthorized()
{
    Service service;
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Post, "x", QStringLiteral("text/plain"));
    QTRY_COMPARE(service.receiver.replies, QStringList {"one"});
    service.api.failNext(QStringLiteral("/users/2.xml"), VeskHttpStub::Answer::error(401));
    client.sendRequest(QStringLiteral("/users/2.xml"), VeskOAuthRequest::Post, "y", QStringLiteral("text/plain"));
    QTRY_COMPARE(service.receiver.replies, (QStringList {"one", "two"}));
    QCOMPARE(service.api.calls(QStringLiteral("/users/2.xml")).size(), 2);
    QCOMPARE(service.api.accessTokens(), 2);
}

// The service's clock runs 600 s ahead: the offset follows it and the handshake goes on.
void TestGaduOAuth::expiredTimestamp()
{
    Service service;
    service.api.failNext(QStringLiteral("/request_token"), refusal("Expired timestamp, yours 1000, ours 1600"));
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.receiver.replies, QStringList {"one"});
    QCOMPARE(client.clockOffset(), -600);
    const QList<VeskGaduApi::Call> tokens = service.api.calls(QStringLiteral("/request_token"));
    QCOMPARE(tokens.size(), 2);
    const qint64 stamp = tokens.at(1).oauth.value(QStringLiteral("oauth_timestamp")).toLongLong();
    QVERIFY(qAbs(stamp - (QDateTime::currentSecsSinceEpoch() + 600)) < 60);

    // A message that does not split into three readable parts changes nothing.
    VeskOAuth other(QString::number(uin), password, &service.receiver);
    service.api.failNext(QStringLiteral("/request_token"), refusal("Expired timestamp, yours 1000"));
    other.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.api.calls(QStringLiteral("/request_token")).size(), 3);
    QTRY_COMPARE(other.state(), int(VeskOAuth::NoToken));
    QCOMPARE(other.clockOffset(), 0);
}

void TestGaduOAuth::nonceAlreadyUsed()
{
    Service service;
    service.api.failNext(QStringLiteral("/access_token"), refusal("Nonce already used: abc"));
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.receiver.replies, QStringList {"one"});
    QCOMPARE(service.api.calls(QStringLiteral("/request_token")).size(), 2);
}

void TestGaduOAuth::failedStepIsRecovered_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<VeskHttpStub::Answer>("failure");
    QTest::addColumn<QString>("previous"); // the step before a silent one; empty: none
    // Never answered: the transfer time-out ends it as a network error.
    const VeskHttpStub::Answer silent = VeskHttpStub::Answer::none();
    QTest::newRow("request token timed out") << QStringLiteral("/request_token") << silent << QString();
    QTest::newRow("authorization refused")
        << QStringLiteral("/authorize") << VeskHttpStub::Answer::error(403) << QString();
    QTest::newRow("access token timed out")
        << QStringLiteral("/access_token") << silent << QStringLiteral("/authorize");
    QTest::newRow("access token 500") << QStringLiteral("/access_token") << VeskHttpStub::Answer::error(500)
                                      << QString();
}

// A step that fails returns to no token, so the next request starts afresh; the request
// queued meanwhile is kept.
void TestGaduOAuth::failedStepIsRecovered()
{
    QFETCH(QString, path);
    QFETCH(VeskHttpStub::Answer, failure);
    QFETCH(QString, previous);
    Service service;
    service.api.failNext(path, failure);
    // Only the silent step leaves with a short time-out, 3 s, which still lets a loaded
    // machine's handshake carry it to the service; the steps before it and the recovery
    // keep their whole 30 s. The factor drops once the step before it has arrived.
    const double shortened = 0.1;
    if (failure.silent && previous.isEmpty())
        VeskTimeScale::setFactor(shortened);
    else if (failure.silent)
        service.api.setArrivalHook([previous, shortened](const QString &arrived) {
            if (arrived == previous)
                VeskTimeScale::setFactor(shortened);
        });
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.api.calls(path).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), int(VeskOAuth::NoToken), 10000);
    service.api.setArrivalHook(nullptr);
    VeskTimeScale::setFactor(1.0);
    client.sendRequest(QStringLiteral("/users/2.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(service.receiver.replies, (QStringList {"one", "two"}));
}

void TestGaduOAuth::authorizationOnlyOverTls()
{
    Service service;
    writeSetting(QStringLiteral("gadu_login_url"), QStringLiteral("http://localhost:%1").arg(service.api.login.port()));
    VeskOAuth client(QString::number(uin), password, &service.receiver);
    QTest::ignoreMessage(QtWarningMsg, "gadu: the authorization address is not https; nothing is sent");
    client.sendRequest(QStringLiteral("/users/1.xml"), VeskOAuthRequest::Get, QByteArray(), QString());
    QTRY_COMPARE(client.state(), int(VeskOAuth::NoToken));
    QCOMPARE(service.api.calls(QStringLiteral("/request_token")).size(), 1);
    QCOMPARE(service.api.forms().size(), 0);
}

VESK_TEST_MAIN(TestGaduOAuth)
#include "tst_gaduoauth.moc"
