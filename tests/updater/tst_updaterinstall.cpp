/*
 * Tests the installation of downloaded update packages. Each test builds zip archives with
 * minizip, offers them through a local update server and signs them with a test key. It then runs
 * the engine's install and compares the files under the plugin root and the program root with what
 * they should hold. prepare has to run first, because it creates the engine, answers the update
 * query and puts each archive and its signature where the engine expects the download. The work
 * folder and the plugin root are fixed locations, so init empties them before every test. m_boxes
 * records each message box and supplies the queued answer, such as Abort or Retry.
 */
#include "vesktest.h"

#include "veskfakeprogram.h"
#include "veskinstalljournal.h"
#include "vesktestcerts.h"
#include "vesktestsigner.h"
#include "veskupdatepackage.h"
#include "veskupdaterengine.h"
#include "veskupdatertestbox.h"
#include "veskupdaterworkfolder.h"
#include "veskupdateserver.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace {

// One archive member. When link is set, the data is written as the target of a symbolic link. A
// statedSize of 0 or more makes the writer store the bytes raw, so a test can give a header size
// that differs from the data's length.
struct Entry
{
    QByteArray name;
    QByteArray data;
    bool link = false;
    qint64 statedSize = -1; // stored as it is, with this size in the archive's header
};

// Builds a zip archive with minizip's writer.
bool writeZip(const QString &path, const QList<Entry> &entries)
{
    // APPEND_STATUS_CREATE starts a new archive at path instead of appending to an existing one.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const Entry &entry : entries) {
        zip_fileinfo info = {};
        if (entry.link)
            info.external_fa = (S_IFLNK | 0777u) << 16;
        // The CRC is computed here because a raw entry must be closed with it supplied. For other
        // entries the library keeps its own running CRC.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size()));
        const bool raw = entry.statedSize >= 0;
        // Raw and link entries use method 0 (stored), and raw mode makes minizip write the bytes
        // exactly as given. The argument 3<<8 is versionMadeBy, and the last two zeros turn off
        // flagBase and zip64.
        if (zipOpenNewFileInZip4_64(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    raw || entry.link ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0)
            != ZIP_OK)
            return false;
        zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size()));
        // The raw close writes statedSize as the uncompressed size and the precomputed CRC into
        // the headers. The "understated size" row uses this to put 3 in the header while 26 bytes
        // follow.
        if (raw)
            zipCloseFileInZipRaw64(zip, ZPOS64_T(entry.statedSize), crc);
        else
            zipCloseFileInZip(zip);
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

// An unreadable file yields "<missing>" rather than an empty array, so a missing file cannot
// compare equal to expected empty content.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are created first, so nested paths such as data/keep.txt need no setup. If the
// file cannot be opened, nothing is written and no error is reported.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

// Every file below a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Only files are listed, with hidden ones included, so an empty folder left behind never shows
    // up here. That is why abortRollsBackTheRun checks the "new" folder separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), read(path));
    }
    return files;
}

// Each inner list is name, path, action, in that order. package is raw XML put before the file
// elements, and nothing is escaped.
QByteArray manifest(const QByteArray &package, const QList<QByteArrayList> &files)
{
    QByteArray xml = "<?xml version='1.0'?><update>" + package;
    for (const QByteArrayList &file : files)
        xml += "<file name='" + file.at(0) + "' path='" + file.at(1) + "' action='" + file.at(2) + "'/>";
    return xml + "</update>";
}

} // namespace

// Needed so the QList<Entry> column in refusedPackages_data can go through QFETCH.
Q_DECLARE_METATYPE(QList<Entry>)

// Installation of downloaded packages: staging, the manifest's steps, the journal and the
// rollback of a failed or interrupted run.
class TestUpdaterInstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pluginAndAppPackages();
    void manifestSteps();
    void manifestMismatch_data();
    void manifestMismatch();
    void abortRollsBackTheRun();
    void retryStartsTheApplicationsUpdater();
    void refusedPackages_data();
    void refusedPackages();
    void interruptedRunIsRolledBack();

