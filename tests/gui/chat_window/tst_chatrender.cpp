/*
 * Rendering tests for the styled chat renderer over a test theme whose sections carry class names.
 * Each rendered message is therefore a .m element whose second class names the section used. Every
 * test calls setUp, which writes the theme into the profile, builds a new view with a StyleProbe
 * over it, loads the test emoticon set and sets the page variables. The test then adds messages
 * and reads the resulting DOM. The theme comes in two forms that differ only in the body id; the
 * checks tie the id to the renderer's script mode, in which messages are appended, while without
 * it the page is rebuilt, and many tests run both. cleanup clears the renderer's shared state and
 * flushes deferred deletes before the profile goes.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskchatbrowser.h"
#include "veskchattext.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskdisplaytext.h"
#include "veskfield.h"
#include "veskmessagetext.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QTextEdit>
#include <QWebElement>
#include <QWebFrame>

#include <memory>

namespace {

// Every message section wraps its output in an element with class m plus a kind name, which
// kinds() reads back. MY FIRST MESSAGE adds a second element after its div. BUDDY FIRST MESSAGE
// prints every date-time placeholder, separated by bars. The CSS section makes long words wrap.
const char *const Sections =
    "<!--INFO--><div class=\"m INFO\">$$MESSAGE$$</div><!--INFO-->"
    "<!--BUDDY FIRST MESSAGE--><div class=\"m BF\"><b class=\"n\">$$NAME$$</b><i class=\"id\">$$ID$$</i>"
    "<u class=\"t\">$$DATETIME_h$$|$$DATETIME_hh$$|$$DATETIME_m$$|$$DATETIME_mm$$|$$DATETIME_s$$|$$DATETIME_ss$$|"
    "$$DATETIME_d$$|$$DATETIME_dd$$|$$DATETIME_M$$|$$DATETIME_MM$$|$$DATETIME_y$$</u>$$MESSAGE$$</div>"
    "<!--BUDDY FIRST MESSAGE-->"
    "<!--BUDDY MESSAGE--><div class=\"m B\">$$MESSAGE$$</div><!--BUDDY MESSAGE-->"
    "<!--MY FIRST MESSAGE--><div class=\"m MF\"><b class=\"n\">$$NAME$$</b>$$MESSAGE$$</div>"
    "<p class=\"second\">after</p><!--MY FIRST MESSAGE-->"
    "<!--MY MESSAGE--><div class=\"m M\">$$MESSAGE$$</div><!--MY MESSAGE-->"
    "<!--HISTORY BUDDY FIRST MESSAGE--><div class=\"m HBF\">$$MESSAGE$$</div><!--HISTORY BUDDY FIRST MESSAGE-->"
    "<!--HISTORY BUDDY MESSAGE--><div class=\"m HB\">$$MESSAGE$$</div><!--HISTORY BUDDY MESSAGE-->"
    "<!--HISTORY BORDER--><hr class=\"m BORDER\"/><!--HISTORY BORDER-->"
    "<!--CSS-->body { word-wrap: break-word; overflow-wrap: break-word; margin: 0; }<!--CSS-->"
    "<!--END--></body></html><!--END-->";

// The same sections in a page that messages are appended to, or one rebuilt each time.
QString styleText(bool append)
{
    // Only the body id differs between the two forms; setUp checks that the renderer's script mode
    // follows the choice.
    const QString begin = append
        ? QStringLiteral("<!--BEGIN--><html><head><style>$$CSS$$</style></head><body id=\"message_container\">"
                         "<h1 id=\"d\">$$DESCRIPTION$$</h1><!--BEGIN-->")
        : QStringLiteral("<!--BEGIN--><html><head><style>$$CSS$$</style></head><body>"
                         "<h1 id=\"d\">$$DESCRIPTION$$</h1><!--BEGIN-->");
    return begin + QLatin1String(Sections);
}

// A fixed timestamp, so the date-time placeholders give known values. The style defaults to a
// buddy message and the sender to none.
VeskChatMessage line(const QString &text, int style = VeskChatWindow::BuddyMessage, const QString &sender = QString(),
                     const QList<VeskTextFormat> &formats = {})
{
    return VeskChatMessage(text, QDateTime(QDate(2010, 4, 3), QTime(9, 5, 7)), style, sender, formats, true);
}

// What the page shows of a message text without markup: a text past the view's limit
// shows its start and a line saying so.
QString shownText(const QString &text)
{
    // A text within the view's limit is shown whole.
    if (!VeskDisplayText::isShortened(text))
        return text;
    // Otherwise the bounded start, a line break, then the notice and the copy label separated by
    // one space, matching what toPlainText reads from the message span.
    return VeskDisplayText::bounded(text) + "\n" + VeskDisplayText::shortenedNotice(text) + " "
        + VeskDisplayText::copyWholeLabel();
}

} // namespace

class tst_ChatRender : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void text_data();
    void text();
    void runs_data();
    void runs();
    void spanStyle();
    void timeAndPlaceholders();
    void sectionOfTwoElements();
    void collectedMessagesShowAfterOneRebuild_data();
    void collectedMessagesShowAfterOneRebuild();
    void limit_data();
    void limit();
    void hostileText_data();
    void hostileText();
    void shortened_data();
    void shortened();

private:
    // Makes the fixture theme current and a fresh view and renderer over it.
    void setUp(bool append, bool emoticons = true);
    QWebElement document() const { return m_view->page()->mainFrame()->documentElement(); }
    QStringList kinds() const;
    // The newest rendered message, taken as the last .m element in document order.
    QWebElement lastMessage() const { return document().findAll(QStringLiteral(".m")).last(); }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QWidget> m_window;
    VeskChatBrowser *m_view = nullptr;
    std::unique_ptr<StyleProbe> m_chat;
    // Folder of the test emoticon theme, used to turn @E@ into real paths and URLs.
    QString m_emoticonDir;
};

void tst_ChatRender::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    // Installed once per test function; setUp only switches the chat theme.
    m_emoticonDir =
        useEmoticonTheme(m_profile->dataDir(), QStringLiteral("fixture"), QStringLiteral(EMOTICON_FIXTURE_DIR));
}

void tst_ChatRender::cleanup()
{
    m_chat.reset();
    m_window.reset();
    // The renderer's style and emoticon state is static, so it is cleared between tests.
    // flushDeletes then runs any deleteLater requests while the profile still exists.
    VeskStyledChat::clear();
    flushDeletes();
    m_profile.reset();
}

void tst_ChatRender::setUp(bool append, bool emoticons)
{
    // The old renderer goes before its view, which is destroyed when m_window is replaced below.
    m_chat.reset();
    m_window = std::make_unique<QWidget>();
    m_view = new VeskChatBrowser(m_window.get(), new QTextEdit(m_window.get()));
    m_view->resize(400, 300);
    m_window->resize(400, 300);
    m_window->show();
    // Writing the theme also reloads the static style, so this has to come before the renderer is
    // made and before script mode is read.
    useChatTheme(m_profile->dataDir(), QStringLiteral("render"), styleText(append));
    QCOMPARE(StyleProbe::scriptMode(), append);
    m_chat = std::make_unique<StyleProbe>(m_view);
    // Emoticons for this protocol come from the theme that init made current.
    m_chat->loadEmoticons(QStringLiteral("VeskNet"));
    const QString none;
    // The eighth argument fills the page description and the last one is the message limit, 0
    // here; limit and hostileText call this again with their own values.
    m_chat->setVariables(QStringLiteral("me"), QStringLiteral("Me"), none, none, QStringLiteral("you"),
                         QStringLiteral("You"), none, QStringLiteral("about"), emoticons, true, 0);
    // Starts the page again from BEGIN with no messages.
    m_chat->clearMessages();
}

QStringList tst_ChatRender::kinds() const
{
    // The second class of each .m element, such as INFO, BF or MF; an element with a single class
    // would give an empty string.
    QStringList out;
    for (const QWebElement &e : document().findAll(QStringLiteral(".m")))
        out << e.classes().value(1);
    return out;
}

void tst_ChatRender::text_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("emoticons");
    QTest::addColumn<QString>("plain"); // the text the reader sees
    QTest::addColumn<QStringList>("links"); // href, then the link's text
    QTest::addColumn<QStringList>("images"); // src (the emoticon folder as @E@), then title

    const QStringList none;
    // A tab is expected to become eight no-break spaces.
    const QString nbsp8(8, QChar(0xa0));
    QTest::newRow("empty") << "" << true << "" << none << none;
    QTest::newRow("plain words") << "just words" << true << "just words" << none << none;
    QTest::newRow("entities") << "a < b & c > \"d\"" << true << "a < b & c > \"d\"" << none << none;
    QTest::newRow("tab") << "x\ty" << true << "x" + nbsp8 + "y" << none << none;
    QTest::newRow("CR LF") << "a\r\nb" << true << "a\nb" << none << none;
    QTest::newRow("www") << "go www.example.org/p now" << true << "go www.example.org/p now"
                         << QStringList({"http://www.example.org/p", "www.example.org/p"}) << none;
    QTest::newRow("https") << "https://example.org/x?a=1" << true << "https://example.org/x?a=1"
                           << QStringList({"https://example.org/x?a=1", "https://example.org/x?a=1"}) << none;
    QTest::newRow("mail") << "to me@example.org" << true << "to me@example.org"
                          << QStringList({"mailto:me@example.org", "me@example.org"}) << none;
    QTest::newRow("mailto typed") << "mailto:me@example.org" << true << "me@example.org"
                                  << QStringList({"mailto:me@example.org", "me@example.org"}) << none;
    // The & inside the URL is kept as typed and not read as an entity, in the link and in its
    // text.
    QTest::newRow("region in a query") << "http://h.example/?a=1&region=pl" << true << "http://h.example/?a=1&region=pl"
                                       << QStringList(
                                              {"http://h.example/?a=1&region=pl", "http://h.example/?a=1&region=pl"})
                                       << none;
    // Only the opening bracket stays outside; the closing one becomes part of the link.
    QTest::newRow("brackets") << "(see http://h.example/a)" << true << "(see http://h.example/a)"
                              << QStringList({"http://h.example/a)", "http://h.example/a)"}) << none;
    QTest::newRow("ftps stays text") << "ftps://h.example/a" << true << "ftps://h.example/a" << none << none;
    // The longest match wins, so :)) is a single emoticon; emoticons render as images, so their
    // text disappears from the plain text.
    QTest::newRow("longest emoticon") << "x :)) y" << true << "x  y" << none << QStringList({"@E@a.gif", ":))"});
    // Upper-case text still matches an emoticon.
    QTest::newRow("upper case emoticon") << ":X" << true << "" << none << QStringList({"@E@moved.gif", ":X"});
    QTest::newRow("emoticon with <") << "<3" << true << "" << none << QStringList({"@E@d.gif", "<3"});
    QTest::newRow("one character") << "a * b" << true << "a * b" << none << none;
    QTest::newRow("emoticons off") << ":) www.a.org" << false << ":) www.a.org"
                                   << QStringList({"http://www.a.org", "www.a.org"}) << none;
    // An image>…<image marker becomes a picture for a qrc path or a file of the emoticon theme; a
    // drive-letter path stays as text.
    QTest::newRow("marker qrc/") << "image>qrc/windows/icons/avatar.png<image" << true << "" << none
                                 << QStringList({"qrc:/windows/icons/avatar.png", ""});
    QTest::newRow("marker theme file") << "image>@E@b.gif<image" << true << "" << none << QStringList({"@E@b.gif", ""});
    QTest::newRow("marker drive letter") << "image>C:\\pics\\x.png<image" << true << "image>C:\\pics\\x.png<image"
                                         << none << none;
    // A boorgard link turns into a Save link between two line breaks.
    QTest::newRow("robot link") << "boorgard://save/x" << true << "\nSave\n"
                                << QStringList({"boorgard://save/x", "Save"}) << none;
}

void tst_ChatRender::text()
{
    QFETCH(QString, input);
    QFETCH(bool, emoticons);
    QFETCH(QString, plain);
    QFETCH(QStringList, links);
    QFETCH(QStringList, images);
    const QString emoticonUrl = QUrl::fromLocalFile(m_emoticonDir).toString();
    // The input gets the plain folder path and the expected images get the file URL form, since
    // src holds URLs.
    input.replace(QStringLiteral("@E@"), m_emoticonDir);
    for (QString &image : images)
        image.replace(QStringLiteral("@E@"), emoticonUrl);

    setUp(true, emoticons);
    m_chat->addMessage(line(input), true);
    const QWebElement span = lastMessage().findFirst(QStringLiteral("span"));
    QVERIFY(!span.isNull());
    QCOMPARE(span.toPlainText(), plain);
    QStringList gotLinks;
    for (const QWebElement &a : span.findAll(QStringLiteral("a")))
        gotLinks << a.attribute(QStringLiteral("href")) << a.toPlainText();
    QCOMPARE(gotLinks, links);
    QStringList gotImages;
    for (const QWebElement &img : span.findAll(QStringLiteral("img")))
        gotImages << img.attribute(QStringLiteral("src")) << img.attribute(QStringLiteral("title"));
    QCOMPARE(gotImages, images);
    // The CR LF row must give one br and the boorgard row two.
    if (input.contains(QLatin1Char('\n')) || input.startsWith(QLatin1String("boorgard")))
        QCOMPARE(span.findAll(QStringLiteral("br")).count(), input.startsWith(QLatin1String("boorgard")) ? 2 : 1);
}

void tst_ChatRender::runs_data()
{
    QTest::addColumn<bool>("groupChatSetting");
    QTest::addColumn<QStringList>("participants");
    QTest::addColumn<QList<int>>("styles");
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QStringList>("expected");

    const int B = VeskChatWindow::BuddyMessage;
    const int M = VeskChatWindow::MyMessage;
    // Trace of the rows below: 0x10 added to the buddy kind gives the history sections, 0x20 the
    // border, and 8 matches no section, so it adds no element.
    const int I = VeskChatWindow::InfoMessage;
    const QStringList none;
    // With group_chat on, consecutive messages of the same kind use the follow-up section; with it
    // off, every message is a first message.
    QTest::newRow("group_chat on") << true << none << QList<int>({B, B, M, M, B}) << none
                                   << QStringList({"BF", "B", "MF", "M", "BF"});
    QTest::newRow("group_chat off") << false << none << QList<int>({B, B, M, M, B}) << none
                                    << QStringList({"BF", "BF", "MF", "MF", "BF"});
    // History after a live message starts its own run: HBF, then HB.
    QTest::newRow("history after live") << true << none << QList<int>({B, B | 0x10, B | 0x10}) << none
                                        << QStringList({"BF", "HBF", "HB"});
    QTest::newRow("info between") << true << none << QList<int>({B, I, B}) << none << QStringList({"BF", "INFO", "BF"});
    // The unknown kind adds no element but still counts in getMessageCount, which is compared with
    // styles.size().
    QTest::newRow("border and unknown") << true << none << QList<int>({0x20, 8, B}) << none
                                        << QStringList({"BORDER", "BF"});
    // Follow-up only while the sender stays the same: b breaks the run, and a after b starts a new
    // one.
    QTest::newRow("group chat") << true << QStringList({"a", "b"}) << QList<int>({B, B, B, B})
                                << QStringList({"a", "a", "b", "a"}) << QStringList({"BF", "B", "BF", "BF"});
    // Buddy and info bits together render as a buddy first message.
    QTest::newRow("style 5") << true << none << QList<int>({B | I}) << none << QStringList({"BF"});
}

void tst_ChatRender::runs()
{
    QFETCH(bool, groupChatSetting);
    QFETCH(QStringList, participants);
    QFETCH(QList<int>, styles);
    QFETCH(QStringList, senders);
    QFETCH(QStringList, expected);
    // Written before setUp so that the style reload there picks it up; the next check confirms it.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("group_chat"), groupChatSetting));
    for (bool append : {true, false}) {
        setUp(append);
        QCOMPARE(StyleProbe::groupChat(), groupChatSetting);
        for (const QString &id : participants)
            m_chat->addBuddy(id, id.toUpper(), QString());
        for (int i = 0; i < styles.size(); ++i)
            m_chat->addMessage(line(QStringLiteral(":)"), styles.at(i), senders.value(i)), true);
        QCOMPARE(kinds(), expected);
        QCOMPARE(m_chat->getMessageCount(), styles.size());
    }
    // Only the single-message row with both bits set.
    if (styles == QList<int>({VeskChatWindow::BuddyMessage | VeskChatWindow::InfoMessage})) {
        // Parsed with emoticons off.
        QCOMPARE(lastMessage().findAll(QStringLiteral("img")).count(), 0);
        QCOMPARE(lastMessage().findFirst(QStringLiteral("span")).toPlainText(), QStringLiteral(":)"));
    }
}

void tst_ChatRender::spanStyle()
{
    setUp(true);
    VeskTextFormat format;
    format.size = 10;
    format.color = QStringLiteral("#ff0000");
    // Per the expected CSS, 3 gives italic and bold.
    format.style = 3;
    m_chat->addMessage(line(QStringLiteral("x"), 1, QString(), {format}), true);
    QCOMPARE(lastMessage().findFirst(QStringLiteral("span")).attribute(QStringLiteral("style")),
             QStringLiteral("font-size: 10pt;font-style: italic;font-weight: bold;color: #ff0000; ;white-space: "
                            "pre-wrap;"));
    // Per the expected CSS, 4 gives underline only.
    format.style = 4;
    // A family with spaces, an underscore and a hyphen passes through unchanged.
    format.family = QStringLiteral("DejaVu Sans_2-x");
    m_chat->addMessage(line(QStringLiteral("x"), 1, QString(), {format}), true);
    QCOMPARE(lastMessage().findFirst(QStringLiteral("span")).attribute(QStringLiteral("style")),
             QStringLiteral("font-size: 10pt;text-decoration:underline;color: #ff0000;font-family: DejaVu "
                            "Sans_2-x; ;white-space: pre-wrap;"));
    // Without a format, only the pre-wrap rule is left.
    m_chat->addMessage(line(QStringLiteral("x")), true);
    QCOMPARE(lastMessage().findFirst(QStringLiteral("span")).attribute(QStringLiteral("style")),
             QStringLiteral("white-space: pre-wrap;"));
}

void tst_ChatRender::timeAndPlaceholders()
{
    setUp(true);
    // Buddy id and name that look like placeholders, to show that substituted values are not
    // expanded a second time.
    m_chat->addBuddy(QStringLiteral("$$DATETIME_y$$"), QStringLiteral("$$MESSAGE$$"), QString());
    m_chat->addMessage(line(QStringLiteral("say $$NAME$$ and $$ID$$"), 1, QStringLiteral("$$DATETIME_y$$")), true);
    const QWebElement message = lastMessage();
    // Traced from the fixed time: hours 9|09, minutes 5|05, seconds 7|07, day 3|03, month 4|04,
    // then the full year.
    QCOMPARE(message.findFirst(QStringLiteral(".t")).toPlainText(), QStringLiteral("9|09|5|05|7|07|3|03|4|04|2010"));
    QCOMPARE(message.findFirst(QStringLiteral(".n")).toPlainText(), QStringLiteral("$$MESSAGE$$"));
    QCOMPARE(message.findFirst(QStringLiteral(".id")).toPlainText(), QStringLiteral("$$DATETIME_y$$"));
    QCOMPARE(message.findFirst(QStringLiteral("span")).toPlainText(), QStringLiteral("say $$NAME$$ and $$ID$$"));

    // A sender never added shows its id as its name.
    m_chat->addMessage(line(QStringLiteral("hi"), 1, QStringLiteral("stranger")), true);
    QCOMPARE(lastMessage().findFirst(QStringLiteral(".n")).toPlainText(), QStringLiteral("stranger"));
}

void tst_ChatRender::sectionOfTwoElements()
{
    setUp(true);
    m_chat->addMessage(line(QStringLiteral("it's"), VeskChatWindow::MyMessage), true);
    // MY FIRST MESSAGE yields two top-level elements, and the second must follow the message div
    // as its sibling.
    const QWebElement message = document().findFirst(QStringLiteral(".MF"));
    QCOMPARE(message.findFirst(QStringLiteral("span")).toPlainText(), QStringLiteral("it's"));
    QCOMPARE(message.nextSibling().classes(), QStringList({QStringLiteral("second")}));
}

void tst_ChatRender::collectedMessagesShowAfterOneRebuild_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("append") << true;
    QTest::newRow("rebuild") << false;
}

void tst_ChatRender::collectedMessagesShowAfterOneRebuild()
{
    QFETCH(bool, append);
    setUp(append);
    // One message is shown at once so that the page exists before collecting starts.
    m_chat->addMessage(line(QStringLiteral("shown"), VeskChatWindow::InfoMessage), true);
    // The spy is attached after the first message, so only the rebuild's load is counted.
    QSignalSpy loads(m_view, &QWebView::loadFinished);
    // Passing false collects the message without showing it yet.
    m_chat->addMessage(line(QStringLiteral("it's one")), false);
    m_chat->addMessage(line(QStringLiteral("two")), false);
    QCOMPARE(kinds(), QStringList({"INFO"}));
    // While messages are being collected, the view has painting turned off until reloadHtml.
    QVERIFY(!m_view->updatesEnabled());
    m_chat->reloadHtml();
    QVERIFY(m_view->updatesEnabled());
    QCOMPARE(kinds(), QStringList({"INFO", "BF", "B"}));
    QCOMPARE(lastMessage().previousSibling().findFirst(QStringLiteral("span")).toPlainText(),
             QStringLiteral("it's one"));
    // Exactly one page load for the rebuild, in both modes.
    QTRY_COMPARE(loads.size(), 1);
}

void tst_ChatRender::limit_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("append") << true;
    QTest::newRow("rebuild") << false;
}

void tst_ChatRender::limit()
{
    QFETCH(bool, append);
    setUp(append);
    const QString none;
    // A limit of 3 with all other strings empty; clearMessages then restarts the page under the
    // new variables.
    m_chat->setVariables(none, QStringLiteral("Me"), none, none, none, none, none, none, true, true, 3);
    m_chat->clearMessages();
    for (int i = 1; i <= 5; ++i)
        m_chat->addMessage(line(QString::number(i), VeskChatWindow::MyMessage), true);
    QStringList texts;
    for (const QWebElement &e : document().findAll(QStringLiteral(".m span")))
        texts << e.toPlainText();
    // Five added with a limit of 3: messages 1 and 2 are removed, and 3 to 5 stay.
    QCOMPARE(texts, QStringList({"3", "4", "5"}));
    // The first message's second element went with it.
    QCOMPARE(document().findAll(QStringLiteral(".second")).count(), 0);

    // Collected ones count too.
    m_chat->addMessage(line(QStringLiteral("6"), VeskChatWindow::MyMessage), false);
    m_chat->addMessage(line(QStringLiteral("7"), VeskChatWindow::MyMessage), false);
    m_chat->reloadHtml();
    texts.clear();
    for (const QWebElement &e : document().findAll(QStringLiteral(".m span")))
        texts << e.toPlainText();
    // Collected messages count toward the limit: after the rebuild, 5, 6 and 7 remain.
    QCOMPARE(texts, QStringList({"5", "6", "7"}));
}

void tst_ChatRender::hostileText_data()
{
    QTest::addColumn<QString>("payload");
    // Markup, script URLs, CSS url() values, entity forms and marker tricks; each row is named
    // after its payload.
    const char *const corpus[] = {
        "<script>alert(1)</script>",
        "<img src=x onerror=alert(1)>",
        "\"><svg onload=alert(1)>",
        "javascript:alert(1)",
        "<a href=\"javascript:alert(1)\">x</a>",
        "data:text/html;base64,PHNjcmlwdD4=",
        "<div style=\"background:url(http://h.invalid/a)\">",
        "red;background:url(http://h.invalid/b)",
        "x;background:url(http://h.invalid/c)",
        "&lt;script&gt;",
        "&#60;b&#62;",
        "&#x6A;avascript:",
        "image>x\" onerror=\"alert(1)<image",
        "image>/etc/passwd<image",
        "image>http://h.invalid/p.png<image",
        "http://a/\"onmouseover=\"x",
        "boorgard://save/x\"><b>",
        "<meta http-equiv=\"refresh\" content=\"0;url=http://h.invalid\">",
        "<base href=\"http://h.invalid/\"><link rel=stylesheet href=\"http://h.invalid/s\">",
        "<style>body{background:url(http://h.invalid/d)}</style><iframe src=\"http://h.invalid\"></iframe>",
        "<object data=x></object><embed src=x><form action=http://h.invalid><input></form>",
    };
    for (const char *payload : corpus)
        QTest::newRow(payload) << QString::fromUtf8(payload);
    // Far past the view limit, so the shortening path is exercised.
    QTest::newRow("long word") << QString(100000, QLatin1Char('w'));
    QTest::newRow("long URL") << QStringLiteral("http://h.example/") + QString(100000, QLatin1Char('u'));
}

void tst_ChatRender::hostileText()
{
    QFETCH(QString, payload);
    VeskTextFormat format;
    format.size = 10;
    // The payload also goes in as colour and font family, reaching the span's style attribute.
    format.color = payload;
    format.family = payload;
    // File URL of the profile data folder; every image must come from there or from qrc.
    const QString dataUrl = QUrl::fromLocalFile(m_profile->dataDir()).toString();

    // The long ones only as message text: laying out a 100,000-character word is slow.
    const QString meta = payload.size() > 1000 ? QStringLiteral("peer") : payload;
    for (bool append : {true, false}) {
        setUp(append);
        const QString none;
        m_chat->setVariables(none, QStringLiteral("Me"), none, none, none, none, none, meta, true, true, 0);
        m_chat->clearMessages();
        m_chat->addBuddy(meta, meta, QString());
        m_chat->addMessage(line(payload, VeskChatWindow::BuddyMessage, meta, {format}), true);
        // One collected message between two shown ones, so reloadHtml has to render it as well.
        m_chat->addMessage(line(QStringLiteral("collected"), VeskChatWindow::BuddyMessage, meta), false);
        m_chat->addMessage(line(meta, VeskChatWindow::MyMessage, meta, {format}), true);
        m_chat->reloadHtml();

        const QWebElement doc = document();
        // Description, name and id all show the value as text, not as markup.
        QCOMPARE(doc.findFirst(QStringLiteral("#d")).toPlainText(), meta);
        QCOMPARE(doc.findFirst(QStringLiteral(".n")).toPlainText(), meta);
        QCOMPARE(doc.findFirst(QStringLiteral(".id")).toPlainText(), meta);
        const QWebElementCollection spans = doc.findAll(QStringLiteral(".m > span"));
        // Three message spans: the payload, the collected one and the own message.
        QCOMPARE(spans.count(), 3);
        // A boorgard payload renders as a link with its own text, so its plain text is not
        // compared.
        if (!payload.startsWith(QLatin1String("boorgard"))) {
            QCOMPARE(spans.at(0).toPlainText(), shownText(payload));
            QCOMPARE(spans.at(2).toPlainText(), meta);
        }
        for (const char *tag : {"script", "iframe", "object", "embed", "meta", "link", "form", "base", "svg"})
            QVERIFY2(doc.findAll(QLatin1String(tag)).count() == 0, tag);
        // Only the theme's own style element.
        QCOMPARE(doc.findAll(QStringLiteral("style")).count(), 1);
        // Every element is walked: no event-handler attribute, no url() in a style, no link
        // outside the allowed kinds.
        for (const QWebElement &e : doc.findAll(QStringLiteral("*"))) {
            for (const QString &attribute : vesk_constRange(e.attributeNames()))
                QVERIFY2(!attribute.startsWith(QLatin1String("on"), Qt::CaseInsensitive), qPrintable(attribute));
            QVERIFY(!e.attribute(QStringLiteral("style")).contains(QLatin1String("url(")));
            // Besides the safe kinds, only the view's own link copying a shortened message.
            if (e.hasAttribute(QStringLiteral("href")))
                QVERIFY(vesk_chatLinkAllowed(QUrl(e.attribute(QStringLiteral("href"))))
                        || (e.parent().hasClass(QStringLiteral("shortened"))
                            && QUrl(e.attribute(QStringLiteral("href"))).scheme() == QLatin1String("wholemessage")));
            if (e.tagName() == QLatin1String("IMG")) {
                const QString src = e.attribute(QStringLiteral("src"));
                // Images only from qrc or the profile data folder, which holds the emoticon theme.
                QVERIFY2(src.startsWith(QLatin1String("qrc:")) || src.startsWith(dataUrl), qPrintable(src));
            }
        }
        // Nothing in the page tried to fetch a blocked resource.
        QCOMPARE(m_view->refusedRequests(), 0);
        // No horizontal scrolling, so long words and URLs wrap.
        QCOMPARE(m_view->page()->mainFrame()->scrollBarMaximum(Qt::Horizontal), 0);
    }
}

void tst_ChatRender::shortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown"); // UTF-16 units of the text on the page; -1 for all

    // ViewLimit counts UTF-16 units, as the shown column does.
    const int limit = VeskDisplayText::ViewLimit;
    // Enough digits to cut any length up to limit + 10.
    const QString digits = QStringLiteral("0123456789").repeated(limit / 10 + 1);
    QTest::newRow("at the limit") << digits.left(limit) << -1;
    QTest::newRow("one over") << digits.left(limit + 1) << limit;
    // limit - 1 digits, then a surrogate pair occupying units limit - 1 and limit. Cutting at
    // limit would split it, so the start ends one unit short.
    QTest::newRow("a pair across the cut") << digits.left(limit - 1) + QStringLiteral("\U0001F600tail") << limit - 1;
    // Several megabytes with markup, an emoticon and a URL; only the start is rendered.
    QTest::newRow("megabytes") << QStringLiteral("<b>start</b> :) www.example.org ")
            + QStringLiteral("words and more words\n").repeated(200000)
                                 << limit;
}

void tst_ChatRender::shortened()
{
    QFETCH(QString, text);
    QFETCH(int, shown);

    setUp(true);
    m_chat->addMessage(line(text), true);
    const QWebElement span = lastMessage().findFirst(QStringLiteral("span"));
    const QWebElement notice = span.findFirst(QStringLiteral("span.shortened"));
    // The renderer keeps the message whole.
    QCOMPARE(m_chat->getRenderedMessages().last().text, text);
    if (shown < 0) {
        QVERIFY(notice.isNull());
        QCOMPARE(span.toPlainText(), text);
        return;
    }
    // The start, escaped and formatted as any message, then the line saying so.
    const QWebElement copy = notice.findFirst(QStringLiteral("a"));
    // The notice span holds the notice and the copy label, separated by one space.
    QCOMPARE(notice.toPlainText(), VeskDisplayText::shortenedNotice(text) + " " + VeskDisplayText::copyWholeLabel());
    QCOMPARE(copy.toPlainText(), VeskDisplayText::copyWholeLabel());
    // The notice gives the full length in the locale's number format.
    QVERIFY(VeskDisplayText::shortenedNotice(text).contains(QLocale().toString(text.size())));
    // The <b> in the text was escaped, so no b element exists.
    QCOMPARE(span.findAll(QStringLiteral("b")).count(), 0);
    QString start = span.toPlainText();
    // Removes the notice and the line break before it, leaving only the shown start.
    start.chop(notice.toPlainText().size() + 1);
    QString expected = text.left(shown);
    expected.remove(QLatin1Char(':')).remove(QLatin1Char(')')); // the emoticon is a picture
    QCOMPARE(start, expected);

    // The link copies the whole message, and nothing is opened outside.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Emitting linkClicked directly runs the view's handling of the copy link without a mouse
    // click.
    emit m_view->linkClicked(QUrl(copy.attribute(QStringLiteral("href"))));
    QCOMPARE(QApplication::clipboard()->text(), text);
    // An emptied page lets the kept texts go; with no archive to read from, the link says so.
    m_chat->clearMessages();
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    emit m_view->linkClicked(QUrl(copy.attribute(QStringLiteral("href"))));
    // Clipboard unchanged, and exactly one message box, titled with the copy label.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, VeskDisplayText::copyWholeLabel());
}

VESK_TEST_MAIN(tst_ChatRender)
#include "tst_chatrender.moc"
