// The public directory (searches and look-ups over plain GET, the own entry through the
// account's OAuth client) and avatars, against the kit's HTTP interface.
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskgaduapi.h"
#include "veskgaduavatars.h"
#include "veskgadupubdir.h"
#include "veskoauth.h"
#include "vesksettingsmanager.h"
#include "vesktestcerts.h"
#include "vesktestpictures.h"
#include "vesktimescale.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

using namespace gaduworld;

// Builds a 4 × 4 blue PNG in memory. graphicStatus packs it as the "about" picture and then
// compares the stored file with these exact bytes.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into out, so out holds the whole encoded PNG once save returns.
    image.save(&buffer, "PNG");
    return out;
}

// Test data; no static initialiser reads it.
const QByteArray users = "<?xml version=\"1.0\"?><result><users>"  // clazy:exclude=non-pod-global-static
                         "<user uin=\"111\"><name>Ala</name><surname>Kot</surname><nick>ak</nick><age>30</age>"
                         "<city>Kraków</city><gender>2</gender><status>3</status></user>"
                         "<user><uin>222</uin><name>Ola</name><gender>1</gender><status>1</status></user>"
                         "</users></result>";

// Stores a global line-edit setting with the given id and value, with a maximum length of 32767.
// The tests use it to point gadu_api_url, gadu_login_url and gadu_gfx_url at the stub's addresses.
void writeSetting(const QString &id, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(QString(), id, value, 32767));
}

// The protocol beside the kit's packet server and HTTP interface, with recorders of the
// two directory signals.
class DirectoryWorld : public World
{
public:
    // Registers ownUin with its password at the stub, starts the stub listening and writes its
    // addresses into the settings. It adds the kit's test CA certificate to the default SSL
    // configuration, then attaches the three recorders to the avatar, search-result and
    // account-data signals. All three recorders write into the same log under their own names.
    DirectoryWorld()
        : results(QStringLiteral("results"), log)
        , entries(QStringLiteral("entries"), log)
        , avatars(QStringLiteral("avatars"), log)
    {
        api.addAccount(ownUin, QString::fromUtf8(password));
        // Q_ASSERT is compiled out of release builds. Q_UNUSED keeps the variable from being
        // reported as unused there, while listen() is still called in every build.
        const bool listening = api.listen();
        Q_ASSERT(listening);
        Q_UNUSED(listening);
        writeSetting(QStringLiteral("gadu_api_url"), api.apiUrl());
        writeSetting(QStringLiteral("gadu_login_url"), api.loginUrl());
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(config.caCertificates() << VeskTestCerts::caCertificate());
        QSslConfiguration::setDefaultConfiguration(config);
        results.enterTable();
        entries.enterTable();
        avatars.enterTable();
        avatars.connectTo(gadu, QStringLiteral("account_avatar_received"));
        results.connectTo(gadu, QStringLiteral("pubdir_search_result_received"));
        entries.connectTo(gadu, QStringLiteral("pubdir_account_data_received"));
    }
    // Leaves the recorders' tables in the reverse of the order in which the constructor entered
    // them.
    ~DirectoryWorld()
    {
        avatars.leaveTable();
        entries.leaveTable();
        results.leaveTable();
    }

    // Walks the shared log in recording order and keeps the argument lists of the calls made to
    // the named recorder. An unknown name or no calls gives an empty list, so a size comparison
    // against it reads as zero.
    QList<QList<VeskArg>> calls(const QString &receiver) const
    {
        QList<QList<VeskArg>> out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == receiver)
                out << call.args;
        }
        return out;
    }

    // The stub of the HTTP interface. Tests register answers per path on it and read back each
    // recorded call: method, body, OAuth data, signature check and arrival time.
    VeskGaduApi api;
    // Records the search results, one call per answered search.
    VeskBusRecorder results;
    // Records the own directory entry, both when it is read and when it is removed.
    VeskBusRecorder entries;
    VeskBusRecorder avatars;
};

// Builds an own-avatar description with time stamp 7. %1 becomes blank="1" or blank="0". Both
// addresses are HTML-escaped, so an '&' in a URL stays well-formed XML.
QByteArray avatarXml(const QString &small, const QString &origin, bool blank = false)
{
    // The two-argument arg() fills %2 and %3 in one pass, so a "%3" inside the small address is
    // not substituted again.
    return QStringLiteral("<result><users><user><avatars><avatar blank=\"%1\"><timestamp>7</timestamp>"
                          "<smallAvatar>%2</smallAvatar><originSmallAvatar>%3</originSmallAvatar>"
                          "</avatar></avatars></user></users></result>")
        .arg(blank ? 1 : 0)
        .arg(small.toHtmlEscaped(), origin.toHtmlEscaped())
        .toUtf8();
}

QString fieldText(const QList<VeskField> &fields, const QString &id)
{
    for (const VeskField &field : fields) {
        if (field.getId() == id)
            return field.getType() == VeskField::ComboBox ? field.getSelectedId() : field.getText();
    }
    return QStringLiteral("<none>");
}

} // namespace

