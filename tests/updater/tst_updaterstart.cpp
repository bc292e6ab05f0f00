/*
 * Tests the updater's start-up in two ways: by launching a private copy of the kit updater as a
 * child process and reading the tab-separated log it appends to, and by calling updaterRun
 * in-process against a work folder that has been made unsafe. init wipes the shared work folder
 * and puts a fresh copy of the kit binary in a temporary folder, so each test begins from the same
 * state. runUpdater points the child at that log and at the port from vesk_refusingPort, and
 * logged filters the log by its first field. A successful copy stage shows up as a second "start"
 * line, written by the copy.
 */
#include "veskloopbackports.h"
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskscriptedpeer.h"
#include "veskupdatermain.h"
#include "veskupdatertestbox.h"
#include "veskupdaterworkfolder.h"

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

// The updater's start: the copy stage run as a real program (the kit build of the
// updater), and the checks of its private work folder.
class TestUpdaterStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copyStage_data();
    void copyStage();
    void leftOverCopyIsReplaced();
    void uncopyableGivesCopyError();
    void unsafeWorkFolderIsRefused_data();
    void unsafeWorkFolderIsRefused();

private:
    // Runs a copy of the kit updater that lies in a folder of its own; returns its exit code.
    int runUpdater(const QStringList &arguments);
    // Returns the fields after the first of each log line whose first field equals kind, in file
    // order; a missing log gives an empty list, and a trailing empty line never matches a
    // non-empty kind.
    QList<QStringList> logged(const QByteArray &kind) const;

    // Holds the kit copy and its log; replaced in each init, so files from earlier runs go with
    // the old temporary folder.
    std::unique_ptr<QTemporaryDir> m_app;
    QString m_program;
    QString m_log;
};

void TestUpdaterStart::init()
{
    // Starts every test without a left-over copy or a folder that an earlier test made unsafe.
    QDir(VeskUpdaterWorkFolder::path()).removeRecursively();
    m_app.reset(new QTemporaryDir);
    m_program = m_app->filePath(QStringLiteral("updater_kit"));
    // The kit gets a program folder the test owns, and that folder's path is what the copy later
    // receives as -root.
    QVERIFY(QFile::copy(QStringLiteral(VESK_UPDATER_KIT), m_program));
    m_log = m_app->filePath(QStringLiteral("kit.log"));
}

int TestUpdaterStart::runUpdater(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VESK_UPDATER_KIT_LOG"), m_log);
    // The kit reads its server port from this variable; copyStage expects the resulting update
    // check to end in the no-server box.
    environment.insert(QStringLiteral("VESK_UPDATER_KIT_PORT"), QString::number(vesk_refusingPort()));
    process.setProcessEnvironment(environment);
    process.start(m_program, arguments);
    // A child still running after 60 s gives -1 and a crash gives -2, so neither can be confused
    // with the updater's exit codes 0 and 1.
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

QList<QStringList> TestUpdaterStart::logged(const QByteArray &kind) const
{
    QList<QStringList> result;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Each line is "kind<TAB>field...", as the kit writes it; takeFirst strips the kind so callers
    // see only the fields.
    for (const QByteArray &line : vesk_constRange(file.readAll().split('\n'))) {
        QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.takeFirst() == QLatin1String(kind))
            result.append(fields);
    }
    return result;
}

void TestUpdaterStart::copyStage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quiet");
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("quiet") << QStringList {"-q"} << true;
    // Arguments that contain or resemble -q without being exactly -q must not make the copy quiet.
    QTest::newRow("look-alikes") << QStringList {"-U", "-qq", "x-q"} << false;
}

void TestUpdaterStart::copyStage()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, quiet);
    QCOMPARE(runUpdater(arguments), 0);
    // path() is joined here without a separator; the copy keeps the kit's file name.
    const QString copy = VeskUpdaterWorkFolder::path() + QStringLiteral("updater_kit");
    // For the "quiet" row the expected line is {copy, -u, -q, -root, app folder}; without -q it is
    // {copy, -u, -root, app folder}.
    QStringList expected {copy, QStringLiteral("-u")};
    if (quiet)
        expected << QStringLiteral("-q");
    expected << QStringLiteral("-root") << m_app->path();
    // The copy runs on its own: it checks for updates and finds no server. The updater
    // speaks Polish, from the catalogue compiled into it.
    QTRY_COMPARE_WITH_TIMEOUT(logged("start").size(), 2, 30000);
    // Index 0 is the first process with the test's own arguments; index 1 is the copy.
    QCOMPARE(logged("start").at(1), expected);
    const QStringList noServer {QStringLiteral("Sprawdź aktualizacje"),
                                QStringLiteral("Nie można nawiązać połączenia z serwerem aktualizacji. Sprawdź swoje "
                                               "połączenie internetowe.")};
    // Exactly one box is expected; a second box or another title fails the comparison.
    QTRY_COMPARE_WITH_TIMEOUT(logged("box"), QList<QStringList> {noServer}, 30000);

    QFile original(m_program), copied(copy);
    QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    // Byte equality shows that the copy is the kit itself.
    QVERIFY(original.readAll() == copied.readAll());
}

