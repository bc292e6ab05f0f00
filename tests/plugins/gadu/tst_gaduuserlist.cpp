// The contact list's copy on the scripted server (compressed, through 0x2f and 0x30) and in
// files (plain): export, import, erase, and what is no contact book.
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskbuddycustom.h"
#include "veskconstrange.h"
#include "veskgaduaccountsession.h"
#include "veskgaduuserdata.h"
#include "veskscriptedmodals.h"
#include "veskxmlnode.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

using namespace gaduworld;

// The server's copy as zlib leaves it: compressed here with zlib's own one-shot call, so the
// plug-in's piecewise wrappers are checked against something else.
QByteArray compressed(const QByteArray &plain)
{
    // compressBound gives the largest size compress2 can produce for this input, so the buffer
    // cannot run short; size is passed by address because compress2 reads it as the room available
    // and writes back the length it used.
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray out(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  uLong(plain.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return QByteArray();
    // Cuts the buffer to the length compress2 reported; on any failure the function has already
    // returned an empty array, which the tests then compare against.
    out.resize(int(size));
    return out;
}

// Inflates in one call into a fixed 64 MiB buffer, with no use of the plug-in's own helpers. It
// returns the text only if zlib reports the stream's end, so a truncated stream or output larger
// than the buffer gives an empty array.
QByteArray uncompressed(const QByteArray &bytes)
{
    // Value-initialising the stream leaves zalloc, zfree and opaque null, which zlib takes as a
    // request for its default allocator; inflateInit needs them set before it runs.
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return QByteArray();
    QByteArray out(64 * 1024 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // With Z_FINISH and all input and output given at once, zlib returns Z_STREAM_END only when
    // the whole stream, checksum included, was decoded; a cut stream or a full buffer gives
    // another status.
    const int status = inflate(&stream, Z_FINISH);
    // total_out is read before inflateEnd releases the stream's state, so the array keeps exactly
    // the bytes that were written.
    out.resize(int(stream.total_out));
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

QString groupOf(const VeskBuddyContact &contact)
{
    return contact.isValid() ? contact.getParent().getDisplay() : QStringLiteral("<none>");
}

// The entries of the notify-list frames a connection sent from a given frame on.
QList<quint32> notifyEntries(const World &world, int connection, int from)
{
    QList<quint32> out;
    // Frames sent before from are dropped, so entries from the login's own notify list are not
    // counted; callers take from as the frame count just before the action under test.
    const QList<VeskGaduServer::Frame> frames = world.server.notifyFrames(connection).mid(from);
    for (const VeskGaduServer::Frame &frame : frames) {
        // Only frames of types 0x0f and 0x10 carry notify entries; any other frame in the list is
        // skipped.
        if (frame.type != 0x0f && frame.type != 0x10)
            continue;
        // Entries are 5 bytes and only the leading 4 are read as a little-endian number. The loop
        // stops at the last whole entry: a 12-byte payload gives the entries at 0 and 5, and stops
        // at 10 because 15 is past 12.
        for (int at = 0; at + 5 <= frame.payload.size(); at += 5)
            out << qFromLittleEndian<quint32>(frame.payload.constData() + at);
    }
    return out;
}

// The argument list requestUserList reads: the answer given as an int, then the account.
QList<VeskArg> yes(VeskAccountConnection *account)
{
    return {int(QMessageBox::Yes), VeskArg(account)};
}

// A logged-in account whose roster starts empty; the login's own request for the server's
// list (nothing there yet) has been answered.
struct ListWorld : World
{
    // Each step runs only if the one before it succeeded, because ok is chained with &&; ok stays
    // false if the login fails or the login's single 0x2f request does not arrive within 5
    // seconds.
    ListWorld()
    {
        account = addAccount();
        ok = logIn(account);
        ok = ok && QTest::qWaitFor([&] { return payloads(conn(), 0x2f).size() == 1; }, 5000);
        // The SMS recorder enters its table for the world's lifetime; phoneEntries leaves it early
        // to import while that owner is absent.
        sms.enterTable();
    }
    ~ListWorld() { sms.leaveTable(); }

    // The contact starts Unavailable with a normal subscription. In exportThenImport a non-empty
    // meta, not group, is the group contact 14 is exported under and comes back in.
    void add(const char *id, const char *name, const char *group, const char *meta = "")
    {
        roster->addContact(account, QString::fromLatin1(id), QString::fromLatin1(name),
                           protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                           QString::fromLatin1(group), QString::fromLatin1(meta),
                           protocol->subscription(QStringLiteral("normal")));
    }

    // Puts the book on the server and asks for it; true once the import notice is there.
    bool importFromServer(const QByteArray &serverBytes, int chunk = 2048)
    {
        // The server's copy and its reply chunk size are set before the request, so the reply is
        // built from these bytes.
        server.setUserlist(serverBytes);
        server.setUserlistChunk(chunk);
        // Counted before the request so the wait below is for a new notice, not one left by the
        // login; the function returns false if none arrives within 5 seconds.
        const int notices = notificationTexts().size();
        QList<VeskArg> args = yes(account);
        protocol->requestUserList(args);
        return QTest::qWaitFor([&] { return notificationTexts().size() > notices; }, 5000);
    }

    VeskAccountConnection *account = nullptr;
    bool ok = false;
    VeskBusRecorder sms {QStringLiteral("VeskPluginLoader.SMS")};
};

// Wraps the given groups and contacts in the ContactBook root element the importer expects.
QByteArray book(const QByteArray &inner)
{
    return "<ContactBook>" + inner + "</ContactBook>";
}

// Test data; no static initialiser reads it.
const QByteArray twoGroups = "<Groups><Group><Id>g1</Id><Name>Friends</Name></Group>"  // clazy:exclude=non-pod-global-static
                             "<Group><Id>g2</Id><Name>Work</Name></Group></Groups>";

} // namespace

// Each slot builds its own world and scripted server, so no roster, server copy or notice carries
// over from one slot to the next.
class TestGaduUserlist : public QObject
{
    Q_OBJECT

private slots:
    void zlibWrappers();
    void exportThenImport();
    void importCases_data();
    void importCases();
    void phoneEntries();
    void notAContactBook_data();
    void notAContactBook();
    void erase();
    void questionsAnsweredNo();
    void fileRoundTrip();
    void fileNeedsASession();
    void autoExport();
};

// Output that spans several pieces both ways; a cut stream and garbage give nothing.
void TestGaduUserlist::zlibWrappers()
{
    QByteArray plain;
    // Appends multiples of 7919 until the text reaches 100000 bytes, giving varied text large
    // enough to span several pieces in both directions.
    for (int i = 0; plain.size() < 100000; ++i)
        plain += QByteArray::number(i * 7919) + ',';
    // Output of the plug-in's deflate is read back by the independent one-shot inflate above, and
    // the next check does the reverse.
    const QByteArray packed = deflateBytes(plain);
    QVERIFY(!packed.isEmpty());
    QCOMPARE(uncompressed(packed), plain);
    QCOMPARE(inflateBytes(compressed(plain)), plain);
    QCOMPARE(uncompressed(deflateBytes(QByteArray())), QByteArray());
    // Dropping the last 5 bytes removes the 4-byte trailing checksum and one more byte, so the
    // stream cannot finish; the result must be empty, not a partial text.
    QVERIFY(inflateBytes(packed.left(packed.size() - 5)).isEmpty());
    QVERIFY(inflateBytes("not zlib at all").isEmpty());
    QVERIFY(inflateBytes(QByteArray()).isEmpty());
    // Exactly at the bound inflates; one byte more gives nothing.
    QCOMPARE(inflateBytes(compressed(QByteArray(maxInflatedBytes, 'a'))).size(), maxInflatedBytes);
    // One byte past maxInflatedBytes must yield nothing at all, not output cut at the bound.
    QVERIFY(inflateBytes(compressed(QByteArray(maxInflatedBytes + 1, 'a'))).isEmpty());
}

// The roster goes to the server and comes back in three replies (kinds 4, 4, 6).
void TestGaduUserlist::exportThenImport()
{
    ListWorld world;
    QVERIFY(world.ok);
    world.add("11", "Ala", "Friends");
    world.add("12", "Ola", "Friends");
    world.add("13", "Ela", "Work");
    world.add("14", "Iza", "Work", "Meta");
    // One answer is queued for the question the export asks; seen records the title and text of
    // each dialog shown.
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    QList<VeskArg> menu {VeskArg(world.account)};
    world.protocol->askExportUserList(menu);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Export user list"));
    QCOMPARE(modals.seen.first().text, QStringLiteral("Do you want to export user list to server?"));
    // The export reaches the server asynchronously, so the test waits until the server's copy is
    // non-empty.
    QTRY_VERIFY(!world.server.userlist().isEmpty());
    QCOMPARE(world.notificationTexts().constLast(), QStringLiteral("exported 4 users to server"));

    const QByteArray plain = uncompressed(world.server.userlist());
    // The first group's Id has a fixed form, so it does not depend on the order of hashing or on
    // time.
    QVERIFY(plain.startsWith("<ContactBook><Groups><Group><Id>00000000-0000-0000-0001-000000000000</Id>"));
    VeskXmlNode root;
    QVERIFY(root.setContent(plain));
    // Maps each group Id to its Name so each contact's GroupId can be resolved to a group name
    // below.
    QHash<QString, QString> groups;
    for (const VeskXmlNode &group : vesk_constRange(root.getChild(QStringLiteral("Groups")).getChildNodes()))
        groups.insert(group.getChild(QStringLiteral("Id")).getData(), group.getChild(QStringLiteral("Name")).getData());
    // Three groups: Friends, Work, and Meta, which comes from the fourth contact's meta argument.
    QCOMPARE(groups.size(), 3);
    QStringList guids;
    QHash<QString, QString> groupOfNumber;
    for (const VeskXmlNode &contact : vesk_constRange(root.getChild(QStringLiteral("Contacts")).getChildNodes())) {
        guids << contact.getChild(QStringLiteral("Guid")).getData();
        groupOfNumber.insert(contact.getChild(QStringLiteral("GGNumber")).getData(),
                             groups.value(contact.getChild(QStringLiteral("Groups/GroupId")).getData()));
        QVERIFY(!contact.getChild(QStringLiteral("Avatars")).isNull());
    }
    QCOMPARE(guids.size(), 4);
    QCOMPARE(guids.last(), QStringLiteral("00000000-0000-0000-0002-000000000003"));
    QCOMPARE(groupOfNumber.value("11"), QStringLiteral("Friends"));
    QCOMPARE(groupOfNumber.value("13"), QStringLiteral("Work"));
    QCOMPARE(groupOfNumber.value("14"), QStringLiteral("Meta"));

    // Gone from the roster, back from the server.
    for (const char *id : {"11", "12", "13", "14"})
        world.roster->removeContact(world.contact(world.account, QString::fromLatin1(id)));
    QVERIFY(!world.contact(world.account, "11").isValid());
    // Rounds up a third of the copy's size: for 301 bytes the chunk is 101, so the reply arrives
    // as 101, 101 and 99 bytes.
    const int chunk = (world.server.userlist().size() + 2) / 3;
    world.server.setUserlistChunk(chunk);
    // Frames before the import are left out, so only the notify list the import sends is counted.
    const int notifyFrom = world.server.notifyFrames(world.conn()).size();
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    world.protocol->askImportUserList(menu);
    QCOMPARE(modals.seen.last().title, QStringLiteral("Import user list"));
    QTRY_COMPARE(world.notificationTexts().constLast(), QStringLiteral("imported 4 users"));
    QCOMPARE(groupOf(world.contact(world.account, "11")), QStringLiteral("Friends"));
    QCOMPARE(groupOf(world.contact(world.account, "12")), QStringLiteral("Friends"));
    QCOMPARE(groupOf(world.contact(world.account, "13")), QStringLiteral("Work"));
    QCOMPARE(groupOf(world.contact(world.account, "14")), QStringLiteral("Meta"));
    QCOMPARE(world.contact(world.account, "12").getDisplay(), QStringLiteral("Ola"));
    // The notify list after the import carries all four numbers; QTRY because it is sent after the
    // roster changes.
    QTRY_COMPARE(notifyEntries(world, world.conn(), notifyFrom).size(), 4);
    // No dialog appeared beyond the two that were queued.
    QCOMPARE(modals.unexpected, 0);
}

void TestGaduUserlist::importCases_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("notice");
    // present entries are "number:group"; absent entries are ids that must not be in the roster;
    // notified is the count of notify entries sent.
    QTest::addColumn<QStringList>("present"); // "number:group"
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("notified");

    // A contact listed in g1 and then g2 ends in Work, yet the notice and the notify list count it
    // twice, once per group id.
    QTest::newRow("two group ids") << book(twoGroups
                                           + "<Contacts><Contact><GGNumber>21</GGNumber><ShowName>A</ShowName>"
                                             "<Groups><GroupId>g1</GroupId><GroupId>g2</GroupId></Groups>"
                                             "</Contact></Contacts>")
                                   << "imported 2 users" << QStringList {"21:Work"} << QStringList() << 2;
    // A contact with an empty Groups element is neither added nor counted.
    QTest::newRow("no group id") << book(twoGroups
                                         + "<Contacts><Contact><GGNumber>22</GGNumber><ShowName>B</ShowName>"
                                           "<Groups/></Contact></Contacts>")
                                 << "imported 0 users" << QStringList() << QStringList {"22"} << 0;
    // When Contacts comes before Groups the ids are not known yet, and the contact lands in a
    // group named "Contacts".
    QTest::newRow("contacts before groups") << book("<Contacts><Contact><GGNumber>23</GGNumber><ShowName>C</ShowName>"
                                                    "<Groups><GroupId>g1</GroupId></Groups></Contact></Contacts>"
                                                    + twoGroups)
                                            << "imported 1 users" << QStringList {"23:Contacts"} << QStringList() << 1;
    // "12a" is not all digits and 99999999999 does not fit 32 bits, so both are skipped;
    // 4294967295, the largest 32-bit value, is kept, and "007" is stored under id 7, so no contact
    // has id "007".
    QTest::newRow("numbers only as digits that fit")
        << book(twoGroups
                + "<Contacts><Contact><GGNumber>12a</GGNumber><Groups><GroupId>g1</GroupId></Groups></Contact>"
                  "<Contact><GGNumber>99999999999</GGNumber><Groups><GroupId>g1</GroupId></Groups></Contact>"
                  "<Contact><GGNumber>4294967295</GGNumber><Groups><GroupId>g2</GroupId></Groups></Contact>"
                  "<Contact><GGNumber>007</GGNumber><Groups><GroupId>g1</GroupId></Groups></Contact>"
                  "</Contacts>")
        << "imported 2 users" << QStringList {"4294967295:Work", "7:Friends"}
        << QStringList {"12a", "99999999999", "007"} << 2;
    // Element names under Contacts and Groups are not checked, so Someone and X work; the unknown
    // Other element is skipped.
    QTest::newRow("any element names, unknown parts skipped")
        << book("<Other><x/></Other>" + twoGroups
                + "<Contacts><Someone><GGNumber>24</GGNumber><Groups><X>g2</X></Groups></Someone></Contacts>")
        << "imported 1 users" << QStringList {"24:Work"} << QStringList() << 1;
}

void TestGaduUserlist::importCases()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, notice);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(int, notified);
    ListWorld world;
    QVERIFY(world.ok);
    const int notifyFrom = world.server.notifyFrames(world.conn()).size();
    QVERIFY(world.importFromServer(compressed(document)));
    QCOMPARE(world.notificationTexts().constLast(), notice);
    for (const QString &entry : present) {
        // "4294967295:Work" splits into the id in first and the group name in last.
        const QStringList parts = entry.split(QLatin1Char(':'));
        QCOMPARE(groupOf(world.contact(world.account, parts.first())), parts.last());
    }
    for (const QString &id : absent)
        QVERIFY(!world.roster->getContactById(id, world.account).isValid());
    // The notify list follows the import, one entry per contact counted.
    QTRY_VERIFY(world.server.notifyFrames(world.conn()).size() > notifyFrom);
    QCOMPARE(notifyEntries(world, world.conn(), notifyFrom).size(), notified);
}