class TestGaduHttp : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function. contactAvatars and refusedAvatarFetchedOnce shrink the time
    // factor to 0.02, and this resets it so the other tests run at real speed.
    void init() { VeskTimeScale::setFactor(1.0); }

    void searchQuery_data();
    void searchQuery();
    void searchResults();
    void lookUpOneNumber();
    void removedAccountGetsNothing();
    void ownEntry();
    void ownEntryNeedsALogin();

    void uploadBody_data();
    void uploadBody();
    void avatarUploadIsSigned();
    void ownAvatar_data();
    void ownAvatar();
    void contactAvatars();
    void refusedAvatarFetchedOnce();
    void graphicStatus_data();
    void graphicStatus();
};

// Each values row is in field order: first name, nick, gender, city, age from, age to, last name,
// only available. The offset is the page times 20, so page 1 gives offset=20 and page 2 gives
// offset=40. "unspecified" leaves out gender, while male gives gender=2 and female gives gender=1.
// An unchecked box leaves out onlyAvailable.
void TestGaduHttp::searchQuery_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("values"); // first, nick, s, c, d, u, last, onlyavail
    QTest::addColumn<QString>("query");
    QTest::newRow("initial values") << 0 << QStringList {"", "", "unspecified", "", "0", "0", "", "0"}
                                    << QStringLiteral("offset=0&name=&nick=&city=&ageFrom=0&ageTo=0&surname=");
    QTest::newRow("page 2") << 2 << QStringList {"", "", "unspecified", "", "0", "0", "", "0"}
                            << QStringLiteral("offset=40&name=&nick=&city=&ageFrom=0&ageTo=0&surname=");
    // Percent-encoding as expected: space → %20, & → %26, = → %3D, + → %2B, and ë → its UTF-8
    // bytes %C3%AB. '~' is left as it is.
    QTest::newRow("values encoded")
        << 1 << QStringList {"Zo\u00eb & Co", "a=b", "male", "K+k", "18", "30", "x~y", "1"}
        << QStringLiteral("offset=20&name=Zo%C3%AB%20%26%20Co&nick=a%3Db&gender=2&city=K%2Bk&ageFrom=18&ageTo=30"
                          "&surname=x~y&onlyAvailable=1");
    QTest::newRow("female") << 0 << QStringList {"", "", "female", "", "0", "0", "", "0"}
                            << QStringLiteral("offset=0&name=&nick=&gender=1&city=&ageFrom=0&ageTo=0&surname=");
}

// Fills each of the eight base search fields according to its type, then compares the query string
// built from them and the page number.
void TestGaduHttp::searchQuery()
{
    QFETCH(int, page);
    QFETCH(QStringList, values);
    QFETCH(QString, query);
    World world;
    QList<VeskField> fields = world.protocol->getPubdirBaseSearchFields();
    // Each data row holds exactly eight values, one per field, so the field count must match.
    QCOMPARE(fields.size(), 8);
    for (int i = 0; i < fields.size(); ++i) {
        // The value is set on a deep copy, and that copy replaces the entry in the local list.
        VeskField field = fields.at(i).deepCopy();
        switch (field.getType()) {
        case VeskField::ComboBox:
            field.setSelectedId(values.at(i));
            break;
        case VeskField::SpinBox:
            field.setIntValue(values.at(i).toInt());
            break;
        case VeskField::CheckBox:
            field.setChecked(values.at(i) == QLatin1String("1"));
            break;
        // Line edits and any other type take the raw text.
        default:
            field.setText(values.at(i));
        }
        fields[i] = field;
    }
    QCOMPARE(VeskGaduPubdir::searchQuery(fields, page), query);
}