private:
    // Offers updates (name, type) and puts their archives, signed, where downloads go.
    bool prepare(const QList<QPair<QByteArray, QByteArray>> &updates, const QList<QList<Entry>> &archives);
    // A fixed location shared by every test rather than a per-test temporary folder.
    QString work() const { return VeskUpdaterWorkFolder::path(); }

    // m_root is the program root passed with -root, and it holds the fake vesk7 program.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VeskUpdateServer> m_server;
    // prepare creates the engine, so it is null until then and is destroyed again in cleanup.
    std::unique_ptr<VeskUpdaterEngine> m_engine;
    // Records the message boxes the engine shows and answers them from its answers queue.
    std::unique_ptr<VeskUpdaterTestBoxes> m_boxes;
    VeskTestSigner m_signer;
    // A fixed location, and tests append file names to it directly.
    QString m_plugins;
};

void TestUpdaterInstall::init()
{
    // Leftovers from an earlier test or run are removed before anything else.
    QDir(work()).removeRecursively();
    m_root.reset(new QTemporaryDir);
    // The fake vesk7 prints an empty update request, which is the query output checkUpdates reads.
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), "<s><update></update></s>"));
    m_plugins = VeskUpdaterEngine::pluginRoot();
    QDir(m_plugins).removeRecursively();
    QVERIFY(QDir().mkpath(m_plugins));
    m_server.reset(new VeskUpdateServer);
    QVERIFY(m_server->listen());
    m_boxes.reset(new VeskUpdaterTestBoxes);
}

void TestUpdaterInstall::cleanup()
{
    // The engine is destroyed before the server and the box recorder.
    m_engine.reset();
    m_server.reset();
    m_boxes.reset();
}