// A number with a phone keeps it as an extra field; a phone alone is an item of the SMS
// plug-in, counted whether or not the roster takes it.
void TestGaduUserlist::phoneEntries()
{
    // One contact has a number and a phone; the other has only a phone and no number.
    const QByteArray document =
        book(twoGroups
             + "<Contacts><Contact><GGNumber>31</GGNumber><ShowName>Tel</ShowName><MobilePhone>+48 600</MobilePhone>"
               "<Groups><GroupId>g1</GroupId></Groups></Contact>"
               "<Contact><ShowName>Only phone</ShowName><MobilePhone>+48 601</MobilePhone></Contact></Contacts>");
    for (const bool smsLoaded : {true, false}) {
        ListWorld world;
        QVERIFY(world.ok);
        // Leaving the table early removes the SMS owner for this pass, so the phone-only item has
        // nowhere to go.
        if (!smsLoaded)
            world.sms.leaveTable();
        QVERIFY(world.importFromServer(compressed(document)));
        // The notice counts 2 in both passes, so the phone-only entry is counted even when no item
        // is made for it.
        QCOMPARE(world.notificationTexts().constLast(), QStringLiteral("imported 2 users"));
        const VeskBuddyContact contact = world.contact(world.account, "31");
        QString phone;
        for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
            if (field.getId() == QLatin1String("phone"))
                phone = field.getText();
        }
        QCOMPARE(phone, QStringLiteral("+48 600"));
        // Items the import made for the phone-only entry are custom buddies owned by the SMS
        // plug-in's name.
        const QList<VeskBuddyCustom> items =
            world.roster->getCustomBuddiesByOwner(QStringLiteral("VeskPluginLoader.SMS"));
        QCOMPARE(items.size(), smsLoaded ? 1 : 0);
        if (smsLoaded) {
            QCOMPARE(items.first().getDisplay(), QStringLiteral("Only phone"));
            QCOMPARE(items.first().getParent().getDisplay(), QStringLiteral("Phones"));
            QCOMPARE(items.first().getSubType(), QStringLiteral("phone"));
            QCOMPARE(items.first().getAttribs().value(QStringLiteral("phone")).toString(), QStringLiteral("+48 601"));
        }
    }
}

