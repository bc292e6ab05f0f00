/*
 * Checks the importer that brings an old installation's data into the new archive, in two parts.
 * The first reads the old option files: each has a two-byte little-endian count of keystream steps
 * to skip, followed by a Windows-1250 XML body scrambled with a keystream driven by a multiplier
 * and an addend; the first part also covers finding that pair and finding the old settings folder.
 * The second runs the import thread on chat and SMS files written by VeskOldInstallation into a
 * temporary folder and checks the rows it leaves in a new archive, the status lines it reports and
 * the last-imported mark. Thread tests set the importer's fields directly before starting it, and
 * endImport() ends each run.
 */
#include "vesktest.h"

#include "archivefile.h"
#include "veskarchiveimporter.h"
#include "veskarchivemodule.h"
#include "veskconstrange.h"
#include "veskimporterthread.h"
#include "veskoldinstallation.h"
#include "veskoldoptions.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace {

QStringList childNames(const VeskXmlNode &root)
{
    // A null root, such as a file that could not be read, gives an empty list, and null children
    // are skipped.
    QStringList names;
    if (root.isNull())
        return names;
    for (const VeskXmlNode &child : vesk_constRange(root.getChildNodes())) {
        if (!child.isNull())
            names << child.name();
    }
    return names;
}

// Records what the importer reports, in order.
struct Reports
{
    explicit Reports(VeskArchiveImporter *importer)
    {
        // The importer is the context object, so signals the worker sends from its own thread
        // arrive through the event loop; tests wait for them with QTRY_COMPARE.
        QObject::connect(importer, &VeskArchiveImporter::setStatus, importer,
                         [this](const QString &line) { statuses << line; });
        QObject::connect(importer, &VeskArchiveImporter::setProgress, importer,
                         [this](int percent) { progress << percent; });
        QObject::connect(importer, &VeskArchiveImporter::finished, importer, [this] { ++finished; });
    }
    QStringList statuses;
    QList<int> progress;
    int finished = 0;
};

using Conversation = VeskOldInstallation::Conversation;
using Message = VeskOldInstallation::Message;

} // namespace

class tst_ArchiveImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Option files.
    void keystreamByHand_data();
    void keystreamByHand();
    void optionFiles_data();
    void optionFiles();
    void profilesAndKeystreamFound();
    void shortFilesReadAsNothing();
    void registryFixesTheKeystream();
    void oversizedFileIsUnreadable();
    void settingsFolder_data();
    void settingsFolder();
    void appDataRules();
    // The archive thread.
    void importsRows();
    void gaduWithoutNumberIsSkipped();
    void timesAreStoredInUtc();
    void rerunTakesOnlyNewerIds();
    void stopLeavesArchiveAsBefore_data();
    void stopLeavesArchiveAsBefore();
    void damagedFilesChangeNothing_data();
    void damagedFilesChangeNothing();
    void leftOverBackupIsPutBack();
    void finishWaitsOnlyForARunningThread();

private:
    // A new profile's archive with its tables, made by the storage module.
    QString makeArchive();
    // Runs the thread on the importer's profiles to its end.
    void runThread(VeskArchiveImporter &importer);
    // finish(), and the thread object's deletion.
    static void endImport(VeskArchiveImporter &importer)
    {
        // finish() ends the run, and the posted deferred delete of the thread object is delivered
        // here, within the test.
        importer.finish();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList messageRows(const QString &archive);
    void writeStandardArchive(VeskOldInstallation &old);

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ArchiveImporter::initTestCase()
{
    // Stored stamps depend on the zone rules: one with summer time, fixed for every run.
    qputenv("TZ", "Europe/Warsaw");
    tzset();
}

void tst_ArchiveImporter::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_ArchiveImporter::cleanup()
{
    // Resets the install folder and removes VeskNet.ini, so nothing written there by one test is
    // seen by the next.
    VeskOldInstallation::setInstallDir(QString());
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/VeskNet.ini"));
    m_dir.reset();
    m_profile.reset();
}

void tst_ArchiveImporter::keystreamByHand_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("skip");
    // With an all-zero body the output bytes are the key bytes themselves, so the first one can be
    // compared with a value worked out by hand.
    QTest::addColumn<int>("firstKey");
    // M = 5, A = 7. The state starts at the length (mod 256); the first byte takes the
    // step after the skipped ones.
    QTest::newRow("n = 0") << 3 << 0 << (3 * 5 + 7);
    // One skipped step: (22 * 5 + 7) % 256 = 117.
    QTest::newRow("n = 1") << 3 << 1 << ((3 * 5 + 7) * 5 + 7) % 256;
    QTest::newRow("256 bytes start from 0") << 256 << 0 << 7;
    // A length of 257 starts the state at 1, so the first byte is 1 * 5 + 7 = 12.
    QTest::newRow("257 bytes start from 1") << 257 << 0 << 12;
}

