/*
 * Qt Test suite for the notification pop-up widget and the parser for its theme files. Each test
 * builds pop-ups with popUp. It then reads back the HTML the widget made for title and text,
 * either as plain text through plainText or laid out again by wrongBreaks, so it checks what a
 * user would actually see. Some tests write their own theme with useTheme, which also makes that
 * theme current. init creates a fresh VeskProfileFixture before every test function and cleanup
 * resets it afterwards. Data-driven tests pair a _data function that adds rows with a test that
 * reads them back through QFETCH.
 */
#include "vesktest.h"

#include "veskfield.h"
#include "vesknotifytheme.h"
#include "vesknotifywidget.h"
#include "veskpluginaction.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>
#include <tuple>

namespace {

// Parsing the HTML decodes entities and drops tags, so the result is the text as shown. Pictures
// come back as QChar::ObjectReplacementCharacter and non-breaking spaces as plain spaces.
QString plainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The HTML laid out at the width as the pop-up draws it: the count of its lines, and its
// faults: breaks inside a word (where no line may break) that would have fitted a line of its
// own, and lines wider than the width.
QStringList wrongBreaks(const QString &html, int width, int *lines)
{
    QTextDocument document;
    // Uses the widget's own layout routine, so the lines measured here are the ones the pop-up
    // draws at this width.
    VeskNotifyWidget::layOut(document, html, width);
    // Asking for the size forces a full layout; until then the block layouts may hold no lines to
    // inspect.
    document.size();
    // Usable line width is the width less the margin on both sides; with a margin of 4, a width of
    // 250 leaves 242.
    const qreal room = width - 2 * document.documentMargin();
    QStringList wrong;
    *lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout *layout = block.layout();
        *lines += layout->lineCount();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString shown = text.mid(line.textStart(), line.textLength());
            // Half a pixel absorbs rounding. A line of one character is exempt because a lone
            // glyph cannot be split any further.
            if (line.naturalTextWidth() > room + 0.5 && line.textLength() > 1)
                wrong << QStringLiteral("wider than %1 px: %2").arg(room).arg(shown);
            const int at = line.textStart() + line.textLength();
            // The last line of a block ends at the block's end, so there is no break to judge.
            if (i + 1 == layout->lineCount())
                continue;
            // A position the Unicode line-break rules allow, such as after a space or a hyphen, is
            // a correct break.
            breaks.setPosition(at);
            if (breaks.isAtBoundary())
                continue;
            // The break fell inside a word; find that word's bounds. setPosition is called again
            // because toPreviousBoundary moved the finder.
            const int start = breaks.toPreviousBoundary();
            breaks.setPosition(at);
            const int end = breaks.toNextBoundary();
            // The font of the fragment containing the break wins over the block's format. A bold
            // title is wider than the plain text, and fragment positions are document-absolute,
            // hence block.position() + at.
            QFont font = block.charFormat().font();
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().contains(block.position() + at))
                    font = it.fragment().charFormat().font();
            }
            const QString word = text.mid(start, end - start);
            // Only a word that would have fitted a line on its own counts as a fault; a wider word
            // must be split somewhere.
            if (QFontMetricsF(font).horizontalAdvance(word) <= room)
                wrong << QStringLiteral("inside a word: %1|%2").arg(shown, text.mid(at, end - at));
        }
    }
    return wrong;
}

// Builds an unshown pop-up for one event with no action and no arguments; the title defaults to
// "Title" and the event to info_notify.
std::unique_ptr<VeskNotifyWidget> popUp(const QString &text, const QString &event = "info_notify",
                                        const QString &title = "Title")
{
    return std::make_unique<VeskNotifyWidget>(event, title + text, title, text, QString(), QString(),
                                              VeskPluginAction(), QList<VeskArg>(), true, false, nullptr, QRect());
}

// A theme of the test's own, chosen as the current notification theme.
void useTheme(const QByteArray &file)
{
    // The theme lives in the test folder under the profile's notify themes, next to a copy of the
    // built-in background.
    const QString dir = VeskSettingsManager::getInstance()->getThemesDir() + "notify/test/";
    QDir().mkpath(dir);
    // QFile::copy does not overwrite an existing file, so any older background is removed first.
    QFile::remove(dir + "background.png");
    QFile::copy(":/windows/notify/background.png", dir + "background.png");
    QFile out(dir + "vesk.notify");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    // Choosing "test" in notify_theme and rescanning themes makes the new folder current; the
    // QCOMPARE confirms it resolved to this folder.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), "notify_theme", {"default", "test"}, {}, "test"));
    VeskSettingsManager::getInstance()->readThemes();
    QCOMPARE(VeskSettingsManager::getInstance()->getCurrentNotifyThemeDir(), dir);
}

} // namespace

