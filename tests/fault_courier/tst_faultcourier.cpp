/*
 * Runs the crash-report uploader kit as a child process against a local TLS stub server and checks
 * what it refuses, what it shows, and the exact multipart request it posts. It then tests the
 * globals filter, the multipart body builder and the bounded server answer directly. init() gives
 * each row fresh temporary and home folders, a listening stub and a dump file, and writeProfile()
 * adds a profile with a globals file. run() points the kit at these folders through its
 * environment, waits for it and returns its exit code, while logLines() reads back the kit's log
 * of windows, texts and exit. Expected bodies are assembled with part() and filePart() so they can
 * be compared byte for byte.
 */
#include "vesktest.h"

#include "veskglobalsfilter.h"
#include "veskhttpstub.h"
#include "veskmultipartpost.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
// The dump is written under this name plus ".dmp" into the folder TMPDIR points at, and the bare
// name is the kit's argument.
const QString dumpName = QStringLiteral("vesk7-4242-0a1b2c3d");
// Binary bytes, hyphens and CR LF included, as a real dump may hold them.
// Test data; no static initialiser reads it.
const QByteArray dumpBytes = QByteArray("MDMP\0\x01\xff--\r\n", 11) + QByteArray(3000, '\x7f') + "\r\n--end";  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QByteArray globals = "[General]\n"  // clazy:exclude=non-pod-global-static
                           "language=pl_PL\n"
                           "downloads=@HOME@/Pobrane\n"
                           "proxy_password=@ByteArray(c2VjcmV0)\n"
                           "remember=@ByteArray(enp6)\n"
                           "[proxy]\n"
                           "host=proxy.example\n"
                           "password=hunter2\n"
                           "user=ala\n"
                           "[session]\n"
                           "Auth%20Token=abc123\n"
                           "theme=default\n";
// Test data; no static initialiser reads it.
const QByteArray filteredGlobals = "[General]\r\n"  // clazy:exclude=non-pod-global-static
                                   "language=pl_PL\r\n"
                                   "downloads=~/Pobrane\r\n"
                                   "[proxy]\r\n"
                                   "host=proxy.example\r\n"
                                   "user=ala\r\n"
                                   "[session]\r\n"
                                   "theme=default\r\n";
// These are the intro window's label and button texts as the kit logs them: tab-separated, with
// each line feed written as backslash-n.
const QString introTexts =
    QStringLiteral("texts\tWygląda na to, że wystąpił błąd. Przepraszamy.\tWysłanie przez Ciebie informacji o błędzie "
                   "pomoże nam ulepszyć VeskNet\\nSzanujemy Twój czas - wystarczy wcisnąć guzik \"Wyślij\"\\nChronimy "
                   "Twoją prywatność - wysłane dane są anonimowe\tZgłoszenie zawiera raport o błędzie, Twój opis i "
                   "ustawienia programu bez haseł.\tOpisz, w jakiej sytuacji wystąpił błąd:"
                   "\tWyślij\tAnuluj");
// These are the sending window's finishing texts. The kit logs them once the close button is
// enabled, and every finished run, failed or not, is expected to log this line.
const QString finishedPolish = QStringLiteral("finished\tWgrywanie zakończone\tDziękujemy za cierpliwość.");

// Creates missing parent folders first, and succeeds only if every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One text field as the uploader is expected to write it: boundary line, disposition header, blank
// line, value, CR LF.
QByteArray part(const QByteArray &boundary, const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Same as part() but with a filename and an octet-stream content type; the file bytes go in
// unchanged.
QByteArray filePart(const QByteArray &boundary, const QByteArray &name, const QByteArray &file, const QByteArray &bytes)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + file
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
}
} // namespace

// The crash-report uploader as a program: what it refuses, what it asks, and the exact
// request it sends to a crash server over TLS.
class TestFaultCourier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void refusedDumps_data();
    void refusedDumps();
    void cancelSendsNothing();
    void sendPostsTheReport_data();
    void sendPostsTheReport();
    void withoutGlobalsTheBodyStillCloses_data();
    void withoutGlobalsTheBodyStillCloses();
    void serverFailuresFinishAlike_data();
    void serverFailuresFinishAlike();
    void plainHttpToAnotherHostSendsNothing();
    void globalsFilter_data();
    void globalsFilter();
    void partsThatCannotBeBuilt();
    void serverAnswerIsBounded_data();
    void serverAnswerIsBounded();

