/*
 * Checks how VeskLanguage picks and installs its two translators, the program's own catalogue and
 * Qt's, each read from a folder on disk or from the built-in resources. Every case starts from
 * init, which empties the program's languages folder and Qt's translations folder, uninstalls both
 * translators and resets the default locale. Each loadLanguage call therefore sees only the files
 * that case places. Text is probed through one string from the program's catalogue and one from
 * Qt's, and takeInstalled both checks an installation and undoes it.
 */
#include "vesktest.h"

#include "veskexceptions.h"
#include "vesklanguage.h"
#include "veskmodalrunner.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void builtInCatalogues();
    void builtInQtCatalogueIsTheSystems();
    void applicationFolderWins();
    void qtFolderComesFirst();
    void nothingToInstall();
    void qtFileDialogFollowsTheInterface();

private:
    static QString outOfMemory();
    static QString yes();
    static bool takeInstalled(QTranslator *translator);
    static void place(const QString &fixture, const QString &folder, const QString &name);

    QString m_languages;
    QString m_qtTranslations;
};

void TestLanguage::initTestCase()
{
    m_languages = QCoreApplication::applicationDirPath() + QStringLiteral("/languages");
    // Qt's translations folder is wiped in every init, so it has to lie inside the test's folder;
    // the check stops the run before anything is removed.
    m_qtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // qt.conf next to the test moved Qt's folder into the test's own.
    QVERIFY2(m_qtTranslations.startsWith(QCoreApplication::applicationDirPath()), qPrintable(m_qtTranslations));
}

void TestLanguage::init()
{
    // Recreated empty, so loadLanguage finds no file on disk unless a case places one.
    QDir(m_languages).removeRecursively();
    QDir(m_qtTranslations).removeRecursively();
    QVERIFY(QDir().mkpath(m_languages));
    QVERIFY(QDir().mkpath(m_qtTranslations));
    // Both translators are uninstalled and the locale is reset, so nothing a previous case
    // installed or set carries over.
    QCoreApplication::removeTranslator(&VeskLanguage::translator);
    QCoreApplication::removeTranslator(&VeskLanguage::qtTranslator);
    QLocale::setDefault(QLocale::system());
}

void TestLanguage::cleanupTestCase()
{
    QDir(m_languages).removeRecursively();
    QDir(m_qtTranslations).removeRecursively();
}

QString TestLanguage::outOfMemory()
{
    // Probes the program's catalogue through the message of an out-of-memory error built for
    // "VeskArg".
    return QString::fromUtf8(vesk_oom(QStringLiteral("VeskArg")).what());
}