// Each slot is one test function run by Qt Test; init and cleanup wrap every one of them.
class TestNotifyWidget : public QObject
{
    Q_OBJECT

private slots:
    void builtInTheme();
    void themeValues_data();
    void themeValues();
    void refusedThemes_data();
    void refusedThemes();
    void sizeAndShape();
    void longTexts_data();
    void longTexts();
    void noThemeLiftsTheCap();
    void markupShowsLiterally();
    void entitiesShowLiterally();
    void staysWithinTheScreen_data();
    void staysWithinTheScreen();
    void markers_data();
    void markers();
    void emailLayout();
    void linesBreakBetweenWords_data();
    void linesBreakBetweenWords();
    void overlappingBoxes();
    void singleLineTitle();

private:
    // The profile every test runs against, recreated for each test function.
    std::unique_ptr<VeskProfileFixture> m_profile;

private slots:
    void init() { m_profile = std::make_unique<VeskProfileFixture>(); }
    void cleanup() { m_profile.reset(); }
};

// The shipped theme's values, which the size, shape and layout tests below rely on.
void TestNotifyWidget::builtInTheme()
{
    QCOMPARE(VeskSettingsManager::getInstance()->getCurrentNotifyThemeDir(), QString(":/windows/notify/"));
    const VeskNotifyTheme theme = VeskNotifyTheme::load(":/windows/notify/");
    QCOMPARE(theme.background, QString("background.png"));
    QCOMPARE(QList<int>({theme.cutTop, theme.cutBottom, theme.cutLeft, theme.cutRight}), QList<int>({4, 9, 4, 4}));
    QCOMPARE(theme.iconPosition, QPoint(4, 4));
    QCOMPARE(theme.iconSize, QSize(40, 40));
    QCOMPARE(theme.closeIcon, QString("close.png"));
    QCOMPARE(theme.closePosition, QPoint(237, 4));
    QCOMPARE(theme.nextPosition, QPoint(220, 6));
    QCOMPARE(theme.prevPosition, QPoint(175, 6));
    QCOMPARE(theme.alpha, 0.9);
    QVERIFY(!theme.plainEmail);
    QCOMPARE(theme.titleRect, QRect(45, 3, 130, 40));
    QCOMPARE(theme.textRect, QRect(4, 50, 250, 200));
    QCOMPARE(theme.maxLength, 200);
    QCOMPARE(theme.counterPosition, QPoint(195, 3));
    QCOMPARE(theme.trayOffset, -20);
    QVERIFY(theme.titleStyle.contains("font-weight: bold"));

    for (const char *picture : {"background.png", "close.png", "mail_ico.png", "mail_ico2.png"})
        QVERIFY2(!QImage(QString(":/windows/notify/") + picture).isNull(), picture);
    // The background's 256 pixel width is the pop-up width that sizeAndShape expects.
    QCOMPARE(QImage(":/windows/notify/background.png").size(), QSize(256, 39));
    QCOMPARE(QImage(":/windows/notify/close.png").size(), QSize(16, 16));
    QCOMPARE(QImage(":/windows/notify/mail_ico.png").size(), QSize(37, 28));
    QCOMPARE(QImage(":/windows/notify/mail_ico2.png").size(), QSize(37, 28));
    // The lowest five rows of the background are transparent, the box above is not.
    const QImage background = QImage(":/windows/notify/background.png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(background.pixel(128, 34)), 0);
    QCOMPARE(qAlpha(background.pixel(128, 33)), 255);
    QVERIFY(!QImage(":/windows/icons/writing.png").isNull());
}

void TestNotifyWidget::themeValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRect>("titleRect");
    QTest::addColumn<QRect>("textRect");
    QTest::addColumn<QList<int>>("cut");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("trayOffset");

    // Missing or unusable values fall back to these default boxes.
    const QRect title = VeskNotifyTheme::defaultTitleRect();
    const QRect text = VeskNotifyTheme::defaultTextRect();
    // With no elements at all: default boxes, no cut, a maximum length of 200 and a tray offset of
    // 0.
    QTest::newRow("empty root") << QByteArray("<n/>") << title << text << QList<int>({0, 0, 0, 0}) << 200 << 0;
    // A box of only three numbers, or one of zero width, is ignored and the default is kept.
    QTest::newRow("three numbers and no width fall back")
        << QByteArray("<n><title><rect>1,2,3</rect></title><text><rect>1,2,0,5</rect></text></n>") << title << text
        << QList<int>({0, 0, 0, 0}) << 200 << 0;
    // Extra numbers after the fourth are dropped and spaces around numbers are accepted. A cut of
    // two numbers fills top and bottom and leaves the rest 0, and words where numbers belong read
    // as 0.
    QTest::newRow("boxes, short cut, words") << QByteArray(
        "<n><title><rect>1,2,30,4,99</rect></title><text><rect>5, 6 ,70,8</rect><max_length>many</max_length></text>"
        "<background><cut>3,4</cut></background>"
        "<tray_offset>x</tray_offset></n>") << QRect(1, 2, 30, 4)
                                             << QRect(5, 6, 70, 8) << QList<int>({3, 4, 0, 0}) << 0 << 0;
}

