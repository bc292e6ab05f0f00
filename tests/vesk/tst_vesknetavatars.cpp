/*
 * Tests the plugin's avatar handling against a stub HTTP server and a scripted chat server held by
 * VeskNetWorld: contact picture downloads, the on-disk cache, and the account's own picture being
 * fetched, uploaded and removed. Each test builds a world and registers link templates through
 * avatarLinks. It brings alice online with her contacts, queues HTTP answers per path, and then
 * either injects presence stanzas carrying MD5 digests or calls the plugin directly. Checks read
 * the plugin's download map and waiting count, the roster's avatar path, files in the cache
 * directory, recorded bus calls and the requests the stub received. VeskTimeScale::setFactor
 * shortens the real delays, and cleanup requires every download to have ended before the next
 * test.
 */
#include "vesktest.h"

#include "veskaccountmanager.h"
#include "veskavatartransfers.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "vesknetworld.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesktestcerts.h"
#include "vesktestpictures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QSslConfiguration>

using Answer = VeskHttpStub::Answer;

namespace {

// Encodes a 4x4 picture of one colour as PNG bytes; tests pick a different colour wherever they
// need pictures with different digests.
QByteArray png(QRgb colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a presence stanza announcing a picture by digest; the values are pasted in unescaped
// after toLatin1, so they must hold no quotes. The default type "1" gives the "/1/" in contact
// picture paths such as "/avatar/bob/1/TOK".
QByteArray presence(const QString &from, const QString &digest, const QString &type = QStringLiteral("1"))
{
    return "<presence from=\"" + from.toLatin1() + "\"><avatar><a type=\"" + type.toLatin1() + "\" md5=\""
        + digest.toLatin1() + "\"/></avatar></presence>";
}

// Empty successful login reply that sets the ssid cookie; upload and removal tests expect the next
// request to carry "ssid=<value>".
Answer loggedIn(const QByteArray &ssid = "S1")
{
    return Answer::ok(QByteArray(), "text/html").withHeader("Set-Cookie", "ssid=" + ssid + "; path=/");
}

// Successful reply with an XML body, the form upload and removal outcomes take, such as "<ok/>" or
// "<error errstr=.../>".
Answer xml(const QByteArray &body)
{
    return Answer::ok(body, "text/xml");
}

// The picture the roster shows for a contact of alice.
QString avatarOf(VeskNetWorld &world, const QString &id)
{
    return VeskBuddyContact(VeskRoster::getInstance()->getContactById(id, world.alice)).getServerAvatarPath();
}

} // namespace

// Each private slot is one QtTest function; a slot ending in _data supplies the rows for the slot
// of the same name without it.
class TestVeskNetAvatars : public QObject
{
    Q_OBJECT

private slots:
    // Run by QtTest after every test function.
    void cleanup();
    void spacedRequests();
    void sharedDigest();
    void newerDigestReplacesPendingDownload();
    void avatarDownloadsCappedAt4PerAccount();
    void digestThatIsNoMd5AsksNothing();
    void repeatedRequests();
    void storing_data();
    void storing();
    void refusedPictureFetchedOnce();
    void cachedDigest();
    void unwritableCache();
    void ownPicture();
    void uploadBodies();
    void uploadAnswers_data();
    void uploadAnswers();
    void credentialsStayOnSecureLinks();
    void uploadOverTls();
    void unreadablePicture();
    void removal();
    void accountRemovedBeforeReply();

private:
    // Registers the link templates the plugin fills in to build its addresses.
    static void avatarLinks(VeskNetWorld &world, const QString &base, const QString &login = QStringLiteral("/login"));
    // Writes picture bytes to a temporary file for upload tests and returns its path, or an empty
    // string on failure.
    static QString writePicture(const QByteArray &bytes);
};

void TestVeskNetAvatars::cleanup()
{
    // Deferred deletions are processed first, so downloads that finished but were not yet deleted
    // do not count. Any download still active then fails the test that left it.
    flushDeletes();
    QCOMPARE(VeskAvatarDownload::activeDownloads(), 0);
}

void TestVeskNetAvatars::avatarLinks(VeskNetWorld &world, const QString &base, const QString &login)
{
    // The ^name^ parts are filled in by the plugin. For bob, type 1 and token TOK,
    // "avatar/^login^/^type^/^token^" becomes "avatar/bob/1/TOK", the path the tests queue answers
    // under. The upload template gives "upload/TOK/0/126x126/1" for alice's own picture.
    world.link(QStringLiteral("base"), base);
    // The default login "/login" begins with a slash; removal passes "login" without one to show
    // how the two requests join it to the base.
    world.link(QStringLiteral("login"), login);
    world.link(QStringLiteral("avatar-get"), QStringLiteral("avatar/^login^/^type^/^token^"));
    world.link(QStringLiteral("avatar-upload"), QStringLiteral("upload/^token^/^type^/^w^x^h^/^access^"));
    world.link(QStringLiteral("avatar-remove"), QStringLiteral("remove/^token^/^type^"));
}

QString TestVeskNetAvatars::writePicture(const QByteArray &bytes)
{
    // The process id in the name keeps parallel test processes apart; within one process every
    // call reuses and overwrites the same file, and callers remove it.
    const QString path =
        QDir::temp().filePath(QStringLiteral("vesk-avatar-%1.png").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    // A failed open or a short write returns an empty path, which callers check with isEmpty.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Pictures announced together are asked for 2 s apart, each by its own timer.
void TestVeskNetAvatars::spacedRequests()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")}));
    // Intervals are compared through VeskTimeScale::interval below, so the checks hold for any
    // factor; 0.05 only makes the waits short.
    VeskTimeScale::setFactor(0.05);
    const QStringList names = {QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")};
    QStringList digests;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray picture = png(qRgb(10 * i, 0, 0));
        digests << getArrayMd5(picture);
        Answer answer = Answer::ok(picture, "image/png");
        // The 400 ms delay keeps every reply pending, so all three downloads are still alive when
        // they are counted after settle.
        answer.delayMs = 400;
        world.http.queue(QStringLiteral("/avatar/%1/1/TOK").arg(names.at(i)), answer);
        world.server().inject(presence(names.at(i) + QStringLiteral("@vesk.example"), digests.last()),
                              world.connection());
    }
    QVERIFY(world.settle());
    QCOMPARE(world.plugin->avatarDownloads.size(), 3);
    QCOMPARE(VeskAvatarDownload::activeDownloads(), 3);
    // Contact i waits 2000 * (i + 1) ms: bob 2 s, carol 4 s and dave 6 s, before scaling.
    for (int i = 0; i < digests.size(); ++i)
        QCOMPARE(world.plugin->avatarDownloads.value(digests.at(i))->requestTimer()->interval(),
                 VeskTimeScale::interval(2000 * (i + 1)));

    VeskRoster *roster = VeskRoster::getInstance();
    for (int i = 0; i < names.size(); ++i) {
        const VeskBuddyContact contact =
            roster->getContactById(names.at(i) + QStringLiteral("@vesk.example"), world.alice);
        QTRY_COMPARE(contact.getServerAvatarPath(),
                     world.plugin->avatarCacheDir() + digests.at(i) + QStringLiteral(".png"));
    }
    QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    QCOMPARE(VeskAvatarDownload::activeDownloads(), 0);
    // Each picture was asked for exactly once.
    QCOMPARE(world.http.requestCount(), 3);
}

// A second contact with a picture already on its way waits for the same request.
void TestVeskNetAvatars::sharedDigest()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob"), QStringLiteral("carol")}));
    VeskTimeScale::setFactor(0.05);
    const QByteArray picture = png(qRgb(1, 2, 3));
    const QString digest = getArrayMd5(picture);
    // Only bob's address has a queued answer: carol's picture can only come from bob's request,
    // and the count of 1 below confirms no request was made for carol.
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(picture, "image/png"));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), digest), world.connection());
    world.server().inject(presence(QStringLiteral("carol@vesk.example"), digest), world.connection());
    const QString path = world.plugin->avatarCacheDir() + digest + QStringLiteral(".png");
    for (const QString &id : {QStringLiteral("bob@vesk.example"), QStringLiteral("carol@vesk.example")})
        QTRY_COMPARE(avatarOf(world, id), path);
    QCOMPARE(world.http.requestCount(), 1);
}

