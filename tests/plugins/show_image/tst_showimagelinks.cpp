/*
 * Tests the link helpers without a GUI. They find the first image link in a text by a
 * newline-separated list of patterns, pull video identifiers from watch links, and build the
 * player snippet. They also decide which hosts are private, and rewrite a link to a checked
 * address while keeping the original name for the Host header. Each test is table-driven and
 * compares one helper's result with the expected value.
 */
#include "veskshowimagelinks.h"
#include "veskweblink.h"

#include <QtTest>

using namespace VeskShowImageLinks;

class TestShowImageLinks : public QObject
{
    Q_OBJECT

private slots:
    void imageLinks_data();
    void imageLinks();
    void videoIdentifiers_data();
    void videoIdentifiers();
    void snippet();
    void privateHosts_data();
    void privateHosts();
    void pinnedToTheCheckedAddress_data();
    void pinnedToTheCheckedAddress();
};

void TestShowImageLinks::imageLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("position");
    // A match is a position and the raw text; no match gives -1 and an empty string.
    const QString byDefault = defaultImagePattern();
    QTest::newRow("default") << "see http://h/a.png" << byDefault << "http://h/a.png" << 4;
    QTest::newRow("first of two") << "http://h/1.jpg http://h/2.gif" << byDefault << "http://h/1.jpg" << 0;
    QTest::newRow("none") << "nothing here" << byDefault << "" << -1;
    QTest::newRow("second pattern") << "x http://h/a.png"
                                    << "\n(\n" + byDefault << "http://h/a.png" << 2;
    QTest::newRow("zero-length skipped") << "ab"
                                         << "x*|b"
                                         << "b" << 1;
    // A pattern that reaches over a blank is held to the run where its match begins.
    QTest::newRow("across a blank") << "aa b"
                                    << "a+ ?b?"
                                    << "aa" << 0;
    // The run of 3000 letters is not searched; the link after the blank starts at 3000 + 1 = 3001.
    QTest::newRow("long run skipped") << QString(3000, QLatin1Char('h')) + " http://h/a.png" << byDefault
                                      << "http://h/a.png" << 3001;
    // A single run of over 3000 characters yields nothing, even though it ends in ".png".
    QTest::newRow("only a long run") << "http://h/" + QString(3000, QLatin1Char('a')) + ".png" << byDefault << "" << -1;
    QTest::newRow("run at the limit") << "http://h/" + QString(MaxRunLength - 13, QLatin1Char('a')) + ".png"
                                      << byDefault
                                      << "http://h/" + QString(MaxRunLength - 13, QLatin1Char('a')) + ".png" << 0;
}

void TestShowImageLinks::imageLinks()
{
    QFETCH(QString, text);
    QFETCH(QString, patterns);
    QFETCH(QString, raw);
    QFETCH(int, position);
    const Match match = findImageLink(text, patterns);
    QCOMPARE(match.position, position);
    QCOMPARE(match.raw, raw);
}

void TestShowImageLinks::videoIdentifiers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    const QString watch = QStringLiteral("http://www.youtube.com/watch?v=");
    QTest::newRow("one") << "a " + watch + "abc" << QStringList {"abc"};
    QTest::newRow("query after") << watch + "abc&t=1&x=2" << QStringList {"abc"};
    QTest::newRow("two") << watch + "a1 and " + watch + "b2" << QStringList({"a1", "b2"});
    // An encoded quote, an identifier of 65 characters, an https prefix and an empty identifier
    // all give no identifier.
    QTest::newRow("quote") << watch + "a%22b" << QStringList();
    QTest::newRow("too long") << watch + QString(65, QLatin1Char('a')) << QStringList();
    QTest::newRow("https is not the prefix") << "https://www.youtube.com/watch?v=abc" << QStringList();
    QTest::newRow("empty") << watch << QStringList();
}