// A search by fields goes out as a plain GET to /users.xml with no OAuth data. Its answer becomes
// a single result signal carrying the account and the rows, along with an integer and a flag.
void TestGaduHttp::searchResults()
{
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/users.xml"), users);
    VeskAccountConnection *account = world.addAccount();
    world.protocol->searchPubdir(account, world.protocol->getPubdirBaseSearchFields(), 2);
    QTRY_COMPARE(world.calls(QStringLiteral("results")).size(), 1);
    QVERIFY(world.api.calls(QStringLiteral("/users.xml")).constFirst().oauth.isEmpty());
    // Page 2 shows up as offset=40 at the start of the query.
    QVERIFY(world.api.api.requests().constLast().target.startsWith("/users.xml?offset=40&"));
    const QList<VeskArg> call = world.calls(QStringLiteral("results")).constFirst();
    QCOMPARE(call.at(0).toAccount(), account);
    QCOMPARE(call.at(1).toInt(), 2);
    // With two users in the answer, the second argument is 2 and the fourth is true.
    QCOMPARE(call.at(3).toBool(), true);
    // The rows travel as one list, each starting at its "id".
    QList<QList<VeskField>> rows;
    // The result list is flat: a new row starts at every "id" field, so the fields up to the next
    // "id" belong to the same user.
    for (const VeskField &field : vesk_constRange(call.at(2).toFieldList())) {
        if (field.getId() == QLatin1String("id"))
            rows.append(QList<VeskField>());
        rows.last().append(field);
    }
    QCOMPARE(rows.size(), 2);
    const QList<VeskField> first = rows.at(0);
    QStringList ids;
    for (const VeskField &field : first)
        ids << field.getId();
    // Every row keeps this field order, whether the uin came as an attribute (first user) or as an
    // element (second user).
    QCOMPARE(ids, (QStringList {"id", "first", "last", "nick", "b", "c", "icon", "s"}));
    QCOMPARE(fieldText(first, "id"), QStringLiteral("111"));
    // The UTF-8 city in the XML arrives decoded.
    QCOMPARE(fieldText(first, "c"), QStringLiteral("Krak\u00f3w"));
    QCOMPARE(fieldText(first, "b"), QStringLiteral("30"));
    // Gender 2 reads back as "male" and gender 1 as "female", matching the numbers used in the
    // query.
    QCOMPARE(fieldText(first, "s"), QStringLiteral("male"));
    // Status 3 becomes the away presence's icon, given as a path under the roster theme's icons
    // folder.
    const QString away = world.protocol->presenceWithFlag(VeskPresence::Away, QString()).getIcon();
    QCOMPARE(fieldText(first, "icon"),
             VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/") + away);
    const QList<VeskField> second = rows.at(1);
    QCOMPARE(fieldText(second, "id"), QStringLiteral("222"));
    QCOMPARE(fieldText(second, "s"), QStringLiteral("female"));

    // No users: zero rows and false.
    world.api.serve(QStringLiteral("/users.xml"), "<result/>");
    world.protocol->searchPubdir(account, world.protocol->getPubdirBaseSearchFields(), 0);
    QTRY_COMPARE(world.calls(QStringLiteral("results")).size(), 2);
    QCOMPARE(world.calls(QStringLiteral("results")).constLast().at(1).toInt(), 0);
    QCOMPARE(world.calls(QStringLiteral("results")).constLast().at(3).toBool(), false);
}

// A look-up by number asks /users/<number>.xml instead of the search address.
void TestGaduHttp::lookUpOneNumber()
{
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/users/111.xml"), users);
    VeskAccountConnection *account = world.addAccount();
    world.protocol->searchPubdir(account, QStringLiteral("111"));
    QTRY_COMPARE(world.calls(QStringLiteral("results")).size(), 1);
    QCOMPARE(world.calls(QStringLiteral("results")).constFirst().at(1).toInt(), 2);
    // Only a number becomes part of the address.
    world.protocol->searchPubdir(account, QStringLiteral("../request_token"));
    world.protocol->searchPubdir(account, QStringLiteral("111"));
    QTRY_COMPARE(world.calls(QStringLiteral("results")).size(), 2);
    QCOMPARE(world.api.calls().size(), 2);
}

// The first search gets an answer delayed by 300 ms. The account is disabled while that answer is
// still pending, and its result must then never be emitted.
void TestGaduHttp::removedAccountGetsNothing()
{
    DirectoryWorld world;
    // failNext makes the first request to /users.xml get the late answer. Later requests get the
    // document given to serve.
    VeskHttpStub::Answer late = VeskHttpStub::Answer::ok(users, "text/xml");
    late.delayMs = 300;
    world.api.failNext(QStringLiteral("/users.xml"), late);
    world.api.serve(QStringLiteral("/users.xml"), users);
    VeskAccountConnection *account = world.addAccount();
    QSignalSpy requests(&world.api.api, &VeskHttpStub::requestReceived);
    world.protocol->searchPubdir(account, world.protocol->getPubdirBaseSearchFields(), 0);
    // Waits until the first request has actually reached the stub, so that the disabling falls
    // inside the delay.
    QVERIFY(requests.wait());
    VeskAccountManager::getInstance()->disableAccount(QString::number(ownUin), gadu);
    // A look-up for another account afterwards arrives; the late one never does.
    VeskAccountConnection *other = world.addAccount(5353, "b");
    world.protocol->searchPubdir(other, world.protocol->getPubdirBaseSearchFields(), 0);
    QTRY_COMPARE(world.calls(QStringLiteral("results")).size(), 1);
    // Both requests have reached the stub, and no request of the protocol is pending, so the late
    // answer has already come back before the count is checked again.
    QTRY_COMPARE(world.api.calls(QStringLiteral("/users.xml")).size(), 2);
    QTRY_COMPARE(world.protocol->httpRequestCount(), 0);
    QCOMPARE(world.calls(QStringLiteral("results")).size(), 1);
    QCOMPARE(world.calls(QStringLiteral("results")).constFirst().at(0).toAccount(), other);
}

// Read through the OAuth client, and written with the birth pair and an intact city.
void TestGaduHttp::ownEntry()
{
    // The own entry is read with a GET on /users/4242, and only after a login.
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/users/4242"),
                    "<result><users><user><name>Jan</name><surname>Nowak</surname><birth>1980-05-17</birth>"
                    "<city>A&amp;B</city><gender>2</gender></user></users></result>");
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    world.protocol->getAccountPubdirInfo(account);
    QTRY_COMPARE(world.calls(QStringLiteral("entries")).size(), 1);
    const QList<VeskField> fields = world.calls(QStringLiteral("entries")).constFirst().at(1).toFieldList();
    QCOMPARE(fieldText(fields, "first"), QStringLiteral("Jan"));
    QCOMPARE(fieldText(fields, "last"), QStringLiteral("Nowak"));
    // "A&amp;B" in the XML comes back as "A&B".
    QCOMPARE(fieldText(fields, "c"), QStringLiteral("A&B"));
    QCOMPARE(fieldText(fields, "s"), QStringLiteral("male"));
    // The third field is the birth date, parsed from "1980-05-17" into a QDate.
    QCOMPARE(fields.at(2).getId(), QStringLiteral("b"));
    QCOMPARE(fields.at(2).getDate(), QDate(1980, 5, 17));
    QCOMPARE(world.api.calls(QStringLiteral("/users/4242")).constFirst().method, QByteArray("GET"));

    // Fills deep copies of the account fields. The last name is left untouched, so it is sent
    // empty.
    QList<VeskField> update = world.protocol->getPubdirAccountFields();
    for (VeskField &field : update) {
        field = field.deepCopy();
        if (field.getId() == QLatin1String("first"))
            field.setText(QStringLiteral("J=n"));
        else if (field.getId() == QLatin1String("c"))
            field.setText(QStringLiteral("K&k+1"));
        else if (field.getId() == QLatin1String("b"))
            field.setDate(QDate(1980, 5, 17));
        else if (field.getId() == QLatin1String("s"))
            field.setSelectedId(QStringLiteral("female"));
    }
    world.protocol->updateAccountPubdirInfo(account, update);
    QTRY_COMPARE(world.api.calls(QStringLiteral("/users/4242")).size(), 2);
    const VeskGaduApi::Call put = world.api.calls(QStringLiteral("/users/4242")).constLast();
    QCOMPARE(put.method, QByteArray("PUT"));
    // The PUT carries an OAuth signature that the stub has checked.
    QVERIFY(put.signatureValid);
    // "J=n" → J%3Dn, "K&k+1" → K%26k%2B1, female → gender=1. The birth date is sent as
    // 1980-05-17T11:00:00+00:00, with its '+' encoded as %2B.
    QCOMPARE(put.body, QByteArray("name=J%3Dn&surname=&gender=1&city=K%26k%2B1&birth=1980-05-17T11:00:00%2B00:00"));
    // Fields without any of the five ids send nothing.
    world.protocol->updateAccountPubdirInfo(account, {VeskField::lineEdit(QString(), "other", "x")});
    // Removing the entry emits a second entries signal. The unchanged call count of 2 shows that
    // neither this removal nor the update with only "other" reached the stub.
    world.protocol->removeAccountPubdirInfo(account);
    QTRY_COMPARE(world.calls(QStringLiteral("entries")).size(), 2);
    QCOMPARE(world.api.calls(QStringLiteral("/users/4242")).size(), 2);
}