void TestNotifyWidget::themeValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QRect, titleRect);
    QFETCH(QRect, textRect);
    QFETCH(QList<int>, cut);
    QFETCH(int, maxLength);
    QFETCH(int, trayOffset);

    QString error;
    // None of these rows is an error: a bad value falls back quietly and leaves the error message
    // empty.
    const VeskNotifyTheme theme = VeskNotifyTheme::parse(file, &error);
    QCOMPARE(error, QString());
    QCOMPARE(theme.titleRect, titleRect);
    QCOMPARE(theme.textRect, textRect);
    QCOMPARE(QList<int>({theme.cutTop, theme.cutBottom, theme.cutLeft, theme.cutRight}), cut);
    QCOMPARE(theme.maxLength, maxLength);
    QCOMPARE(theme.trayOffset, trayOffset);
}

void TestNotifyWidget::refusedThemes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    // Each row expects its file refused with a message containing the given words.
    QTest::newRow("not well-formed") << QByteArray("<n><alpha>1</n>") << "line 1";
    QTest::newRow("document type") << QByteArray("<!DOCTYPE n [<!ENTITY a \"b\">]><n><alpha>1</alpha></n>")
                                   << "document type";
    // Twenty nested elements exceed the nesting the parser allows.
    QTest::newRow("too deep") << QByteArray("<n>" + QByteArray("<a>").repeated(20) + QByteArray("</a>").repeated(20)
                                            + "<alpha>1</alpha></n>")
                              << "nested deeper";
    // The padding alone is MaxFileSize bytes, so the whole file is larger than the limit.
    QTest::newRow("too large") << QByteArray("<n><alpha>1</alpha>" + QByteArray(VeskNotifyTheme::MaxFileSize, ' ')
                                             + "</n>")
                               << "larger than";
}

void TestNotifyWidget::refusedThemes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    QString message;
    const VeskNotifyTheme theme = VeskNotifyTheme::parse(file, &message);
    QVERIFY2(message.contains(error), qPrintable(message));
    // A refused file leaves alpha at 0.0 while the boxes keep their defaults.
    QCOMPARE(theme.alpha, 0.0);
    QCOMPARE(theme.textRect, VeskNotifyTheme::defaultTextRect());

    // Bytes are Latin-1 whatever the file declares.
    const VeskNotifyTheme latin = VeskNotifyTheme::parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><n><title><style>"
                                                         "caf\xc3\xa9</style></title></n>");
    // The two bytes read as two Latin-1 characters, not as one UTF-8 character, despite the
    // declaration.
    QCOMPARE(latin.titleStyle, QString::fromLatin1("caf\xc3\xa9"));
}