// A contact that announces a newer picture before the older one was asked for: one download
// for it at a time, of the newer picture.
void TestVeskNetAvatars::newerDigestReplacesPendingDownload()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.05);
    const QByteArray older = png(qRgb(1, 1, 1));
    const QByteArray newer = png(qRgb(2, 2, 2));
    // Only the newer picture is served; the older digest's download must be gone before its timer
    // fires, which the map check below shows.
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(newer, "image/png"));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), getArrayMd5(older)), world.connection());
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), getArrayMd5(newer)), world.connection());
    QVERIFY(world.settle());
    QCOMPARE(world.plugin->avatarDownloads.keys(), QStringList(getArrayMd5(newer)));
    const QString path = world.plugin->avatarCacheDir() + getArrayMd5(newer) + QStringLiteral(".png");
    QTRY_COMPARE(avatarOf(world, QStringLiteral("bob@vesk.example")), path);
    QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    QCOMPARE(world.http.requestCount(), 1);
}

// Ten contacts announce pictures at once: four downloads run for the account, the others
// wait their turn, and every contact gets its picture.
void TestVeskNetAvatars::avatarDownloadsCappedAt4PerAccount()
{
    // Pins the cap so the figures below follow from it: ten contacts minus four running downloads
    // leaves six waiting.
    QCOMPARE(VeskProtocolPlugin::maxAvatarDownloadsPerAccount, 4);
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("c%1").arg(i);
    QVERIFY(world.online(names));
    VeskTimeScale::setFactor(0.02);
    QStringList paths;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray picture = png(qRgb(i, 100, 0));
        paths << world.plugin->avatarCacheDir() + getArrayMd5(picture) + QStringLiteral(".png");
        world.http.queue(QStringLiteral("/avatar/%1/1/TOK").arg(names.at(i)), Answer::ok(picture, "image/png"));
        world.server().inject(presence(names.at(i) + QStringLiteral("@vesk.example"), getArrayMd5(picture)),
                              world.connection());
    }
    QVERIFY(world.settle());
    QCOMPARE(world.plugin->avatarDownloads.size(), 4);
    QCOMPARE(world.plugin->waitingAvatarCount(world.alice), 6);
    int most = 0;
    // The comma expression records the largest map size seen at each poll, so "most <= 4" checks
    // the cap held the whole time and not only at the start. The long timeout leaves room for
    // queued downloads waiting for free slots and their timers.
    QTRY_VERIFY_WITH_TIMEOUT(
        (most = qMax(most, int(world.plugin->avatarDownloads.size())),
         world.plugin->avatarDownloads.isEmpty() && world.plugin->waitingAvatarCount(world.alice) == 0),
        30000);
    QVERIFY(most <= 4);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(avatarOf(world, names.at(i) + QStringLiteral("@vesk.example")), paths.at(i));
    QCOMPARE(world.http.requestCount(), 10);
}