void TestShowImageLinks::videoIdentifiers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(videoIds(text, QStringLiteral("www.youtube.com")), ids);
    // A host name holding a quote gives no identifiers for any text.
    QVERIFY(videoIds(text, QStringLiteral("www.youtube.com\" onload=\"x")).isEmpty());
}

void TestShowImageLinks::snippet()
{
    // The markup is compared exactly, ampersand escapes included.
    QCOMPARE(
        playerSnippet(QStringLiteral("www.youtube.com"), QStringLiteral("abc")),
        QStringLiteral("<object width=\"100%\" height=\"100%\">"
                       "<param name=\"movie\" value=\"https://www.youtube.com/v/abc?fs=1&enablejsapi=1&amp;hl=en_US\">"
                       "</param><param name=\"allowFullScreen\" value=\"true\"></param>"
                       "<param name=\"allowscriptaccess\" value=\"always\"></param>"
                       "<embed id=\"flashmovie\" src=\"https://www.youtube.com/v/abc?fs=1&enablejsapi=1&amp;hl=en_US\" "
                       "type=\"application/x-shockwave-flash\" allowscriptaccess=\"always\" "
                       "allowfullscreen=\"true\" width=\"100%\" height=\"100%\"></embed></object>"));
}

void TestShowImageLinks::privateHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("local");
    const QList<QPair<const char *, bool>> rows = {
        {"127.0.0.1", true},    {"127.1", true},
        {"2130706433", true},   {"0x7f.0.0.1", true},
        {"localhost", true},    {"a.localhost", true},
        {"10.1.2.3", true},     {"172.16.0.1", true},
        {"172.32.0.1", false},  {"192.168.0.1", true},
        {"169.254.1.1", true},  {"100.64.0.1", true},
        {"0.0.0.0", true},      {"::1", true},
        {"[::1]", true},        {"fd00::1", true},
        {"fe80::1", true},      {"::ffff:10.0.0.1", true},
        {"intranet", true},     {"", true},
        {"8.8.8.8", false},     {"example.com", false},
        {"2001:db8::1", false}, {"224.0.0.1", true},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
}

void TestShowImageLinks::privateHosts()
{
    QFETCH(QString, host);
    QFETCH(bool, local);
    QCOMPARE(VeskWebLink::isPrivateHost(host), local);
}

void TestShowImageLinks::pinnedToTheCheckedAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QByteArray>("host");
    // The host is replaced by the address while scheme, port, path and query are kept; an IPv6
    // address is bracketed.
    QTest::newRow("name") << "http://pics.example/a/b.png?x=1"
                          << "93.184.216.34"
                          << "http://93.184.216.34/a/b.png?x=1" << QByteArray("pics.example");
    QTest::newRow("port") << "https://pics.example:8443/a.png"
                          << "93.184.216.34"
                          << "https://93.184.216.34:8443/a.png" << QByteArray("pics.example:8443");
    QTest::newRow("IPv6") << "http://pics.example/a.png"
                          << "2001:db8::1"
                          << "http://[2001:db8::1]/a.png" << QByteArray("pics.example");
    // The Host header keeps the original name and any explicit port; an international name is sent
    // in its ASCII-compatible form.
    QTest::newRow("international name") << QString::fromUtf8("http://b\xc3\xbc"
                                                             "cher.example/a.png")
                                        << "8.8.8.8"
                                        << "http://8.8.8.8/a.png" << QByteArray("xn--bcher-kva.example");
}

void TestShowImageLinks::pinnedToTheCheckedAddress()
{
    QFETCH(QString, link);
    QFETCH(QString, address);
    QFETCH(QString, requested);
    QFETCH(QByteArray, host);
    QCOMPARE(pinnedUrl(QUrl(link), address).toString(), requested);
    QCOMPARE(hostHeader(QUrl(link)), host);
}

QTEST_GUILESS_MAIN(TestShowImageLinks)
#include "tst_showimagelinks.moc"