void tst_ArchiveImporter::keystreamByHand()
{
    QFETCH(int, length);
    QFETCH(int, skip);
    QFETCH(int, firstKey);
    // Two header bytes for the skip count, followed by a body of length zero bytes.
    QByteArray file(2 + length, '\0');
    file[0] = static_cast<char>(skip & 0xff);
    file[1] = static_cast<char>(skip >> 8);
    const QByteArray body = vesk_unscrambleOldOptions(file, {5, 7});
    // The output is the body alone, without the header.
    QCOMPARE(body.size(), length);
    QCOMPARE(static_cast<quint8>(body.at(0)), static_cast<quint8>(firstKey));
}

void tst_ArchiveImporter::optionFiles_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("n = 0") << 0 << "<a x=\"1\"/><b>t</b>" << QStringList {"a", "b"};
    // 300 needs both header bytes, and 65535 is the largest count they hold.
    QTest::newRow("n = 300") << 300 << "<a/>" << QStringList {"a"};
    QTest::newRow("n = 65535") << 65535 << "<a/>\r\n<b/>" << QStringList {"a", "b"};
    // Element names that begin with a digit are read with "_" in front.
    QTest::newRow("digits begin names") << 5 << "<12>x</12><a1/><_3/>" << QStringList {"_12", "a1", "_3"};
    // Only top-level children are listed, so the digit-named elements nested inside "a" do not
    // show.
    QTest::newRow("nested digit names") << 5 << "<a><7><8/></7></a>" << QStringList {"a"};
    // A body that is not well-formed gives no nodes at all.
    QTest::newRow("not well-formed") << 5 << "<a><b></a>" << QStringList {};
    // "<a>", 245 x's, "</a>" and "<b/>" make 3 + 245 + 4 + 4 = 256 bytes in Windows-1250.
    QTest::newRow("256-byte body") << 1
                                   << QString(QStringLiteral("<a>") + QString(245, QLatin1Char('x'))
                                              + QStringLiteral("</a><b/>"))
                                   << QStringList {"a", "b"};
}

void tst_ArchiveImporter::optionFiles()
{
    QFETCH(int, skip);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    VeskOldInstallation old(m_dir->path());
    // Scrambled with the fixture's own pair, so reading back checks decoding against known input.
    const QByteArray file = VeskOldInstallation::scramble(VeskOldInstallation::toWindows1250(text),
                                                          static_cast<quint16>(skip), old.multiplier(), old.addend());
    QCOMPARE(childNames(vesk_readOldOptions(file, {old.multiplier(), old.addend()})), names);
}

void tst_ArchiveImporter::profilesAndKeystreamFound()
{
    VeskOldInstallation old(m_dir->path());
    const QString polish = QString::fromUtf8("Zażółć gęślą");
    // The returned list keeps the order of the file, an empty profile name included.
    old.writeProfiles({QStringLiteral("first"), QString(), polish});
    old.writeOptions(QStringLiteral("Profiles/first/gadu.dat"),
                     QStringLiteral("<gg><12 number=\"%1\">x</12></gg>").arg(polish), 1234);
    VeskArchiveImporter importer;
    // Setting the folder reads the profile list and finds the pair from it.
    QCOMPARE(importer.setOldVeskSettingsDir(m_dir->path()), QStringList({QStringLiteral("first"), QString(), polish}));
    // The pair found reads the other files of the installation too.
    const VeskXmlNode gadu = importer.readOldVeskOptions(m_dir->path() + QStringLiteral("/Profiles/first/gadu.dat"));
    // A file written with a different skip count, 1234, is read with the same pair, Polish text
    // included.
    QCOMPARE(gadu.getChild(QStringLiteral("gg/_12")).getAttribute(QStringLiteral("number")), polish);
    const VeskXmlNode options =
        importer.readOldVeskOptions(m_dir->path() + QStringLiteral("/Profiles/first/options.dat"));
    QCOMPARE(options.getChild(QStringLiteral("options/_4")).getData(), QStringLiteral("four"));
    // Every pair left reads the files alike.
    const QList<VeskOldKeystream> found = vesk_findOldOptionsKeystreams(
        VeskOldInstallation::scramble(VeskOldInstallation::toWindows1250(QStringLiteral("<profile name=\"first\"/>")),
                                      3, old.multiplier(), old.addend()));
    QVERIFY(!found.isEmpty());
    QVERIFY(found.contains({old.multiplier(), old.addend()}));
}