// The digest names a cache file: one that is no MD5 digest is neither looked up nor asked for.
void TestVeskNetAvatars::digestThatIsNoMd5AsksNothing()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.05);
    const QString dir = world.plugin->avatarCacheDir();
    // Creating "sub" makes "sub/../../outside.png" resolve to a real file in the parent of the
    // cache directory, so a digest used as a file name unchecked would be found there.
    QVERIFY(QDir().mkpath(dir + QStringLiteral("sub")));
    QFile outside(dir + QStringLiteral("sub/../../outside.png"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), QStringLiteral("sub/../../outside")),
                          world.connection());
    // After settle there is no download and no path: the malformed digest was neither looked up
    // nor requested.
    QVERIFY(world.settle());
    QVERIFY(world.plugin->avatarDownloads.isEmpty());
    QCOMPARE(VeskAvatarDownload::activeDownloads(), 0);
    QVERIFY(avatarOf(world, QStringLiteral("bob@vesk.example")).isEmpty());
}

// Answers 500 are asked again three times, each later than the one before.
void TestVeskNetAvatars::repeatedRequests()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.1);
    const QByteArray picture = png(qRgb(4, 5, 6));
    const QString digest = getArrayMd5(picture);
    // Three failures are queued before the good answer, so the fourth request succeeds.
    for (int i = 0; i < 3; ++i)
        world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::error(500));
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(picture, "image/png"));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), digest), world.connection());
    QVERIFY(world.settle());
    // QPointer becomes null if the download is deleted, so the loop checks stay valid without
    // touching a deleted object.
    const QPointer<VeskAvatarDownload> download = world.plugin->avatarDownloads.value(digest);
    QVERIFY(download);
    for (int repeat = 1; repeat <= 3; ++repeat) {
        QTRY_VERIFY(download && download->requestsSent() == repeat && download->requestTimer()->isActive());
        // After the n-th request, the next wait is 2000 + 5000 * n ms: 7 s, 12 s and then 17 s,
        // before scaling.
        QCOMPARE(download->requestTimer()->interval(), VeskTimeScale::interval(2000 + repeat * 5000));
    }
    const VeskBuddyContact bob =
        VeskRoster::getInstance()->getContactById(QStringLiteral("bob@vesk.example"), world.alice);
    QTRY_VERIFY(!bob.getServerAvatarPath().isEmpty());
    // Three failed requests and the successful one.
    QCOMPARE(world.requestsTo(QStringLiteral("/avatar/bob/1/TOK")).size(), 4);
}