void TestGaduUserlist::notAContactBook_data()
{
    QTest::addColumn<QByteArray>("serverBytes");
    // A valid ContactBook whose inflated size exceeds maxInflatedBytes by the length of the
    // surrounding tags, while its compressed form stays small.
    QByteArray huge = "<ContactBook><Groups>";
    huge += QByteArray(maxInflatedBytes, ' ');
    huge += "</Groups><Contacts/></ContactBook>";
    const QByteArray good = compressed(book(twoGroups
                                            + "<Contacts><Contact><GGNumber>41</GGNumber>"
                                              "<Groups><GroupId>g1</GroupId></Groups></Contact></Contacts>"));
    QTest::newRow("inflates past 16 MiB") << compressed(huge);
    // Bytes that are not a valid compressed stream.
    QTest::newRow("garbage") << QByteArray("\x78\x9c garbage that is no stream");
    // A valid compressed book with its last 6 bytes dropped, so the stream cannot be finished.
    QTest::newRow("cut stream") << good.left(good.size() - 6);
    // Inflates correctly but has a root element other than ContactBook.
    QTest::newRow("other root") << compressed("<AddressBook>" + twoGroups + "</AddressBook>");
    // Inflates correctly but is not XML.
    QTest::newRow("not xml") << compressed("ContactBook, but as text");
}

