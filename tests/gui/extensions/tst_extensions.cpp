/*
 * Drives the extension installer end to end against a throwaway profile. Each test builds zip
 * packages in a temporary folder with QuaZIP, or takes plugin fixtures, and passes them to
 * VeskExtensions::installExtensions. It answers the installer's message boxes from a
 * VeskScriptedModals queue, then inspects the themes and plugins folders, the announced signals
 * and the plugin manager. init registers a fresh standard plugin loader and saves the global
 * extension limits; cleanup unloads every plugin, deletes the singletons and restores the limits.
 * Lower-level checks call vesk_isSafeEntryName and the package reader directly on an in-memory
 * buffer.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskextensionpackage.h"
#include "veskextensions.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstandardpluginloader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <memory>

namespace {

// One archive member to write. A name ending in '/' with no data makes a folder entry. For Link
// the data is the link target. Understated stores the data deflated under a header that claims
// fewer bytes than it inflates to.
struct Entry
{
    QString name;
    QByteArray data;
    enum Kind { Plain, Link, Understated } kind = Plain;
};
using Entries = QList<Entry>;

// Minimal manifest naming the extension kind and theme engine version; the rows below vary both to
// reach the install, version mismatch and unknown-kind outcomes.
QByteArray manifest(const QString &kind, int version)
{
    return QStringLiteral("<extension><type>%1</type><theme_engine_version>%2</theme_engine_version></extension>")
        .arg(kind)
        .arg(version)
        .toLatin1();
}

// Writes a zip archive with QuaZIP's writer.
bool writePackage(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        QuaZipFile file(&zip);
        bool opened = false;
        QByteArray payload = entry.data;
        if (entry.kind == Entry::Understated) {
            // The header claims ten bytes; the deflated data hold them all.
            const QByteArray zlib = qCompress(entry.data);
            // qCompress output starts with a 4-byte length and the 2-byte zlib header and ends
            // with the 4-byte Adler-32 sum. Cutting 6 bytes in front and 4 behind leaves the raw
            // deflate stream. It is written with raw set and the CRC of the full data, so only the
            // size field is off: 10 claimed for a 5000-byte entry.
            payload = zlib.mid(6, zlib.size() - 10);
            info.uncompressedSize = 10;
            opened = file.open(QIODevice::WriteOnly, info, nullptr, QuaCrc32().calculate(entry.data), Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION, true);
        } else {
            // Puts a Unix mode in the upper 16 bits of the external attributes, the symbolic-link
            // type with all permissions, so a reader treats the stored data as a link target.
            if (entry.kind == Entry::Link)
                info.externalAttr = quint32(0120777) << 16;
            opened = file.open(QIODevice::WriteOnly, info);
        }
        // A short write or a close error makes the whole call return false instead of leaving a
        // truncated package that looks valid.
        if (!opened || file.write(payload) != payload.size())
            return false;
        file.close();
        if (file.getZipError() != UNZ_OK)
            return false;
    }
    zip.close();
    // Closing writes the central directory, so its error decides the result.
    return zip.getZipError() == UNZ_OK;
}

// Every path below dir with its kind and content (links by their target, never followed).
QMap<QString, QByteArray> snapshot(const QString &dir)
{
    // Keyed by full path, so two snapshots compare equal only when no entry was added, removed,
    // changed in kind or rewritten; files are recorded by the SHA-1 of their content.
    QMap<QString, QByteArray> state;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink()) {
            state.insert(path, "link:" + info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            state.insert(path, "dir");
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            state.insert(path, "file:" + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
    }
    return state;
}

// Returns the marker "<missing>" when the file cannot be opened, so a comparison can tell an
// absent file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Lets the Entries list serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Entries)

class tst_Extensions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void packages_data();
    void packages();
    void secondInstallReplacesItsFiles();
    void refusedPackagesChangeNothing_data();
    void refusedPackagesChangeNothing();
    void entryNames_data();
    void entryNames();
    void readsFromMemory();
    void pluginIsAskedForThenLoaded();
    void cancelCopiesNothing();
    void overwriteCancelEndsTheList();
    void overwriteOkReplacesThePlugin();
    void failingPluginStays();
    void duplicateDescriptionIsRemoved();
    void newFileInThePluginsFolderIsOnlyNoted();

private:
    QString themes() const { return VeskSettingsManager::getInstance()->getThemesDir(); }
    QString plugins() const { return VeskSettingsManager::getInstance()->getPluginsDir(); }
    // Writes the package into the test's temporary folder. A failed write only warns and still
    // returns the path, so the failure surfaces in the test's own checks.
    QString package(const QString &name, const Entries &entries)
    {
        const QString path = m_files->filePath(name);
        if (!writePackage(path, entries))
            qWarning("cannot write the package %s", qPrintable(path));
        return path;
    }
    QStringList pluginNames() const
    {
        QStringList names;
        for (const _VeskPluginData *data : vesk_constRange(VeskPluginManager::getInstance()->getPlugins()))
            names << data->name;
        return names;
    }
    // The plugin manager's private side: used to register the loader, unload plugins and spy on
    // pluginUnloaded.
    VeskPluginManagerPrivate *manager() const { return VeskPluginManager::getInstance()->d; }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QTemporaryDir> m_files;
    VeskStandardPluginLoader *m_loader = nullptr;
    // Global limits as they were before the test. cleanup writes them back because
    // refusedPackagesChangeNothing lowers them.
    VeskExtensionLimits m_limits;
};

void tst_Extensions::init()
{
    m_limits = vesk_extensionLimits();
    m_profile = std::make_unique<VeskProfileFixture>();
    m_files = std::make_unique<QTemporaryDir>();
    m_loader = new VeskStandardPluginLoader;
    // The loader is put into pluginsById under its own id and also registered as a loader. The
    // plugin tests below then load the .jvx fixtures through the manager.
    manager()->pluginsById.insert(m_loader->getPluginId(), m_loader);
    manager()->pluginLoaderRegister(m_loader);
}

void tst_Extensions::cleanup()
{
    delete VeskExtensions::instance;
    if (VeskPluginManager::instance) {
        // Iterates a local copy, so unloading cannot disturb the loop even if it edits the
        // manager's own list.
        const QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getPlugins();
        for (_VeskPluginData *data : descriptions)
            manager()->pluginUnload(data, true);
    }
    delete VeskPluginManager::instance;
    // The loader belongs to the test and is freed only after the manager that referred to it is
    // gone.
    delete m_loader;
    m_loader = nullptr;
    m_files.reset();
    m_profile.reset();
    // Restores the limits saved in init.
    vesk_extensionLimits() = m_limits;
}

void tst_Extensions::packages_data()
{
    // Columns: the archive members; whether to write a zip at all; the single box text expected;
    // the kind and name installedExtension must announce (empty when nothing may be installed);
    // and the files expected under the themes folder.
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<bool>("zip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("files");

    const QString installed = QStringLiteral("<p>installed extension: p.jve</p>");
    const QString failed = QStringLiteral("<p>Failed to install extension: p.jve</p>");
    QTest::newRow("chat 2") << Entries {{"mytheme/", {}},
                                        {"mytheme/vesk_extension.xml", manifest("chat", 2)},
                                        {"mytheme/chat.style", "style"},
                                        {"mytheme/img/a.png", "png"}}
                            << true << installed << QStringList {"chat", "mytheme"}
                            << QStringList {"chat/mytheme/chat.style", "chat/mytheme/img/a.png",
                                            "chat/mytheme/vesk_extension.xml"};
    // A chat theme of version 2 installs, while a roster theme of version 2 is expected to be
    // refused with a version mismatch reason.
    QTest::newRow("roster 2") << Entries {{"r/", {}}, {"r/vesk_extension.xml", manifest("roster", 2)}} << true
                              << QStringLiteral("<p>Failed to install extension: p.jve (Version mismatch)</p>")
                              << QStringList() << QStringList();
    QTest::newRow("unknown kind") << Entries {{"s/", {}}, {"s/vesk_extension.xml", manifest("skins", 1)}} << true
                                  << failed << QStringList() << QStringList();
    // A kind of "../x" must never become a folder beside or above the themes folder.
    QTest::newRow("kind outside") << Entries {{"vesk_extension.xml", manifest("../x", 1)}} << true << failed
                                  << QStringList() << QStringList();
    QTest::newRow("no manifest") << Entries {{"t/", {}}, {"t/chat.style", "style"}} << true << failed << QStringList()
                                 << QStringList();
    QTest::newRow("not a zip") << Entries() << false << failed << QStringList() << QStringList();
    // A manifest made only of 100 '<' characters must be refused.
    QTest::newRow("deep manifest") << Entries {{"vesk_extension.xml", QByteArray(100, '<')}} << true << failed
                                   << QStringList() << QStringList();
    // With the manifest at the archive root the announced name is empty and the files land
    // directly in the kind folder.
    QTest::newRow("no folder entry") << Entries {{"vesk_extension.xml", manifest("tooltip", 1)}, {"ToolTip.css", "x"}}
                                     << true << installed << QStringList {"tooltip", ""}
                                     << QStringList {"tooltip/ToolTip.css", "tooltip/vesk_extension.xml"};
    // The theme folder is a/b/: the announced name is "ab", but the files keep their a/b/ path
    // under roster.
    QTest::newRow("nested first folder") << Entries {{"a/b/", {}}, {"a/b/vesk_extension.xml", manifest("roster", 1)}}
                                         << true << installed << QStringList {"roster", "ab"}
                                         << QStringList {"roster/a/b/vesk_extension.xml"};
}

void tst_Extensions::packages()
{
    QFETCH(Entries, entries);
    QFETCH(bool, zip);
    QFETCH(QString, message);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, files);

    QString path = m_files->filePath(QStringLiteral("p.jve"));
    // A false zip column writes plain text to p.jve, so the reader gets a file that is no archive.
    if (zip) {
        QVERIFY(writePackage(path, entries));
    } else {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a zip at all");
    }
    VeskScriptedModals modals;
    // Each install is expected to show exactly one box, its result, so one Ok is queued.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QSignalSpy installed(VeskExtensions::getInstance(), &VeskExtensions::installedExtension);
    VeskExtensions::getInstance()->installExtensions({path}, false);

    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("extension"));
    QCOMPARE(modals.seen.at(0).text, message);
    // Refused rows must leave the themes folder empty; installed rows announce kind and name
    // exactly once.
    if (announced.isEmpty()) {
        QCOMPARE(installed.count(), 0);
        QVERIFY(snapshot(themes()).isEmpty());
    } else {
        QCOMPARE(installed.count(), 1);
        QCOMPARE(installed.at(0).at(0).toString(), announced.at(0));
        QCOMPARE(installed.at(0).at(1).toString(), announced.at(1));
    }
    for (const QString &file : files)
        QVERIFY2(QFileInfo(themes() + file).isFile(), qPrintable(file));
    // chat.style is read back only in the row that installs it, and every other row must not leave
    // it behind.
    QCOMPARE(readAll(themes() + QStringLiteral("chat/mytheme/chat.style")),
             files.contains(QStringLiteral("chat/mytheme/chat.style")) ? QByteArray("style") : QByteArray("<missing>"));
    // Nothing half-done is left beside the theme.
    const QStringList kindFolders = QDir(themes()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // QStringList::filter matches substrings, so any leftover name containing ".unpacking" in a
    // kind folder fails the check.
    for (const QString &kind : kindFolders)
        QVERIFY(QDir(themes() + kind)
                    .entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral(".unpacking"))
                    .isEmpty());
}

void tst_Extensions::secondInstallReplacesItsFiles()
{
    VeskScriptedModals modals;
    // Two installs, two result boxes, each answered Ok.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    const QString first = package(QStringLiteral("one.jve"),
                                  {{"mytheme/", {}},
                                   {"mytheme/vesk_extension.xml", manifest("chat", 1)},
                                   {"mytheme/a.txt", "first a"},
                                   {"mytheme/b.txt", "first b"}});
    VeskExtensions::getInstance()->installExtensions({first}, false);
    // A file the user added inside the installed theme, belonging to neither package.
    QFile own(themes() + QStringLiteral("chat/mytheme/mine.txt"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();

    const QString second =
        package(QStringLiteral("two.jve"),
                {{"mytheme/", {}}, {"mytheme/vesk_extension.xml", manifest("chat", 2)}, {"mytheme/a.txt", "second a"}});
    // The second package lacks b.txt. The checks show the install overwrites a.txt but keeps b.txt
    // from the first package and the user's mine.txt, so installing over a theme does not empty
    // its folder first.
    VeskExtensions::getInstance()->installExtensions({second}, false);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.at(1).text, QStringLiteral("<p>installed extension: two.jve</p>"));
    QCOMPARE(readAll(themes() + QStringLiteral("chat/mytheme/a.txt")), QByteArray("second a"));
    QCOMPARE(readAll(themes() + QStringLiteral("chat/mytheme/b.txt")), QByteArray("first b"));
    QCOMPARE(readAll(themes() + QStringLiteral("chat/mytheme/mine.txt")), QByteArray("mine"));
}

void tst_Extensions::refusedPackagesChangeNothing_data()
{
    QTest::addColumn<Entries>("entries");
    // Path under the themes folder to replace with a link to the outside folder; empty when the
    // row needs none.
    QTest::addColumn<QString>("link");

    const Entry folder {"mytheme/", {}};
    const Entry chat {"mytheme/vesk_extension.xml", manifest("chat", 1)};
    QTest::newRow("parent") << Entries {folder, chat, {"../evil", "x"}} << QString();
    QTest::newRow("absolute") << Entries {folder, chat, {"/abs/x", "x"}} << QString();
    QTest::newRow("climbing") << Entries {folder, chat, {"a/../../x", "x"}} << QString();
    QTest::newRow("backslash") << Entries {folder, chat, {"mytheme\\..\\..\\x", "x"}} << QString();
    QTest::newRow("control") << Entries {folder, chat, {"mytheme/a\nb", "x"}} << QString();
    QTest::newRow("link entry") << Entries {folder, chat, {"mytheme/passwd", "/etc/passwd", Entry::Link}} << QString();
    Entries many {folder, chat};
    // The 19 extra files, plus the folder and the manifest, make 21 entries, one over the
    // maxEntries of 20 that the test sets.
    for (int i = 0; i < 19; ++i)
        many.append({QStringLiteral("mytheme/%1").arg(i), "x"});
    QTest::newRow("too many entries") << many << QString();
    // 5000 bytes against the test's maxBytes of 1000.
    QTest::newRow("too many bytes") << Entries {folder, chat, {"mytheme/big", QByteArray(5000, 'z')}} << QString();
    // The header claims 10 bytes but the entry inflates to 5000, so the limit must count the bytes
    // actually read, not the declared size.
    QTest::newRow("understated size") << Entries {folder,
                                                  chat,
                                                  {"mytheme/big", QByteArray(5000, 'z'), Entry::Understated}}
                                      << QString();
    // chat/mytheme already exists as a link to the outside folder, so writing chat.style through
    // it would land outside the themes folder.
    QTest::newRow("theme folder is a link")
        << Entries {folder, chat, {"mytheme/chat.style", "x"}} << QStringLiteral("chat/mytheme");
    QTest::newRow("inner folder is a link")
        << Entries {folder, chat, {"mytheme/img/a.png", "x"}} << QStringLiteral("chat/mytheme/img");
}

void tst_Extensions::refusedPackagesChangeNothing()
{
    QFETCH(Entries, entries);
    QFETCH(QString, link);
    // Lowered caps for the too-many rows; cleanup restores the saved limits.
    vesk_extensionLimits().maxEntries = 20;
    vesk_extensionLimits().maxBytes = 1000;

    // A theme of another name, and a folder outside that a link may point to.
    QVERIFY(QDir().mkpath(themes() + QStringLiteral("chat/other")));
    QFile kept(themes() + QStringLiteral("chat/other/chat.style"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    // Lies inside the temporary folder, which is snapshotted too, so a write through any link
    // shows up there.
    const QString outside = m_files->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    if (!link.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(themes() + link).absolutePath()));
        QVERIFY(QFile::link(outside, themes() + link));
    }
    const QString path = package(QStringLiteral("p.jve"), entries);
    const QString dataRoot = VeskSettingsManager::getInstance()->getVeskDataDir();
    // Both snapshots are taken after the package is written, so only what the install does is
    // compared.
    const auto before = snapshot(dataRoot);
    const auto outsideBefore = snapshot(m_files->path());

    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QSignalSpy installed(VeskExtensions::getInstance(), &VeskExtensions::installedExtension);
    VeskExtensions::getInstance()->installExtensions({path}, false);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).text, QStringLiteral("<p>Failed to install extension: p.jve</p>"));
    QCOMPARE(installed.count(), 0);
    QCOMPARE(snapshot(dataRoot), before);
    QCOMPARE(snapshot(m_files->path()), outsideBefore);
    // Checks the file the parent row names directly, wherever themes/.. resolves.
    QVERIFY(!QFile::exists(QFileInfo(themes() + QStringLiteral("../evil")).absoluteFilePath()));
}

void tst_Extensions::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("file") << "theme/a.png" << true;
    QTest::newRow("folder") << "theme/" << true;
    // A single "." segment is allowed, and ".." inside a longer name is no segment, so it is
    // allowed too. A name that is only "./" is refused.
    QTest::newRow("dot inside") << "theme/./a.png" << true;
    QTest::newRow("dots in a name") << "theme/a..b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only dot") << "./" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    // Backslashes and control characters, tab and DEL included, are refused.
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("delete") << QStringLiteral("a\u007fb") << false;
}

void tst_Extensions::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(vesk_isSafeEntryName(name), safe);
}

void tst_Extensions::readsFromMemory()
{
    const QString path =
        package(QStringLiteral("p.jve"),
                {{"t/", {}}, {"t/vesk_extension.xml", manifest("chat", 2)}, {"t/big", QByteArray(5000, 'z')}});
    QBuffer buffer;
    buffer.setData(readAll(path));
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString seen;
    // Records the manifest text the reader hands over and answers the kind "chat" for the package.
    const auto check = [&seen](const QString &manifest) {
        seen = manifest;
        return QStringLiteral("chat");
    };
    VeskExtensionPackageInfo info;
    // The same open buffer is passed to every call below, so each call is expected to read the
    // archive from its start again.
    QCOMPARE(vesk_checkExtensionPackage(&buffer, check, VeskExtensionLimits(), &info), int(VeskExtensionInstalled));
    QCOMPARE(seen, QString::fromLatin1(manifest("chat", 2)));
    QCOMPARE(info.kind, QStringLiteral("chat"));
    QCOMPARE(info.name, QStringLiteral("t"));

    // Without a folder it only reads, and still counts what it read.
    QString problem;
    // An empty folder path means nothing is written; with default limits the 5000-byte entry
    // passes.
    QVERIFY(vesk_unpackExtensionPackage(&buffer, QString(), VeskExtensionLimits(), &problem));
    VeskExtensionLimits small;
    small.maxBytes = 4999;
    // 4999 is one byte under the big entry alone, so the byte count still applies when nothing is
    // written.
    QVERIFY(!vesk_unpackExtensionPackage(&buffer, QString(), small, &problem));
    QCOMPARE(problem, QStringLiteral("too much data"));
    // small keeps maxBytes at 4999 and now also caps the manifest at 10 bytes, below its real
    // length; with both caps the check must report VeskExtensionFailed.
    small.maxManifestBytes = 10;
    QCOMPARE(vesk_checkExtensionPackage(&buffer, check, small, &info), int(VeskExtensionFailed));
}

void tst_Extensions::pluginIsAskedForThenLoaded()
{
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QSignalSpy installed(VeskExtensions::getInstance(), &VeskExtensions::installedPlugin);
    // The first box asks whether to install the fixture, the second reports it loaded; both are
    // answered Ok.
    VeskExtensions::getInstance()->installExtensions({QStringLiteral(VESK_FIXTURE_XMPP)}, false);

    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Plugin"));
    QCOMPARE(modals.seen.at(0).text,
             QStringLiteral("<p>Install and load plugin: %1?</p>").arg(QStringLiteral(VESK_FIXTURE_XMPP)));
    QCOMPARE(modals.seen.at(1).text, QStringLiteral("<p>Plugin installed and loaded: Fixture XMPP</p>"));
    QCOMPARE(installed.count(), 1);
    // The plugin is copied into the plugins folder under its file name and registered as
    // VeskPluginLoader.XMPP.
    QVERIFY(QFile::exists(plugins() + QStringLiteral("fixture_xmpp.jvx")));
    QVERIFY(VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP")));
}

void tst_Extensions::cancelCopiesNothing()
{
    VeskScriptedModals modals;
    // The queue follows the boxes in order: Cancel answers the XMPP question, then Ok answers the
    // SMS question and Ok its result.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Cancel));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // Cancel skips that file only.
    VeskExtensions::getInstance()->installExtensions(
        {QStringLiteral(VESK_FIXTURE_XMPP), QStringLiteral(VESK_FIXTURE_SMS)}, false);
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(!QFile::exists(plugins() + QStringLiteral("fixture_xmpp.jvx")));
    QVERIFY(QFile::exists(plugins() + QStringLiteral("fixture_smsorange.jvx")));
    QCOMPARE(pluginNames(), QStringList {"SMSOrange"});
}

void tst_Extensions::overwriteCancelEndsTheList()
{
    QVERIFY(QDir().mkpath(plugins()));
    // A copy already in the plugins folder makes the first box the overwrite question instead of
    // the install question.
    QVERIFY(QFile::copy(QStringLiteral(VESK_FIXTURE_XMPP), plugins() + QStringLiteral("fixture_xmpp.jvx")));
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Cancel));
    const QString package = this->package(QStringLiteral("p.jve"), {{"vesk_extension.xml", manifest("chat", 1)}});
    VeskExtensions::getInstance()->installExtensions(
        {QStringLiteral(VESK_FIXTURE_XMPP), QStringLiteral(VESK_FIXTURE_SMS), package}, false);
    QCOMPARE(modals.unexpected, 0);
    // Only one box is seen: Cancel on it stops the rest of the list, so neither the SMS plugin nor
    // the chat package is installed and no plugin is loaded.
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).text,
             QStringLiteral("<p>Plugin already installed: %1. Overwrite?</p>")
                 .arg(plugins() + QStringLiteral("fixture_xmpp.jvx")));
    QVERIFY(!QFile::exists(plugins() + QStringLiteral("fixture_smsorange.jvx")));
    QVERIFY(!QFileInfo::exists(themes() + QStringLiteral("chat")));
    QVERIFY(pluginNames().isEmpty());
}

void tst_Extensions::overwriteOkReplacesThePlugin()
{
    VeskScriptedModals modals;
    // Boxes in order: install question, loaded message, overwrite question, loaded message.
    for (int i = 0; i < 4; ++i)
        modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskExtensions::getInstance()->installExtensions({QStringLiteral(VESK_FIXTURE_XMPP)}, false);
    VeskPlugin *old = VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP"));
    QVERIFY(old);

    QSignalSpy unloaded(manager(), &VeskPluginManagerPrivate::pluginUnloaded);
    QSignalSpy installed(VeskExtensions::getInstance(), &VeskExtensions::installedPlugin);
    VeskExtensions::getInstance()->installExtensions({QStringLiteral(VESK_FIXTURE_XMPP)}, false);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 4);
    QVERIFY(modals.seen.at(2).text.contains(QLatin1String("Overwrite?")));
    QCOMPARE(modals.seen.at(3).text, QStringLiteral("<p>Plugin installed and loaded: Fixture XMPP</p>"));
    // The old instance is unloaded exactly once and the new copy loaded, leaving a single XMPP
    // plugin.
    QCOMPARE(unloaded.count(), 1);
    QCOMPARE(installed.count(), 1);
    QCOMPARE(pluginNames(), QStringList {"XMPP"});
    QVERIFY(VeskPluginManager::getInstance()->getPluginByName(QStringLiteral("VeskPluginLoader.XMPP")));
}

void tst_Extensions::failingPluginStays()
{
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QSignalSpy installed(VeskExtensions::getInstance(), &VeskExtensions::installedPlugin);
    VeskExtensions::getInstance()->installExtensions({QStringLiteral(VESK_FIXTURE_BROKEN)}, false);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 2);
    // The broken fixture is asked for and copied, but loading fails. Its file stays and its
    // description still appears in the plugin list as Broken.
    QCOMPARE(modals.seen.at(1).text, QStringLiteral("<p>Failed to load plugin: Fixture Broken</p>"));
    QCOMPARE(installed.count(), 0);
    QVERIFY(QFile::exists(plugins() + QStringLiteral("fixture_broken.jvx")));
    QCOMPARE(pluginNames(), QStringList {"Broken"});
}

void tst_Extensions::duplicateDescriptionIsRemoved()
{
    VeskScriptedModals modals;
    for (int i = 0; i < 3; ++i)
        modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskExtensions::getInstance()->installExtensions({QStringLiteral(VESK_FIXTURE_XMPP)}, false);
    // The same plugin under another file name, installed from the temporary folder.
    const QString copy = m_files->filePath(QStringLiteral("another.jvx"));
    QVERIFY(QFile::copy(QStringLiteral(VESK_FIXTURE_XMPP), copy));
    VeskExtensions::getInstance()->installExtensions({copy}, false);
    QCOMPARE(modals.unexpected, 0);
    // Asked, then nothing more to say.
    QCOMPARE(modals.seen.size(), 3);
    // The copy is not kept in the plugins folder, and no second description joins the list.
    QVERIFY(!QFile::exists(plugins() + QStringLiteral("another.jvx")));
    QCOMPARE(pluginNames(), QStringList {"XMPP"});
}

void tst_Extensions::newFileInThePluginsFolderIsOnlyNoted()
{
    QVERIFY(QDir().mkpath(plugins()));
    VeskExtensions *extensions = VeskExtensions::getInstance();
    QSignalSpy installed(extensions, &VeskExtensions::installedPlugin);
    VeskScriptedModals modals;
    QVERIFY(QFile::copy(QStringLiteral(VESK_FIXTURE_XMPP), plugins() + QStringLiteral("fixture_xmpp.jvx")));
    QFile other(plugins() + QStringLiteral("notes.jve"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // Calls the pluginAdded slot by name, as if the plugins folder had changed. With a .jvx and a
    // .jve present, nothing is asked, installed or loaded, and no themes folder is created.
    QVERIFY(QMetaObject::invokeMethod(extensions, "pluginAdded", Q_ARG(QString, plugins())));
    QVERIFY(modals.seen.isEmpty());
    QCOMPARE(installed.count(), 0);
    QVERIFY(pluginNames().isEmpty());
    QVERIFY(!QFileInfo::exists(themes()));
}

VESK_TEST_MAIN(tst_Extensions)
#include "tst_extensions.moc"