void TestVeskNetAvatars::storing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("announced");
    // For the unknown format row the stored name is the bare digest with no ".png", since the body
    // is no known picture format.
    QTest::addColumn<QString>("stored"); // file name in the cache; empty: nothing stored

    const QByteArray picture = png(qRgb(7, 8, 9));
    const QString digest = getArrayMd5(picture);
    QTest::newRow("picture") << picture << digest << digest + QStringLiteral(".png");
    // The body does not hash to the announced digest (thirty-two 'a' characters), so nothing is
    // stored.
    QTest::newRow("wrong digest") << picture << QString(32, QLatin1Char('a')) << QString();
    const QByteArray unknown = "no picture format at all";
    QTest::newRow("unknown format") << unknown << getArrayMd5(unknown) << getArrayMd5(unknown);
    // 1024 * 1024 + 1 bytes is one byte over 1 MiB, refused for its size.
    const QByteArray large(1024 * 1024 + 1, 'x');
    QTest::newRow("over 1 MiB") << large << getArrayMd5(large) << QString();
    // A PNG whose stated dimensions are 20000 x 20000 pixels, refused for its size.
    const QByteArray huge = vesk_hugePng(20000, 20000);
    QTest::newRow("20000 x 20000 pixels") << huge << getArrayMd5(huge) << QString();
}

void TestVeskNetAvatars::storing()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, announced);
    QFETCH(QString, stored);
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.05);
    // No content type is given, so the stored name in each row follows from the body alone.
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(body));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), announced), world.connection());
    QVERIFY(world.settle());
    // Waiting for the map to empty means the download finished, whatever its outcome.
    QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    QCOMPARE(world.http.requestCount(), 1);
    const QString dir = world.plugin->avatarCacheDir();
    const VeskBuddyContact bob =
        VeskRoster::getInstance()->getContactById(QStringLiteral("bob@vesk.example"), world.alice);
    if (stored.isEmpty()) {
        // An empty entry list also covers a cache directory that was never created.
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
        QVERIFY(bob.getServerAvatarPath().isEmpty());
    } else {
        // Exactly one file, with the expected name, and its bytes equal the body received.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList(stored));
        QCOMPARE(bob.getServerAvatarPath(), dir + stored);
        QFile file(dir + stored);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }
}

// A picture refused for its size is remembered by its digest: announced again, by the same
// contact or another, it is not fetched again, and takes no download slot. A new picture of
// the contact is.
void TestVeskNetAvatars::refusedPictureFetchedOnce()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob"), QStringLiteral("carol")}));
    VeskTimeScale::setFactor(0.05);
    // A size of its own: the refusals of other tests stay remembered in this process.
    const QByteArray huge = vesk_hugePng(20000, 20001);
    const QString digest = getArrayMd5(huge);
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(huge));
    // Carol's answer is queued but never requested, since only the first announcement is fetched.
    world.http.queue(QStringLiteral("/avatar/carol/1/TOK"), Answer::ok(huge));
    for (int i = 0; i < 50; ++i) {
        const QString from = i % 2 ? QStringLiteral("carol@vesk.example") : QStringLiteral("bob@vesk.example");
        world.server().inject(presence(from, digest), world.connection());
        // Settling and waiting for the map to empty after each announcement makes the 50
        // announcements, alternating between bob and carol, processed one after another rather
        // than together.
        QVERIFY(world.settle());
        QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    }
    QCOMPARE(world.http.requestCount(), 1);
    QCOMPARE(world.plugin->waitingAvatarCount(world.alice), 0);
    QVERIFY(avatarOf(world, QStringLiteral("bob@vesk.example")).isEmpty());
    QVERIFY(avatarOf(world, QStringLiteral("carol@vesk.example")).isEmpty());

    // The refusal holds that picture only: bob's next one is fetched and shown.
    const QByteArray fitting = png(qRgb(31, 41, 59));
    // Drops carol's unused answer so that only the new picture can be served.
    world.http.clearAnswers();
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(fitting, "image/png"));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), getArrayMd5(fitting)), world.connection());
    QTRY_COMPARE(avatarOf(world, QStringLiteral("bob@vesk.example")),
                 world.plugin->avatarCacheDir() + getArrayMd5(fitting) + QStringLiteral(".png"));
    // One request for the refused picture and one for the new one.
    QCOMPARE(world.http.requestCount(), 2);
}