// Nothing imported, no notify list sent, and the notice says so.
void TestGaduUserlist::notAContactBook()
{
    QFETCH(QByteArray, serverBytes);
    ListWorld world;
    QVERIFY(world.ok);
    const int notifyFrom = world.server.notifyFrames(world.conn()).size();
    QVERIFY(world.importFromServer(serverBytes));
    QCOMPARE(world.notificationTexts().constLast(), QStringLiteral("could not read the user list"));
    QVERIFY(!world.contact(world.account, "41").isValid());
    // A ping after the import: had a notify list gone out, it would stand before it.
    world.protocol->ping(world.account);
    // Waiting for the ping's frame makes the frame count below safe to compare, because the server
    // has then seen everything sent before the ping.
    QTRY_COMPARE(world.payloads(world.conn(), 0x08).size(), 1);
    QCOMPARE(world.server.notifyFrames(world.conn()).size(), notifyFrom);
}

void TestGaduUserlist::erase()
{
    ListWorld world;
    QVERIFY(world.ok);
    world.add("51", "E", "Friends");
    // A non-empty placeholder, so the wait below can tell when the erase has replaced it.
    world.server.setUserlist("old");
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    QList<VeskArg> menu {VeskArg(world.account)};
    world.protocol->askEraseUserList(menu);
    QCOMPARE(modals.seen.last().title, QStringLiteral("Erase user list"));
    QTRY_VERIFY(world.server.userlist() != "old");
    // The erased copy is an empty book even though contact 51 is still in the roster.
    QCOMPARE(uncompressed(world.server.userlist()), QByteArray("<ContactBook><Groups/><Contacts/></ContactBook>"));
    QCOMPARE(world.notificationTexts().constLast(), QStringLiteral("erased user list on server"));
}