// Without a login there is no session, so neither reading nor writing the own entry makes any
// request.
void TestGaduHttp::ownEntryNeedsALogin()
{
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/users/4242"), "<result/>");
    VeskAccountConnection *account = world.addAccount();
    world.protocol->getAccountPubdirInfo(account);
    world.protocol->updateAccountPubdirInfo(account, world.protocol->getPubdirAccountFields());
    QVERIFY(!world.protocol->session(account));
    QCOMPARE(world.api.calls().size(), 0);
}

// The boundary is "---AaB03x" unless the picture contains it. In the second row the picture holds
// both "---AaB03x" and "---AaB03x0", and the expected boundary is "---AaB03x01". The type comes
// from the file's suffix in lower case, so "JPG" gives jpg. No suffix, or one that is not known,
// gives png.
void TestGaduHttp::uploadBody_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("boundary");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("plain") << "a.png" << QByteArray("PIC") << QByteArray("---AaB03x") << QByteArray("png");
    QTest::newRow("boundary in the picture")
        << "a.png" << QByteArray("x---AaB03x0y") << QByteArray("---AaB03x01") << QByteArray("png");
    QTest::newRow("JPG suffix") << "/tmp/Photo.JPG" << QByteArray("PIC") << QByteArray("---AaB03x")
                                << QByteArray("jpg");
    QTest::newRow("no suffix") << "/tmp/photo" << QByteArray("PIC") << QByteArray("---AaB03x") << QByteArray("png");
    QTest::newRow("odd suffix") << "/tmp/photo.a\"b" << QByteArray("PIC") << QByteArray("---AaB03x")
                                << QByteArray("png");
}

// The expected body has two parts. A "_method" part says PUT, and an "avatar" part is named
// "<uin>.<type>" whatever the local file is called. The body ends with the closing boundary
// followed by "--".
void TestGaduHttp::uploadBody()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, boundary);
    QFETCH(QByteArray, type);
    QString contentType;
    const QByteArray body = veskGaduAvatarUploadBody(4242, file, picture, &contentType);
    QCOMPARE(contentType, QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary));
    const QByteArray expected = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"_method\"\r\n\r\nPUT\r\n--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"avatar\"; filename=\"4242." + type + "\"\r\nContent-Type: image/"
        + type + "\r\n\r\n" + picture + "\r\n--" + boundary + "--\r\n";
    QCOMPARE(body, expected);
}

