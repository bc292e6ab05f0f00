#include "vesktest.h"

#include "veskexceptions.h"
#include "vesklanguage.h"
#include "veskprofilefixture.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>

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
    m_qtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // qt.conf next to the test moved Qt's folder into the test's own.
    QVERIFY2(m_qtTranslations.startsWith(QCoreApplication::applicationDirPath()), qPrintable(m_qtTranslations));
}

void TestLanguage::init()
{
    QDir(m_languages).removeRecursively();
    QDir(m_qtTranslations).removeRecursively();
    QVERIFY(QDir().mkpath(m_languages));
    QVERIFY(QDir().mkpath(m_qtTranslations));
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
    return QString::fromUtf8(vesk_oom(QStringLiteral("VeskArg")).what());
}

QString TestLanguage::yes()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

bool TestLanguage::takeInstalled(QTranslator *translator)
{
    return QCoreApplication::removeTranslator(translator);
}

void TestLanguage::place(const QString &fixture, const QString &folder, const QString &name)
{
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
    QVERIFY(takeInstalled(&VeskLanguage::translator));
    QVERIFY(takeInstalled(&VeskLanguage::qtTranslator));
    // Installed once each, however often loaded.
    VeskLanguage::loadLanguage();
    VeskLanguage::loadLanguage();
    QVERIFY(takeInstalled(&VeskLanguage::translator));
    QVERIFY(!takeInstalled(&VeskLanguage::translator));
}

void TestLanguage::builtInQtCatalogueIsTheSystems()
{
    // Qt's catalogue is not kept in our tree: the one built in is the system's, unchanged.
    QCOMPARE(QDir(QString::fromUtf8(VESK_LANGUAGE_SOURCES)).entryList({QStringLiteral("*.ts")}, QDir::Files),
             QStringList {QStringLiteral("vesk_pl_PL.ts")});
    QFile builtIn(QStringLiteral(":/common/languages/qt_pl_PL.qm"));
    QFile system(QString::fromUtf8(VESK_QT_PL_CATALOGUE));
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
    QVERIFY(takeInstalled(&VeskLanguage::translator));
}

void TestLanguage::qtFolderComesFirst()
{
    VeskProfileFixture profile;
    place(QStringLiteral("qtapp"), m_languages, QStringLiteral("qt_pl_PL.qm"));
    VeskLanguage::loadLanguage();
    QCOMPARE(yes(), QStringLiteral("z folderu programu"));

    place(QStringLiteral("qtfolder"), m_qtTranslations, QStringLiteral("qt_pl_PL.qm"));
    VeskLanguage::loadLanguage();
    QCOMPARE(yes(), QStringLiteral("z folderu Qt"));
    QVERIFY(takeInstalled(&VeskLanguage::qtTranslator));
}

void TestLanguage::nothingToInstall()
{
    VeskProfileFixture profile;
    Q_CLEANUP_RESOURCE(vesk_languages);
    VeskLanguage::loadLanguage();
    Q_INIT_RESOURCE(vesk_languages);
    QVERIFY(!takeInstalled(&VeskLanguage::translator));
    QVERIFY(!takeInstalled(&VeskLanguage::qtTranslator));
    QCOMPARE(outOfMemory(), QStringLiteral("VeskArg: out of memory"));
    QCOMPARE(yes(), QStringLiteral("&Yes"));
    QCOMPARE(QLocale().name(), QLocale::system().name());
}

VESK_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
