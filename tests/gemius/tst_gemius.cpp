/*
 * Drives the Gemius object against a local scripted HTTP peer, then checks the request it sends
 * and the cookie file it keeps in the profile directory. Each test writes the peer's address into
 * a global setting and creates one object. It waits for that object to destroy itself, then
 * inspects the request the peer recorded. A first hit stores only the first Set-Cookie line, and a
 * later hit sends that cookie back. An error, a cookieless reply or a dropped connection leaves
 * the file as it was, while a missing profile or a host with a path or user part must cause no
 * connection at all.
 */
#include "vesktest.h"

#include "veskfield.h"
#include "veskgemius.h"
#include "veskprofilefixture.h"
#include "veskscriptedpeer.h"
#include "vesksettingsmanager.h"

#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Test data; no static initialiser reads it.
const QByteArray siteQuery = "?id=Qm7TzkW2pLr9HsYc4NvXe1GdJ8uAqo3FbZnKyW.Ht6P.n5";  // clazy:exclude=non-pod-global-static
// Two Set-Cookie headers: the first carries expires, domain and path attributes, and the tests
// expect only it to reach the cookie file.
const QByteArray twoCookies =  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
    "Set-Cookie: Gdyn=KlP0; expires=Fri, 01-Jan-2038 00:00:00 GMT; domain=127.0.0.1; path=/\r\n"
    "Set-Cookie: second=2\r\n";

// Builds a full reply with an empty body and Connection: close; `headers` must end each line with
// its own CRLF, and the final CRLF closes the header block, so response("200 OK", "") is the
// status line, three fixed headers and one blank line.
QByteArray response(const QByteArray &status, const QByteArray &headers)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: image/gif\r\nContent-Length: 0\r\nConnection: close\r\n" + headers
        + "\r\n";
}

} // namespace

class TestGemius : public QObject
{
    Q_OBJECT

private slots:
    void firstHitStoresFirstCookie();
    void laterHitSendsStoredCookie_data();
    void laterHitSendsStoredCookie();
    void failedOrCookielessReplyKeepsFile_data();
    void failedOrCookielessReplyKeepsFile();
    void nothingSent_data();
    void nothingSent();

private:
    static void setHost(const QString &host);
    static QString cookieFile();
    // Sends one hit to a peer that answers with the reply given; the request it got.
    static QByteArray hit(const QByteArray &reply);
};

// Each hit points the object at the peer through this global setting, so it has to be written
// before the object is created.
void TestGemius::setHost(const QString &host)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("gemius_host"), host));
}

// Path of the file in which the object keeps the cookie between hits.
QString TestGemius::cookieFile()
{
    return VeskSettingsManager::getInstance()->getCurrentProfileDir() + QStringLiteral("gemius.txt");
}