// A picture in the cache is taken from there, by its exact name: nothing is asked.
void TestVeskNetAvatars::cachedDigest()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob"), QStringLiteral("carol")}));
    const QString dir = world.plugin->avatarCacheDir();
    QVERIFY(QDir().mkpath(dir));
    // Thirty-two 'b' characters form a well-formed digest for an empty cache file; no real picture
    // is needed, since the file is taken as it is.
    const QString digest(32, QLatin1Char('b'));
    const QString other(32, QLatin1Char('c'));
    for (const QString &name :
         vesk_constRange(QStringList {digest + QStringLiteral(".png"), other + QStringLiteral("x.png")})) {
        QFile file(dir + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), digest), world.connection());
    QVERIFY(world.settle());
    // A plain QCOMPARE: a cached picture is assigned by the time settle returns, without any
    // request.
    QCOMPARE(avatarOf(world, QStringLiteral("bob@vesk.example")), dir + digest + QStringLiteral(".png"));
    QVERIFY(world.plugin->avatarDownloads.isEmpty());

    // A name that only begins with the digest is another picture.
    world.server().inject(presence(QStringLiteral("carol@vesk.example"), other), world.connection());
    QVERIFY(world.settle());
    QVERIFY(avatarOf(world, QStringLiteral("carol@vesk.example")).isEmpty());
    // No answer is queued for carol's address, so the one request made ends the download without a
    // picture.
    QVERIFY(world.plugin->avatarDownloads.contains(other));
    QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    QCOMPARE(world.http.requestCount(), 1);
}

// A picture that cannot be cached is given to nobody.
void TestVeskNetAvatars::unwritableCache()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.05);
    QString dir = world.plugin->avatarCacheDir();
    // The directory path ends with a separator; chopping it yields the directory's own name, so a
    // plain file can be put in its place.
    dir.chop(1);
    QDir(dir).removeRecursively();
    QFile blocker(dir);
    // An empty file under the cache directory's name keeps the directory from being created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray picture = png(qRgb(9, 9, 9));
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), Answer::ok(picture, "image/png"));
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), getArrayMd5(picture)), world.connection());
    QVERIFY(world.settle());
    QTRY_VERIFY(world.plugin->avatarDownloads.isEmpty());
    // The picture is still downloaded; only storing it fails.
    QCOMPARE(world.http.requestCount(), 1);
    QVERIFY(avatarOf(world, QStringLiteral("bob@vesk.example")).isEmpty());
    // The blocking file was left in place, not replaced by a directory.
    QVERIFY(QFileInfo(dir).isFile());
}