// No: nothing is sent, nothing is posted.
void TestGaduUserlist::questionsAnsweredNo()
{
    ListWorld world;
    QVERIFY(world.ok);
    world.add("61", "N", "Friends");
    VeskScriptedModals modals;
    QList<VeskArg> menu {VeskArg(world.account)};
    // Counted after the login's own 0x2f request, so any new request from the import question
    // would show.
    const int sent = world.payloads(world.conn(), 0x2f).size();
    const int notices = world.notificationTexts().size();
    // One No answer is queued before each question, so each of the three asks meets exactly one
    // dialog.
    for (auto ask : {&VeskGaduProtocolNew::askImportUserList, &VeskGaduProtocolNew::askExportUserList,
                     &VeskGaduProtocolNew::askEraseUserList}) {
        modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
        (world.protocol->*ask)(menu);
    }
    QCOMPARE(modals.seen.size(), 3);
    QCOMPARE(modals.unexpected, 0);
    // The ping acts as a barrier: once its frame arrives, anything the questions had sent would
    // already be visible.
    world.protocol->ping(world.account);
    QTRY_COMPARE(world.payloads(world.conn(), 0x08).size(), 1);
    QCOMPARE(world.payloads(world.conn(), 0x2f).size(), sent);
    QCOMPARE(world.notificationTexts().size(), notices);
}