// The upload reaches /avatars/4242/0.xml as a POST with a multipart body, and its signature checks
// out.
void TestGaduHttp::avatarUploadIsSigned()
{
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/avatars/4242/0.xml"), "<result/>");
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("me.JPG")));
    // The file holds the 8 bytes "JPEGDATA", and its upper-case .JPG suffix must come out as jpg
    // in the body.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("JPEGDATA") == 8);
    file.close();
    world.protocol->setAccountAvatar(account, file.fileName());
    // The login fetched the own avatar already (a GET); the upload is the POST.
    QList<VeskGaduApi::Call> posts;
    // The calls are gathered again on every poll, and the wait ends at the first non-GET call or
    // after 5 s.
    QVERIFY(QTest::qWaitFor(
        [&] {
            posts.clear();
            for (const VeskGaduApi::Call &call :
                 vesk_constRange(world.api.calls(QStringLiteral("/avatars/4242/0.xml")))) {
                if (call.method != "GET")
                    posts << call;
            }
            return !posts.isEmpty();
        },
        5000));
    // Exactly one upload is sent for one setAccountAvatar.
    QCOMPARE(posts.size(), 1);
    const VeskGaduApi::Call call = posts.first();
    QCOMPARE(call.method, QByteArray("POST"));
    QVERIFY(call.signatureValid); // signed as PUT
    QVERIFY(call.body.contains("filename=\"4242.jpg\"\r\nContent-Type: image/jpg\r\n\r\nJPEGDATA\r\n"));
    // No avatar signal comes of an upload.
    QCOMPARE(world.calls(QStringLiteral("avatars")).size(), 0);
}

// A row whose extension is "-" expects no avatar signal and no stored file. Every other row
// expects a file named by the picture's MD5 plus this extension, and "" gives a name with no
// extension. The extension comes from the origin's suffix in lower case: "a.PNG" → ".png", "a.gif"
// → ".gif", and no dot gives "".
void TestGaduHttp::ownAvatar_data()
{
    QTest::addColumn<QString>("small"); // "%1" stands for the stub's address
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("extension"); // empty: nothing arrives
    QTest::newRow("picture") << "%1/pic/a"
                             << "http://x/a.PNG" << false << QByteArray(100, 'p') << ".png";
    QTest::newRow("origin without dot") << "%1/pic/a"
                                        << "http://x/a" << false << QByteArray(100, 'p') << "";
    // The small address redirects to /pic/a, and the picture is taken from there.
    QTest::newRow("redirect") << "%1/pic/moved"
                              << "a.gif" << false << QByteArray(100, 'p') << ".gif";
    QTest::newRow("blank") << "%1/pic/a"
                           << "a.png" << true << QByteArray(100, 'p') << "-";
    // A non-http address, given either directly or through a redirect, is not fetched and logs a
    // warning.
    QTest::newRow("file address") << "file:///etc/passwd"
                                  << "a.png" << false << QByteArray(100, 'p') << "-";
    QTest::newRow("file redirect") << "%1/pic/tofile"
                                   << "a.png" << false << QByteArray(100, 'p') << "-";
    // One byte over 4 MiB is refused. So is a PNG of 20000 × 20000 pixels, even though its file is
    // small.
    QTest::newRow("too large") << "%1/pic/a"
                               << "a.png" << false << QByteArray(4 * 1024 * 1024 + 1, 'p') << "-";
    QTest::newRow("20000 x 20000 pixels") << "%1/pic/a"
                                          << "a.png" << false << vesk_hugePng(20000, 20000) << "-";
}