// The account's own picture has no announced digest: it is stored under its own.
void TestVeskNetAvatars::ownPicture()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online());
    VeskTimeScale::setFactor(0.05);
    const QByteArray picture = png(qRgb(200, 100, 0));
    // The own picture uses type 0 and alice's login in the get template.
    world.http.queue(QStringLiteral("/avatar/alice/0/TOK"), Answer::ok(picture, "image/png"));
    // Without an announced digest, the file name is the MD5 of the bytes received, as the path
    // built below expects.
    world.plugin->getAccountAvatar(world.alice);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_received")).size(), 1);
    const QString path = world.plugin->avatarCacheDir() + getArrayMd5(picture) + QStringLiteral(".png");
    // account_avatar_received carries the account as its first argument.
    QCOMPARE(world.calls(QStringLiteral("account_avatar_received")).constFirst().args.at(0).toAccount(), world.alice);
    QCOMPARE(world.alice->getCurrentAvatarPath(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
    QTRY_COMPARE(VeskAvatarDownload::activeDownloads(), 0);
}

void TestVeskNetAvatars::uploadBodies()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online());
    // The password holds "&", "=", "%", "+", a space and a non-ASCII letter. The expected body
    // encodes each one, the space as "%20" rather than "+", and the letter as its UTF-8 bytes C4
    // 85.
    world.alice->setPassword(QStringLiteral("a&b=c%+ ą"));
    const QByteArray picture = png(qRgb(1, 1, 1));
    const QString path = writePicture(picture);
    QVERIFY(!path.isEmpty());
    world.http.queue(QStringLiteral("/login"), loggedIn());
    world.http.queue(QStringLiteral("/upload/TOK/0/126x126/1"), xml("<ok/>"));
    world.plugin->setAccountAvatar(world.alice, path);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set")).size(), 1);
    QCOMPARE(world.alice->getCurrentAvatarPath(), path);

    const QList<VeskHttpStub::Request> requests = world.http.requests();
    // One login request, then one upload.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    QCOMPARE(requests.at(0).target, QByteArray("/login"));
    QCOMPARE(requests.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests.at(0).body, QByteArray("username=alice&password=a%26b%3Dc%25%2B%20%C4%85"));
    QCOMPARE(requests.at(1).method, QByteArray("POST"));
    QCOMPARE(requests.at(1).target, QByteArray("/upload/TOK/0/126x126/1"));
    // The upload carries the cookie set by the login reply.
    QCOMPARE(requests.at(1).header("Cookie"), QByteArray("ssid=S1"));
    QCOMPARE(requests.at(1).header("Content-Type"), QByteArray("multipart/form-data; boundary=--------AaB03x"));
    // Each part line starts with "--" before the boundary "--------AaB03x", and the body ends with
    // the closing delimiter that adds "--". The file name is always "plik.png", whatever the local
    // path.
    QCOMPARE(requests.at(1).body,
             "----------AaB03x\r\n"
             "Content-Disposition: form-data; name=\"filename\"; filename=\"plik.png\"\r\n"
             "Content-Type: image/png\r\n"
             "\r\n"
                 + picture + "\r\n----------AaB03x--\r\n");
    QFile::remove(path);
}

void TestVeskNetAvatars::uploadAnswers_data()
{
    // One queued upload answer per attempt, in order.
    QTest::addColumn<QList<Answer>>("answers");
    // How many login requests are expected; the test expects the same number of upload requests.
    QTest::addColumn<int>("logins");
    // "*" accepts any non-empty error message, for replies that carry no errstr.
    QTest::addColumn<QString>("error"); // empty: "account_avatar_set"

    QTest::newRow("ok") << QList<Answer> {xml("<ok/>")} << 1 << QString();
    // A 401 leads to a new login and one retry, which succeeds.
    QTest::newRow("401 once") << QList<Answer> {xml("<error errno=\"401\"/>"), xml("<ok/>")} << 2 << QString();
    // A second 401 ends the attempt, and the reply's errstr becomes the error message.
    QTest::newRow("401 twice") << QList<Answer> {xml("<error errno=\"401\" errstr=\"Session\"/>"),
                                                 xml("<error errno=\"401\" errstr=\"Session\"/>")}
                               << 2 << QStringLiteral("Session");
    QTest::newRow("errstr") << QList<Answer> {xml("<error errno=\"7\" errstr=\"Too big\"/>")} << 1
                            << QStringLiteral("Too big");
    // An HTTP error status instead of an XML reply.
    QTest::newRow("status 500") << QList<Answer> {Answer::error(500)} << 1 << QStringLiteral("*");
}