QString TestLanguage::yes()
{
    // Probes Qt's catalogue with a string from its QPlatformTheme context.
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

bool TestLanguage::takeInstalled(QTranslator *translator)
{
    // True only if the translator was installed; it is uninstalled as well, so a second call on
    // the same translator returns false.
    return QCoreApplication::removeTranslator(translator);
}

void TestLanguage::place(const QString &fixture, const QString &folder, const QString &name)
{
    // QFile::copy does not overwrite, so an earlier copy is removed first.
    QFile::remove(folder + QLatin1Char('/') + name);
    QVERIFY(QFile::copy(QStringLiteral(VESK_LANGUAGE_FIXTURES "/") + fixture + QStringLiteral(".qm"),
                        folder + QLatin1Char('/') + name));
}

void TestLanguage::builtInCatalogues()
{
    VeskProfileFixture profile;
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: out of memory"));
    VeskLanguage::loadLanguage();
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: brak pamięci"));
    QCOMPARE(yes(), QStringLiteral("&Tak"));
    // The calendar and dates of the windows speak the same language.
    QCOMPARE(QLocale().name(), QStringLiteral("pl_PL"));
    QCOMPARE(QLocale().standaloneMonthName(1), QStringLiteral("styczeń"));
    // Both are taken out here, so the two loads below start from nothing installed.
    QVERIFY(takeInstalled(&VeskLanguage::translator));
    QVERIFY(takeInstalled(&VeskLanguage::qtTranslator));
    // Installed once each, however often loaded.
    VeskLanguage::loadLanguage();
    VeskLanguage::loadLanguage();
    QVERIFY(takeInstalled(&VeskLanguage::translator));
    // A second take fails, so the two loads installed the translator only once.
    QVERIFY(!takeInstalled(&VeskLanguage::translator));
}

void TestLanguage::builtInQtCatalogueIsTheSystems()
{
    // Qt's catalogue is not kept in our tree: the one built in is the system's, unchanged.
    QCOMPARE(QDir(QString::fromUtf8(VESK_LANGUAGE_SOURCES)).entryList({QStringLiteral("*.ts")}, QDir::Files),
             QStringList {QStringLiteral("vesk_pl_PL.ts")});
    QFile builtIn(QStringLiteral(":/common/languages/qt_pl_PL.qm"));
    QFile system(QString::fromUtf8(VESK_QT_PL_CATALOGUE));
    // Both files must open and match byte for byte; the size check keeps two empty files from
    // passing as equal.
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QVERIFY(system.open(QIODevice::ReadOnly));
    QVERIFY(builtIn.size() > 0);
    QVERIFY(builtIn.readAll() == system.readAll());
}

void TestLanguage::applicationFolderWins()
{
    VeskProfileFixture profile;
    VeskLanguage::loadLanguage();
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: brak pamięci"));

    // The next call loads the program folder's catalogue into the same translator.
    place(QStringLiteral("appfolder"), m_languages, QStringLiteral("vesk_pl_PL.qm"));
    VeskLanguage::loadLanguage();
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: z folderu programu"));
    // The reload keeps the translator installed.
    QVERIFY(takeInstalled(&VeskLanguage::translator));
}

void TestLanguage::qtFolderComesFirst()
{
    VeskProfileFixture profile;
    place(QStringLiteral("qtapp"), m_languages, QStringLiteral("qt_pl_PL.qm"));
    VeskLanguage::loadLanguage();
    // With Qt's folder empty, the copy in the program folder is used.
    QCOMPARE(yes(), QStringLiteral("z folderu programu"));

    place(QStringLiteral("qtfolder"), m_qtTranslations, QStringLiteral("qt_pl_PL.qm"));
    VeskLanguage::loadLanguage();
    // Once Qt's own folder holds a catalogue, it is preferred over the program folder's.
    QCOMPARE(yes(), QStringLiteral("z folderu Qt"));
    QVERIFY(takeInstalled(&VeskLanguage::qtTranslator));
}

void TestLanguage::nothingToInstall()
{
    VeskProfileFixture profile;
    // Unregistering the built-in resources leaves loadLanguage with no catalogue anywhere, since
    // init emptied both folders.
    Q_CLEANUP_RESOURCE(vesk_languages);
    VeskLanguage::loadLanguage();
    // Registered again at once for later cases; the load has already run, so the checks below
    // still see its outcome.
    Q_INIT_RESOURCE(vesk_languages);
    QVERIFY(!takeInstalled(&VeskLanguage::translator));
    QVERIFY(!takeInstalled(&VeskLanguage::qtTranslator));
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: out of memory"));
    QCOMPARE(yes(), QStringLiteral("&Yes"));
    // Without a catalogue, the default locale stays the system's.
    QCOMPARE(QLocale().name(), QLocale::system().name());
}

// Qt's own file dialog speaks the interface's language whatever the system's locale: its
// buttons, and the sizes and dates of its files.
void TestLanguage::qtFileDialogFollowsTheInterface()
{
    VeskProfileFixture profile;
    VeskLanguage::loadLanguage();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1536 bytes is 1.5 KiB, which the Polish locale writes with a decimal comma as "1,50 KiB".
    QCOMPARE(file.write(QByteArray(1536, 'x')), qint64(1536));
    // Written out first: the write would move the time again.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), QFileDevice::FileModificationTime));
    file.close();

    QStringList row;
    QString cancel;
    VeskScriptedModals modals;
    modals.enqueue([&row, &cancel](QDialog *dialog) {
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        // The Cancel text of the button box shows whether Qt's catalogue reached the dialog.
        cancel = buttons ? buttons->button(QDialogButtonBox::Cancel)->text() : QString();
        // The detailed view's model, read as the dialog shows it once its files are listed.
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *files = details ? details->model() : nullptr;
        // The model may list the folder only after the dialog opens, so the row is read again
        // until exactly one file is listed and column 3 has text.
        QTest::qWaitFor([&] {
            if (!files || files->rowCount(details->rootIndex()) != 1)
                return false;
            row.clear();
            for (int column = 0; column < files->columnCount(details->rootIndex()); ++column)
                row << files->index(0, column, details->rootIndex()).data().toString();
            return !row.value(3).isEmpty();
        });
        // Rejecting closes the dialog, so runFileDialog returns once the row has been read.
        return int(QDialog::Rejected);
    });
    VeskModalRunner::runFileDialog(nullptr, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, QString(), dir.path());
    QCOMPARE(cancel, QStringLiteral("Anuluj"));
    QCOMPARE(row.value(0), QStringLiteral("notes.txt"));
    QCOMPARE(row.value(1), QStringLiteral("1,50 KiB"));
    // The modification time set above, written day.month.year with a 24-hour clock.
    QCOMPARE(row.value(3), QStringLiteral("07.03.2025 09:05"));
    // Both translators were installed by the single load at the start of the case.
    QVERIFY(takeInstalled(&VeskLanguage::translator));
    QVERIFY(takeInstalled(&VeskLanguage::qtTranslator));
}

VESK_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