private:
    int run(const QStringList &arguments, const QString &action, const QUrl &url,
            const QStringList &extraEnvironment = {});
    QStringList logLines() const;
    void writeProfile(const QString &dataFolder = QStringLiteral("appdata"), const QByteArray &name = "Ala");

    // Recreated per row by init(). TMPDIR, the dump and the kit's log live in m_temp; HOME,
    // APPDATA and the profiles live in m_home.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<VeskHttpStub> m_stub;
    // When set, run() starts the kit in this folder. init() clears it so only the row that sets it
    // is affected.
    QString m_workingFolder;
    // Holds non-ASCII letters and a line feed, so the posted description shows both the UTF-8
    // encoding and that the line feed survives.
    const QString comment = QStringLiteral("Zażółć gęślą jaźń\nprzy wysyłaniu pliku");
};

// The stub and folders are rebuilt before every row, so request counts and the kit log start
// empty.
void TestFaultCourier::init()
{
    m_temp.reset(new QTemporaryDir);
    m_home.reset(new QTemporaryDir);
    m_workingFolder.clear();
    QVERIFY(m_temp->isValid() && m_home->isValid());
    m_stub.reset(new VeskHttpStub(VeskHttpStub::Tls));
    QVERIFY(m_stub->listen());
    QVERIFY(writeFile(m_temp->filePath(dumpName + QStringLiteral(".dmp")), dumpBytes));
}

// Lays out <home>/<dataFolder>/VeskNet/vesk_profiles with a profiles.ini that names the profile as
// default, the profile's settings/globals, and an account file whose id must not appear in any
// request.
void TestFaultCourier::writeProfile(const QString &dataFolder, const QByteArray &name)
{
    const QString profiles = m_home->filePath(dataFolder + QStringLiteral("/VeskNet/vesk_profiles/"));
    QVERIFY(writeFile(profiles + QStringLiteral("profiles.ini"), "[General]\ndefault=" + name + "\n"));
    // The name is used in the path as given, so "../../outside" puts the profile two levels above
    // vesk_profiles, which one row relies on.
    const QString profile = profiles + QString::fromUtf8(name);
    QVERIFY(writeFile(profile + QStringLiteral("/settings/globals"),
                      QByteArray(globals).replace("@HOME@", QFile::encodeName(m_home->path()))));
    QVERIFY(writeFile(profile + QStringLiteral("/accounts/4711.vesk.example"), "[General]\nuid=4711\n"));
}

// Returns the exit code read as a signed byte, so an exit status of 255 reads as -1. It returns
// -1000 when the kit runs past a minute or ends abnormally.
int TestFaultCourier::run(const QStringList &arguments, const QString &action, const QUrl &url,
                          const QStringList &extraEnvironment)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These entries point the kit at this row's folders; extraEnvironment entries are inserted
    // later and so can override them.
    environment.insert(QStringLiteral("TMPDIR"), m_temp->path());
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.insert(QStringLiteral("APPDATA"), m_home->filePath(QStringLiteral("appdata")));
    environment.insert(QStringLiteral("VESK_FAULT_COURIER_KIT_URL"), url.toString());
    // Only a silent server waits it out (its row sets its own); an answered upload on a busy
    // machine took longer than a second and a half and was given up as failed.
    environment.insert(QStringLiteral("VESK_FAULT_COURIER_KIT_TIMEOUT"), QStringLiteral("30000"));
    environment.insert(QStringLiteral("VESK_FAULT_COURIER_KIT_ACTION"), action);
    environment.insert(QStringLiteral("VESK_FAULT_COURIER_KIT_COMMENT"), comment);
    environment.insert(QStringLiteral("VESK_FAULT_COURIER_KIT_LOG"), m_temp->filePath(QStringLiteral("kit.log")));
    for (const QString &entry : extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    if (!m_workingFolder.isEmpty())
        process.setWorkingDirectory(m_workingFolder);
    // Forwarding the channels lets the kit's own output appear in the test output.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(VESK_FAULT_COURIER_KIT), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1000;
    return qint8(process.exitCode());
}

