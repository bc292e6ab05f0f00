/*
 * Qt Test cases for emoticon handling: the texts held by one emoticon, the per-protocol sets
 * loaded by a renderer, the regular expression built from emoticon texts, and the chooser popup
 * with its buttons. Before each test, init creates a fresh profile and points the emoticon theme
 * at a fixture theme under that profile's data directory. After each test, cleanup clears the
 * shared styled-chat state. Sets are loaded through StyleProbe renderers by protocol name, and the
 * tests check that each renderer keeps its own set and chooser, that reloading replaces the
 * chooser, and that clearing removes the choosers.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskchooseemoticon.h"
#include "veskconstrange.h"
#include "veskemoticon.h"
#include "veskemoticonbutton.h"
#include "veskmessagetext.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"

#include <QGridLayout>
#include <QImageReader>
#include <QMovie>
#include <QPointer>
#include <QTextEdit>

#include <memory>

namespace {

// Flattens the texts of every emoticon in list order, so a test can ask whether a text is known
// without caring which emoticon holds it.
QStringList allTexts(const QList<VeskEmoticon> &emoticons)
{
    QStringList texts;
    for (const VeskEmoticon &emoticon : emoticons)
        texts += emoticon.texts();
    return texts;
}

QList<VeskEmoticonButton *> buttons(VeskChooseEmoticon *chooser)
{
    // findChildren searches recursively, so every button anywhere under the chooser is returned.
    return chooser->findChildren<VeskEmoticonButton *>();
}

// Renders the icon at the button's size and converts it to one pixel format, so two frames can be
// compared pixel by pixel.
QImage still(const QIcon &icon, const QSize &size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_Emoticons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emoticonTexts();
    void setsPerProtocol();
    void emptyProtocolName();
    void pattern();
    void parseWithoutMatchesIsEscapedText();
    void builtInSet();
    void badFiles_data();
    void badFiles();
    void chooserGrid_data();
    void chooserGrid();
    void clickInsertsTheFirstText();
    void hoverAnimates();
    void pictureFallBacks();
    void reloadReplacesTheChooser();

private:
    // Held by pointer so cleanup can destroy the profile at a chosen point, after the chat state
    // that may refer to it is gone.
    std::unique_ptr<VeskProfileFixture> m_profile;
    // Theme directory path; tests append file names directly, so it ends with a separator.
    QString m_dir;
};

void tst_Emoticons::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_dir = useEmoticonTheme(m_profile->dataDir(), QStringLiteral("fixture"), QStringLiteral(EMOTICON_FIXTURE_DIR));
    // Guards the badFiles test, which removes or overwrites emoticons.xml in this directory,
    // against touching anything outside the test profile.
    QVERIFY(m_dir.startsWith(m_profile->dataDir()));
}

void tst_Emoticons::cleanup()
{
    // Order matters: clearing the shared chat state schedules choosers for deletion, flushDeletes
    // runs those deferred deletions, and only then is the profile dropped.
    VeskStyledChat::clear();
    flushDeletes();
    m_profile.reset();
}

void tst_Emoticons::emoticonTexts()
{
    VeskEmoticon emoticon(QStringLiteral("x.gif"), QStringLiteral("pl"));
    emoticon.addText(QStringLiteral("other"), QStringLiteral("de"));
    emoticon.addText(QStringLiteral("english"), QStringLiteral("en"));
    emoticon.addText(QStringLiteral("polish"), QStringLiteral("pl"));
    // With "pl" preferred, the Polish text outranks the earlier German and English ones.
    QCOMPARE(emoticon.firstText(), QStringLiteral("polish"));
    // A text for "ALL" outranks even the preferred language, giving the order ALL, preferred,
    // English, then the rest.
    emoticon.addText(QStringLiteral("common"), QStringLiteral("ALL"));
    QCOMPARE(emoticon.firstText(), QStringLiteral("common"));
    QCOMPARE(emoticon.texts(), QStringList({"common", "polish", "english", "other"}));
    QCOMPARE(emoticon.count(), 4);

    // English is tested first, so with "en" preferred its texts are the English ones.
    VeskEmoticon english(QStringLiteral("y.gif"), QStringLiteral("en"));
    // An empty language counts as "other" and sorts after English.
    english.addText(QStringLiteral("other"), QStringLiteral(""));
    english.addText(QStringLiteral("english"), QStringLiteral("en"));
    QCOMPARE(english.firstText(), QStringLiteral("english"));
    QCOMPARE(english.texts(), QStringList({"english", "other"}));
}

void tst_Emoticons::setsPerProtocol()
{
    StyleProbe chat(nullptr);
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    QCOMPARE(chat.getProtocolName(), QStringLiteral("VeskNet"));
    const QStringList texts = allTexts(chat.getEmoticons());
    // The fixture theme holds these texts for VeskNet, including one whose icon has no file.
    for (const char *text : {":)", ":))", "(v)", ":X", "<3", ":x", "(nofile)"})
        QVERIFY2(texts.contains(QLatin1String(text)), text);
    QVERIFY(!texts.contains(QStringLiteral("(g)")));
    QVERIFY(!texts.contains(QStringLiteral("(noprotocol)")));
    // The last one read comes first.
    QCOMPARE(chat.getEmoticons().constFirst().file(), QString());
    QCOMPARE(chat.getEmoticons().constLast().file(), QStringLiteral("a.gif"));

    // A text of two icons, or two texts differing in case, map to the later picture.
    QCOMPARE(StyleProbe::fileOf(QStringLiteral("VeskNet"), QStringLiteral(":)")), QStringLiteral("moved.gif"));
    QCOMPARE(StyleProbe::fileOf(QStringLiteral("VeskNet"), QStringLiteral(":x")), QStringLiteral("moved.gif"));
    QCOMPARE(StyleProbe::fileOf(QStringLiteral("VeskNet"), QStringLiteral("(v)")), QStringLiteral("b.gif"));
    const QString rx = StyleProbe::pattern(QStringLiteral("VeskNet")).pattern();
    // Although ":)" belongs to two icons, it appears only once as a group in the pattern.
    QCOMPARE(rx.count(QLatin1Char('(') + QRegExp::escape(QStringLiteral(":)")) + QLatin1Char(')')), 1);

    // The chooser offers what the set holds, and nothing only another protocol knows.
    VeskChooseEmoticon *chooser = chat.getEmoticonWidget();
    QVERIFY(chooser);
    // One button per emoticon in the set.
    QCOMPARE(buttons(chooser).size(), chat.getEmoticons().size());
    QStringList tips;
    for (VeskEmoticonButton *button : vesk_constRange(buttons(chooser)))
        tips << button->toolTip();
    QVERIFY(!tips.contains(QStringLiteral("(g)")));
    QVERIFY(tips.contains(QStringLiteral("(v)")));

    // Another renderer of another protocol has its own set; the first keeps its own.
    StyleProbe gadu(nullptr);
    gadu.loadEmoticons(QStringLiteral("gadu"));
    QVERIFY(allTexts(gadu.getEmoticons()).contains(QStringLiteral("(g)")));
    QVERIFY(!allTexts(gadu.getEmoticons()).contains(QStringLiteral("(v)")));
    QVERIFY(allTexts(chat.getEmoticons()).contains(QStringLiteral("(v)")));
    // Each renderer builds its own chooser widget.
    QVERIFY(gadu.getEmoticonWidget() != chat.getEmoticonWidget());
}

void tst_Emoticons::emptyProtocolName()
{
    StyleProbe chat(nullptr);
    chat.loadEmoticons(QString());
    // A pattern is still registered under the empty protocol name.
    QVERIFY(StyleProbe::hasPattern(QString()));
    const QStringList texts = allTexts(chat.getEmoticons());
    QVERIFY(texts.contains(QStringLiteral(":)")));
    QVERIFY(!texts.contains(QStringLiteral("(v)")));
    QVERIFY(!texts.contains(QStringLiteral("(g)")));
    QVERIFY(chat.getEmoticonWidget());

    // An empty name later keeps the renderer's protocol.
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    // Loading with an empty name after a named load reuses the VeskNet protocol instead of
    // resetting it.
    chat.loadEmoticons(QString());
    QCOMPARE(chat.getProtocolName(), QStringLiteral("VeskNet"));
}

void tst_Emoticons::pattern()
{
    const QRegExp rx = VeskMessageText::emoticonPattern(
        {QStringLiteral(":)"), QStringLiteral(":))"), QStringLiteral("*"), QStringLiteral("ht"), QStringLiteral(":P")});
    QCOMPARE(rx.caseSensitivity(), Qt::CaseInsensitive);
    // Each case gives the expected match position and length, or -1 when nothing matches.
    const struct
    {
        const char *text;
        int position;
        int length;
    } cases[] = {
        {"a :)) b", 2, 3}, // the longer text wins
        {"a :) b", 2, 2},
        {"a*b", -1, 0}, // one character is never an emoticon
        {"x http://ht.example/ht", 2, 20}, // the address wins over a text inside it
        {"see :p", 4, 2}, // letter case ignored
        {"mail a.b@c.d now", 5, 7},
        {"1 < 2", 2, 1},
    };
    for (const auto &c : cases) {
        const int at = rx.indexIn(QLatin1String(c.text));
        QCOMPARE(at, c.position);
        // matchedLength is only meaningful after a successful match.
        if (at >= 0)
            QCOMPARE(rx.matchedLength(), c.length);
    }
    // Emoticon texts are literal, whatever characters they hold.
    const QRegExp odd = VeskMessageText::emoticonPattern({QStringLiteral("(.*)")});
    // The text "(.*)" is escaped, so it matches only itself: no match in "abc", and position 1 in
    // "x(.*)".
    QCOMPARE(odd.indexIn(QStringLiteral("abc")), -1);
    QCOMPARE(odd.indexIn(QStringLiteral("x(.*)")), 1);
}

void tst_Emoticons::parseWithoutMatchesIsEscapedText()
{
    // Text that no alternative can match skips the search; the result must be that of the
    // search itself, which a pattern parse does not know (the same, wrapped) always runs.
    const QStringList texts = {QStringLiteral(":)"), QStringLiteral("xD"), QStringLiteral("(Beer)")};
    const QRegExp emoticons = VeskMessageText::emoticonPattern(texts);
    // Keys are lower case while the texts keep their case, so the capitalised message checks the
    // lookup of a match that differs in case from its key.
    const QHash<QString, QString> files = {{QStringLiteral(":)"), QStringLiteral("smile.gif")},
                                           {QStringLiteral("xd"), QStringLiteral("laugh.gif")},
                                           {QStringLiteral("(beer)"), QStringLiteral("beer.gif")}};
    const QStringList messages = {
        QStringLiteral("Message 8 of the long conversation, with a few more words"),
        QStringLiteral("plain \"quoted\" text"),
        QStringLiteral("XD and (BEER) in capitals"),
        QStringLiteral("a :) smile"),
        QStringLiteral("see WWW.example.com or ftp://example.com/x"),
        QStringLiteral("write to a.b@c.d"),
        QStringLiteral("1 < 2 & 'three'\tfour\nfive\\"),
        QStringLiteral("boorgard://save/1"),
        QStringLiteral("an image>/tmp/x.png<image marker"),
        QString(),
    };
    // Runs once with the emoticon pattern and its files, and once with the plain pattern and no
    // files.
    for (const QRegExp *pattern : {&emoticons, &VeskMessageText::plainPattern()}) {
        // Wrapping the pattern in a non-capturing group matches the same text, but gives a pattern
        // string that parse does not recognise, so it always runs the full search and serves as
        // the reference.
        const QRegExp unknown(QStringLiteral("(?:") + pattern->pattern() + QLatin1Char(')'), Qt::CaseInsensitive,
                              QRegExp::RegExp2);
        const QHash<QString, QString> used = pattern == &emoticons ? files : QHash<QString, QString>();
        for (const QString &message : messages) {
            const QString searched = VeskMessageText::parse(message, unknown, used, QStringLiteral(":/e/"), nullptr);
            QCOMPARE(VeskMessageText::parse(message, *pattern, used, QStringLiteral(":/e/"), nullptr), searched);
        }
    }
}

void tst_Emoticons::builtInSet()
{
    useBuiltInEmoticons();
    const QString dir = VeskSettingsManager::getInstance()->getCurrentEmoticonsDir();
    // Built-in themes live in Qt resources, whose paths start with ':'.
    QVERIFY(dir.startsWith(QLatin1Char(':')));
    StyleProbe chat(nullptr);
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    QStringList texts = allTexts(chat.getEmoticons());
    QVERIFY(texts.contains(QStringLiteral(":)")));
    QVERIFY(texts.contains(QStringLiteral("(vesk)")));
    QVERIFY(!texts.contains(QStringLiteral("@}->--")));
    int animated = 0;
    for (const VeskEmoticon &emoticon : vesk_constRange(chat.getEmoticons())) {
        // Every listed picture must exist and be readable under the theme directory.
        QImageReader reader(dir + emoticon.file());
        QVERIFY2(reader.canRead(), qPrintable(emoticon.file()));
        // A picture with more than one frame counts as animated.
        animated += reader.imageCount() > 1 ? 1 : 0;
    }
    QVERIFY(animated >= 2);

    chat.loadEmoticons(QStringLiteral("gadu"));
    texts = allTexts(chat.getEmoticons());
    QVERIFY(texts.contains(QStringLiteral("@}->--")));
    QVERIFY(!texts.contains(QStringLiteral("(vesk)")));
    // The 1x1 placeholder that pictureFallBacks expects for a missing picture.
    QCOMPARE(QImage(QStringLiteral(":/emoticons/empty.gif")).size(), QSize(1, 1));
}

void tst_Emoticons::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    QTest::newRow("malformed") << QByteArray("<emoticons>\n<icon file='a.gif'>\n</emoticons>")
                               << "emoticons.xml.*malformed.*line 3";
    // An empty content means the file is removed rather than written.
    QTest::newRow("missing") << QByteArray() << "cannot read.*emoticons.xml";
}

void tst_Emoticons::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    QFile file(m_dir + QStringLiteral("emoticons.xml"));
    if (content.isEmpty()) {
        QVERIFY(file.remove());
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
    }
    // QTest fails the test if a warning matching this expression is not emitted, so the warning is
    // required as well as silenced.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    StyleProbe chat(nullptr);
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    // A bad or missing file leaves an empty set, yet a chooser with no buttons is still built.
    QVERIFY(chat.getEmoticons().isEmpty());
    QVERIFY(chat.getEmoticonWidget());
    QCOMPARE(buttons(chat.getEmoticonWidget()).size(), 0);
    // Links still have their pattern.
    QRegExp rx = StyleProbe::pattern(QStringLiteral("VeskNet"));
    // The pattern still finds web addresses, here starting at index 3.
    QCOMPARE(rx.indexIn(QStringLiteral("go www.example.org")), 3);
}

void tst_Emoticons::chooserGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("rows");
    // The expected rows fit floor(sqrt(count)) columns: 10 gives 3 columns, so three full rows and
    // one left over; 2 gives 1 column and two rows.
    QTest::newRow("10") << 10 << QList<int>({3, 3, 3, 1});
    QTest::newRow("16") << 16 << QList<int>({4, 4, 4, 4});
    QTest::newRow("2") << 2 << QList<int>({1, 1});
    QTest::newRow("0") << 0 << QList<int>();
}

void tst_Emoticons::chooserGrid()
{
    QFETCH(int, count);
    QFETCH(QList<int>, rows);
    QList<VeskEmoticon> emoticons;
    for (int i = 0; i < count; ++i) {
        emoticons << VeskEmoticon(QStringLiteral("a.gif"), QStringLiteral("pl"));
        // Each text is its index, so a button's place in the grid can be checked against its
        // position in the list.
        emoticons.last().addText(QString::number(i), QStringLiteral("ALL"));
    }
    VeskChooseEmoticon chooser(emoticons, nullptr);
    QVERIFY(chooser.windowFlags() & Qt::Popup);
    QVERIFY(chooser.windowFlags() & Qt::FramelessWindowHint);
    auto *grid = qobject_cast<QGridLayout *>(chooser.layout());
    QVERIFY(grid);
    QList<int> perRow;
    for (int i = 0; i < grid->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Grows the per-row tally as new rows appear.
        while (perRow.size() <= row)
            perRow << 0;
        ++perRow[row];
        // Placed in list order, row by row.
        const int columns = rows.value(0);
        // Example: with 10 emoticons and 3 columns, row 2 column 1 must hold "7".
        QCOMPARE(grid->itemAt(i)->widget()->property("emoticon").toString(), QString::number(row * columns + column));
    }
    QCOMPARE(perRow, rows);
}

void tst_Emoticons::clickInsertsTheFirstText()
{
    VeskEmoticon emoticon(QStringLiteral("a.gif"), QStringLiteral("pl"));
    emoticon.addText(QStringLiteral(":-)"), QStringLiteral("pl"));
    emoticon.addText(QStringLiteral(":)"), QStringLiteral("ALL"));
    // Has no parent, so it is deleted by hand at the end; QPointer shows whether something else
    // deleted it.
    QPointer<VeskChooseEmoticon> chooser = new VeskChooseEmoticon({emoticon}, nullptr);
    QWidget window;
    auto *input = new QTextEdit(&window);
    window.show();
    // The window must be active for the focus check after the click to be meaningful.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    input->setPlainText(QStringLiteral("abcd"));
    QTextCursor cursor = input->textCursor();
    // Selects "bc", which the click replaces.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    input->setTextCursor(cursor);

    chooser->setInput(input);
    chooser->show();
    QVERIFY(chooser->isVisible());
    buttons(chooser).constFirst()->click();
    // The inserted text is ":)", the ALL text that outranks the Polish ":-)".
    QCOMPARE(input->toPlainText(), QStringLiteral("a:)d"));
    QVERIFY(input->hasFocus());
    QVERIFY(!chooser->isVisible());
    // The chooser forgets its input after inserting.
    QCOMPARE(chooser->input(), nullptr);
    // Runs deferred deletions to show that closing hides the chooser without deleting it.
    flushDeletes();
    QVERIFY(chooser);

    // Without an input a click only closes it.
    chooser->show();
    buttons(chooser).constFirst()->click();
    QVERIFY(!chooser->isVisible());
    QCOMPARE(input->toPlainText(), QStringLiteral("a:)d"));
    delete chooser;
}

void tst_Emoticons::hoverAnimates()
{
    VeskEmoticonButton button(nullptr, m_dir + QStringLiteral("a.gif"));
    QCOMPARE(button.file(), m_dir + QStringLiteral("a.gif"));
    // Still image taken before hovering, compared again after the mouse leaves.
    const QImage first = still(button.icon(), button.iconSize());
    QCOMPARE(button.iconSize(), QSize(20, 20));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    // QPointer shows when the button deletes its movie.
    QPointer<QMovie> movie = button.movie();
    QVERIFY(movie);
    QCOMPARE(movie->state(), QMovie::Running);
    // QTRY waits in the event loop until the movie advances and the icon changes.
    QTRY_VERIFY(movie->currentFrameNumber() > 0);
    QTRY_VERIFY(still(button.icon(), button.iconSize()) != first);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    // Leaving deletes the movie at once, without a deferred delete.
    QVERIFY(!movie);
    QCOMPARE(button.movie(), nullptr);
    QCOMPARE(still(button.icon(), button.iconSize()), first);

    // Hovering again starts over from the first frame.
    QCoreApplication::sendEvent(&button, &enter);
    QVERIFY(button.movie());
    // Each hover makes a new movie starting at frame 0 instead of resuming.
    QCOMPARE(button.movie()->currentFrameNumber(), 0);
}

void tst_Emoticons::pictureFallBacks()
{
    VeskEmoticonButton moved(nullptr, m_dir + QStringLiteral("moved.gif"));
    // Asked for moved.gif in the theme directory, the button reports the built-in resource of that
    // name.
    QCOMPARE(moved.file(), QStringLiteral(":/emoticons/moved.gif"));
    QCOMPARE(moved.iconSize(), QSize(20, 20));
    VeskEmoticonButton gone(nullptr, m_dir + QStringLiteral("gone.gif"));
    // A picture found nowhere falls back to the 1x1 empty picture, and the icon size shrinks to
    // match.
    QCOMPARE(gone.file(), QStringLiteral(":/emoticons/empty.gif"));
    QCOMPARE(gone.iconSize(), QSize(1, 1));
}

void tst_Emoticons::reloadReplacesTheChooser()
{
    StyleProbe chat(nullptr);
    StyleProbe other(nullptr);
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    other.loadEmoticons(QStringLiteral("gadu"));
    // QPointers track which chooser gets deleted and when.
    QPointer<VeskChooseEmoticon> old = chat.getEmoticonWidget();
    QPointer<VeskChooseEmoticon> gadu = other.getEmoticonWidget();
    QVERIFY(old);
    // Even a visible chooser is replaced on reload.
    old->show();
    chat.loadEmoticons(QStringLiteral("VeskNet"));
    QVERIFY(chat.getEmoticonWidget());
    QVERIFY(chat.getEmoticonWidget() != old);
    flushDeletes();
    // The old chooser is deleted deferred, so it is gone only after the flush.
    QVERIFY(!old);
    QVERIFY(gadu);
    // The other renderer's chooser is untouched by this renderer's reload.
    QCOMPARE(other.getEmoticonWidget(), gadu.data());

    // The style reload loads this renderer's set again.
    old = chat.getEmoticonWidget();
    // A style reload also replaces the chooser.
    chat.reloadStyle();
    flushDeletes();
    QVERIFY(!old);
    QVERIFY(chat.getEmoticonWidget());

    // Clearing the shared chat state deletes every chooser, including the other renderer's, and
    // leaves this renderer without one.
    VeskStyledChat::clear();
    flushDeletes();
    QVERIFY(!gadu);
    QCOMPARE(chat.getEmoticonWidget(), nullptr);
}

// The moc output must be included because the Q_OBJECT class is declared in this .cpp file.
VESK_TEST_MAIN(tst_Emoticons)
#include "tst_emoticons.moc"
