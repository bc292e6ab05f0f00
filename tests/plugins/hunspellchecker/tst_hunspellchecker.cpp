/*
 * Exercises the Hunspell checker plug-in on Polish dictionaries written by the test in a chosen
 * encoding, placed in the program folder or in a temporary folder set as the system folder, and
 * once on an installed Debian dictionary. The checker's `check` answers true for a word it marks
 * as misspelt and false for one it knows or cannot judge, so unknown words come out true and
 * dictionary words false. `init` and `cleanup` wrap each test so that no dictionary file, plug-in
 * manager or system folder carries over. The last test loads the checker through the standard
 * plug-in loader and drives it through the spell-checking text edit and its context menu.
 */
#include "vesktest.h"

#include "veskhunspellcheckerplugin.h"
#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "veskstandardpluginloader.h"
#include "vesktextedit.h"
#include "vesktexteditprobe.h"

#include <hunspell/hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextCodec>

#include <memory>

using namespace VeskTextEditProbe;

namespace {

// A small Polish dictionary: MAP puts the diacritics back ("zolw" to "żółw"), REP turns
// "rz" into "ż".
const char *const fixtureAffix = "TRY aeiouyzżźćńółęąśrlwkt\n"
                                 "MAP 3\nMAP zżź\nMAP oó\nMAP lł\n"
                                 "REP 1\nREP rz ż\n";
// The longest word that still gets suggestions.
// Test data; no static initialiser reads it.
const QString longFixtureWord = QString("kot").repeated(21) + 'a';  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QStringList fixtureWords {"żółw", "kot", "łąka", "świeca", "ręka", "żaba", longFixtureWord};  // clazy:exclude=non-pod-global-static

// Writes "pl_PL.aff" and "pl_PL.dic" into folder in the given encoding, declared by its
// Hunspell name; words replaces the fixture's words.
bool writeDictionary(const QString &folder, const QByteArray &qtCodec, const QByteArray &setName,
                     const QStringList &words = fixtureWords)
{
    // An unknown codec name gives false, so the caller's QVERIFY fails rather than writing a file
    // in the wrong encoding.
    QTextCodec *codec = QTextCodec::codecForName(qtCodec);
    if (!codec)
        return false;
    QFile affix(folder + QStringLiteral("/pl_PL.aff"));
    QFile dictionary(folder + QStringLiteral("/pl_PL.dic"));
    // Both files must open; if either cannot, nothing useful is written and the caller sees false.
    if (!affix.open(QIODevice::WriteOnly) || !dictionary.open(QIODevice::WriteOnly))
        return false;
    // The SET line stays ASCII while the affix rules are converted, so the TRY and MAP letters are
    // in the same encoding as the words.
    affix.write("SET " + setName + "\n" + codec->fromUnicode(QString::fromUtf8(fixtureAffix)));
    // The first line of a Hunspell word list is the word count; for the fixture's seven words it
    // reads "7".
    dictionary.write(QByteArray::number(words.size()) + "\n" + codec->fromUnicode(words.join('\n')) + "\n");
    // Write failures only show in each file's error state, so both are checked after writing.
    return affix.error() == QFile::NoError && dictionary.error() == QFile::NoError;
}

QString applicationDir()
{
    return QCoreApplication::applicationDirPath();
}

void removeApplicationDictionary()
{
    // The program folder is shared by every test and is searched before the system folder, so a
    // leftover pair would change the next test's answers.
    QFile::remove(applicationDir() + QStringLiteral("/pl_PL.aff"));
    QFile::remove(applicationDir() + QStringLiteral("/pl_PL.dic"));
}

} // namespace

// The Hunspell checker on hand-made dictionaries in its program folder and a stand-in
// system folder, on Debian's Polish dictionary, and as a plug-in library behind the
// spell-checking text edit.
class TestHunspellChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void answers_data();
    void answers();
    void applicationFolderComesBeforeTheSystemFolder();
    void withoutDictionaryNothingIsMarked();
    void unknownEncodingTurnsCheckingOff();
    void answersBeforeLoadAndAfterUnload();
    void debianDictionary();
    void pluginLibraryBehindTheTextEdit();

private:
    VeskPluginManagerPrivate *manager() { return VeskPluginManager::getInstance()->d; }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QTemporaryDir> m_systemDir;
};