// Builds the server's answer with one request element per (name, type) pair and creates the engine
// with "-u -root <root>". It fails if checkUpdates fails or reports a different count. Archive i
// is written to packagePath(i), and its signature is made over the bytes read back from disk.
// There may be fewer archives than updates.
bool TestUpdaterInstall::prepare(const QList<QPair<QByteArray, QByteArray>> &updates,
                                 const QList<QList<Entry>> &archives)
{
    QByteArray answer = "<answer>";
    for (const auto &update : updates)
        answer += "<request project='vesk' name='" + update.first + "' type='" + update.second
            + "'><link>https://updates.example/" + update.first + ".zip</link></request>";
    m_server->answerWhole(answer + "</answer>");
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = m_server->port();
    config.caCertificates = {VeskTestCerts::caCertificate()};
    config.publicKeyPem = m_signer.publicKeyPem();
    m_engine.reset(new VeskUpdaterEngine(
        config, {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"), m_root->path()}));
    if (!m_engine->checkUpdates() || m_engine->updates().size() != updates.size())
        return false;
    for (int i = 0; i < archives.size(); ++i) {
        if (!writeZip(m_engine->packagePath(i), archives.at(i)))
            return false;
        // Signing the file's own bytes makes the pair valid, so any refusal later must come from
        // the content, except in the "changed" row, which alters the file after this point.
        write(m_engine->signaturePath(i), m_signer.sign(read(m_engine->packagePath(i))));
    }
    return true;
}

// A plugin package installs under the plugin root, using the manifest path as a subfolder, while
// an app package installs under the program root.
void TestUpdaterInstall::pluginAndAppPackages()
{
    const QList<Entry> plugin = {{"gg.xml",
                                  manifest("<package project='vesk' name='gg' type='plugin'/>",
                                           {{"gg.jvx", "", "add"}, {"gg.png", "icons", "add"}})},
                                 {"gg.jvx", "plugin library"},
                                 {"icons/", ""},
                                 {"icons/gg.png", "icon"}};
    const QList<Entry> app = {{"core.xml", manifest("", {{"vesk7", "", "add"}, {"theme.qss", "theme", "add"}})},
                              {"vesk7", "new program"},
                              {"theme/theme.qss", "qss"}};
    QVERIFY(prepare({{"gg", "plugin"}, {"core", "app"}}, {plugin, app}));
    QSignalSpy files(m_engine.get(), &VeskUpdaterEngine::installFile);
    QSignalSpy progress(m_engine.get(), &VeskUpdaterEngine::installProgress);
    QSignalSpy finished(m_engine.get(), &VeskUpdaterEngine::installFinished);
    m_engine->installUpdates();

    QVERIFY(m_boxes->boxes.isEmpty());
    QVERIFY(m_engine->success());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(files.count(), 2);
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(read(m_plugins + "gg.jvx"), QByteArray("plugin library"));
    QCOMPARE(read(m_plugins + "icons/gg.png"), QByteArray("icon"));
    QCOMPARE(read(m_root->filePath("vesk7")), QByteArray("new program"));
    QCOMPARE(read(m_root->filePath("theme/theme.qss")), QByteArray("qss"));
    // The installed program must not be writable by group or others.
    QVERIFY(!(QFileInfo(m_root->filePath("vesk7")).permissions() & (QFile::WriteGroup | QFile::WriteOther)));
    // Files are listed alphabetically rather than in manifest order: theme/theme.qss comes before
    // vesk7.
    QCOMPARE(m_engine->summary(),
             QStringLiteral("Installing package gg:\n - gg.jvx\n - icons/gg.png\n\n"
                            "Installing package core:\n - theme/theme.qss\n - vesk7\n\n"));
    // After a successful run the work folder is gone.
    QVERIFY(!QFileInfo::exists(work()));
}

// Expected outcome: new.jvx is added, over.jvx is overwritten and gone.jvx is removed. upper.jvx,
// with action "ADD", is installed in sub, so case does not matter. kept.jvx, with "update", keeps
// its old content. vesk_p_plugin_old ends up absent, and vcredist.exe is never installed.
void TestUpdaterInstall::manifestSteps()
{
    write(m_plugins + "over.jvx", "old over");
    write(m_plugins + "gone.jvx", "old gone");
    write(m_plugins + "kept.jvx", "old kept");
    write(m_plugins + "vesk_p_plugin_old", "old prefixed");
    const QList<Entry> archive = {{"p.xml",
                                   manifest("<package project='vesk' name='p'/>",
                                            {{"new.jvx", "", "add"},
                                             {"over.jvx", "", "add"},
                                             {"gone.jvx", "", "remove"},
                                             {"upper.jvx", "sub", "ADD"},
                                             {"kept.jvx", "", "update"},
                                             {"vesk_p_plugin_old", "", "add"},
                                             {"vcredist.exe", "", "add"}})},
                                  {"new.jvx", "new"},
                                  {"over.jvx", "new over"},
                                  {"sub/upper.jvx", "upper"},
                                  {"kept.jvx", "new kept"},
                                  {"vesk_p_plugin_old", "new prefixed"},
                                  {"vcredist.exe", "installer"}};
    QVERIFY(prepare({{"p", "plugin"}}, {archive}));
    m_engine->installUpdates();
    QVERIFY(m_engine->success());
    QCOMPARE(snapshot(m_plugins),
             (QMap<QString, QByteArray> {
                 {"new.jvx", "new"}, {"over.jvx", "new over"}, {"sub/upper.jvx", "upper"}, {"kept.jvx", "old kept"}}));
}

// Each row's package element disagrees with the offered update (project vesk, name p, type plugin)
// in one attribute. The message is the line shown after "Failed installing package p".
void TestUpdaterInstall::manifestMismatch_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("message");
    QTest::newRow("project") << QByteArray("<package project='other'/>") << "Wrong project!";
    QTest::newRow("name") << QByteArray("<package project='vesk' name='q'/>") << "Wrong name!";
    QTest::newRow("type") << QByteArray("<package type='app'/>") << "Wrong type!";
}

void TestUpdaterInstall::manifestMismatch()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, message);
    write(m_plugins + "a.jvx", "old");
    QVERIFY(prepare({{"p", "plugin"}}, {{{"p.xml", manifest(package, {{"a.jvx", "", "add"}})}, {"a.jvx", "new"}}}));
    // Abort is the answer to the failure box, and the plugin folder must stay untouched.
    m_boxes->answers << QMessageBox::Abort;
    m_engine->installUpdates();
    QVERIFY(!m_engine->success());
    QCOMPARE(m_boxes->texts(), QStringList {QStringLiteral("Failed installing package p\n") + message});
    QCOMPARE(snapshot(m_plugins), (QMap<QString, QByteArray> {{"a.jvx", "old"}}));
}