void TestVeskNetAvatars::uploadAnswers()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(int, logins);
    QFETCH(QString, error);
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online());
    const QString path = writePicture(png(qRgb(2, 2, 2)));
    world.http.queue(QStringLiteral("/login"), loggedIn());
    for (const Answer &answer : answers)
        world.http.queue(QStringLiteral("/upload/TOK/0/126x126/1"), answer);
    world.plugin->setAccountAvatar(world.alice, path);
    // Waits until exactly one outcome, success or error, has been reported.
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set")).size()
                     + world.calls(QStringLiteral("account_avatar_set_error")).size(),
                 1);
    QCOMPARE(world.requestsTo(QStringLiteral("/login")).size(), logins);
    QCOMPARE(world.requestsTo(QStringLiteral("/upload/TOK/0/126x126/1")).size(), logins);
    const QList<VeskBusRecorder::Call> errors = world.calls(QStringLiteral("account_avatar_set_error"));
    if (error.isEmpty()) {
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(errors.size(), 1);
        if (error != QLatin1String("*"))
            QCOMPARE(errors.first().args.at(1).toString(), error);
        QVERIFY(!errors.first().args.at(1).toString().isEmpty());
    }
    // After deferred deletions run, the total is checked again so that no second outcome arrives
    // late from a job being deleted.
    flushDeletes();
    QCOMPARE(world.calls(QStringLiteral("account_avatar_set")).size() + errors.size(), 1);
    QFile::remove(path);
}

// The password and the session cookie go to https links, or to http on this machine only.
void TestVeskNetAvatars::credentialsStayOnSecureLinks()
{
    VeskNetWorld world;
    // An http link to another host: the password may not be sent there.
    avatarLinks(world, QStringLiteral("http://avatars.vesk.example/"));
    QVERIFY(world.online());
    const QString path = writePicture(png(qRgb(3, 3, 3)));
    world.plugin->setAccountAvatar(world.alice, path);
    world.plugin->removeAccountAvatar(world.alice);
    // A plain QCOMPARE: both the upload and the removal fail at once, before any request is made.
    QCOMPARE(world.calls(QStringLiteral("account_avatar_set_error")).size(), 2);
    QVERIFY(!world.calls(QStringLiteral("account_avatar_set_error")).constFirst().args.at(1).toString().isEmpty());
    QCOMPARE(world.http.requestCount(), 0);
    QFile::remove(path);
}

void TestVeskNetAvatars::uploadOverTls()
{
    // The stub serves TLS with a certificate from the test kit.
    VeskNetWorld world(VeskHttpStub::Tls);
    avatarLinks(world, world.base());
    QVERIFY(world.online());
    const QString path = writePicture(png(qRgb(4, 4, 4)));
    world.http.queue(QStringLiteral("/login"), loggedIn());
    world.http.queue(QStringLiteral("/upload/TOK/0/126x126/1"), xml("<ok/>"));

    // Without the kit's authority the certificate is not trusted: nothing is uploaded.
    world.plugin->setAccountAvatar(world.alice, path);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set_error")).size(), 1);
    QCOMPARE(world.requestsTo(QStringLiteral("/upload/TOK/0/126x126/1")).size(), 0);

    // The kit's certificate authority is added to the process-wide default configuration, which is
    // restored after the upload so later tests run with the default again.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(VeskTestCerts::caCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    world.plugin->setAccountAvatar(world.alice, path);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set")).size(), 1);
    QSslConfiguration::setDefaultConfiguration(saved);
    QCOMPARE(world.requestsTo(QStringLiteral("/upload/TOK/0/126x126/1")).size(), 1);
    QFile::remove(path);
}

void TestVeskNetAvatars::unreadablePicture()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online());
    // A path that does not exist: the error is reported at once, before any login.
    world.plugin->setAccountAvatar(world.alice, QDir::temp().filePath(QStringLiteral("vesk-no-such-picture.png")));
    QCOMPARE(world.calls(QStringLiteral("account_avatar_set_error")).size(), 1);
    QCOMPARE(world.http.requestCount(), 0);
}

