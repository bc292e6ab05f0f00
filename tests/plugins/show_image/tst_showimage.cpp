/*
 * Drives the loaded show-image plug-in end to end. A fixture account receives or sends messages
 * through the test protocol. The plug-in may hold a message back while it fetches a linked picture
 * from a local HTTP stub. A recorder connected after the plug-in logs what later receivers get.
 * Each test queues stub answers by path, feeds in a message, then compares passed() with the
 * expected texts, where a shown picture replaces the link by "image>", the cached file path and
 * "<image". Time runs at a hundredth of its scale so waits end quickly, except where a test sets
 * it back.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "veskdisplaytext.h"
#include "veskguifixture.h"
#include "veskhttpstub.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "veskpreferencesplugins.h"
#include "veskroster.h"
#include "vesksettingsmanagerwindow.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QBuffer>
#include <QImage>
#include <QScopeGuard>
#include <QWebFrame>

#include <memory>

// Reads the chat browser's page as HTML through the window's private data, so tests can count what
// the chat actually shows.
class VeskChatWindowTestAccess
{
public:
    static QString html(VeskChatWindow *window) { return window->d->m_chatBrowser->page()->mainFrame()->toHtml(); }
};

namespace {

const QString protocolId = QStringLiteral("Test");
const QString ann = QStringLiteral("ann@host");
// Passed as the message time; the delivered message must carry it unchanged.
const QString stamp = QStringLiteral("01022026101112");

// Encodes a 4x3 picture filled with one colour as PNG bytes; tests tell cached pictures apart by
// reading pixel (0, 0).
QByteArray png(const QColor &color)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestShowImage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void showsThePicture();
    void sentLinks();
    void failuresDeliverUnchanged_data();
    void failuresDeliverUnchanged();
    void redirects_data();
    void redirects();
    void sameLastPartFromTwoHosts();
    void strangersMakeNoRequest();
    void linksPastTheShownStartAreLeft();
    void linksAsTheyStand_data();
    void linksAsTheyStand();
    void patternsThatHoldNothing_data();
    void patternsThatHoldNothing();
    void onlyWebLinksOfPublicHosts_data();
    void onlyWebLinksOfPublicHosts();
    void namesThatDoNotResolve();
    void unloadDeliversWhatIsHeld();
    void videoSnippet_data();
    void videoSnippet();
    void heldMessagesCappedAt8PerContactAnd64InAll_data();
    void heldMessagesCappedAt8PerContactAnd64InAll();
    void namesAreRequestedAtTheirAddress();
    void switchedOffAndOnInPreferences();

private:
    VeskTestProtocol &protocol() { return m_world->accounts().protocol(); }
    // Every message arrives on the same account with stamp, "res" and "x" as arguments 3 to 5,
    // which showsThePicture checks on the delivered call.
    void receive(const QString &sender, const QString &text);
    // The texts of the messages later receivers got with their sender.
    QStringList passed() const;
    // Expected file of a link's picture: the cache directory, then the MD5 of the link's UTF-8
    // bytes, then ".png". The key is the whole link, so two links with the same last part get
    // different files.
    QString cached(const QString &link) const;
    VeskPlugin *plugin() const { return m_library->plugin(); }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskPluginLibrary> m_library;
    // Logs the calls that reach receivers connected after the plug-in; passed() reads its log.
    std::unique_ptr<VeskBusRecorder> m_listener;
    // Serves queued answers by path and counts the requests it gets.
    std::unique_ptr<VeskHttpStub> m_http;
    // Set in init from the fixture; cleanup does not delete it.
    VeskAccountConnection *m_account = nullptr;
};

void TestShowImage::init()
{
    // Scaled down so that the plug-in's waits and time-outs pass quickly; cleanup sets it back to
    // 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    // Ann is put in the roster, so her messages count as coming from a contact; "eve@host" in
    // strangersMakeNoRequest is never added.
    VeskRoster::getInstance()->addContact(m_account, ann, QStringLiteral("Ann"),
                                          protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                          QStringLiteral("G"), QString(), VeskSubscriptionType());
    m_library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_SHOW_IMAGE_PLUGIN));
    QVERIFY(m_library->load());
    // The stub listens on loopback.
    QVERIFY(plugin()->setPluginPref(QStringLiteral("local_links"), VeskArg(true), false));
    m_listener = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    // The recorder connects only after the plug-in has loaded, so its receivers come after the
    // plug-in's and see what the plug-in passes on.
    m_listener->enterTable();
    QVERIFY(m_listener->connectTo(protocolId, QStringLiteral("message_received")));
    QVERIFY(m_listener->connectTo(protocolId, QStringLiteral("message_sent"), true));
    m_http = std::make_unique<VeskHttpStub>();
    QVERIFY(m_http->listen());
}

void TestShowImage::cleanup()
{
    // The recorder is missing if init failed before creating it.
    if (m_listener)
        m_listener->leaveTable();
    m_listener.reset();
    // Windows close before the plug-in unloads, and the plug-in unloads before the fixture it uses
    // goes away.
    VeskGuiFixture::closeTransientWindows();
    m_library.reset();
    m_world.reset();
    // Flushes deletions scheduled during teardown while the stub still exists, before it is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_http.reset();
    // Restores normal time, since a test may have changed the factor.
    VeskTimeScale::setFactor(1);
}

void TestShowImage::receive(const QString &sender, const QString &text)
{
    protocol().messageReceived(m_account, sender, text, stamp, QStringLiteral("res"), QStringLiteral("x"));
}

QStringList TestShowImage::passed() const
{
    QStringList texts;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_listener->log)) {
        // Calls with an empty argument 1 are skipped; argument 2 holds the delivered text.
        if (!call.args.at(1).toString().isEmpty())
            texts << call.args.at(2).toString();
    }
    return texts;
}

QString TestShowImage::cached(const QString &link) const
{
    return m_world->accounts().protocol().getCacheDir() + getArrayMd5(link.toUtf8()) + QStringLiteral(".png");
}

void TestShowImage::identity()
{
    QCOMPARE(plugin()->getPluginId(), QStringLiteral("VeskPluginLoader.ShowImage"));
    QCOMPARE(plugin()->friendlyName(), QStringLiteral("Show multimedia"));
    // The icon at index 0 must load as an image.
    QVERIFY(!QImage(plugin()->icon(0)).isNull());
    QStringList prefs;
    for (const VeskField &field : vesk_constRange(plugin()->getPluginPrefs()))
        prefs << field.getId() + (field.getVisible() ? QString() : QStringLiteral(" (hidden)"));
    // Order matters: the visible preferences come first, then the two hidden ones.
    QCOMPARE(prefs,
             QStringList({"received_links", "sent_links", "youtube_links", "regexp", "show_images_only_from_roster",
                          "youtube_host (hidden)", "local_links (hidden)"}));
}

void TestShowImage::showsThePicture()
{
    const QByteArray picture = png(Qt::red);
    m_http->queue(QStringLiteral("/a.png"), VeskHttpStub::Answer::ok(picture, "image/png"));
    const QString link = m_http->url(QStringLiteral("/a.png")).toString();
    receive(ann, QStringLiteral("see ") + link);
    // Nothing is delivered yet: the message is held while the picture is fetched.
    QVERIFY(passed().isEmpty());
    QTRY_COMPARE(passed(), QStringList {"see image>" + cached(link) + "<image"});
    // The delivered call keeps the original time, resource and last argument.
    const VeskBusRecorder::Call &shown = m_listener->log->last();
    QCOMPARE(shown.args.at(3).toString(), stamp);
    QCOMPARE(shown.args.at(4).toString(), QStringLiteral("res"));
    QCOMPARE(shown.args.at(5).toString(), QStringLiteral("x"));
    QFile file(cached(link));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
    // The chat shows it once.
    VeskChatWindow *window =
        VeskChatManager::getInstance()->getChatWindow(VeskRoster::getInstance()->getContactById(ann, m_account));
    QVERIFY(window);
    // The chat writes the file as a fully encoded URL of its canonical path, so the test matches
    // that form and expects it to appear exactly once.
    const QString shownFile = QFileInfo(cached(link)).canonicalFilePath();
    QCOMPARE(VeskChatWindowTestAccess::html(window).count(QUrl::fromLocalFile(shownFile).toString(QUrl::FullyEncoded)),
             1);
    // A single request: the picture is fetched once.
    QCOMPARE(m_http->requestCount(), 1);
}

void TestShowImage::sentLinks()
{
    m_http->queue(QStringLiteral("/b.gif"), VeskHttpStub::Answer::ok(png(Qt::blue), "image/png"));
    const QString link = m_http->url(QStringLiteral("/b.gif")).toString();
    protocol().messageSent(m_account, ann, link, QStringLiteral("res"));
    QVERIFY(passed().isEmpty());
    QTRY_COMPARE(passed(), QStringList {"image>" + cached(link) + "<image"});
    // The sent message is logged by the recorder's receiver for "message_sent".
    QCOMPARE(m_listener->log->last().receiver, QStringLiteral("Listener/2"));
    QCOMPARE(m_listener->log->last().args.at(3).toString(), QStringLiteral("res"));

    // Switched off, sent messages are not looked at.
    QVERIFY(plugin()->setPluginPref(QStringLiteral("sent_links"), VeskArg(false), false));
    // "?2" makes a new link, so nothing cached could explain a pass. The count of 2 (the first
    // shown message plus this one) with no new request shows it went through unread.
    protocol().messageSent(m_account, ann, link + QStringLiteral("?2"), QString());
    QCOMPARE(passed().size(), 2);
    QCOMPARE(m_http->requestCount(), 1);
}

void TestShowImage::failuresDeliverUnchanged_data()
{
    QTest::addColumn<VeskHttpStub::Answer>("answer");
    QTest::newRow("403") << VeskHttpStub::Answer::error(403);
    QTest::newRow("500") << VeskHttpStub::Answer::error(500);
    QTest::newRow("404") << VeskHttpStub::Answer::error(404);
    QTest::newRow("HTML") << VeskHttpStub::Answer::ok("<html><body>a.png</body></html>", "text/html");
    // An 11 MiB body must be refused, both when sent with a length and when chunked.
    VeskHttpStub::Answer large = VeskHttpStub::Answer::ok(QByteArray(11 * 1024 * 1024, 'x'), "image/png");
    QTest::newRow("11 MiB") << large;
    large.framing = VeskHttpStub::Answer::Chunked;
    QTest::newRow("11 MiB chunked") << large;
    VeskHttpStub::Answer silent;
    // The stub takes the request but never answers, so the plug-in must give up on its own.
    silent.silent = true;
    QTest::newRow("silent") << silent;
}

void TestShowImage::failuresDeliverUnchanged()
{
    QFETCH(VeskHttpStub::Answer, answer);
    m_http->queue(QStringLiteral("/a.png"), answer);
    const QString text = QStringLiteral("see ") + m_http->url(QStringLiteral("/a.png")).toString();
    receive(ann, text);
    // On each failure the original text passes unchanged, with its time.
    QTRY_COMPARE(passed(), QStringList {text});
    QCOMPARE(m_listener->log->last().args.at(3).toString(), stamp);
    // Remembered: the next message with the link is not held back.
    receive(ann, text + QStringLiteral(" again"));
    // No QTRY here: the second message must pass at once, and the request count of 1 shows the
    // failed link is not fetched again.
    QCOMPARE(passed(), QStringList({text, text + QStringLiteral(" again")}));
    QCOMPARE(m_http->requestCount(), 1);
}

void TestShowImage::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("shown");
    QTest::newRow("one") << 1 << true;
    QTest::newRow("five") << 5 << true;
    // Five redirects after the first link are followed; a sixth is not.
    QTest::newRow("six") << 6 << false;
}

void TestShowImage::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, shown);
    // start.png, hop1, ... hop<hops>: the picture's last part differs from the link's.
    for (int i = 1; i < hops; ++i)
        m_http->queue(QStringLiteral("/hop%1").arg(i),
                      VeskHttpStub::Answer::redirect(m_http->url(QStringLiteral("/hop%1").arg(i + 1))));
    m_http->queue(QStringLiteral("/hop%1").arg(hops), VeskHttpStub::Answer::ok(png(Qt::green), "image/png"));
    m_http->queue(QStringLiteral("/start.png"), VeskHttpStub::Answer::redirect(m_http->url(QStringLiteral("/hop1"))));
    const QString link = m_http->url(QStringLiteral("/start.png")).toString();
    receive(ann, link);
    QTRY_COMPARE(passed().size(), 1);
    // The cache file is keyed by the link in the message, not by the final redirected URL.
    QCOMPARE(passed().constFirst(), shown ? "image>" + cached(link) + "<image" : link);
    // One request for start.png plus one per hop, stopping at 6: with 6 hops, start.png and hop1
    // to hop5 are asked, and hop6 never is.
    QCOMPARE(m_http->requestCount(), std::min(hops + 1, 6));
}

void TestShowImage::sameLastPartFromTwoHosts()
{
    VeskHttpStub other;
    QVERIFY(other.listen());
    m_http->queue(QStringLiteral("/a.png"), VeskHttpStub::Answer::ok(png(Qt::red), "image/png"));
    VeskHttpStub::Answer slow = VeskHttpStub::Answer::ok(png(Qt::blue), "image/png");
    // The second answer is delayed, so the two fetches overlap and finish in the opposite order to
    // the messages.
    slow.delayMs = 50;
    other.queue(QStringLiteral("/a.png"), slow);
    const QString first = m_http->url(QStringLiteral("/a.png")).toString();
    const QString second = other.url(QStringLiteral("/a.png")).toString();
    receive(ann, first);
    receive(ann, second);
    QTRY_COMPARE(passed().size(), 2);
    QVERIFY(passed().contains("image>" + cached(first) + "<image"));
    QVERIFY(passed().contains("image>" + cached(second) + "<image"));
    // Same last part "/a.png" from two hosts, yet two files, each holding its own host's colour.
    QVERIFY(cached(first) != cached(second));
    QCOMPARE(QImage(cached(first)).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(QImage(cached(second)).pixelColor(0, 0), QColor(Qt::blue));
}

void TestShowImage::strangersMakeNoRequest()
{
    m_http->queue(QStringLiteral("/a.png"), VeskHttpStub::Answer::ok(png(Qt::red), "image/png"));
    const QString text = m_http->url(QStringLiteral("/a.png")).toString();
    // Unknown at first, then a temporary contact (the GUI plug-in made one).
    receive(QStringLiteral("eve@host"), text);
    QCOMPARE(VeskRoster::getInstance()->getContactById(QStringLiteral("eve@host"), m_account).getType(),
             VeskBuddy::Temporary);
    receive(QStringLiteral("eve@host"), text);
    // Both messages pass at once unchanged, and the stub is never asked.
    QCOMPARE(passed(), QStringList({text, text}));
    QCOMPARE(m_http->requestCount(), 0);

    // With the roster-only preference off, the same stranger's link is fetched and shown.
    QVERIFY(plugin()->setPluginPref(QStringLiteral("show_images_only_from_roster"), VeskArg(false), false));
    receive(QStringLiteral("eve@host"), text);
    QTRY_COMPARE(passed().size(), 3);
    QCOMPARE(passed().constLast(), "image>" + cached(text) + "<image");
}

void TestShowImage::linksPastTheShownStartAreLeft()
{
    // The chat view shows only the start of a huge message; a link further in shows nothing.
    m_http->queue(QStringLiteral("/a.png"), VeskHttpStub::Answer::ok(png(Qt::red), "image/png"));
    const QString link = m_http->url(QStringLiteral("/a.png")).toString();
    // Each "words " is 6 characters, so (ViewLimit / 6 + 1) copies are longer than ViewLimit and
    // the link starts past the shown part.
    const QString text = QStringLiteral("words ").repeated(VeskDisplayText::ViewLimit / 6 + 1) + link;
    receive(ann, text);
    QCOMPARE(passed(), QStringList {text});
    QCOMPARE(m_http->requestCount(), 0);
}

void TestShowImage::linksAsTheyStand_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("plus") << "/a+b.png";
    QTest::newRow("brackets") << "/list[1].png";
    QTest::newRow("non-ASCII") << "/zdjęcie_ą.png";
    QTest::newRow("encoded") << "/a%20b.png";
}

void TestShowImage::linksAsTheyStand()
{
    QFETCH(QString, path);
    const QString link = QStringLiteral("http://127.0.0.1:%1%2").arg(m_http->port()).arg(path);
    // The stub is queued under the percent-decoded path, and the cache key expected is the decoded
    // link.
    const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
    m_http->queue(QUrl(decoded).path(), VeskHttpStub::Answer::ok(png(Qt::red), "image/png"));
    receive(ann, QStringLiteral("x ") + link + QStringLiteral(" y"));
    QTRY_COMPARE(passed().size(), 1);
    // Only the link is replaced; the words around it stay as they were.
    QCOMPARE(passed().constFirst(), "x image>" + cached(decoded) + "<image y");
    QCOMPARE(m_http->requestCount(), 1);
}

void TestShowImage::patternsThatHoldNothing_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::newRow("empty") << "";
    QTest::newRow("empty lines") << "\n\n";
    QTest::newRow("invalid") << "(\\.png";
    // Blank, unparsable and zero-length-only patterns find no link, so the message passes at once
    // and no request is made.
    QTest::newRow("zero-length") << "x*";
}

void TestShowImage::patternsThatHoldNothing()
{
    QFETCH(QString, patterns);
    QVERIFY(plugin()->setPluginPref(QStringLiteral("regexp"), VeskArg(patterns), false));
    const QString text = m_http->url(QStringLiteral("/a.png")).toString();
    receive(ann, text);
    QCOMPARE(passed(), QStringList {text});
    QCOMPARE(m_http->requestCount(), 0);
}

void TestShowImage::onlyWebLinksOfPublicHosts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("localAllowed");
    QTest::newRow("no scheme") << "www.example.invalid/a.png" << true;
    QTest::newRow("loopback") << "http://127.0.0.1:1/a.png" << false;
    QTest::newRow("loopback, short form") << "http://127.1:1/a.png" << false;
    QTest::newRow("private") << "http://192.168.1.1/a.png" << false;
    QTest::newRow("local name") << "http://localhost/a.png" << false;
}

void TestShowImage::onlyWebLinksOfPublicHosts()
{
    QFETCH(QString, text);
    QFETCH(bool, localAllowed);
    // The result is not checked here; the next line checks that the preference took.
    plugin()->setPluginPref(QStringLiteral("local_links"), VeskArg(localAllowed), false);
    QCOMPARE(plugin()->getPluginPref(QStringLiteral("local_links")).isChecked(), localAllowed);
    receive(ann, text);
    // No QTRY: in every row the text passes at once unchanged.
    QCOMPARE(passed(), QStringList {text});
}

void TestShowImage::namesThatDoNotResolve()
{
    // Names are looked up first, so that none stands for a local address.
    QVERIFY(plugin()->setPluginPref(QStringLiteral("local_links"), VeskArg(false), false));
    const QString text = QStringLiteral("http://no-such-host.invalid/a.png");
    receive(ann, text);
    QVERIFY(passed().isEmpty());
    // Looking up a name that does not exist may take long, so the wait is up to 30 s; the message
    // is delivered unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(passed(), QStringList {text}, 30000);
    receive(ann, text);
    // The failed lookup is remembered: the repeat passes at once.
    QCOMPARE(passed(), QStringList({text, text}));
}

void TestShowImage::unloadDeliversWhatIsHeld()
{
    VeskHttpStub::Answer silent;
    silent.silent = true;
    m_http->queue(QStringLiteral("/a.png"), silent);
    m_http->queue(QStringLiteral("/b.png"), silent);
    const QString first = m_http->url(QStringLiteral("/a.png")).toString();
    const QString second = QStringLiteral("and ") + m_http->url(QStringLiteral("/b.png")).toString();
    receive(ann, first);
    receive(ann, second);
    // Both requests reached the stub, which never answers, so both messages stay held.
    QTRY_COMPARE(m_http->requestCount(), 2);
    QVERIFY(passed().isEmpty());
    // Unloading delivers both held messages unchanged and right away, with no QTRY needed.
    m_library->unload();
    QCOMPARE(passed().size(), 2);
    QVERIFY(passed().contains(first));
    QVERIFY(passed().contains(second));
}

void TestShowImage::videoSnippet_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("player");
    QTest::newRow("with a start time") << "http://www.youtube.com/watch?v=abc_DEF-1&t=1"
                                       << "https://www.youtube.com/v/abc_DEF-1?fs=1&amp;enablejsapi=1";
    QTest::newRow("quote in the identifier") << "http://www.youtube.com/watch?v=ab%22onload%3D1"
                                             << "";
    QTest::newRow("other site") << "http://www.example.com/watch?v=abc"
                                << "";
}

void TestShowImage::videoSnippet()
{
    QFETCH(QString, link);
    QFETCH(QString, player);
    receive(ann, QStringLiteral("look ") + link);
    QCOMPARE(passed(), QStringList {"look " + link});
    VeskChatWindow *window =
        VeskChatManager::getInstance()->getChatWindow(VeskRoster::getInstance()->getContactById(ann, m_account));
    QVERIFY(window);
    const QString html = VeskChatWindowTestAccess::html(window);
    // The message text itself is never changed; the player is a separate object in the page.
    QCOMPARE(html.count(QStringLiteral("<object")), player.isEmpty() ? 0 : 1);
    if (!player.isEmpty()) {
        QVERIFY2(html.contains(player), qPrintable(html));
        // The player comes before the last "look " in the page.
        QVERIFY(html.indexOf(player) < html.lastIndexOf(QStringLiteral("look ")));
    }
}

void TestShowImage::heldMessagesCappedAt8PerContactAnd64InAll_data()
{
    QTest::addColumn<int>("contacts");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("held");
    // One contact sending 20 messages: 8 are held, which is the per-contact cap.
    QTest::newRow("one contact, 20 messages") << 1 << 20 << 8;
    // 20 contacts share 2,000 messages, 100 each. Per contact the cap would allow 8 × 20 = 160,
    // but the total cap stops at 64.
    QTest::newRow("20 contacts, 2,000 messages") << 20 << 2000 << 64;
}

// Linked messages to a slow server: the held ones stay at the cap, every other passes at
// once unchanged, and in the end every message has been delivered once.
void TestShowImage::heldMessagesCappedAt8PerContactAnd64InAll()
{
    QFETCH(int, contacts);
    QFETCH(int, messages);
    QFETCH(int, held);
    QStringList senders {ann};
    for (int c = 1; c < contacts; ++c) {
        senders << QStringLiteral("c%1@host").arg(c);
        VeskRoster::getInstance()->addContact(m_account, senders.last(), senders.last(),
                                              protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                              QStringLiteral("G"), QString(), VeskSubscriptionType());
    }
    // Unscaled: the 64 held downloads go six at a time to the one host, so the last ones wait
    // longer than the scaled transfer time-out (0.3 s) and would pass without their picture.
    VeskTimeScale::setFactor(1);
    VeskHttpStub::Answer slow = VeskHttpStub::Answer::ok(png(Qt::red), "image/png");
    slow.delayMs = 200;
    QStringList texts;
    for (int i = 0; i < messages; ++i) {
        const QString path = QStringLiteral("/p%1.png").arg(i);
        // Each message links its own path, so no two share a download or a cache entry.
        m_http->queue(path, slow);
        texts << QStringLiteral("m%1 ").arg(i) + m_http->url(path).toString();
    }
    for (int i = 0; i < messages; ++i)
        receive(senders.at(i % contacts), texts.at(i));
    QCOMPARE(passed().size(), messages - held);
    // The first held messages wait and the rest pass at once, in order. With one contact, m0 to m7
    // are held and m8 to m19 pass.
    QCOMPARE(passed(), texts.mid(held));
    QTRY_COMPARE_WITH_TIMEOUT(passed().size(), messages, 30000);
    // Only the held messages cause requests; those passed at once are never fetched.
    QCOMPARE(m_http->requestCount(), held);
    // The held messages are the last ones delivered, in whatever order their downloads finished.
    const QStringList shown = passed().mid(messages - held);
    for (int i = 0; i < held; ++i)
        QVERIFY(shown.contains(QStringLiteral("m%1 image>").arg(i) + cached(texts.at(i).section(' ', 1))
                               + QStringLiteral("<image")));
    // Room again: the next message is held.
    m_http->queue(QStringLiteral("/next.png"), slow);
    receive(ann, m_http->url(QStringLiteral("/next.png")).toString());
    // No new delivery: the held slots have emptied, so this message is held again.
    QCOMPARE(passed().size(), messages);
}

// A name is looked up once and requested at the address found, still under its own name.
void TestShowImage::namesAreRequestedAtTheirAddress()
{
    m_http->queue(QStringLiteral("/n.png"), VeskHttpStub::Answer::ok(png(Qt::red), "image/png"));
    const QString link = QStringLiteral("http://localhost:%1/n.png").arg(m_http->port());
    receive(ann, link);
    QVERIFY(passed().isEmpty());
    QTRY_COMPARE(passed(), QStringList {"image>" + cached(link) + "<image"});
    // The first request carries the name and port in its Host header, not the address.
    QCOMPARE(m_http->requests().value(0).header("Host"), QStringLiteral("localhost:%1").arg(m_http->port()).toLatin1());
}

// Switched off and on again in the Preferences' plug-in list, the plug-in starts as it did the
// first time, with the preferences it had: a link that failed before is tried again, and its
// picture shows now that it is there.
void TestShowImage::switchedOffAndOnInPreferences()
{
    // Missing the first time, there the second.
    m_http->queue(QStringLiteral("/c.png"), VeskHttpStub::Answer::error(404));
    m_http->queue(QStringLiteral("/c.png"), VeskHttpStub::Answer::ok(png(Qt::green), "image/png"));
    const QString link = m_http->url(QStringLiteral("/c.png")).toString();
    receive(ann, link);
    // The first answer is 404, so the link passes unchanged and is remembered as failed.
    QTRY_COMPARE(passed(), QStringList {link});

    // Deletes the preferences window however the test ends.
    const auto closeWindow = qScopeGuard([] { delete VeskSettingsManagerWindow::instance; });
    const QString name = plugin()->friendlyName();
    QVERIFY(vesk_switchPluginInPreferences(name, false));
    QVERIFY(vesk_switchPluginInPreferences(name, true));
    // After switching off and on, the preference set in init is still on.
    QVERIFY(plugin()->getPluginPref(QStringLiteral("local_links")).isChecked());
    // The listener comes after the plug-in again.
    m_listener->disconnectFrom(protocolId, QStringLiteral("message_received"));
    QVERIFY(m_listener->connectTo(protocolId, QStringLiteral("message_received")));

    receive(ann, link);
    // A second request is made: the failure remembered before the switch is forgotten.
    QTRY_COMPARE(m_http->requestCount(), 2);
    QTRY_COMPARE(passed(), QStringList({link, "image>" + cached(link) + "<image"}));
}

VESK_TEST_MAIN(TestShowImage)
#include "tst_showimage.moc"