// The first package applies fully, then the second fails on the "blocked" folder. Abort must undo
// both, including the folder "new" created for added.jvx, the replaced file in data and the
// removed plugin.
void TestUpdaterInstall::abortRollsBackTheRun()
{
    write(m_plugins + "replaced.jvx", "old replaced");
    write(m_plugins + "removed.jvx", "old removed");
    write(m_root->filePath("data/keep.txt"), "keep");
    // The second package's target is a folder where a file should go: it fails while applied.
    QVERIFY(QDir().mkpath(m_root->filePath("blocked")));
    const QList<Entry> first = {
        {"one.xml",
         manifest("", {{"replaced.jvx", "", "add"}, {"removed.jvx", "", "remove"}, {"added.jvx", "new", "add"}})},
        {"replaced.jvx", "new"},
        {"new/added.jvx", "added"}};
    const QList<Entry> second = {{"two.xml", manifest("", {{"keep.txt", "data", "add"}, {"blocked", "", "add"}})},
                                 {"data/keep.txt", "changed"},
                                 {"blocked", "file"}};
    QVERIFY(prepare({{"one", "plugin"}, {"two", "app"}}, {first, second}));
    // The snapshots are taken after prepare and before the install, so only the install's changes
    // are compared.
    const auto before = snapshot(m_plugins);
    const auto rootBefore = snapshot(m_root->path());
    QSignalSpy files(m_engine.get(), &VeskUpdaterEngine::installFile);
    QSignalSpy finished(m_engine.get(), &VeskUpdaterEngine::installFinished);
    m_boxes->answers << QMessageBox::Abort;
    m_engine->installUpdates();

    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(m_boxes->boxes.at(0).icon, QMessageBox::Warning);
    QVERIFY(m_boxes->boxes.at(0).text.startsWith(QStringLiteral("Failed installing package two\n")));
    // The last installFile signal reports the rollback step.
    QCOMPARE(files.last().at(0).toString(), QStringLiteral("Rollback update"));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_engine->success());
    QCOMPARE(m_engine->summary(), QStringLiteral("An error occured while installing updates"));
    QCOMPARE(snapshot(m_plugins), before);
    QCOMPARE(snapshot(m_root->path()), rootBefore);
    // If "new" still exists, the failure message lists what is left in it.
    QVERIFY2(!QFileInfo::exists(m_plugins + "new"),
             qPrintable(
                 QDir(m_plugins + "new").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(",")));
    QVERIFY(!QFileInfo::exists(work()));
    // vesk7 was called only once, by the query inside prepare, so aborting does not start the
    // program again.
    QVERIFY(VeskFakeProgram::calls(m_root->path(), QStringLiteral("vesk7")).size() == 1);
}

// A program named like this test executable is placed in the root. The manifest names a.jvx, but
// the archive lacks it, so the install fails. Answering Retry must start that program with no
// arguments. QTRY polls because it is started without waiting.
void TestUpdaterInstall::retryStartsTheApplicationsUpdater()
{
    const QString updater = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(VeskFakeProgram::write(m_root->path(), updater));
    write(m_plugins + "a.jvx", "old");
    QVERIFY(prepare({{"p", "plugin"}}, {{{"p.xml", manifest("", {{"a.jvx", "", "add"}})}}}));
    m_boxes->answers << QMessageBox::Retry;
    m_engine->installUpdates();
    QTRY_COMPARE(VeskFakeProgram::calls(m_root->path(), updater), QList<QStringList> {QStringList()});
    QCOMPARE(read(m_plugins + "a.jvx"), QByteArray("old"));
}

// tamper "crc" damages stored bytes and signs them again. "changed" appends a byte after signing,
// so the signature no longer matches. In rows with an empty tamper, the archive content itself
// must be refused.
void TestUpdaterInstall::refusedPackages_data()
{
    QTest::addColumn<QList<Entry>>("archive");
    QTest::addColumn<QString>("tamper");
    const QByteArray good = manifest("", {{"a.jvx", "", "add"}});
    const QByteArray plain = "new data, stored as it is";
    // a.jvx is stored raw with its true size, so its bytes appear verbatim in the archive and the
    // "crc" row can find them.
    const QList<Entry> fine {{"p.xml", good}, {"a.jvx", plain, false, plain.size()}};
    QTest::newRow("checksum error") << fine << "crc";
    QTest::newRow("changed after the download") << fine << "changed";
    QTest::newRow("entry ../x") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {"../x", "x"}} << "";
    QTest::newRow("entry /abs") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {"/abs", "x"}} << "";
    QTest::newRow("entry a/../../x") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {"a/../../x", "x"}} << "";
    QTest::newRow("back slash") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {"a\\..\\x", "x"}} << "";
    QTest::newRow("control character") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {"a\nb", "x"}} << "";
    QTest::newRow("long name") << QList<Entry> {{"p.xml", good}, {"a.jvx", "new"}, {QByteArray(300, 'n'), "x"}} << "";
    // A link entry whose target lies outside the plugin root.
    Entry link {"a.jvx", "/etc/passwd"};
    link.link = true;
    QTest::newRow("link entry") << QList<Entry> {{"p.xml", good}, link} << "";
    QTest::newRow("path ../../") << QList<Entry> {{"p.xml", manifest("", {{"a.jvx", "../../", "add"}})},
                                                  {"a.jvx", "new"}}
                                 << "";
    // A path that leaves the root for a sibling folder, which refusedPackages checks was never
    // created.
    QTest::newRow("sibling of the root") << QList<Entry> {{"p.xml", manifest("", {{"a.jvx", "../plugins2", "add"}})},
                                                          {"a.jvx", "new"}}
                                         << "";
    // The two real members plus maxEntries filler entries give maxEntries + 2 members in the
    // archive.
    QList<Entry> many {{"p.xml", good}, {"a.jvx", "new"}};
    for (int i = 0; i < UpdatePackage::maxEntries; ++i)
        many.append({"f" + QByteArray::number(i), ""});
    QTest::newRow("too many entries") << many << "";
    // The data is 26 bytes long, while the header states 3.
    Entry understated {"a.jvx", "new and longer than stated"};
    understated.statedSize = 3;
    QTest::newRow("understated size") << QList<Entry> {{"p.xml", good}, understated} << "";
}