void TestUpdaterStart::leftOverCopyIsReplaced()
{
    QString unsafe;
    // The work folder is created first, so that a stale file can be planted where the copy goes.
    QVERIFY(VeskUpdaterWorkFolder::prepare(&unsafe));
    const QString copy = VeskUpdaterWorkFolder::path() + QStringLiteral("updater_kit");
    QFile old(copy);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an old updater");
    old.close();
    QCOMPARE(runUpdater({QStringLiteral("-q")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(logged("start").size(), 2, 30000);
    // Equal sizes show that the old 14-byte file was overwritten by the kit.
    QCOMPARE(QFileInfo(copy).size(), QFileInfo(m_program).size());
    QTRY_COMPARE_WITH_TIMEOUT(logged("box").size(), 1, 30000);
}

void TestUpdaterStart::uncopyableGivesCopyError()
{
    // A folder where the copy should go can be neither replaced nor written.
    QString unsafe;
    QVERIFY(VeskUpdaterWorkFolder::prepare(&unsafe));
    // A non-empty directory with the copy's name can be neither removed nor written as a file.
    QVERIFY(QDir().mkpath(VeskUpdaterWorkFolder::path() + QStringLiteral("updater_kit/busy")));
    QCOMPARE(runUpdater({}), 1);
    const QList<QStringList> boxes = logged("box");
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).at(0), QStringLiteral("Aktualizuj"));
    // The text must start with the Polish copy-error prefix and end with the source program's path
    // in parentheses.
    QVERIFY2(boxes.at(0).at(1).startsWith(QStringLiteral("Błąd kopiowania: ")), qPrintable(boxes.at(0).at(1)));
    QVERIFY(boxes.at(0).at(1).endsWith(QStringLiteral(" (") + m_program + QStringLiteral(")")));
    // Only the first process logged a start, so no copy was launched.
    QCOMPARE(logged("start").size(), 1);
}

void TestUpdaterStart::unsafeWorkFolderIsRefused_data()
{
    // kind is "link", "file", or an octal mode for a real folder.
    QTest::addColumn<QString>("kind");
    QTest::newRow("link") << "link";
    QTest::newRow("open to all") << "0777";
    QTest::newRow("group may read") << "0750";
    QTest::newRow("a file") << "file";
}

void TestUpdaterStart::unsafeWorkFolderIsRefused()
{
    QFETCH(QString, kind);
    // cleanPath drops any trailing separator, so the link or file can be created at the folder's
    // own name.
    const QString folder = QDir::cleanPath(VeskUpdaterWorkFolder::path());
    QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
    QTemporaryDir elsewhere;
    if (kind == QLatin1String("link")) {
        // The link target is owner-only, so the refusal must come from the folder being a link and
        // not from the target's mode.
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (kind == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // kind is parsed in base 8; for example "0750" becomes 488, which leaves the group with
        // read and execute rights.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), kind.toUInt(nullptr, 8)), 0);
    }
    VeskUpdaterTestBoxes boxes;
    // Both a plain start and a -u start with -root must refuse the folder: exit code 1 and exactly
    // one box whose text names the folder.
    for (const QStringList &arguments :
         {QStringList {QStringLiteral("updater")},
          QStringList {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"), m_app->path()}}) {
        boxes.boxes.clear();
        QCOMPARE(updaterRun(arguments, VeskUpdaterConfig()), 1);
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.at(0).text.contains(VeskUpdaterWorkFolder::path()));
    }
    // An empty link target shows that nothing was written through the link.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // This removes the link or the file; a real folder is left for the next init's
    // removeRecursively.
    QFile::remove(folder);
}

VESK_TEST_MAIN(TestUpdaterStart)
#include "tst_updaterstart.moc"