// The description, then the small picture: stored under its MD5, only from http(s)
// addresses, at most 4 MiB.
void TestGaduHttp::ownAvatar()
{
    // Serves the description with "%1" replaced by the stub's address, the picture at /pic/a, and
    // the two redirects. It then asks for the own avatar and waits until no request is pending.
    QFETCH(QString, small);
    QFETCH(QString, origin);
    QFETCH(bool, blank);
    QFETCH(QByteArray, picture);
    QFETCH(QString, extension);
    DirectoryWorld world;
    world.api.serve(QStringLiteral("/avatars/4242/0.xml"),
                    avatarXml(QString(small).replace(QLatin1String("%1"), world.api.apiUrl()), origin, blank));
    world.api.serve(QStringLiteral("/pic/a"), picture);
    world.api.api.queue(QStringLiteral("/pic/moved"),
                        VeskHttpStub::Answer::redirect(QUrl(world.api.apiUrl() + QStringLiteral("/pic/a"))));
    world.api.api.queue(QStringLiteral("/pic/tofile"), VeskHttpStub::Answer::redirect(QUrl("file:///etc/passwd")));
    VeskAccountConnection *account = world.addAccount();
    // Only the two non-http rows log the warning, and ignoreMessage expects it exactly there.
    if (small.startsWith(QLatin1String("file")) || small.endsWith(QLatin1String("tofile")))
        QTest::ignoreMessage(QtWarningMsg, "gadu: an avatar address that is not http or https is not fetched");
    world.protocol->getAccountAvatar(account);
    QTRY_COMPARE(world.protocol->httpRequestCount(), 0);
    // The cache's avatars folder must either not exist or be empty.
    if (extension == QLatin1String("-")) {
        QCOMPARE(world.calls(QStringLiteral("avatars")).size(), 0);
        QVERIFY(!QDir(world.protocol->getCacheDir() + QStringLiteral("avatars/")).exists()
                || QDir(world.protocol->getCacheDir() + QStringLiteral("avatars/")).isEmpty());
        return;
    }
    QCOMPARE(world.calls(QStringLiteral("avatars")).size(), 1);
    // The expected file name is the MD5 of the picture bytes plus the extension from the data row.
    const QString path = world.protocol->getCacheDir() + QStringLiteral("avatars/")
        + QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex()) + extension;
    QCOMPARE(world.calls(QStringLiteral("avatars")).constFirst().at(0).toAccount(), account);
    QCOMPARE(account->getCurrentAvatarPath(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
}

// A contact's avatar description with a big and a small picture (empty: left out).
QByteArray contactXml(const QString &big, const QString &originBig, const QString &small, bool blank = false)
{
    QString avatar = QStringLiteral("<avatar blank=\"%1\"><timestamp>7</timestamp>").arg(blank ? 1 : 0);
    if (!big.isEmpty())
        avatar += QStringLiteral("<bigAvatar>%1</bigAvatar><originBigAvatar>%2</originBigAvatar>")
                      .arg(big.toHtmlEscaped(), originBig.toHtmlEscaped());
    avatar += QStringLiteral("<smallAvatar>%1</smallAvatar><originSmallAvatar>s.JPG</originSmallAvatar></avatar>")
                  .arg(small.toHtmlEscaped());
    return "<result><users><user><avatars>" + avatar.toUtf8() + "</avatars></user></users></result>";
}

// One contact at a time, the last queued first; up to date contacts are not fetched again.
void TestGaduHttp::contactAvatars()
{
    DirectoryWorld world;
    // The 5 s pause between contacts becomes 100 ms.
    VeskTimeScale::setFactor(0.02);
    const QString base = world.api.apiUrl();
    const QByteArray picture(3000, 'b');
    const QByteArray small(1000, 's');
    world.api.serve(QStringLiteral("/big"), picture);
    world.api.serve(QStringLiteral("/small"), small);
    world.api.serve(QStringLiteral("/huge"), QByteArray(4 * 1024 * 1024 + 1, 'h'));
    world.api.api.queue(QStringLiteral("/moved"), VeskHttpStub::Answer::redirect(QUrl(base + "/big")));
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    // Contacts added are queued at once; nothing answers for them yet.
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    for (const char *id : {"9", "1", "2", "3", "4", "5"})
        world.roster->addContact(account, QString::fromLatin1(id), QString(), offline, QString(), QString(), {});
    VeskGaduAvatars *avatars = world.protocol->session(account)->avatars();
    // Once the queue for the six added contacts has drained, the stub has still recorded no call.
    QTRY_VERIFY(avatars->phase() == VeskGaduAvatars::Idle && avatars->queueSize() == 0);
    QCOMPARE(world.api.calls().size(), 0);

    // The first contact's description comes late, so the others queue while it runs.
    VeskHttpStub::Answer late = VeskHttpStub::Answer::ok(contactXml(QString(), QString(), QString(), true));
    late.delayMs = 300;
    world.api.failNext(QStringLiteral("/avatars/9/0.xml"), late);
    world.api.serve(QStringLiteral("/avatars/9/0.xml"), contactXml(QString(), QString(), base + "/small", true));
    world.api.serve(QStringLiteral("/avatars/1/0.xml"), contactXml(base + "/big", "http://o/a.PNG", base + "/small"));
    world.api.serve(QStringLiteral("/avatars/2/0.xml"), contactXml(QString(), QString(), base + "/small"));
    world.api.serve(QStringLiteral("/avatars/3/0.xml"), contactXml(base + "/moved", "noDot", base + "/small"));
    world.api.serve(QStringLiteral("/avatars/4/0.xml"), contactXml("file:///etc/passwd", "a.png", base + "/small"));
    world.api.serve(QStringLiteral("/avatars/5/0.xml"), contactXml(base + "/huge", "a.png", base + "/small"));
    const int before = world.api.calls().size();
    QTest::ignoreMessage(QtWarningMsg, "gadu: an avatar address that is not http or https is not fetched");
    avatars->queueContact(world.contact(account, "9"));
    // Contacts are queued only while contact 9's description is still outstanding.
    QTRY_COMPARE(avatars->phase(), int(VeskGaduAvatars::DescriptionAsked));
    for (const char *id : {"5", "4", "3", "2", "1", "1"})
        avatars->queueContact(world.contact(account, QString::fromLatin1(id)));
    // Five contacts are waiting: the second "1" was already in the queue and adds nothing.
    QCOMPARE(avatars->queueSize(), 5);
    QTRY_VERIFY(avatars->phase() == VeskGaduAvatars::Idle && avatars->queueSize() == 0);
    QStringList order;
    const QList<VeskGaduApi::Call> fetched = world.api.calls().mid(before);
    for (int i = 0; i < fetched.size(); ++i) {
        order << fetched.at(i).path;
        // A contact's first request comes a pause after the last request of the one before
        // (the pause starts once that one is answered; a timer may fire 5 % early).
        if (i > 0 && fetched.at(i).path.startsWith(QLatin1String("/avatars/")))
            QVERIFY2(fetched.at(i).at - fetched.at(i - 1).at >= VeskTimeScale::interval(5000) * 95 / 100,
                     qPrintable(fetched.at(i).path));
    }
    // Contacts 1 to 5 are processed in the reverse of the order queued. The redirect from /moved
    // is not among the stub's calls, only its target /big. Contact 4's non-http address makes no
    // request.
    QCOMPARE(order,
             (QStringList {"/avatars/9/0.xml", "/avatars/1/0.xml", "/big", "/avatars/2/0.xml", "/small",
                           "/avatars/3/0.xml", "/big", "/avatars/4/0.xml", "/avatars/5/0.xml", "/huge"}));
    const QString folder = world.protocol->getCacheDir() + QStringLiteral("avatars/");
    const QString bigName = QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex());
    const QString smallName = QString::fromLatin1(QCryptographicHash::hash(small, QCryptographicHash::Md5).toHex());
    // Contacts 1 and 3 share the same big picture, so they get the same MD5 name. They differ only
    // in extension, which comes from each contact's origin.
    QCOMPARE(world.contact(account, "1").getAvatarPath(), folder + bigName + ".png");
    QCOMPARE(world.contact(account, "2").getAvatarPath(), folder + smallName + ".jpg");
    QCOMPARE(world.contact(account, "3").getAvatarPath(), folder + bigName);
    QCOMPARE(world.contact(account, "1").getAttrib("avatar_timestamp").toString(), QStringLiteral("7"));
    // A contact whose picture was not stored gets no avatar_timestamp attribute.
    for (const char *id : {"9", "4", "5"})
        QCOMPARE(world.contact(account, QString::fromLatin1(id)).getAttrib("avatar_timestamp").getType(),
                 VeskArg::None);

    // Up to date: only the description; the file deleted meanwhile: fetched again.
    int calls = world.api.calls().size();
    // With its time stamp and file unchanged, contact 1 gets only its description asked for, which
    // is one call.
    avatars->queueContact(world.contact(account, "1"));
    QTRY_VERIFY(avatars->phase() == VeskGaduAvatars::Idle && world.api.calls().size() == calls + 1);
    // With the file gone, the same description leads to a second fetch of /big, which is two
    // calls.
    QVERIFY(QFile::remove(folder + bigName + ".png"));
    calls = world.api.calls().size();
    avatars->queueContact(world.contact(account, "1"));
    QTRY_COMPARE(world.api.calls().size(), calls + 2);
    QTRY_VERIFY(QFile::exists(folder + bigName + ".png"));
}