// Returns an empty list when the kit wrote no log; empty pieces are skipped, so the trailing line
// feed adds no entry.
QStringList TestFaultCourier::logLines() const
{
    QFile file(m_temp->filePath(QStringLiteral("kit.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each row gives an argument the kit must refuse. The setup makes a matching file exist where one
// is needed, so the refusal comes from the check itself: a path leaving the folder, "..", a
// symbolic link, a 17 MiB file, or a folder named like a dump.
void TestFaultCourier::refusedDumps_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setup");
    QTest::newRow("no argument") << QStringList() << QString();
    QTest::newRow("unknown dump") << QStringList {QStringLiteral("vesk7-1-deadbeef")} << QString();
    QTest::newRow("outside the folder") << QStringList {QStringLiteral("../x")} << QStringLiteral("outside");
    QTest::newRow("dots") << QStringList {QStringLiteral("a..b")} << QStringLiteral("dots");
    QTest::newRow("linked dump") << QStringList {QStringLiteral("linked")} << QStringLiteral("link");
    QTest::newRow("17 MiB") << QStringList {QStringLiteral("huge")} << QStringLiteral("huge");
    QTest::newRow("a folder") << QStringList {QStringLiteral("folder")} << QStringLiteral("folder");
}

void TestFaultCourier::refusedDumps()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    // A valid profile is present so that a refusal can't come from missing settings.
    writeProfile();
    QDir temp(m_temp->path());
    QStringList environment;
    if (setup == QLatin1String("outside")) {
        // "<temp>/../x.dmp" exists: only the name check stops it.
        QVERIFY(temp.mkdir(QStringLiteral("t")));
        QVERIFY(writeFile(temp.filePath(QStringLiteral("x.dmp")), dumpBytes));
        // TMPDIR is moved one level down, so "../x" would resolve to the x.dmp just written.
        environment << QStringLiteral("TMPDIR=") + temp.filePath(QStringLiteral("t"));
    } else if (setup == QLatin1String("dots")) {
        QVERIFY(writeFile(temp.filePath(QStringLiteral("a..b.dmp")), dumpBytes));
    } else if (setup == QLatin1String("link")) {
        // The link points at the valid dump, so only the link itself can be what the kit objects
        // to.
        QVERIFY(
            QFile::link(temp.filePath(dumpName + QStringLiteral(".dmp")), temp.filePath(QStringLiteral("linked.dmp"))));
    } else if (setup == QLatin1String("huge")) {
        QVERIFY(writeFile(temp.filePath(QStringLiteral("huge.dmp")), QByteArray(17 * 1024 * 1024, 'd')));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(temp.mkdir(QStringLiteral("folder.dmp")));
    }
    // An answer is queued so a wrongly accepted dump would show up as a request.
    m_stub->queue(QStringLiteral("/dump/"), VeskHttpStub::Answer::ok("OK"));
    // -1 is exit status 255 read as a signed byte. A log holding only the exit line shows that no
    // window was ever shown.
    QCOMPARE(run(arguments, QStringLiteral("send"), m_stub->url(QStringLiteral("/dump/")), environment), -1);
    QCOMPARE(logLines(), QStringList {QStringLiteral("exit\t-1")});
    QCOMPARE(m_stub->requestCount(), 0);
}

// Cancel is expected to exit 0 after exactly three log lines, the window, its texts and the exit,
// with no request.
void TestFaultCourier::cancelSendsNothing()
{
    writeProfile();
    m_stub->queue(QStringLiteral("/dump/"), VeskHttpStub::Answer::ok("OK"));
    QCOMPARE(run({dumpName}, QStringLiteral("cancel"), m_stub->url(QStringLiteral("/dump/"))), 0);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("window\tFaultCourier_Info_MainWindow\tZgłaszanie błędu"));
    QCOMPARE(lines.at(1), introTexts);
    QCOMPARE(lines.at(2), QStringLiteral("exit\t0"));
    QCOMPARE(m_stub->requestCount(), 0);
}

void TestFaultCourier::sendPostsTheReport_data()
{
    QTest::addColumn<QString>("dataFolder");
    QTest::newRow("APPDATA") << "appdata";
    // Without APPDATA: the desktop's data folder, never the working folder.
    QTest::newRow("XDG data folder") << "xdg";
}

void TestFaultCourier::sendPostsTheReport()
{
    QFETCH(QString, dataFolder);
    writeProfile(dataFolder);
    m_stub->queue(QStringLiteral("/dump/"), VeskHttpStub::Answer::ok("OK"));
    QStringList environment;
    if (dataFolder == QLatin1String("xdg")) {
        // APPDATA is set empty and XDG_DATA_HOME points at <home>/xdg, where this row's profile
        // was written.
        environment << QStringLiteral("APPDATA=") << QStringLiteral("XDG_DATA_HOME=") + m_home->filePath(dataFolder);
        // What a run from the folder that holds "vesk_profiles" would find without APPDATA.
        writeProfile(QStringLiteral("cwd"));
        // The kit starts in the folder holding vesk_profiles. If it read that folder, the dump_log
        // filename would name cwd instead of xdg.
        m_workingFolder = m_home->filePath(QStringLiteral("cwd/VeskNet"));
    }
    QCOMPARE(run({dumpName}, QStringLiteral("send"), m_stub->url(QStringLiteral("/dump/")), environment), 0);
    QCOMPARE(logLines(),
             (QStringList {QStringLiteral("window\tFaultCourier_Info_MainWindow\tZgłaszanie błędu"), introTexts,
                           QStringLiteral("window\tFaultCourier_Sending_MainWindow\tZgłaszanie błędu"),
                           QStringLiteral("texts\tWysyłanie w toku\tDziękujemy za zgłoszenie błędu! Wysyłanie może "
                                          "potrwać kilka chwil, w zależności od szybkości łącza internetowego.\t"
                                          "Zamknij okno"),
                           finishedPolish, QStringLiteral("exit\t0")}));

    QCOMPARE(m_stub->requestCount(), 1);
    const VeskHttpStub::Request request = m_stub->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/dump/"));
    QCOMPARE(request.header("User-Agent"), QByteArray("Breakpad/1.0 (Linux)"));
    // The boundary is expected to be 27 hyphens and 16 upper-case hex digits, 43 characters in
    // all.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("\\Amultipart/form-data; boundary=(-{27}[0-9A-F]{16})\\z"))
            .match(QString::fromLatin1(request.header("Content-Type")));
    QVERIFY2(match.hasMatch(), request.header("Content-Type").constData());
    const QByteArray boundary = match.captured(1).toLatin1();
    // Expected parts, in order: os, veskid (": " plus the comment), version, the dump under its
    // full path, the filtered globals named with the home folder shown as "~/", then the closing
    // boundary.
    const QByteArray expected = part(boundary, "os", "Linux") + part(boundary, "veskid", ": " + comment.toUtf8())
        + part(boundary, "version", "7120")
        + filePart(boundary, "dump", QFile::encodeName(m_temp->filePath(dumpName + QStringLiteral(".dmp"))), dumpBytes)
        + filePart(boundary, "dump_log", "~/" + dataFolder.toUtf8() + "/VeskNet/vesk_profiles/Ala/settings/globals",
                   filteredGlobals)
        + "--" + boundary + "--\r\n";
    QCOMPARE(request.body, expected);
    // The account id and the profile's secret values must appear nowhere in the body.
    QVERIFY(!request.body.contains("4711"));
    QVERIFY(!request.body.contains("c2VjcmV0") && !request.body.contains("hunter2"));
}

// Three rows where no globals are sent: no profile at all, a default profile whose name leaves
// vesk_profiles, and an empty globals file.
void TestFaultCourier::withoutGlobalsTheBodyStillCloses_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("no profile") << QByteArray();
    QTest::newRow("profile name leaving the folder") << QByteArray("../../outside");
    QTest::newRow("empty globals") << QByteArray("Empty");
}