void TestHunspellChecker::init()
{
    // Each test gets a fresh profile, and the temporary system folder keeps any dictionaries
    // installed on the machine out of reach.
    m_profile = std::make_unique<VeskProfileFixture>();
    m_systemDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_systemDir->isValid());
    VeskHunSpellCheckerPlugin::setSystemDictionaryDir(m_systemDir->path());
    removeApplicationDictionary();
}

void TestHunspellChecker::cleanup()
{
    removeApplicationDictionary();
    // The manager exists only if a test created it; its plug-ins are unloaded before it is
    // deleted.
    if (VeskPluginManager::instance) {
        manager()->serviceProviders.clear();
        const QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getPlugins();
        for (_VeskPluginData *data : descriptions)
            manager()->pluginUnload(data, true);
        delete VeskPluginManager::instance;
    }
    // An empty folder brings back the default system folder, which `debianDictionary` relies on.
    VeskHunSpellCheckerPlugin::setSystemDictionaryDir(QString());
    m_systemDir.reset();
    m_profile.reset();
}

void TestHunspellChecker::identity()
{
    VeskHunSpellCheckerPlugin checker;
    QCOMPARE(checker.name(), QStringLiteral("HunSpellChecker"));
    QCOMPARE(checker.friendlyName(), QStringLiteral("Hunspell checker"));
    QCOMPARE(checker.description(), QStringLiteral("Hunspell spell checker."));
    QCOMPARE(checker.version(), 1);
    QCOMPARE(checker.icon(2), QStringLiteral(":/checker_icon.png"));
    const QList<VeskService> services = checker.getProvidedServices();
    QCOMPARE(services.size(), 1);
    QCOMPARE(services.first().getService(), QStringLiteral("spell"));
    QCOMPARE(services.first().getDisplay(), QStringLiteral("spell"));
    QVERIFY(!services.first().getAction().isValid());
    // The folder is given back with a trailing slash, which is why file names are appended to it
    // directly.
    QCOMPARE(VeskHunSpellCheckerPlugin::systemDictionaryDir(), m_systemDir->path() + QLatin1Char('/'));
}

void TestHunspellChecker::answers_data()
{
    QTest::addColumn<QByteArray>("qtCodec");
    QTest::addColumn<QByteArray>("setName");
    // Qt and Hunspell spell ISO 8859-2 differently, so each row carries both names.
    QTest::newRow("ISO 8859-2") << QByteArray("ISO 8859-2") << QByteArray("ISO8859-2");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
}

void TestHunspellChecker::answers()
{
    QFETCH(QByteArray, qtCodec);
    QFETCH(QByteArray, setName);
    QVERIFY(writeDictionary(applicationDir(), qtCodec, setName));
    VeskHunSpellCheckerPlugin checker;
    QVERIFY(checker.load());

    // Every dictionary word, including the 64-character one, must come back unmarked.
    for (const QString &word : fixtureWords)
        QVERIFY2(!checker.check(word), qPrintable(word));
    for (const char *word : {"zolw", "lonka", "zaba", "żółw€", "€"})
        QVERIFY2(checker.check(QString::fromUtf8(word)), word);
    // Nothing of one word carries over into the next.
    QVERIFY(checker.check(QStringLiteral("żółw") + QChar(0xD83D)));
    // After a word ending in a lone surrogate, the bare word is known again.
    QVERIFY(!checker.check("żółw"));
    QVERIFY(checker.check(QStringLiteral("ż€")));
    QVERIFY(!checker.check("żaba"));

    // Suggestions come back with their Polish letters, whatever the file's encoding.
    QVERIFY2(checker.suggest("zolw").contains("żółw"), qPrintable(checker.suggest("zolw").join('|')));
    QVERIFY2(checker.suggest("rzaba").contains("żaba"), qPrintable(checker.suggest("rzaba").join('|')));
    QVERIFY(checker.suggest("qqqqqqq").isEmpty());

    // The empty word gets Hunspell's own answer.
    Hunspell direct(QFile::encodeName(applicationDir() + "/pl_PL.aff").constData(),
                    QFile::encodeName(applicationDir() + "/pl_PL.dic").constData());
    // The empty word is compared with a Hunspell object opened directly on the same two files.
    QCOMPARE(checker.check(QString()), !direct.spell(std::string()));
    QCOMPARE(checker.suggest(QString()).size(), int(direct.suggest(std::string()).size()));

    // A long word is checked, but not searched for suggestions; up to the limit it is.
    const QString longWord = QString("żółw").repeated(50);
    // Four letters repeated fifty times gives 200 characters, well over the suggestion limit.
    QCOMPARE(longWord.size(), 200);
    QVERIFY(checker.check(longWord));
    QVERIFY(checker.suggest(longWord).isEmpty());
    // "kot" three letters times 21 is 63, plus "a" makes 64, exactly the limit.
    QCOMPARE(longFixtureWord.size(), int(VeskHunSpellCheckerPlugin::MaxSuggestedWordLength));
    QVERIFY(!checker.check(longFixtureWord));
    QString nearMiss = longFixtureWord;
    // Changing the final "a" to "o" keeps the length at 64 and leaves one letter wrong, so the
    // original word is the only suggestion.
    nearMiss[nearMiss.size() - 1] = 'o';
    QCOMPARE(checker.suggest(nearMiss), QStringList {longFixtureWord});
    const QString overLimit = longFixtureWord + 't';
    QVERIFY(checker.check(overLimit));
    // At 65 characters Hunspell itself still has suggestions, so the empty list comes from the
    // checker's limit.
    QVERIFY(!direct.suggest(overLimit.toStdString()).empty());
    QVERIFY(checker.suggest(overLimit).isEmpty());
    checker.unload();
}

