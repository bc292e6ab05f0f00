/*
 * Exercises the spell checking of VeskTextEdit by putting fake checker plug-ins straight into the
 * plug-in manager's private provider table, then reading which text ranges get marked and which
 * context menu entries appear. FakeSpeller answers from a word table and records every word it is
 * asked about, so a test can check both the marks and how much checking the editor did. Providers
 * are registered before the text is set, or the text is set again afterwards. Menu tests open the
 * context menu at a character position through the probe helpers, then either read its entries or
 * pick one, and cleanup empties the provider table after each test.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskspellcheckerplugin.h"
#include "vesktextedit.h"
#include "vesktexteditprobe.h"

#include <QDesktopServices>
#include <QMenu>

using namespace VeskTextEditProbe;

namespace {

// A spell checker that calls the words of its table misspelt and suggests the table's
// replacements. It can offer learning and ignoring, which take the word out of the table.
class FakeSpeller : public VeskSpellCheckerPlugin
{
public:
    // misspelt maps each wrong word to its suggestions; extraServices names further services the
    // speller offers, each bound to receive.
    explicit FakeSpeller(const QHash<QString, QStringList> &misspelt, const QStringList &extraServices = {})
        : misspelt(misspelt)
        , extraServices(extraServices)
    { }

    QString name() const override { return QStringLiteral("FakeSpeller"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QStringLiteral("tests"); }
    QString description() const override { return QString(); }
    int version() const override { return 0x010000; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }

    // Starts from the base checker's services and appends one entry per extra name, so with no
    // extra names only the base list is registered by offerChecker.
    QList<VeskService> getProvidedServices() const override
    {
        QList<VeskService> services = VeskSpellCheckerPlugin::getProvidedServices();
        for (const QString &service : extraServices) {
            services << VeskService(service, QString(), QString(), QString(),
                                    VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&FakeSpeller::receive),
                                                     {VeskArg(service)}));
        }
        return services;
    }

    // Every queried word is recorded, even an empty one, so tests can count the queries; a word is
    // misspelt exactly when it is a key of misspelt.
    bool check(const QString &word) override
    {
        checked << word;
        return misspelt.contains(word);
    }
    // A word missing from the table gives an empty list; a misspelt word with an empty list, as in
    // the no-guesses row, gets the placeholder entry.
    QStringList suggest(const QString &word) override { return misspelt.value(word); }

    // Keeps every argument list it is handed; a single string argument is taken as the word and
    // removed from the table, so later checks pass it.
    void receive(QList<VeskArg> &args)
    {
        received << args;
        if (args.size() == 1 && args.first().getType() == VeskArg::String)
            misspelt.remove(args.first().toString());
    }

    QHash<QString, QStringList> misspelt;
    QStringList extraServices;
    // Grows with each check call; tests clear it right before the step whose queries they count.
    QStringList checked;
    QList<QList<VeskArg>> received;
};

// Installed as a URL handler so that opening a search link records the URL instead of starting a
// browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

} // namespace

class TestTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void misspeltWordsAreUnderlined();
    void withoutCheckersNothingIsMarked();
    void checkersAreLookedUpForEveryBlock();
    void aHugeParagraphIsCheckedByItsStart();
    void menuEntries_data();
    void menuEntries();
    void emptyWordAtTheMouse();
    void suggestionReplacesTheWordUnderTheMouse();
    void standardEntriesLeaveTheText();
    void learnAndIgnoreMarkTheTextAnew_data();
    void learnAndIgnoreMarkTheTextAnew();
    void searchOpensTheEncodedWord();

private:
    // Reaches the singleton's private data, so tests fill serviceProviders directly instead of
    // loading plug-ins.
    VeskPluginManagerPrivate *manager() { return VeskPluginManager::getInstance()->d; }
    // Two checkers registered in one test both stay in use, as checkersAreLookedUpForEveryBlock
    // expects one mark from each.
    void offer(const QString &service, VeskPlugin *plugin) { manager()->serviceProviders.insert(service, plugin); }
    // Registers the speller under every service name it provides, so a speller built with extra
    // services also gets the learn or ignore requests.
    void offerChecker(FakeSpeller *speller)
    {
        const QList<VeskService> services = speller->getProvidedServices();
        for (const VeskService &service : services)
            offer(service.getService(), speller);
    }
};

// Runs after every test; the fake providers live on the test's stack, so they must not stay
// registered for the next test.
void TestTextEdit::cleanup()
{
    manager()->serviceProviders.clear();
}

void TestTextEdit::misspeltWordsAreUnderlined()
{
    FakeSpeller speller({{"teh", {"the"}}, {"brwn", {}}});
    offerChecker(&speller);
    VeskTextEdit edit;
    edit.setPlainText("teh quick, brwn fox\nok teh");
    // Ranges are start and length: 'teh quick, brwn fox' is 19 characters, plus the newline the
    // second line starts at 20, so its 'teh' begins at 20 + 3 = 23.
    QCOMPARE(misspeltRanges(edit), QList<Range>({{0, 3}, {11, 4}, {23, 3}}));
    // Punctuation is not part of a word: 'quick' is queried without its comma.
    for (const char *word : {"teh", "quick", "brwn", "fox", "ok"})
        QVERIFY2(speller.checked.contains(word), qPrintable(word));
    // Typing marks the new word at once.
    speller.checked.clear();
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" brwn");
    // The document is now 31 characters; the second line 'ok teh' ends at 26, the space takes 26,
    // so the new word starts at 27.
    QCOMPARE(misspeltRanges(edit).constLast(), Range({27, 4}));
    QVERIFY(speller.checked.contains("brwn"));
}

void TestTextEdit::withoutCheckersNothingIsMarked()
{
    // A plug-in offering the service without being a checker cannot answer.
    VeskActionRecorder notAChecker;
    offer("spell", &notAChecker);
    VeskTextEdit edit;
    edit.setPlainText("teh quick");
    QVERIFY(misspeltRanges(edit).isEmpty());
}

void TestTextEdit::checkersAreLookedUpForEveryBlock()
{
    VeskTextEdit edit;
    edit.setPlainText("teh quick");
    // With no provider registered the same text stays unmarked.
    QVERIFY(misspeltRanges(edit).isEmpty());

    FakeSpeller first({{"teh", {}}});
    FakeSpeller second({{"quick", {}}});
    offerChecker(&first);
    offerChecker(&second);
    // The editor was built before the providers existed, yet setting the text again finds both, so
    // providers are looked up at check time.
    edit.setPlainText("teh quick");
    // Each checker flags a different word, so two ranges show both were asked.
    QCOMPARE(misspeltRanges(edit).size(), 2);
}

void TestTextEdit::aHugeParagraphIsCheckedByItsStart()
{
    FakeSpeller speller({{"teh", {}}});
    offerChecker(&speller);
    VeskTextEdit edit;
    // A pasted file without a line break, checked again at every key typed into it.
    edit.setPlainText("teh " + QString("word ").repeated(200000) + "teh");
    const QList<Range> marked = misspeltRanges(edit);
    // Only the leading 'teh' is marked; the trailing one lies beyond the part of the paragraph
    // that is checked.
    QCOMPARE(marked.constFirst(), Range({0, 3}));
    QCOMPARE(marked.size(), 1);
    // Far fewer than the 200002 words are queried, which shows the check stops early in the
    // paragraph.
    QVERIFY2(speller.checked.size() < 5000, qPrintable(QString::number(speller.checked.size())));
    speller.checked.clear();
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText("x");
    // Typing at the end of the paragraph keeps within the same bound instead of checking every
    // word again.
    QVERIFY2(speller.checked.size() < 5000, qPrintable(QString::number(speller.checked.size())));
    // Later paragraphs are checked whole as before.
    cursor.insertText("\nok teh");
    // The new block 'ok teh' is checked whole and adds the second mark.
    QCOMPARE(misspeltRanges(edit).size(), 2);
}

void TestTextEdit::menuEntries_data()
{
    // Each row sets the suggestions of two checkers and the extra services of the second; expected
    // holds the leading menu entries as menuTexts reports them.
    QTest::addColumn<QStringList>("firstWords");
    QTest::addColumn<QStringList>("secondWords");
    QTest::addColumn<QStringList>("secondServices");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("suggestions") << QStringList {"the", "tea"} << QStringList() << QStringList()
                                 << QStringList {"the*", "tea*", "-", "Search in Google", "-"};
    QTest::newRow("no guesses") << QStringList() << QStringList() << QStringList()
                                << QStringList {"[No Guesses Found]", "-", "Search in Google", "-"};
    QTest::newRow("two checkers") << QStringList {"the"} << QStringList {"ten"} << QStringList()
                                  << QStringList {"ten*", "-", "the*", "-", "Search in Google", "-"};
    // The second checker's learn and ignore entries follow its own suggestions, before the first
    // checker's group.
    QTest::newRow("learn and ignore")
        << QStringList {"the"} << QStringList {"ten"} << QStringList {"spellignore", "spelllearn"}
        << QStringList {"ten*", "-", "Ignore spelling", "Learn spelling", "-", "the*", "-", "Search in Google", "-"};
}

void TestTextEdit::menuEntries()
{
    QFETCH(QStringList, firstWords);
    QFETCH(QStringList, secondWords);
    QFETCH(QStringList, secondServices);
    QFETCH(QStringList, expected);

    FakeSpeller first({{"teh", firstWords}});
    offerChecker(&first);
    // The latest provider comes first.
    FakeSpeller second(QHash<QString, QStringList>(), secondServices);
    // The table entry is set only when the row has words, so in single-checker rows the second
    // speller calls every word correct and adds no group.
    if (!secondWords.isEmpty())
        second.misspelt.insert("teh", secondWords);
    offerChecker(&second);

    VeskTextEdit edit;
    edit.setPlainText("a teh b");
    edit.show();
    // The menu is opened on a shown, exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    QStringList texts;
    // In 'a teh b' the word spans positions 2 to 4, so 3 is inside it; returning nullptr picks no
    // entry.
    openMenu(edit, 3, [&](QMenu *menu) {
        texts = menuTexts(menu);
        return nullptr;
    });
    // Only the leading part is compared, so any number of standard entries may follow.
    QCOMPARE(texts.mid(0, expected.size()), expected);
    // The standard menu follows.
    QVERIFY2(texts.value(expected.size()).contains("Undo"), qPrintable(texts.join('|')));
}

void TestTextEdit::emptyWordAtTheMouse()
{
    FakeSpeller speller({{"teh", {"the"}}});
    offerChecker(&speller);
    VeskTextEdit edit;
    edit.setPlainText("teh\n\nteh");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    speller.checked.clear();
    QStringList texts;
    // The empty line between the two.
    openMenu(edit, 4, [&](QMenu *menu) {
        texts = menuTexts(menu);
        return nullptr;
    });
    // The empty word is still passed to check, which reports it correct, so no spelling or search
    // entries come before the standard ones.
    QVERIFY2(speller.checked.contains(QString()), qPrintable(speller.checked.join('|')));
    QVERIFY(!texts.contains("Search in Google"));
    QVERIFY2(texts.first().contains("Undo"), qPrintable(texts.join('|')));
}

void TestTextEdit::suggestionReplacesTheWordUnderTheMouse()
{
    FakeSpeller speller({{"teh", {"tea", "the"}}});
    offerChecker(&speller);
    VeskTextEdit edit;
    edit.setPlainText("teh cat teh dog");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The caret stays at the start; the mouse is on the second "teh".
    QTextCursor caret(edit.document());
    // A fresh cursor sits at position 0, so the replacement must follow the mouse position rather
    // than the caret.
    edit.setTextCursor(caret);

    // In 'teh cat teh dog' the second 'teh' spans 8 to 10, so position 9 is inside it.
    openMenu(edit, 9, [](QMenu *menu) { return actionWithText(menu, "the"); });
    QCOMPARE(edit.toPlainText(), QString("teh cat the dog"));
    // Only the first 'teh' is still marked, since the replaced word is checked again.
    QCOMPARE(misspeltRanges(edit), QList<Range>({{0, 3}}));
}

void TestTextEdit::standardEntriesLeaveTheText()
{
    FakeSpeller speller({{"teh", {"the"}}});
    offerChecker(&speller);
    VeskTextEdit edit;
    edit.setPlainText("teh cat");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Everything is selected so Copy has something to act on, without changing the text.
    edit.selectAll();

    openMenu(edit, 1, [](QMenu *menu) { return actionWithText(menu, "&Copy"); });
    QCOMPARE(edit.toPlainText(), QString("teh cat"));
    // Closing the menu with no entry chosen also leaves the text as it was.
    openMenu(edit, 1, [](QMenu *menu) { return actionWithText(menu, "[No"); }); // nothing chosen
    QCOMPARE(edit.toPlainText(), QString("teh cat"));
}

void TestTextEdit::learnAndIgnoreMarkTheTextAnew_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("entry");
    QTest::newRow("learn") << "spelllearn"
                           << "Learn spelling";
    QTest::newRow("ignore") << "spellignore"
                            << "Ignore spelling";
}

void TestTextEdit::learnAndIgnoreMarkTheTextAnew()
{
    QFETCH(QString, service);
    QFETCH(QString, entry);
    // The speller offers the row's service, which gives the menu the matching entry.
    FakeSpeller speller({{"teh", {"the"}}}, {service});
    offerChecker(&speller);
    VeskTextEdit edit;
    edit.setPlainText("teh cat\nteh");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // One mark on each line before the entry is chosen.
    QCOMPARE(misspeltRanges(edit).size(), 2);

    openMenu(edit, 1, [&](QMenu *menu) { return actionWithText(menu, entry); });
    // Exactly one request with one argument, the word under the mouse.
    QCOMPARE(speller.received.size(), 1);
    QCOMPARE(speller.received.first().size(), 1);
    QCOMPARE(speller.received.first().first().toString(), QString("teh"));
    // Both lines are marked anew, not only the one clicked.
    QVERIFY(misspeltRanges(edit).isEmpty());
}

void TestTextEdit::searchOpensTheEncodedWord()
{
    UrlCatcher catcher;
    // Routes https links to catcher; it is unset right after the menu so later tests open nothing
    // through it.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    VeskTextEdit edit;
    // No checker is registered here, yet the search entry is still offered for a non-empty word.
    edit.setPlainText("zażółć");
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    openMenu(edit, 2, [](QMenu *menu) { return actionWithText(menu, "Search in Google"); });
    QDesktopServices::unsetUrlHandler("https");

    QCOMPARE(catcher.urls.size(), 1);
    // The non-ASCII word must reach the query percent-encoded as UTF-8.
    QCOMPARE(catcher.urls.first().toString(QUrl::FullyEncoded),
             QString("https://www.google.com/search?q=za%C5%BC%C3%B3%C5%82%C4%87"));
}

VESK_TEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