void TestUpdaterInstall::refusedPackages()
{
    QFETCH(QList<Entry>, archive);
    QFETCH(QString, tamper);
    write(m_plugins + "a.jvx", "old");
    // QFileInfo(m_plugins).path() drops the trailing slash, so "/.." makes the snapshot cover the
    // folder above the plugin root and catch writes that escape it.
    const auto before = snapshot(QFileInfo(m_plugins).path() + "/..");
    QVERIFY(prepare({{"p", "plugin"}}, {archive}));
    QByteArray bytes = read(m_engine->packagePath(0));
    if (tamper == QLatin1String("crc")) {
        // The match lies past the local header, so it is above 0. Changing 's' to 'S' leaves the
        // size intact but breaks the stored CRC, while the new signature stays valid.
        const int at = bytes.indexOf("stored as it is");
        QVERIFY(at > 0);
        bytes[at] = 'S';
        write(m_engine->packagePath(0), bytes);
        write(m_engine->signaturePath(0), m_signer.sign(bytes)); // signed, yet damaged
    } else if (tamper == QLatin1String("changed")) {
        write(m_engine->packagePath(0), bytes + "x");
    }
    m_boxes->answers << QMessageBox::Abort;
    m_engine->installUpdates();
    QVERIFY(!m_engine->success());
    QCOMPARE(m_boxes->boxes.size(), 1);
    const QString text = m_boxes->boxes.at(0).text;
    // The box must hold the header line and exactly one line giving the reason.
    QVERIFY2(text.startsWith(QStringLiteral("Failed installing package p\n")) && text.count(QLatin1Char('\n')) == 1,
             qPrintable(text));
    QCOMPARE(snapshot(QFileInfo(m_plugins).path() + "/.."), before);
    QVERIFY(!QFileInfo::exists(QDir::cleanPath(m_plugins + "/../plugins2")));
}

// Builds by hand the state of a killed run: a.jvx already replaced, with its old copy saved at
// unwind/0-0, and b.jvx added. Both are recorded in the journal for package 0. A fresh engine must
// restore a.jvx, delete b.jvx and remove the journal.
void TestUpdaterInstall::interruptedRunIsRolledBack()
{
    // A run that wrote two steps and was killed: a replaced file and an added one.
    write(m_plugins + "a.jvx", "new a");
    write(m_plugins + "b.jvx", "added b");
    QVERIFY(QDir().mkpath(work() + "unwind"));
    write(work() + "unwind/0-0", "old a");
    VeskInstallJournal journal(work());
    QVERIFY(journal.backup(0, m_plugins + "a.jvx", work() + "unwind/0-0"));
    QVERIFY(journal.added(0, m_plugins + "b.jvx"));

    VeskUpdaterConfig config;
    config.serverPort = 1;
    VeskUpdaterEngine engine(config, {QStringLiteral("updater")});
    QVERIFY(engine.rollbackInterruptedRun());
    QCOMPARE(snapshot(m_plugins), (QMap<QString, QByteArray> {{"a.jvx", "old a"}}));
    QVERIFY(!QFileInfo::exists(VeskInstallJournal::path(work())));
}

VESK_TEST_MAIN(TestUpdaterInstall)
#include "tst_updaterinstall.moc"
