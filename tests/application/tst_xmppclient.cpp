#include "vesktest.h"

#include "veskprogramrun.h"
#include "veskprosody.h"
#include "veskxmpppeerclient.h"
#include "veskxserver.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <signal.h>
#include <sqlite3.h>

namespace {

// Whether the profile's archive holds a message with that text.
bool archived(const QString &archive, const QString &text)
{
    if (!QFile::exists(archive))
        return false;
    sqlite3 *db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(QFile::encodeName(archive).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt *statement = nullptr;
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Messages WHERE Text = ?", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(statement, 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            found = sqlite3_column_int(statement, 0) > 0;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// The lines of a program's error output in which the settings store finds fault with the
// profile it reads: a seeded profile reads as cleanly as one the client wrote itself.
QStringList settingsComplaints(const QByteArray &errors)
{
    QStringList lines;
    const QList<QByteArray> all = errors.split('\n');
    for (const QByteArray &line : all) {
        if (line.startsWith("vesk.settings:"))
            lines << QString::fromLocal8Bit(line);
    }
    return lines;
}

} // namespace

// The built client on a private X server with a profile holding an XMPP account on the
// kit's prosody: it logs in, a contact's message lands in its archive, and SIGTERM ends it.
class TestXmppClient : public QObject
{
    Q_OBJECT

private slots:
    void logsInArchivesAndEndsOnSigterm();
    void seedRefusesBadPlacement_data();
    void seedRefusesBadPlacement();
};

void TestXmppClient::logsInArchivesAndEndsOnSigterm()
{
    VeskXServer display;
    QVERIFY(display.isRunning());
    VeskProsody::Options options;
    // The client is not told to trust the kit's authority: loopback without TLS.
    options.tls = false;
    options.plainWithoutTls = true;
    options.modules << QStringLiteral("offline");
    VeskProsody server(options);
    QVERIFY(server.addUser(QStringLiteral("bob"), QStringLiteral("secret")));
    QVERIFY(server.addUser(QStringLiteral("c1"), QStringLiteral("pw")));
    QVERIFY(server.addRosterItem(QStringLiteral("bob"), QStringLiteral("c1@localhost"), QStringLiteral("both")));
    QVERIFY(server.addRosterItem(QStringLiteral("c1"), QStringLiteral("bob@localhost"), QStringLiteral("both")));
    QVERIFY(server.start());

    QTemporaryDir root;
    // Only the XMPP plug-in library: what the others do at start is their own tests' matter.
    QProcess seed;
    seed.start(QStringLiteral(VESK_DEMO),
               {QStringLiteral("--seed"), root.path(), QStringLiteral("bob@localhost"), QStringLiteral("secret"),
                QString::number(server.port()), QStringLiteral("xmpp-only"), QStringLiteral("place=800,0,800,900")});
    QVERIFY(seed.waitForFinished(60000));
    const QByteArray seedErrors = seed.readAllStandardError();
    QVERIFY2(seed.exitStatus() == QProcess::NormalExit && seed.exitCode() == 0, seedErrors.right(3000).constData());
    QCOMPARE(settingsComplaints(seedErrors), QStringList());
    // The client reads as its user: the profile is named after the account's user.
    const QSettings profiles(root.path() + QStringLiteral("/VeskNet/vesk_profiles/profiles.ini"), QSettings::IniFormat);
    QCOMPARE(profiles.value(QStringLiteral("default")).toString(), QStringLiteral("bob"));
    // Its windows open inside the part of the screen it was given: the main window at the
    // left edge, the chat window beside it.
    const QSettings globals(root.path() + QStringLiteral("/VeskNet/vesk_profiles/bob/settings/globals"),
                            QSettings::IniFormat);
    QCOMPARE(QPoint(globals.value(QStringLiteral("geometry/x")).toInt(),
                    globals.value(QStringLiteral("geometry/y")).toInt()),
             QPoint(810, 40));
    const QRect chat(globals.value(QStringLiteral("geometry/geometry/tabs/x")).toInt(),
                     globals.value(QStringLiteral("geometry/geometry/tabs/y")).toInt(),
                     globals.value(QStringLiteral("geometry/geometry/tabs/width")).toInt(),
                     globals.value(QStringLiteral("geometry/geometry/tabs/height")).toInt());
    QVERIFY2(
        chat.left() > 810 + 290 && QRect(800, 0, 800, 900).contains(chat),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(chat.x()).arg(chat.y()).arg(chat.width()).arg(chat.height())));

    VeskXmppPeerClient contact;
    QVERIFY(contact.logInAndWait(server.port(), QStringLiteral("c1"), QStringLiteral("pw")));
    contact.send("<presence/>");

    QProcessEnvironment screen;
    screen.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.display()));
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    VeskProgramRun program(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QByteArray clientErrors;
    const auto errors = [&program, &clientErrors] {
        clientErrors += program.readAllStandardError();
        return clientErrors;
    };
    QVERIFY(program.waitForStarted(10000));
    // Logged in: the contact sees the account's presence.
    QVERIFY2(contact.waitFor({QStringLiteral("<presence"), QStringLiteral("bob@localhost/")}, 90000),
             qPrintable(QString::fromLocal8Bit(errors().right(3000))));

    const QString text = QStringLiteral("Zażółć gęślą jaźń <&>");
    contact.send("<message to='bob@localhost' type='chat'><body>Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 "
                 "g\xc4\x99\xc5\x9bl\xc4\x85 ja\xc5\xba\xc5\x84 &lt;&amp;&gt;</body></message>");
    const QString archive = root.path() + QStringLiteral("/VeskNet/vesk_profiles/bob/accounts/archive.db");
    QTRY_VERIFY_WITH_TIMEOUT(archived(archive, text), 30000);

    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(60000), "the client did not end within 60 s of SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Its whole run, start-up included, found nothing amiss in the seeded profile.
    QCOMPARE(settingsComplaints(errors()), QStringList());
    // The account left the server as it ended.
    QVERIFY(contact.waitFor({QStringLiteral("type='unavailable'"), QStringLiteral("bob@localhost/")}, 10000));
}

void TestXmppClient::seedRefusesBadPlacement_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("three numbers") << QStringList {QStringLiteral("place=1,2,3")};
    QTest::newRow("not a number") << QStringList {QStringLiteral("place=1,2,x,4")};
    QTest::newRow("empty area") << QStringList {QStringLiteral("place=0,0,0,900")};
    QTest::newRow("twice") << QStringList {QStringLiteral("place=0,0,800,900"), QStringLiteral("place=0,0,800,900")};
    QTest::newRow("unknown") << QStringList {QStringLiteral("left")};
}

// A mistyped option is a usage error, not a profile seeded without it.
void TestXmppClient::seedRefusesBadPlacement()
{
    QFETCH(QStringList, options);
    QTemporaryDir root;
    QProcess seed;
    seed.start(QStringLiteral(VESK_DEMO),
               QStringList {QStringLiteral("--seed"), root.path(), QStringLiteral("bob@localhost"),
                            QStringLiteral("secret"), QStringLiteral("5222")}
                   + options);
    QVERIFY(seed.waitForFinished(60000));
    QCOMPARE(seed.exitCode(), 2);
    QVERIFY(!QFile::exists(root.path() + QStringLiteral("/VeskNet")));
}

VESK_TEST_MAIN(TestXmppClient)
#include "tst_xmppclient.moc"