void TestNotifyWidget::sizeAndShape()
{
    // The 35 five-character words make 175 characters, under the 200 cap but long enough to wrap
    // over several lines.
    const auto shortText = popUp("Hello");
    const auto longText = popUp(QString("word ").repeated(35));
    for (VeskNotifyWidget *widget : {shortText.get(), longText.get()}) {
        // The widget width is the background width, the text box starts at the theme's text top of
        // 50, and the height ends 6 pixels below the text box's last row.
        QCOMPARE(widget->width(), 256);
        QCOMPARE(widget->textBox().top(), 50);
        QCOMPARE(widget->height(), widget->textBox().bottom() + 6);
        QCOMPARE(widget->page(0).size(), widget->size());
        // The window's opacity is the theme's alpha of 0.9.
        QVERIFY(qAbs(widget->windowOpacity() - 0.9) < 0.01);
        // The window takes the background's shape: its transparent bottom rows are cut away.
        const QRegion mask = widget->mask();
        QVERIFY(mask.contains(QPoint(128, widget->height() - 10)));
        QVERIFY(!mask.contains(QPoint(128, widget->height() - 1)));
        // The left edge at half height stays in the shape however tall the pop-up grows.
        QVERIFY(mask.contains(QPoint(2, widget->height() / 2)));
    }
    // A longer text makes a taller pop-up.
    QVERIFY(longText->height() > shortText->height());
    // Building a pop-up does not show it.
    QVERIFY(!shortText->isVisible());
}

void TestNotifyWidget::longTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const QString a250(250, 'a');
    // Text is cut at the maximum of 200 characters and "..." is added.
    QTest::newRow("plain, cut at 200") << a250 << QString(200, 'a') + "...";
    // A marker within the kept part ends the text just before it, with no "...".
    QTest::newRow("with a marker, cut before it")
        << QString(100, 'a') + "image>:/windows/notify/close.png<image" + QString(150, 'b') << QString(100, 'a');
    QTest::newRow("marker first") << "image>:/windows/notify/close.png<image" + a250 << QString();
    // The marker itself is long, yet it does not count toward the 200, so the text is kept whole;
    // the test checks this row separately.
    QTest::newRow("markers do not count")
        << QString(190, 'c') + "image>:/windows/notify/" + QString(80, 'x') + ".png<image" << QString();
    // Exactly the maximum is kept as is, with no "...".
    QTest::newRow("exactly 200") << QString(200, 'd') << QString(200, 'd');
    QTest::newRow("a marker past the maximum, cut at the maximum")
        << a250 + "image>:/windows/notify/close.png<image" << QString(200, 'a') + "...";
    // 40 words of five characters make the 200 kept characters, and the late marker is never
    // reached.
    QTest::newRow("megabytes with a marker at the end")
        << QString("word ").repeated(400000) + "image>:/windows/notify/close.png<image"
        << QString("word").repeated(40) + "...";
    QTest::newRow("megabytes of markers") << QString("image>:/windows/notify/close.png<image").repeated(100000)
                                          << QString();
}

void TestNotifyWidget::longTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    const auto widget = popUp(text);
    if (QTest::currentDataTag() == QByteArray("markers do not count")) {
        // Kept whole, its marker made a picture (a missing one, so it draws nothing).
        QVERIFY(widget->textHtml().contains("<img src=':/windows/notify/" + QString(80, 'x') + ".png'>"));
        QVERIFY(plainText(widget->textHtml()).remove(QChar::ObjectReplacementCharacter).startsWith(QString(190, 'c')));
        return;
    }
    // Spaces are removed so that wrapping and word spacing do not affect the comparison; "word "
    // repeated shows as "wordword...".
    QCOMPARE(plainText(widget->textHtml()).remove(' '), shown);
}

void TestNotifyWidget::noThemeLiftsTheCap()
{
    // The theme asks for a huge maximum, yet the text is cut at 1000 characters: 200 words of five
    // characters plus "...".
    useTheme("<n><text><max_length>100000000</max_length></text></n>");
    const auto widget = popUp(QString("word ").repeated(1000));
    QCOMPARE(plainText(widget->textHtml()).remove(' '), QString("word").repeated(200) + "...");
}

void TestNotifyWidget::markupShowsLiterally()
{
    // Tags in both text and title are escaped and show as typed.
    const auto widget = popUp("<b>x</b> & <i>y</i>", "info_notify", "<u>t</u>");
    QCOMPARE(plainText(widget->textHtml()), QString("<b>x</b> & <i>y</i>"));
    QCOMPARE(plainText(widget->titleHtml()), QString("<u>t</u>"));
}