// The removal joins the base and the login path as they stand; the upload puts one "/"
// between them.
void TestVeskNetAvatars::removal()
{
    VeskNetWorld world;
    // The base "<stub>/svc" has no trailing slash and the login path "login" no leading one, so
    // the two joins give different paths.
    avatarLinks(world, world.http.url(QStringLiteral("/svc")).toString(), QStringLiteral("login"));
    QVERIFY(world.online());
    // The removal joins them directly, giving "/svclogin".
    world.http.queue(QStringLiteral("/svclogin"), loggedIn("R1"));
    world.http.queue(QStringLiteral("/svcremove/TOK/0"), xml("<ok/>"));
    world.plugin->removeAccountAvatar(world.alice);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_removed")).size(), 1);
    QCOMPARE(world.calls(QStringLiteral("account_avatar_removed")).constFirst().args.at(0).toAccount(), world.alice);
    QList<VeskHttpStub::Request> requests = world.http.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    QCOMPARE(requests.at(0).target, QByteArray("/svclogin"));
    QCOMPARE(requests.at(0).body, QByteArray("username=alice&password=secret"));
    // The removal itself is a GET that carries the session cookie and asks for an XML reply.
    QCOMPARE(requests.at(1).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).target, QByteArray("/svcremove/TOK/0"));
    QCOMPARE(requests.at(1).header("Cookie"), QByteArray("ssid=R1"));
    QCOMPARE(requests.at(1).header("Accept"), QByteArray("text/xml"));

    world.http.clearAnswers();
    world.http.queue(QStringLiteral("/svclogin"), loggedIn("R1"));
    // An error reply for the removal is reported through account_avatar_set_error, the same call
    // uploads use, with errstr as the message.
    world.http.queue(QStringLiteral("/svcremove/TOK/0"), xml("<error errstr=\"Gone\"/>"));
    world.plugin->removeAccountAvatar(world.alice);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set_error")).size(), 1);
    QCOMPARE(world.calls(QStringLiteral("account_avatar_set_error")).constFirst().args.at(1).toString(),
             QStringLiteral("Gone"));

    const QString path = writePicture(png(qRgb(8, 8, 8)));
    // The upload puts a "/" between base and login, giving "/svc/login".
    world.http.queue(QStringLiteral("/svc/login"), loggedIn());
    world.http.queue(QStringLiteral("/svc/upload/TOK/0/126x126/1"), xml("<ok/>"));
    world.plugin->setAccountAvatar(world.alice, path);
    QTRY_COMPARE(world.calls(QStringLiteral("account_avatar_set")).size(), 1);
    requests = world.http.requests();
    // Two requests per operation; index 4 is the upload's login.
    QCOMPARE(requests.size(), 6);
    QCOMPARE(requests.at(4).target, QByteArray("/svc/login"));
    QFile::remove(path);
}

void TestVeskNetAvatars::accountRemovedBeforeReply()
{
    VeskNetWorld world;
    avatarLinks(world, world.base());
    QVERIFY(world.online({QStringLiteral("bob")}));
    VeskTimeScale::setFactor(0.05);
    Answer slowLogin = loggedIn();
    slowLogin.delayMs = 500;
    // Following removal's rule, the removal job's login path is base plus "/login" as it stands,
    // "//login", while the upload's is "/login". Both are queued with delays.
    world.http.queue(QStringLiteral("//login"), slowLogin);
    world.http.queue(QStringLiteral("/login"), slowLogin);
    Answer slowPicture = Answer::ok(png(qRgb(5, 5, 5)), "image/png");
    slowPicture.delayMs = 500;
    world.http.queue(QStringLiteral("/avatar/bob/1/TOK"), slowPicture);
    const QString path = writePicture(png(qRgb(6, 6, 6)));

    // Both jobs are built directly rather than through the plugin, and they start on their own:
    // with the picture download, their logins make the three requests counted below.
    const QPointer<VeskAvatarRemove> removal = new VeskAvatarRemove(world.alice, QStringLiteral("0"));
    const QPointer<VeskAvatarPut> upload = new VeskAvatarPut(world.alice, QStringLiteral("0"), path);
    world.server().inject(presence(QStringLiteral("bob@vesk.example"), getArrayMd5(slowPicture.body)),
                          world.connection());
    QVERIFY(world.settle());
    const QPointer<VeskAvatarDownload> download = world.plugin->avatarDownloads.value(getArrayMd5(slowPicture.body));
    QVERIFY(download);
    // All three replies are still delayed when the account is disabled.
    QTRY_COMPARE(world.http.requestCount(), 3);
    world.fixture.disable(world.alice);
    // Disabling the account deletes the two jobs and the download before their replies arrive.
    QTRY_VERIFY(removal.isNull() && upload.isNull() && download.isNull());
    // No upload or removal request followed the pending logins, and no outcome was reported.
    QCOMPARE(world.http.requestCount(), 3);
    QVERIFY(world.calls(QStringLiteral("account_avatar_set")).isEmpty());
    QVERIFY(world.calls(QStringLiteral("account_avatar_set_error")).isEmpty());
    QVERIFY(world.calls(QStringLiteral("account_avatar_removed")).isEmpty());
    QFile::remove(path);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
VESK_TEST_MAIN(TestVeskNetAvatars)
#include "tst_vesknetavatars.moc"