void TestFaultCourier::withoutGlobalsTheBodyStillCloses()
{
    QFETCH(QByteArray, profile);
    if (!profile.isEmpty()) {
        writeProfile(QStringLiteral("appdata"), profile);
        // writeProfile wrote non-empty globals, so the Empty row overwrites them with nothing.
        if (profile == "Empty")
            QVERIFY(writeFile(m_home->filePath(QStringLiteral("appdata/VeskNet/vesk_profiles/Empty/settings/globals")),
                              QByteArray()));
        else
            QVERIFY(
                QFile::exists(m_home->filePath(QStringLiteral("appdata/VeskNet/vesk_profiles/")
                                               + QString::fromUtf8(profile) + QStringLiteral("/settings/globals"))));
    }
    m_stub->queue(QStringLiteral("/dump/"), VeskHttpStub::Answer::ok("OK"));
    QCOMPARE(run({dumpName}, QStringLiteral("send"), m_stub->url(QStringLiteral("/dump/"))), 0);
    QCOMPARE(m_stub->requestCount(), 1);
    const VeskHttpStub::Request request = m_stub->requests().first();
    // The boundary is everything after the fixed prefix; its 43-character length matches the form
    // checked in sendPostsTheReport.
    const QByteArray boundary = request.header("Content-Type").mid(int(strlen("multipart/form-data; boundary=")));
    QCOMPARE(boundary.size(), 43);
    // There is no dump_log part, yet the body still starts with os and veskid and ends with the
    // dump part and the closing boundary.
    QVERIFY(!request.body.contains("dump_log"));
    QVERIFY(request.body.endsWith(
        filePart(boundary, "dump", QFile::encodeName(m_temp->filePath(dumpName + QStringLiteral(".dmp"))), dumpBytes)
        + "--" + boundary + "--\r\n"));
    QCOMPARE(request.body.startsWith(part(boundary, "os", "Linux") + part(boundary, "veskid", ": " + comment.toUtf8())),
             true);
}