// A picture refused for its size is remembered by its address and time stamp: a contact that
// announces it again and again has only its description asked for, until its time stamp says
// the picture changed.
void TestGaduHttp::refusedAvatarFetchedOnce()
{
    DirectoryWorld world;
    const QString base = world.api.apiUrl();
    // A size of its own: the refusals of other tests stay remembered in this process.
    world.api.serve(QStringLiteral("/refused"), vesk_hugePng(20001, 20000));
    world.api.serve(QStringLiteral("/avatars/1/0.xml"), contactXml(base + "/refused", "a.png", base + "/small"));
    VeskAccountConnection *account = world.addAccount();
    QVERIFY(world.logIn(account));
    // The 5 s pause between contacts becomes 100 ms.
    VeskTimeScale::setFactor(0.02);
    const VeskPresence offline = world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    world.roster->addContact(account, QStringLiteral("1"), QString(), offline, QString(), QString(), {});
    VeskGaduAvatars *avatars = world.protocol->session(account)->avatars();
    QTRY_VERIFY(avatars->phase() == VeskGaduAvatars::Idle && avatars->queueSize() == 0);
    const int before = world.api.calls(QStringLiteral("/avatars/1/0.xml")).size();
    // Each of the 50 re-queues must add exactly one description request and return to Idle before
    // the next one.
    for (int i = 1; i <= 50; ++i) {
        avatars->queueContact(world.contact(account, "1"));
        QTRY_VERIFY(world.api.calls(QStringLiteral("/avatars/1/0.xml")).size() == before + i
                    && avatars->phase() == VeskGaduAvatars::Idle);
    }
    // The oversized picture was fetched once, by the first pass when the contact was added.
    QCOMPARE(world.api.calls(QStringLiteral("/refused")).size(), 1);
    QVERIFY(world.contact(account, "1").getAvatarPath().isEmpty());
    QCOMPARE(world.contact(account, "1").getAttrib("avatar_timestamp").getType(), VeskArg::None);

    // The contact changes its picture at the same address: the new time stamp fetches it.
    const QByteArray fitting(2000, 'f');
    world.api.serve(QStringLiteral("/refused"), fitting);
    world.api.serve(QStringLiteral("/avatars/1/0.xml"),
                    contactXml(base + "/refused", "a.png", base + "/small").replace("<timestamp>7<", "<timestamp>8<"));
    avatars->queueContact(world.contact(account, "1"));
    const QString path = world.protocol->getCacheDir() + QStringLiteral("avatars/")
        + QString::fromLatin1(QCryptographicHash::hash(fitting, QCryptographicHash::Md5).toHex()) + ".png";
    // The new time stamp sends the same address again. The fitting picture is stored under its MD5
    // with ".png", taken from origin "a.png".
    QTRY_COMPARE(world.contact(account, "1").getAvatarPath(), path);
    QCOMPARE(world.contact(account, "1").getAttrib("avatar_timestamp").toString(), QStringLiteral("8"));
    QCOMPARE(world.api.calls(QStringLiteral("/refused")).size(), 2);
}