void tst_ArchiveImporter::shortFilesReadAsNothing()
{
    VeskOldInstallation old(m_dir->path());
    old.writeProfiles({QStringLiteral("one")});
    VeskArchiveImporter importer;
    QCOMPARE(importer.setOldVeskSettingsDir(m_dir->path()).size(), 1);
    const QString twoBytes = m_dir->path() + QStringLiteral("/two.dat");
    const QString empty = m_dir->path() + QStringLiteral("/empty.dat");
    QFile file(twoBytes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A header that says skip 5 but has no body.
    file.write(QByteArray("\x05\x00", 2));
    file.close();
    QFile none(empty);
    QVERIFY(none.open(QIODevice::WriteOnly));
    none.close();
    // A file with only a header, an empty file and a missing file all read as no nodes.
    QVERIFY(childNames(importer.readOldVeskOptions(twoBytes)).isEmpty());
    QVERIFY(childNames(importer.readOldVeskOptions(empty)).isEmpty());
    QVERIFY(childNames(importer.readOldVeskOptions(m_dir->path() + QStringLiteral("/missing.dat"))).isEmpty());
    QVERIFY(vesk_findOldOptionsKeystreams(QByteArray("\x05\x00", 2)).isEmpty());
    // No settings folder: nothing is read, not even "/profiles.dat".
    QVERIFY(importer.setOldVeskSettingsDir(QString()).isEmpty());
}

void tst_ArchiveImporter::registryFixesTheKeystream()
{
    VeskOldInstallation old(m_dir->path());
    // Only the two count bytes in the profile list: nothing to find the pair from.
    QFile list(m_dir->path() + QStringLiteral("/profiles.dat"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    // A count of zero profiles leaves nothing to find the pair from.
    list.write(QByteArray(2, '\0'));
    list.close();
    old.writeOptions(QStringLiteral("other.dat"), QStringLiteral("<x/>"), 9);
    // With the pair given this way, other.dat still reads, even though the profile list gives no
    // profiles.
    VeskOldInstallation::setKeystreamInRegistry(old.multiplier(), old.addend());
    VeskArchiveImporter importer;
    QVERIFY(importer.setOldVeskSettingsDir(m_dir->path()).isEmpty());
    QCOMPARE(childNames(importer.readOldVeskOptions(m_dir->path() + QStringLiteral("/other.dat"))),
             QStringList {QStringLiteral("x")});
}

void tst_ArchiveImporter::oversizedFileIsUnreadable()
{
    VeskOldInstallation old(m_dir->path());
    old.writeProfiles({QStringLiteral("one")});
    QString text = QStringLiteral("<a>");
    // A body of more than 20 MiB is refused and reads as a null node.
    text += QString(20 * 1024 * 1024, QLatin1Char('x'));
    text += QStringLiteral("</a>");
    old.writeOptions(QStringLiteral("big.dat"), text, 0);
    VeskArchiveImporter importer;
    QCOMPARE(importer.setOldVeskSettingsDir(m_dir->path()).size(), 1);
    QVERIFY(importer.readOldVeskOptions(m_dir->path() + QStringLiteral("/big.dat")).isNull());
}

void tst_ArchiveImporter::settingsFolder_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("confDir");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // "$APPDATA" and "$INSTALL" stand for those folders
    // The settings folder falls back to APPDATA's VeskNet folder when there is no install folder,
    // no settings.ini, no confdir, or confdir is "home".
    QTest::newRow("no Install_Dir") << false << QString() << QString() << "$APPDATA/VeskNet/";
    QTest::newRow("no settings.ini") << true << "<none>" << QString() << "$APPDATA/VeskNet/";
    QTest::newRow("no confdir") << true << QString() << QString() << "$APPDATA/VeskNet/";
    QTest::newRow("home") << true << "home" << QString() << "$APPDATA/VeskNet/";
    QTest::newRow("user") << true << "user"
                          << "/old/data"
                          << "/old/data";
    // "user" with no path, a confdir in other case and an unknown confdir each give an empty
    // result; confdir is matched case-sensitively.
    QTest::newRow("user without path") << true << "user" << QString() << "";
    // "install" gives the install folder itself.
    QTest::newRow("install") << true << "install" << QString() << "$INSTALL";
    QTest::newRow("another case") << true << "Home" << QString() << "";
    QTest::newRow("unknown") << true << "elsewhere" << QString() << "";
}

void tst_ArchiveImporter::settingsFolder()
{
    QFETCH(bool, installed);
    QFETCH(QString, confDir);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString installDir = m_dir->path() + QStringLiteral("/install");
    QDir().mkpath(installDir);
    if (installed)
        VeskOldInstallation::setInstallDir(installDir);
    if (confDir != QLatin1String("<none>"))
        VeskOldInstallation::writeSettingsIni(installDir, confDir, path);
    expected.replace(QStringLiteral("$APPDATA"), QString::fromLocal8Bit(qgetenv("APPDATA")));
    expected.replace(QStringLiteral("$INSTALL"), installDir);
    VeskArchiveImporter importer;
    QCOMPARE(importer.getOldVeskSettingsDir(), expected);
    // The result is also kept in oldSettingsDir.
    QCOMPARE(importer.oldSettingsDir, expected);
}

void tst_ArchiveImporter::appDataRules()
{
    const QByteArray saved = qgetenv("APPDATA");
    VeskArchiveImporter importer;
    // Only the upper-case APPDATA name is read: with just "appdata" set, the result is empty.
    qunsetenv("APPDATA");
    qputenv("appdata", "/lower/case");
    QCOMPARE(importer.getOldVeskSettingsDir(), QString());
    qputenv("APPDATA", "/upper");
    // The folder is the variable's value followed by "/VeskNet/".
    QCOMPARE(importer.getOldVeskSettingsDir(), QStringLiteral("/upper/VeskNet/"));
    qunsetenv("appdata");
    // Restores the variable for later tests.
    qputenv("APPDATA", saved);
}

// The archive thread ----------------------------------------------------------------------

QString tst_ArchiveImporter::makeArchive()
{
    const QString path = m_dir->path() + QStringLiteral("/new/archive.db");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Constructing the module creates the tables; it goes out of scope, and closes the file,
    // before the import writes to it.
    VeskArchive::VeskArchiveModule module(path);
    return path;
}

void tst_ArchiveImporter::runThread(VeskArchiveImporter &importer)
{
    // The importer is passed as the thread's parent, and the test waits up to 30 seconds for the
    // thread to finish.
    importer.importThread = new VeskImporterThread(&importer);
    QSignalSpy done(importer.importThread, &QThread::finished);
    importer.importThread->start();
    QVERIFY(done.wait(30000));
}

QStringList tst_ArchiveImporter::messageRows(const QString &archive)
{
    ArchiveFile file(archive);
    // Each row's columns are joined with '|', in message order: sender, protocol, text, time,
    // message type, chat type and owner.
    return file.rows(QStringLiteral(
        "SELECT u.UID, u.Protocol, m.Text, m.Time, m.Type, c.Type, o.UID FROM Messages m JOIN Users u ON "
        "u.ID=m.User_ID JOIN Chats c ON c.ID=m.Chat_ID JOIN Users o ON o.ID=c.Owner_ID ORDER BY m.ID"));
}

void tst_ArchiveImporter::writeStandardArchive(VeskOldInstallation &old)
{
    // Noon local time in January and in July, so the stored UTC times differ by the one-hour
    // summer shift.
    const double winter = VeskOldInstallation::stamp(QDateTime(QDate(2009, 1, 15), QTime(12, 0), Qt::LocalTime));
    const double summer = VeskOldInstallation::stamp(QDateTime(QDate(2009, 7, 15), QTime(12, 0), Qt::LocalTime));
    // Five conversations for profile "me": the flagged and negative ones bring no rows in
    // importsRows, and "empty" has no messages.
    old.writeChats(QStringLiteral("me"),
                   {
                       {QStringLiteral("anna"), winter, 0, -1, -1, 1},
                       {QStringLiteral("1234"), summer, 0, -1, -1, 2},
                       {QStringLiteral("flagged"), winter, 1, -1, -1, 3},
                       {QStringLiteral("negative"), winter, 0, -1, -1, -4},
                       {QStringLiteral("empty"), winter, 0, 0, 0, 5},
                   },
                   {
                       {1, winter, 0, QStringLiteral("hello 'quoted'")},
                       {2, summer, 1, QString::fromUtf8("gęś na lato")},
                       {1, winter + 0.001, 1, QStringLiteral("second")},
                       {3, winter, 0, QStringLiteral("flagged text")},
                       {-4, winter, 0, QStringLiteral("negative text")},
                       {2, summer + 0.001, 0, QStringLiteral("back")},
                   });
    old.writeSms(QStringLiteral("me"), {{QStringLiteral("+48600100200"), winter, QStringLiteral("sms 'one'")}});
}

void tst_ArchiveImporter::importsRows()
{
    VeskOldInstallation old(m_dir->path());
    writeStandardArchive(old);
    const QString archive = makeArchive();
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.oldSettingsDir = m_dir->path();
    // Every field the thread needs is set by hand; lastImportedIds -1 takes every conversation.
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.gaduNumbers.insert(QStringLiteral("me"), QStringLiteral("999"));
    importer.lastImportedIds.insert(QStringLiteral("me"), -1);
    importer.archivePaths.insert(QStringLiteral("me"), archive);
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("me"));
    runThread(importer);
    QTRY_COMPARE(reports.finished, 1);

    // Local noon becomes 11:00 UTC in winter and 10:00 UTC in summer. Gadu rows use the number
    // from gaduNumbers as the owner, VeskNet rows get "@vesknet.pl" added, and the SMS comes last
    // under its own protocol.
    QCOMPARE(messageRows(archive),
             QStringList({
                 "anna@vesknet.pl|VeskNet|hello 'quoted'|2009-01-15T11:00:00|0|0|me@vesknet.pl",
                 QString::fromUtf8("1234|gadu|gęś na lato|2009-07-15T10:00:00|1|0|999"),
                 "anna@vesknet.pl|VeskNet|second|2009-01-15T11:01:26|1|0|me@vesknet.pl",
                 "1234|gadu|back|2009-07-15T10:01:26|0|0|999",
                 "me@vesknet.pl|SMS|sms 'one'|2009-01-15T11:00:00|1|5|me@vesknet.pl",
             }));
    ArchiveFile file(archive);
    // The conversation without messages still has its row and participant.
    QCOMPARE(file.cell(QStringLiteral("SELECT count(*) FROM Chats")), QStringLiteral("4"));
    QCOMPARE(file.cell(QStringLiteral("SELECT count(*) FROM UserToChat")), QStringLiteral("4"));
    // The backup copy of the archive is removed after a successful run.
    QVERIFY(!QFile::exists(archive + QStringLiteral(".backup")));
    QCOMPARE(reports.statuses.last(), QStringLiteral("Finished"));
    QVERIFY(reports.statuses.contains(QStringLiteral("Imported 4 chats in 3 conversations and 1 SMS")));
    QCOMPARE(reports.progress.last(), 100);
    // The mark is moved up to the highest conversation id read, 5.
    QCOMPARE(importer.lastImportedIds.value(QStringLiteral("me")), 5);

    // The storage module lists them as they were, and finds their words.
    VeskArchive::VeskArchiveModule module(archive);
    const QList<VeskArchiveBackendConversation> all = module.getAllConversations(true);
    QCOMPARE(all.size(), 4);
    VeskArchiveBackendSearchCriteria criteria;
    criteria.words = QStringList {QStringLiteral("quoted")};
    QCOMPARE(module.searchForConversations(criteria, false).size(), 1);

    // The mark goes into the imported profile's own settings, not the loaded one's.
    endImport(importer);
    const VeskField empty = VeskField::comboBox(QString(), QStringLiteral("last_imported_id"), {}, {}, QString());
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    // Read from profile "me"'s own settings: a combo field whose id is the profile and whose label
    // is the mark.
    const VeskField mark = settings->readProfileGlobalSettings(QStringLiteral("me"), {empty}).value(empty.getId());
    QCOMPARE(mark.getComboBoxIds(), QStringList {QStringLiteral("me")});
    QCOMPARE(mark.getComboBoxLabels(), QStringList {QStringLiteral("5")});
    QVERIFY(settings->readGlobalSetting(empty).getComboBoxIds().isEmpty());
    // The list of profiles whose marks are being saved is empty once finish() has run.
    QVERIFY(importer.committedProfiles.isEmpty());
}

void tst_ArchiveImporter::gaduWithoutNumberIsSkipped()
{
    VeskOldInstallation old(m_dir->path());
    writeStandardArchive(old);
    const QString archive = makeArchive();
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.oldSettingsDir = m_dir->path();
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.lastImportedIds.insert(QStringLiteral("me"), -1);
    importer.archivePaths.insert(QStringLiteral("me"), archive);
    runThread(importer);
    QTRY_COMPARE(reports.finished, 1);
    // With no number for the profile, the gadu conversation is skipped: no gadu user rows and none
    // of its messages.
    QCOMPARE(ArchiveFile(archive).column(QStringLiteral("SELECT Text FROM Messages ORDER BY ID")),
             QStringList({QStringLiteral("hello 'quoted'"), QStringLiteral("second"), QStringLiteral("sms 'one'")}));
    QCOMPARE(ArchiveFile(archive).cell(QStringLiteral("SELECT count(*) FROM Users WHERE Protocol='gadu'")),
             QStringLiteral("0"));
    QVERIFY(reports.statuses.contains(
        QStringLiteral("Imported 2 chats in 2 conversations and 1 SMS (1 damaged records skipped)")));
    endImport(importer);
}

void tst_ArchiveImporter::timesAreStoredInUtc()
{
    QCOMPARE(VeskImporterThread::convertTime(
                 VeskOldInstallation::stamp(QDateTime(QDate(2010, 1, 1), QTime(0, 30), Qt::LocalTime))),
             QStringLiteral("2009-12-31T23:30:00"));
    QCOMPARE(VeskImporterThread::convertTime(
                 VeskOldInstallation::stamp(QDateTime(QDate(2010, 8, 1), QTime(1, 30), Qt::LocalTime))),
             QStringLiteral("2010-07-31T23:30:00"));
    // Reading the stored text back and converting it to local time gives the original 01:30.
    QCOMPARE(VeskArchive::VeskArchiveModule::textToTime(QStringLiteral("2010-07-31T23:30:00")).toLocalTime().time(),
             QTime(1, 30));
    // NaN, infinity and stamps out of range give an empty string.
    QVERIFY(VeskImporterThread::convertTime(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    QVERIFY(VeskImporterThread::convertTime(std::numeric_limits<double>::infinity()).isEmpty());
    QVERIFY(VeskImporterThread::convertTime(1e300).isEmpty());
}

void tst_ArchiveImporter::rerunTakesOnlyNewerIds()
{
    VeskOldInstallation old(m_dir->path());
    writeStandardArchive(old);
    const QString archive = makeArchive();
    for (int run = 0; run < 2; ++run) {
        VeskArchiveImporter importer;
        importer.oldSettingsDir = m_dir->path();
        importer.importProfiles = QStringList {QStringLiteral("me")};
        importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
        importer.gaduNumbers.insert(QStringLiteral("me"), QStringLiteral("999"));
        // The first run starts from mark 1, so only ids above it come in; the second run starts
        // from 5 and brings no chats.
        importer.lastImportedIds.insert(QStringLiteral("me"), run == 0 ? 1 : 5);
        importer.archivePaths.insert(QStringLiteral("me"), archive);
        runThread(importer);
        QCOMPARE(importer.lastImportedIds.value(QStringLiteral("me")), 5);
        endImport(importer);
    }
    ArchiveFile file(archive);
    // Only conversation 2 and the empty 5 came; the SMS came twice.
    QCOMPARE(file.column(QStringLiteral("SELECT Text FROM Messages ORDER BY ID")),
             QStringList({QString::fromUtf8("gęś na lato"), QStringLiteral("back"), QStringLiteral("sms 'one'"),
                          QStringLiteral("sms 'one'")}));
    // Users are found again, not doubled.
    QCOMPARE(file.cell(QStringLiteral("SELECT count(*) FROM Users WHERE Protocol='SMS'")), QStringLiteral("2"));
}

void tst_ArchiveImporter::stopLeavesArchiveAsBefore_data()
{
    QTest::addColumn<QString>("stopAt");
    QTest::newRow("before anything") << QString();
    QTest::newRow("in the chats") << "Importing chats...";
    QTest::newRow("in the SMS") << "Importing SMS...";
}

void tst_ArchiveImporter::stopLeavesArchiveAsBefore()
{
    QFETCH(QString, stopAt);
    VeskOldInstallation old(m_dir->path());
    writeStandardArchive(old);
    const QString archive = makeArchive();
    {
        VeskArchive::VeskArchiveModule module(archive);
        // An existing conversation, so the check below covers data that was there before the
        // import.
        module.startConversation(VeskArchiveBackendConversation::Type(0), {QStringLiteral("x@host")},
                                 QStringLiteral("me@host"), QStringLiteral("VeskNet"), QString());
    }
    const QStringList before = messageRows(archive) + ArchiveFile(archive).rows(QStringLiteral("SELECT * FROM Chats"));
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.oldSettingsDir = m_dir->path();
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.gaduNumbers.insert(QStringLiteral("me"), QStringLiteral("999"));
    importer.lastImportedIds.insert(QStringLiteral("me"), -1);
    importer.archivePaths.insert(QStringLiteral("me"), archive);
    if (stopAt.isEmpty()) {
        // Stopped before the thread starts.
        importer.stopRequested = true;
    } else {
        // On the worker thread, as the line is sent.
        importer.workerStatusHook = [&importer, stopAt](const QString &line) {
            if (line == stopAt) {
                QMutexLocker locker(&importer.stopMutex);
                importer.stopRequested = true;
            }
        };
    }
    runThread(importer);
    // A stop at any point leaves the messages and conversations as they were, keeps the mark at -1
    // and removes the backup.
    QCOMPARE(messageRows(archive) + ArchiveFile(archive).rows(QStringLiteral("SELECT * FROM Chats")), before);
    QCOMPARE(importer.lastImportedIds.value(QStringLiteral("me")), -1);
    QVERIFY(!QFile::exists(archive + QStringLiteral(".backup")));
    QTRY_COMPARE(reports.finished, 1);
    // Exactly one status line says the profile was not imported because of the stop.
    QVERIFY(reports.statuses.filter(QStringLiteral("not imported: stopped")).size() == 1);
    endImport(importer);
}

void tst_ArchiveImporter::damagedFilesChangeNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("status");
    QTest::newRow("missing chats.idx") << "missing idx"
                                       << "File chats.idx for profile me not found";
    QTest::newRow("truncated chats.dat") << "truncated"
                                         << "chats.dat is damaged at byte";
    QTest::newRow("length past the end") << "length"
                                         << "chats.dat is damaged at byte";
    QTest::newRow("offset outside chats.dat") << "offset"
                                              << "Imported 0 chats in 0 conversations and 0 SMS (1 ";
}

void tst_ArchiveImporter::damagedFilesChangeNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, status);
    VeskOldInstallation old(m_dir->path());
    const double now = VeskOldInstallation::stamp(QDateTime::currentDateTime());
    old.writeChats(QStringLiteral("me"),
                   {{QStringLiteral("anna"), now, 0, damage == QLatin1String("offset") ? 100000 : -1, -1, 1}},
                   {{1, now, 0, QStringLiteral("one")}, {1, now, 0, QStringLiteral("two")}});
    const QString folder = old.databaseDir(QStringLiteral("me"));
    if (damage == QLatin1String("missing idx")) {
        QVERIFY(QFile::remove(folder + QStringLiteral("chats.idx")));
    } else if (damage == QLatin1String("truncated")) {
        QFile dat(folder + QStringLiteral("chats.dat"));
        // The truncated and length cases each make a read run past the end of chats.dat, which
        // reports the byte where it broke.
        QVERIFY(dat.resize(24 + 4 + 10));
    } else if (damage == QLatin1String("length")) {
        QFile dat(folder + QStringLiteral("chats.dat"));
        QVERIFY(dat.open(QIODevice::ReadWrite));
        dat.seek(24 + 4 + 12);
        const qint32 huge = 1 << 30;
        dat.write(reinterpret_cast<const char *>(&huge), 4);
    }
    const QString archive = makeArchive();
    const QStringList tables {QStringLiteral("Users"), QStringLiteral("Chats"), QStringLiteral("Messages"),
                              QStringLiteral("UserToChat")};
    auto counts = [&] {
        QStringList all;
        ArchiveFile file(archive);
        for (const QString &table : tables)
            all << file.cell(QStringLiteral("SELECT count(*) FROM ") + table);
        return all;
    };
    const QStringList before = counts();
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.oldSettingsDir = m_dir->path();
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.archivePaths.insert(QStringLiteral("me"), archive);
    runThread(importer);
    QTRY_COMPARE(reports.finished, 1);
    // No table gains a row, and the run still ends with "Finished".
    QCOMPARE(counts(), before);
    QVERIFY2(!reports.statuses.filter(status).isEmpty(), qPrintable(reports.statuses.join(QLatin1Char('\n'))));
    QCOMPARE(reports.statuses.last(), QStringLiteral("Finished"));
    endImport(importer);
}