void TestHunspellChecker::applicationFolderComesBeforeTheSystemFolder()
{
    // Only the system folder has a dictionary at first, one knowing just "pies", so "żółw" is
    // marked.
    QVERIFY(writeDictionary(m_systemDir->path(), "ISO 8859-2", "ISO8859-2", {"pies"}));
    VeskHunSpellCheckerPlugin checker;
    QVERIFY(checker.load());
    QVERIFY(!checker.check("pies"));
    QVERIFY(checker.check("żółw"));

    QVERIFY(writeDictionary(applicationDir(), "ISO 8859-2", "ISO8859-2"));
    // Loading again picks up the program folder's dictionary, which lacks "pies", in place of the
    // system one.
    QVERIFY(checker.load());
    QVERIFY(checker.check("pies"));
    QVERIFY(!checker.check("żółw"));
    checker.unload();
}

void TestHunspellChecker::withoutDictionaryNothingIsMarked()
{
    VeskHunSpellCheckerPlugin checker;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no pl_PL dictionary"));
    // Load still succeeds without a dictionary; it only warns, and checking marks nothing.
    QVERIFY(checker.load());
    QVERIFY(!checker.check("zolw"));
    QVERIFY(checker.suggest("zolw").isEmpty());

    // Registered as the "spell" provider, the checker is what the text edit asks.
    manager()->serviceProviders.insert(QStringLiteral("spell"), &checker);
    VeskTextEdit edit;
    edit.setPlainText("zolw kot");
    QVERIFY(misspeltRanges(edit).isEmpty());

    // Only one file of the pair is as good as none.
    QVERIFY(writeDictionary(applicationDir(), "ISO 8859-2", "ISO8859-2"));
    // The word list is removed and the affix file left on its own.
    QVERIFY(QFile::remove(applicationDir() + "/pl_PL.dic"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no pl_PL dictionary"));
    QVERIFY(checker.load());
    QVERIFY(!checker.check("zolw"));
    checker.unload();
}

void TestHunspellChecker::unknownEncodingTurnsCheckingOff()
{
    // A name Hunspell knows and Qt has no codec for.
    QVERIFY(writeDictionary(applicationDir(), "windows-1251", "microsoft-cp1251", {"kot"}));
    VeskHunSpellCheckerPlugin checker;
    // The warning names the SET value; load still succeeds, but with checking off.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no text codec .*microsoft-cp1251"));
    QVERIFY(checker.load());
    QVERIFY(!checker.check("zolw"));
    QVERIFY(checker.suggest("zolw").isEmpty());
}

void TestHunspellChecker::answersBeforeLoadAndAfterUnload()
{
    QVERIFY(writeDictionary(applicationDir(), "ISO 8859-2", "ISO8859-2"));
    VeskHunSpellCheckerPlugin checker;
    // Before `load` there is no dictionary in use, so nothing is marked even though the files
    // exist.
    QVERIFY(!checker.check("zolw"));
    QVERIFY(checker.suggest("zolw").isEmpty());
    QVERIFY(checker.load());
    QVERIFY(checker.check("zolw"));
    checker.unload();
    QVERIFY(!checker.check("zolw"));
    QVERIFY(checker.suggest("zolw").isEmpty());
    // A second `unload` on an unloaded checker is part of what is exercised.
    checker.unload();
}

void TestHunspellChecker::debianDictionary()
{
    // Clearing the folder selects the default system folder, where Debian's package would put the
    // dictionary.
    VeskHunSpellCheckerPlugin::setSystemDictionaryDir(QString());
    if (!QFile::exists(VeskHunSpellCheckerPlugin::systemDictionaryDir() + "pl_PL.aff"))
        QSKIP("Debian's Polish dictionary (hunspell-pl) is not installed");
    VeskHunSpellCheckerPlugin checker;
    QVERIFY(checker.load());
    for (const char *word : {"żółw", "łąka", "gęś", "źdźbło", "chrząszcz"})
        QVERIFY2(!checker.check(QString::fromUtf8(word)), word);
    QVERIFY(checker.check("zolw"));
    QVERIFY(checker.suggest("zolw").contains("żółw"));
    checker.unload();
}

void TestHunspellChecker::pluginLibraryBehindTheTextEdit()
{
    QVERIFY(writeDictionary(applicationDir(), "ISO 8859-2", "ISO8859-2"));
    VeskStandardPluginLoader loader;
    // The loader is registered under its own id as well as a loader, as the manager needs both to
    // load records from it.
    manager()->pluginsById.insert(loader.getPluginId(), &loader);
    manager()->pluginLoaderRegister(&loader);

    const QList<_VeskPluginData *> records = loader.describeLibrary(QStringLiteral(VESK_HUNSPELL_PLUGIN));
    QCOMPARE(records.size(), 1);
    _VeskPluginData *record = records.first();
    QCOMPARE(record->name, QStringLiteral("HunSpellChecker"));
    QCOMPARE(record->version, 1);
    QCOMPARE(record->iconSmall, QStringLiteral(":/checker_icon.png"));
    // The checker is not among the plug-ins a new profile loads by default.
    QVERIFY(!loader.defaultPluginList().contains(QStringLiteral("VeskPluginLoader.HunSpellChecker")));
    QVERIFY(manager()->addPluginData(record, &loader));
    QVERIFY(manager()->pluginLoad(record));
    QVERIFY(record->loaded);
    QCOMPARE(VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("spell")).size(), 1);
    // The icon is one of the library's own resources.
    QVERIFY(!QImage(QStringLiteral(":/checker_icon.png")).isNull());

    VeskTextEdit edit;
    edit.setPlainText("kot zolw łąka");
    // "kot " is four characters, so "zolw" starts at 4 with length 4.
    QCOMPARE(misspeltRanges(edit), QList<Range>({{4, 4}}));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QStringList texts;
    // Position 5 is inside "zolw"; the menu's texts are collected and the "żółw" action is chosen.
    openMenu(edit, 5, [&](QMenu *menu) {
        texts = menuTexts(menu);
        return actionWithText(menu, QStringLiteral("żółw"));
    });
    // The suggestion's menu text carries a trailing asterisk, while the action chosen by plain
    // text replaces the word.
    QVERIFY2(texts.contains(QStringLiteral("żółw*")), qPrintable(texts.join('|')));
    QCOMPARE(edit.toPlainText(), QStringLiteral("kot żółw łąka"));
    QVERIFY(misspeltRanges(edit).isEmpty());

    edit.setPlainText("kot zolw");
    QCOMPARE(misspeltRanges(edit).size(), 1);
    // Unloaded and its library released: the edit asks nobody. The library stays mapped, with
    // its resources.
    manager()->pluginUnload(record, true);
    QVERIFY(!record->loaded);
    QVERIFY(VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("spell")).isEmpty());
    // After unloading, the loader holds no loads of the library.
    QCOMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_HUNSPELL_PLUGIN)), 0);
    edit.setPlainText("kot zolw");
    QVERIFY(misspeltRanges(edit).isEmpty());
}

VESK_TEST_MAIN(TestHunspellChecker)
#include "tst_hunspellchecker.moc"