void TestNotifyWidget::entitiesShowLiterally()
{
    // What a peer typed is shown as typed, entity names too.
    const QString text = "Tom &amp; Jerry &lt;b&gt; &#65; \"q\" 'a'";
    // Entities are escaped again, so "&amp;" is shown as "&amp;" and not as "&".
    const auto widget = popUp(text, "info_notify", "Nick &amp; &nbsp; co");
    QCOMPARE(plainText(widget->textHtml()), text);
    QCOMPARE(plainText(widget->titleHtml()), QString("Nick &amp; &nbsp; co"));
}

void TestNotifyWidget::staysWithinTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("theme");

    const QString marker = "image>:/windows/notify/close.png<image";
    // Each row is one long run with no break opportunity, or a theme far larger than any screen.
    QTest::newRow("one unbroken run") << QString(20000, 'W') << QByteArray();
    QTest::newRow("cut before a late marker") << QString(20000, 'W') + marker << QByteArray();
    QTest::newRow("words joined by non-breaking spaces") << QString("Wide\u00a0").repeated(4000) << QByteArray();
    QTest::newRow("entities in a run") << QString("&amp;").repeated(4000) << QByteArray();
    QTest::newRow("theme wider and longer than the screen")
        << QString("word ").repeated(4000) + QString(20000, 'M')
        << QByteArray("<n><alpha>1</alpha><text><rect>4,50,5000,200</rect><max_length>100000</max_length></text>"
                      "<title><rect>45,3,130,40</rect></title></n>");
}

// However long the text or generous the theme, the pop-up fits the screen and shows a
// bounded text.
void TestNotifyWidget::staysWithinTheScreen()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, theme);
    if (!theme.isEmpty())
        useTheme(theme);
    // These settings ask for a pop-up x position far past the right edge, so the position check
    // shows the widget is held on the screen.
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::checkBox(QString(), "tooltip_position", true));
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::spinBox(QString(), "tooltip_x_position", 9999, -9999, 9000));

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A 300-character title with no break point tests the title box as well.
    const auto widget = popUp(text, "message_received_background", QString(300, 'N'));
    QVERIFY2(widget->width() <= screen.width(), qPrintable(QString::number(widget->width())));
    QVERIFY2(widget->height() <= screen.height(), qPrintable(QString::number(widget->height())));
    QVERIFY(widget->textBox().right() < screen.width());
    QVERIFY(widget->titleBox().right() < screen.width());
    // The widget's top row must lie entirely within the available screen area.
    QVERIFY(screen.contains(QRect(widget->pos(), QSize(widget->width(), 1))));
    // The 1003 is the 1000-character cap plus "...".
    QVERIFY(plainText(widget->textHtml()).remove(' ').size() <= 1003);
}

void TestNotifyWidget::markers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");

    // Resource paths in both forms become the built-in picture, and so does a file inside the
    // profile's data folder.
    QTest::newRow("built-in") << ":/windows/notify/close.png" << true;
    QTest::newRow("qrc form") << "qrc/windows/notify/close.png" << true;
    QTest::newRow("inside the data root") << "<root>pic.png" << true;
    // Paths outside the data folder, or climbing out of it with "..", are refused and the marker
    // stays visible text.
    QTest::newRow("outside the data root") << "/etc/hostname" << false;
    QTest::newRow("climbing out of the data root") << "<root>../../../etc/hostname" << false;
    // A quote in the path is refused, so the path can never end the src attribute early.
    QTest::newRow("quote") << ":/windows/notify/close.png' onload='x" << false;
    // The path text holds the end of one marker and the start of another; it must give two
    // pictures, not one marker with a long path.
    QTest::newRow("two markers stay two")
        << ":/windows/notify/close.png<image and image>:/windows/notify/close.png" << true;
}

void TestNotifyWidget::markers()
{
    QFETCH(QString, path);
    QFETCH(bool, picture);

    const QString root = VeskSettingsManager::getInstance()->getVeskDataDir();
    QDir().mkpath(root);
    // A real 4x4 image, so the inside row has a file to point at.
    QImage(4, 4, QImage::Format_ARGB32).save(root + "pic.png");
    path.replace("<root>", root);
    const QString marker = "image>" + path + "<image";

    const auto widget = popUp("see " + marker, "info_notify", "t " + marker);
    for (const QString &html : {widget->textHtml(), widget->titleHtml()}) {
        // Each marker becomes one picture with either the built-in source or a source under the
        // data folder; a refused path gives none.
        QCOMPARE(html.count("<img src=':/windows/notify/close.png'>") + html.count("<img src='" + root),
                 picture ? marker.count("image>") : 0);
        QCOMPARE(plainText(html).contains("image>"), !picture);
    }
}