void tst_ArchiveImporter::leftOverBackupIsPutBack()
{
    const QString archive = makeArchive();
    {
        VeskArchive::VeskArchiveModule module(archive);
        module.startConversation(VeskArchiveBackendConversation::Type(0), {QStringLiteral("x@host")},
                                 QStringLiteral("me@host"), QStringLiteral("VeskNet"), QString());
    }
    // The copy stands for the state before an import.
    QVERIFY(QFile::copy(archive, archive + QStringLiteral(".backup")));
    // What the import wrote before the crash.
    ArchiveFile(archive).exec(QStringLiteral("DELETE FROM Chats"));
    QCOMPARE(ArchiveFile(archive).cell(QStringLiteral("SELECT count(*) FROM Chats")), QStringLiteral("0"));
    // As after a crash in the middle of an import: the copy is put back at the next opening.
    {
        VeskArchive::VeskArchiveModule module(archive);
        // Opening the archive puts the copy back, so the deleted conversation is there again, and
        // the copy is removed.
        QCOMPARE(module.getAllConversations(false).size(), 1);
    }
    QVERIFY(!QFile::exists(archive + QStringLiteral(".backup")));
    // With no backup left, restoreBackup() returns false.
    QVERIFY(!VeskImporterThread::restoreBackup(archive));
}