QByteArray TestGemius::hit(const QByteArray &reply)
{
    VeskScriptedPeer peer;
    // The peer waits for the end of the request headers, sends the reply and closes; an empty
    // reply sends nothing before the close, which is the dropped-connection case.
    peer.expect("\r\n\r\n").send(reply).close();
    // A failed listen returns an empty request, which fails the callers' request checks.
    if (!peer.listen())
        return QByteArray();
    setHost(QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    // The test never deletes the object; the QPointer turns null once the object has destroyed
    // itself, which the wait below polls.
    QPointer<VeskGemius> gemius = new VeskGemius;
    // The returned error texts never start with GET, so a caller's startsWith check fails and
    // prints them.
    if (VeskGemius::gemiusInstances.loadAcquire() != 1)
        return QByteArray("instance not counted");
    if (!QTest::qWaitFor([&] { return gemius.isNull(); }, 10000))
        return QByteArray("still alive");
    if (VeskGemius::gemiusInstances.loadAcquire() != 0)
        return QByteArray("instance not released");
    // Index 0 is what the first connection sent, i.e. the request.
    return peer.received(0);
}

void TestGemius::firstHitStoresFirstCookie()
{
    VeskProfileFixture profile;
    const QByteArray request = hit(response("200 OK", twoCookies));
    // With no cookie file yet, the request asks for the redot path with the site query and carries
    // no Cookie header.
    QVERIFY2(request.startsWith("GET /redot.gif" + siteQuery + " HTTP/1.1\r\n"), request.constData());
    QVERIFY2(request.contains("\r\nUser-Agent: KOMUNIKATOR VESKNET\r\n"), request.constData());
    QVERIFY(!request.contains("Cookie:"));

    QFile file(cookieFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // Only the value of the first Set-Cookie is stored, attributes included, without the header
    // name or a trailing newline.
    QVERIFY2(stored.startsWith("Gdyn=KlP0; "), stored.constData());
    QVERIFY(stored.contains("expires=Fri, 01-Jan-2038 00:00:00 GMT"));
    QVERIFY(!stored.contains("second"));
    QVERIFY(!stored.endsWith('\n'));
}

void TestGemius::laterHitSendsStoredCookie_data()
{
    QTest::addColumn<QByteArray>("euid");
    QTest::addColumn<QByteArray>("agent");
    QTest::newRow("no EUID") << QByteArray() << QByteArray("KOMUNIKATOR VESKNET");
    QTest::newRow("EUID") << QByteArray("7F3A-01") << QByteArray("KOMUNIKATOR VESKNET (7F3A-01)");
}

void TestGemius::laterHitSendsStoredCookie()
{
    QFETCH(QByteArray, euid);
    QFETCH(QByteArray, agent);
    VeskProfileFixture profile;
    // With an EUID in the INI file under the generic config location, it is appended to the agent
    // in parentheses, e.g. 7F3A-01 gives the agent followed by " (7F3A-01)".
    if (!euid.isEmpty()) {
        QSettings registry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               + QStringLiteral("/NetPanel.ini"),
                           QSettings::IniFormat);
        registry.setValue(QStringLiteral("EUID"), QString::fromLatin1(euid));
    }
    // This first hit only fills the cookie file; its request is not checked here.
    hit(response("200 OK", twoCookies));

    const QByteArray request = hit(response("200 OK", QByteArray()));
    QVERIFY2(request.startsWith("GET /dot.gif" + siteQuery + " HTTP/1.1\r\n"), request.constData());
    QVERIFY2(request.contains("\r\nUser-Agent: " + agent + "\r\n"), request.constData());
    // Only the name=value pair is sent back; the stored attributes stay in the file.
    QVERIFY2(request.contains("\r\nCookie: Gdyn=KlP0\r\n"), request.constData());
}

void TestGemius::failedOrCookielessReplyKeepsFile_data()
{
    QTest::addColumn<QByteArray>("reply");
    // A 500 reply carrying its own Set-Cookie must not replace the stored cookie either.
    QTest::newRow("server error") << response("500 Internal Server Error", "Set-Cookie: other=1\r\n");
    QTest::newRow("no Set-Cookie") << response("200 OK", QByteArray());
    QTest::newRow("connection dropped") << QByteArray();
}

void TestGemius::failedOrCookielessReplyKeepsFile()
{
    QFETCH(QByteArray, reply);
    VeskProfileFixture profile;
    hit(response("200 OK", twoCookies));
    QFile file(cookieFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Even in a failed exchange the later-hit request goes out, and the file must then be byte for
    // byte what it was before.
    const QByteArray request = hit(reply);
    QVERIFY(request.startsWith("GET /dot.gif"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestGemius::nothingSent_data()
{
    QTest::addColumn<bool>("profileLoaded");
    QTest::addColumn<QString>("host");
    // %1 is filled with the peer's port; this row keeps a valid host, so only the missing profile
    // can stop the hit.
    QTest::newRow("no profile") << false << "127.0.0.1:%1";
    QTest::newRow("no host") << true << QString();
    QTest::newRow("host with a path") << true << "127.0.0.1:%1/other?x=";
    QTest::newRow("host with user") << true << "user@127.0.0.1:%1";
}

void TestGemius::nothingSent()
{
    QFETCH(bool, profileLoaded);
    QFETCH(QString, host);
    VeskProfileFixture profile;
    VeskScriptedPeer peer;
    QVERIFY(peer.listen());
    setHost(host.contains(QLatin1String("%1")) ? host.arg(peer.port()) : host);
    if (!profileLoaded) {
        // Restarting the fixture leaves no profile loaded, which the empty profile directory
        // confirms.
        profile.restart();
        QVERIFY(VeskSettingsManager::getInstance()->getCurrentProfileDir().isEmpty());
    }

    QPointer<VeskGemius> gemius = new VeskGemius;
    QTRY_VERIFY_WITH_TIMEOUT(gemius.isNull(), 10000);
    // The instance count must be back to zero even though nothing was sent.
    QCOMPARE(VeskGemius::gemiusInstances.loadAcquire(), 0);
    // The object went before any request: a connection would have to be accepted on
    // the same loop that deleted it.
    QCoreApplication::processEvents();
    QCOMPARE(peer.connectionCount(), 0);
}

VESK_TEST_MAIN(TestGemius)
#include "tst_gemius.moc"