void TestNotifyWidget::emailLayout()
{
    // For an email event, the first line is bold and set apart from the second by a line break,
    // and the title is set back to normal weight.
    const auto mail = popUp("Sender\nSubject", "email_notify", "1 new");
    QVERIFY(mail->textHtml().contains("<strong>Sender</strong><br />Subject"));
    QVERIFY(mail->titleHtml().contains("<span style='font-weight: normal'>1 new</span>"));

    const auto other = popUp("Sender\nSubject", "info_notify", "1 new");
    QVERIFY(!other->textHtml().contains("<strong>"));

    QFile builtIn(":/windows/notify/vesk.notify");
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    // The copied built-in theme with only its plain_email flag turned on switches both changes
    // off.
    useTheme(builtIn.readAll().replace("<plain_email>false</plain_email>", "<plain_email>true</plain_email>"));
    const auto plain = popUp("Sender\nSubject", "email_notify", "1 new");
    QVERIFY(!plain->textHtml().contains("<strong>"));
    QVERIFY(!plain->titleHtml().contains("font-weight: normal"));
}

void TestNotifyWidget::linesBreakBetweenWords_data()
{
    QTest::addColumn<QString>("text");

    // Each row is used as both title and text and must wrap onto more than one line.
    QTest::newRow("sentence") << QString::fromUtf8("Serwer nie oferuje szyfrowania TLS, którego wymaga to konto "
                                                   "alice@localhost, więc połączenie zostało przerwane.");
    QTest::newRow("words joined by hyphens")
        << QString::fromUtf8("Połączenie-z-serwerem-którego-adres-podano-w-ustawieniach-konta-zostało-przerwane");
    // Wider than the box alone: broken inside.
    QTest::newRow("link") << "see http://example.com/" + QString(120, 'x') + " now";
    QTest::newRow("markup characters in a long run") << "a<" + QString(100, 'y') + ">b & c";
}

// Title and text break their lines between words; inside a word only when the word alone is
// wider than the box, and then no line reaches past it. What was typed is shown as it is.
void TestNotifyWidget::linesBreakBetweenWords()
{
    QFETCH(QString, text);

    // Each tuple pairs what the widget built with the width of its box in the built-in theme: 130
    // for the title and 250 for the text.
    const auto widget = popUp(text, "info_notify", text);
    // The built-in theme's title and text widths.
    for (const auto &[html, box, width] : {std::make_tuple(widget->titleHtml(), widget->titleBox(), 130),
                                           std::make_tuple(widget->textHtml(), widget->textBox(), 250)}) {
        QCOMPARE(plainText(html), text);
        QVERIFY(box.width() <= width);
        int lines = 0;
        const QStringList wrong = wrongBreaks(html, width, &lines);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // More than one line proves the break rules were actually exercised.
        QVERIFY(lines > 1);
    }
}

void TestNotifyWidget::overlappingBoxes()
{
    // The title box reaches into the text box: the text moves below the title's drawn bottom.
    QFile builtIn(":/windows/notify/vesk.notify");
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    // Moving the text box top from 50 to 10 puts it inside the title's box, which spans rows 3 to
    // 42.
    useTheme(builtIn.readAll().replace("<rect>4,50,250,200</rect>", "<rect>4,10,250,200</rect>"));
    const auto widget = popUp("text", "info_notify", "A title long enough to take two lines or more");
    // The text then starts on the row just below the title's drawn bottom, and the height still
    // follows the text box.
    QCOMPARE(widget->textBox().top(), widget->titleBox().bottom() + 1);
    QCOMPARE(widget->height(), widget->textBox().bottom() + 6);
}

void TestNotifyWidget::singleLineTitle()
{
    // The direction override is dropped, while the line break and the control character each
    // become U+FFFD, so the title stays on one line.
    const auto widget = popUp("text", "info_notify", QString("Ev\u202Eil\nname\x01"));
    const QString bad {QChar(QChar::ReplacementCharacter)};
    QCOMPARE(plainText(widget->titleHtml()), QString("Evil" + bad + "name" + bad));
}

VESK_TEST_MAIN(TestNotifyWidget)
#include "tst_notifywidget.moc"