void tst_ArchiveImporter::finishWaitsOnlyForARunningThread()
{
    VeskArchiveImporter idle;
    QSignalSpy idleFinished(&idle, &VeskArchiveImporter::finished);
    // With no thread running, finish() only sets the stop flag and sends no finished signal.
    idle.finish();
    QVERIFY(idle.stopRequested);
    QCOMPARE(idleFinished.count(), 0);

    VeskOldInstallation old(m_dir->path());
    writeStandardArchive(old);
    VeskArchiveImporter importer;
    importer.oldSettingsDir = m_dir->path();
    importer.importProfiles = QStringList {QStringLiteral("me")};
    importer.ownerIds.insert(QStringLiteral("me"), QStringLiteral("me@vesknet.pl"));
    importer.archivePaths.insert(QStringLiteral("me"), makeArchive());
    Reports reports(&importer);
    importer.importThread = new VeskImporterThread(&importer);
    QPointer<QThread> thread = importer.importThread;
    QSignalSpy threadDone(thread.data(), &QThread::finished);
    importer.importThread->start();
    // finish() stops the running thread and waits for it to end, so it has finished and the
    // importer's pointer is cleared.
    importer.finish();
    QVERIFY(thread->isFinished());
    QVERIFY(!importer.importThread);
    // Whatever the worker sent before it ended reaches nobody.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred delete has removed the thread object, so the QPointer is null.
    QVERIFY(!thread);
    QVERIFY(reports.statuses.isEmpty());
    QCOMPARE(reports.finished, 0);
}

VESK_TEST_MAIN(tst_ArchiveImporter)
#include "tst_archiveimporter.moc"