// A file holds the book uncompressed, and reads back into the roster.
void TestGaduUserlist::fileRoundTrip()
{
    ListWorld world;
    QVERIFY(world.ok);
    world.add("71", "Fa", "Friends");
    world.add("72", "Fb", "Work");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xml"));
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::choose({path}));
    QList<VeskArg> menu {VeskArg(world.account)};
    world.protocol->chooseExportFile(menu);
    QCOMPARE(modals.seen.last().title, QStringLiteral("Save file"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // The file holds the same uncompressed bytes buildContactBook returns for the account, unlike
    // the server's compressed copy.
    QCOMPARE(written, world.protocol->buildContactBook(world.account));
    QVERIFY(written.startsWith("<ContactBook>"));

    for (const char *id : {"71", "72"})
        world.roster->removeContact(world.contact(world.account, QString::fromLatin1(id)));
    const int notices = world.notificationTexts().size();
    modals.enqueue(VeskScriptedModals::choose({path}));
    world.protocol->chooseImportFile(menu);
    QCOMPARE(modals.seen.last().title, QStringLiteral("Choose file"));
    // Exactly one new notice: the import from the file posts once.
    QCOMPARE(world.notificationTexts().size(), notices + 1);
    QCOMPARE(world.notificationTexts().constLast(), QStringLiteral("imported 2 users"));
    QCOMPARE(groupOf(world.contact(world.account, "71")), QStringLiteral("Friends"));
    QCOMPARE(groupOf(world.contact(world.account, "72")), QStringLiteral("Work"));

    // A cancelled dialog does nothing.
    modals.enqueue(VeskScriptedModals::cancel());
    // The dialog returns no path, so no notice is posted and the count stays at one more than
    // before.
    world.protocol->chooseImportFile(menu);
    QCOMPARE(world.notificationTexts().size(), notices + 1);
    QCOMPARE(modals.unexpected, 0);
}

// An account without a session reads and writes no file.
void TestGaduUserlist::fileNeedsASession()
{
    // A plain World with an added account that never logs in, so the account has no session.
    World world;
    VeskAccountConnection *account = world.addAccount();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(book(twoGroups
                    + "<Contacts><Contact><GGNumber>81</GGNumber><Groups><GroupId>g1</GroupId></Groups></Contact>"
                      "</Contacts>"));
    file.close();
    // The file import's argument list: the path first, then the account.
    QList<VeskArg> import {path, VeskArg(account)};
    world.protocol->importUserListFromFile(import);
    QVERIFY(!world.contact(account, "81").isValid());
    // The import without a session also posts no notice.
    QVERIFY(world.notificationTexts().isEmpty());
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    QList<VeskArg> save {out, VeskArg(account)};
    // The export without a session does not create the file at all.
    world.protocol->exportUserListToFile(save);
    QVERIFY(!QFile::exists(out));
}

// With the setting on, a change to the list sends the whole list.
void TestGaduUserlist::autoExport()
{
    ListWorld world;
    QVERIFY(world.ok);
    world.add("91", "Auto", "Friends");
    // The setting is given as a checked box field under the same id that turns automatic export
    // on.
    world.account->setAccountSetting(QStringLiteral("gg_auto_export_roster"),
                                     VeskField::checkBox(QString(), QStringLiteral("gg_auto_export_roster"), true));
    // Updating the contact counts as a change to the list, which sends the whole list to the
    // server.
    world.protocol->updateContact(world.contact(world.account, "91"));
    QTRY_VERIFY(!world.server.userlist().isEmpty());
    // The server's copy, inflated independently, holds the updated contact's number.
    QVERIFY(uncompressed(world.server.userlist()).contains("<GGNumber>91</GGNumber>"));
}

VESK_TEST_MAIN(TestGaduUserlist)

#include "tst_gaduuserlist.moc"