// Writes the given entries, in order, into a ZIP archive held in memory. Any failure to create the
// archive or an entry returns an empty array, which graphicStatus treats as a failed test.
QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)))
            return QByteArray();
        file.write(entry.second);
        file.close();
    }
    zip.close();
    // The archive is complete only after close() has written its central directory, so the buffer
    // is read after that.
    return buffer.data();
}

void TestGaduHttp::graphicStatus_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("withAbout");
    QTest::newRow("about entry") << "abc" << true;
    QTest::newRow("no about entry") << "abc" << false;
    // An id shaped like a relative path must stay inside the request path and the file name.
    QTest::newRow("id like a path") << "../../.bashrc" << true;
}

// The package named by the description; its "about" picture arrives as a picture message
// under a name made from the id's MD5, and the package is deleted.
void TestGaduHttp::graphicStatus()
{
    QFETCH(QString, id);
    QFETCH(bool, withAbout);
    DirectoryWorld world;
    // The package is asked from the stub under /userbar/get/id/<id>.
    writeSetting(QStringLiteral("gadu_gfx_url"), world.api.apiUrl());
    VeskBusRecorder received(QStringLiteral("received"), world.log);
    received.enterTable();
    received.connectTo(gadu, QStringLiteral("message_received"));
    // The guard leaves the recorder's table on every exit, including the early return of a failed
    // QVERIFY.
    const auto leave = qScopeGuard([&received] { received.leaveTable(); });
    const QByteArray about = pngBytes();
    QList<QPair<QString, QByteArray>> entries {{QStringLiteral("x/readme.txt"), "hello"}};
    // The about picture sits two folders deep in the package, and it is still found there.
    if (withAbout)
        entries.append({QStringLiteral("x/y/about.png"), about});
    const QByteArray zip = makeZip(entries);
    QVERIFY(!zip.isEmpty());
    world.api.serve(QStringLiteral("/userbar/get/id/") + id, zip);
    VeskAccountConnection *account = world.addAccount();
    const VeskPresence presence =
        world.protocol->createPresenceWithFlag(VeskPresence::Available, QStringLiteral("Graphic status:\n") + id);
    world.roster->addContact(account, QStringLiteral("777"), QString(), presence, QString(), QString(), {});
    QList<VeskArg> args {VeskArg(VeskBuddy(world.contact(account, "777")))};
    world.protocol->showGraphicStatus(args);
    QTRY_COMPARE(world.protocol->httpRequestCount(), 0);
    const QList<VeskGaduApi::Call> calls = world.api.calls();
    QCOMPARE(calls.size(), 1);
    // The id is percent-encoded in the path, so "../../.bashrc" is requested as
    // "..%2F..%2F.bashrc".
    QCOMPARE(world.api.api.requests().constLast().target, "/userbar/get/id/" + id.toUtf8().toPercentEncoding());
    const QDir images(world.protocol->getCacheDir() + QStringLiteral("images/"));
    // The stored name is "gfx_" plus the MD5 of the id's UTF-8 bytes plus "_about.png", so the id
    // never becomes part of a path.
    const QString name = QStringLiteral("gfx_")
        + QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral("_about.png");
    // Hidden files are listed too, and the images folder holds only the about picture, or nothing
    // when the package has none.
    QCOMPARE(images.entryList(QDir::Files | QDir::Hidden), withAbout ? QStringList {name} : QStringList());
    QVERIFY(!QFile::exists(world.protocol->getCacheDir() + QStringLiteral("../../.bashrc")));
    QStringList texts;
    for (const VeskBusRecorder::Call &call : qAsConst(*world.log)) {
        if (call.receiver == QLatin1String("received"))
            texts << call.args.value(1).toString() + "|" + call.args.value(2).toString();
    }
    // One message arrives, from contact 777, whose text wraps the stored file's path in "image>"
    // and "<image". Without an about entry, no message arrives.
    QCOMPARE(texts, withAbout ? QStringList {"777|image>" + images.filePath(name) + "<image"} : QStringList());
    if (withAbout) {
        QFile file(images.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), about);
    }
}

VESK_TEST_MAIN(TestGaduHttp)
#include "tst_gaduhttp.moc"