// A 500 answer and a server silent past the time-out are both expected to end like success: exit 0
// and the same finished texts.
void TestFaultCourier::serverFailuresFinishAlike_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("500") << 500 << 0 << QStringList();
    // The courier gives up when no byte moves for its time-out; on a busy machine a short one
    // can pass before the upload has begun: long enough to send, well short of the answer.
    QTest::newRow("silent") << 200 << 60000 << QStringList {QStringLiteral("VESK_FAULT_COURIER_KIT_TIMEOUT=8000")};
}

void TestFaultCourier::serverFailuresFinishAlike()
{
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(QStringList, environment);
    writeProfile();
    // The silent row uses status 200, but its 60 s delay outlasts the 8000 ms time-out, so the
    // answer never arrives in time.
    VeskHttpStub::Answer answer = VeskHttpStub::Answer::error(status);
    answer.delayMs = delayMs;
    m_stub->queue(QStringLiteral("/dump/"), answer);
    QCOMPARE(run({dumpName}, QStringLiteral("send"), m_stub->url(QStringLiteral("/dump/")), environment), 0);
    QCOMPARE(m_stub->requestCount(), 1);
    QVERIFY(logLines().contains(finishedPolish));
    QCOMPARE(logLines().constLast(), QStringLiteral("exit\t0"));
}

// Plain HTTP to a non-local host: the kit is expected to finish as usual without contacting the
// proxy named in both proxy variables.
void TestFaultCourier::plainHttpToAnotherHostSendsNothing()
{
    writeProfile();
    // A proxy that would see the report if it left for the other host in the clear.
    VeskHttpStub proxy;
    QVERIFY(proxy.listen());
    const QString proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    QCOMPARE(run({dumpName}, QStringLiteral("send"), QUrl(QStringLiteral("http://crash.vesk.example/dump/")),
                 {QStringLiteral("http_proxy=") + proxyUrl, QStringLiteral("HTTP_PROXY=") + proxyUrl}),
             0);
    QVERIFY(logLines().contains(finishedPolish));
    QCOMPARE(proxy.requestCount(), 0);
    // Zero connections, not just zero requests, so the kit must not even open a socket to the
    // proxy.
    QCOMPARE(proxy.connectionCount(), 0);
}

void TestFaultCourier::globalsFilter_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("filtered");
    // Keys holding a secret word anywhere and in any case are dropped, so "xpassx" goes as well as
    // "PassWord".
    QTest::newRow("secret words, any case") << QByteArray("[a]\nPassWord=1\nxpassx=2\nmyToken=3\nclient_secret=4\n"
                                                          "SID=5\nCookies=6\nkeep=7\n")
                                            << QByteArray("[a]\r\nkeep=7\r\n");
    // A section with a secret name is dropped whole, up to the next section.
    QTest::newRow("secret section") << QByteArray("[tokens]\na=1\n[b]\nc=2\n") << QByteArray("[b]\r\nc=2\r\n");
    // The trailing backslash continues the value onto the next line, and both lines are dropped.
    QTest::newRow("continued value left out whole")
        << QByteArray("[a]\npass=x\\\ny=z\nk=v\n") << QByteArray("[a]\r\nk=v\r\n");
    // The home path is replaced by "~" only when a separator such as "/" or a quote follows it; a
    // longer name that merely starts with it stays as is.
    QTest::newRow("home only before a separator") << QByteArray("[a]\np=/home/ala/x, /home/alan/y\nq=\"/home/ala\"\n")
                                                  << QByteArray("[a]\r\np=~/x, /home/alan/y\r\nq=\"~\"\r\n");
    // Lines before any section, comments and empty keys are dropped, and output always uses CR LF.
    QTest::newRow("stray lines and CR LF")
        << QByteArray("junk\r\n;comment\r\n[a]\r\n=v\r\nk=v\r\n") << QByteArray("[a]\r\nk=v\r\n");
}

void TestFaultCourier::globalsFilter()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, filtered);
    // The home prefix is passed with its trailing slash, yet the rows expect it also to match
    // before a closing quote.
    QCOMPARE(vesk_filterGlobals(ini, "/home/ala/"), filtered);
}

// Each failing call must leave body untouched: an empty dump file, no file field name, a missing
// file, a field name containing a quote, or an empty field name.
void TestFaultCourier::partsThatCannotBeBuilt()
{
    const QString file = m_temp->filePath(dumpName + QStringLiteral(".dmp"));
    const QString empty = m_temp->filePath(QStringLiteral("empty.dmp"));
    QVERIFY(writeFile(empty, QByteArray()));
    const VeskMultipartParameters good {{QStringLiteral("os"), QStringLiteral("Linux")}};
    QByteArray body = "before";
    QVERIFY(!buildMultipartBody(good, empty, QStringLiteral("dump"), QStringLiteral("b"), &body));
    QVERIFY(!buildMultipartBody(good, file, QString(), QStringLiteral("b"), &body));
    QVERIFY(!buildMultipartBody(good, m_temp->filePath(QStringLiteral("none")), QStringLiteral("dump"),
                                QStringLiteral("b"), &body));
    QVERIFY(!buildMultipartBody({{QStringLiteral("a\"b"), QStringLiteral("v")}}, file, QStringLiteral("dump"),
                                QStringLiteral("b"), &body));
    QVERIFY(!buildMultipartBody({{QString(), QStringLiteral("v")}}, file, QStringLiteral("dump"), QStringLiteral("b"),
                                &body));
    // After five failures body still holds only "before", so a failed build writes nothing.
    QCOMPARE(body, QByteArray("before"));
    QVERIFY(buildMultipartBody(good, file, QStringLiteral("dump"), QStringLiteral("b"), &body));
    // The successful build appends after the existing content and uses the boundary "b" exactly as
    // given.
    QVERIFY(body.startsWith("before--b\r\nContent-Disposition: form-data; name=\"os\"\r\n\r\nLinux\r\n--b\r\n"));
}

// A short answer becomes the response text, while a 4 MiB answer makes sendMultipartPost return
// false and leaves the response unchanged.
void TestFaultCourier::serverAnswerIsBounded_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("report id") << QByteArray("CrashID=bp-4711") << true;
    // A server that streams without end must not fill the uploader's memory.
    QTest::newRow("oversized") << QByteArray(4 * 1024 * 1024, 'x') << false;
}

void TestFaultCourier::serverAnswerIsBounded()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    // Uses a plain-HTTP stub and calls sendMultipartPost directly, without the kit.
    VeskHttpStub plain;
    QVERIFY(plain.listen());
    plain.queue(QStringLiteral("/dump/"), VeskHttpStub::Answer::ok(answer, "text/plain"));
    const QString file = m_temp->filePath(dumpName + QStringLiteral(".dmp"));
    // The preset values show whether the call wrote its outputs; the rejected row expects
    // "untouched" to remain.
    QString response = QStringLiteral("untouched");
    int status = -1;
    QCOMPARE(sendMultipartPost(plain.url(QStringLiteral("/dump/")), {{QStringLiteral("os"), QStringLiteral("Linux")}},
                               file, QStringLiteral("dump"), QString(), QString(), &response, &status, {}),
             accepted);
    // The request is made in both rows, so only the answer's size decides whether it is accepted.
    QCOMPARE(plain.requestCount(), 1);
    QCOMPARE(response, accepted ? QString::fromUtf8(answer) : QStringLiteral("untouched"));
}

VESK_TEST_MAIN(TestFaultCourier)
#include "tst_faultcourier.moc"
