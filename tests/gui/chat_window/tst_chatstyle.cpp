/*
 * Tests the chat style renderer against small themes that useChatTheme writes into a fresh
 * profile's data directory, read back through StyleProbe. The tests cover how named sections are
 * cut from the style text and which missing ones borrow another, how variables, palette colours
 * and the theme path are substituted, and how the END pattern and avatar blocks behave. Other
 * tests check that substituted values land in a web page as plain text, that styled chats register
 * and unregister themselves, and that VeskChatMessage copies stay independent.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskchatmessage.h"
#include "veskchattext.h"
#include "veskchatwindow.h"
#include "veskfield.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"

#include <QFile>
#include <QPalette>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>

#include <memory>

class tst_ChatStyle : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function, so each one starts with its own profile and
    // settings that no earlier test has touched.
    void init();
    // Destroys the profile before the next init builds a new one, so themes and settings written
    // by one test never reach the next.
    void cleanup();
    void sections_data();
    void sections();
    void builtInTheme();
    void themeAddress();
    void endPattern();
    void avatarBlocks();
    void variablesAreTextInThePage();
    void variablesAgain();
    void unreadableStyleKeepsTheLastOne();
    void registry();
    void chatMessageCopies();

private:
    std::unique_ptr<VeskProfileFixture> m_profile;
};

void tst_ChatStyle::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
}

void tst_ChatStyle::cleanup()
{
    m_profile.reset();
}

// Each row gives a style text, the section asked for, and the text expected back. The rows cover
// line joining, stray or surplus markers, fall-backs between sections, and substitution.
void tst_ChatStyle::sections_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");

    // Read once here, so the expected colour names match the palette the application holds while
    // the test runs.
    const QPalette palette = QGuiApplication::palette();
    QTest::newRow("several lines become one") << "<!--INFO-->\r\n  <div>\n x  y\n</div>  \n<!--INFO-->"
                                              << "INFO"
                                              << "<div> x  y</div>";
    // With a single marker, the section runs from it to the end of the text, and the trailing
    // newline is dropped.
    QTest::newRow("one marker: the rest") << "junk<!--INFO-->rest\n"
                                          << "INFO"
                                          << "rest";
    QTest::newRow("one marker at the start") << "<!--INFO-->rest"
                                             << "INFO"
                                             << "";
    // Only the outer two markers bound the section; the inner one stays as text.
    QTest::newRow("three markers") << "<!--INFO-->a<!--INFO-->b<!--INFO-->"
                                   << "INFO"
                                   << "a<!--INFO-->b";
    QTest::newRow("absent") << "<!--BEGIN-->b<!--BEGIN-->"
                            << "END"
                            << "";
    // PUBDIR, the first and history variants of my message, and history buddy first all borrow
    // another section when their own is absent. Plain buddy message and its history form do not
    // borrow buddy first.
    QTest::newRow("pubdir takes info") << "<!--INFO-->i<!--INFO-->"
                                       << "PUBDIR"
                                       << "i";
    const QString mine = QStringLiteral("<!--MY MESSAGE-->m<!--MY MESSAGE-->");
    QTest::newRow("my first takes my") << mine << "MY FIRST MESSAGE"
                                       << "m";
    QTest::newRow("history my takes my") << mine << "HISTORY MY MESSAGE"
                                         << "m";
    QTest::newRow("history my first takes my") << mine << "HISTORY MY FIRST MESSAGE"
                                               << "m";
    const QString first = QStringLiteral("<!--BUDDY FIRST MESSAGE-->f<!--BUDDY FIRST MESSAGE-->");
    QTest::newRow("buddy stays empty") << first << "BUDDY MESSAGE"
                                       << "";
    QTest::newRow("history buddy stays empty") << first << "HISTORY BUDDY MESSAGE"
                                               << "";
    QTest::newRow("history buddy first takes first") << first << "HISTORY BUDDY FIRST MESSAGE"
                                                     << "f";
    const QString buddy = QStringLiteral("<!--BUDDY MESSAGE-->b<!--BUDDY MESSAGE-->");
    QTest::newRow("history buddy first via first") << buddy << "HISTORY BUDDY FIRST MESSAGE"
                                                   << "b";
    QTest::newRow("css into begin") << "<!--CSS-->p{}<!--CSS--><!--BEGIN--><style>$$CSS$$</style><!--BEGIN-->"
                                    << "BEGIN"
                                    << "<style>p{}</style>";
    // HISTORY BORDER has no fall-back, so an INFO section does not stand in for it.
    QTest::newRow("no fall-back for border") << "<!--INFO-->i<!--INFO-->"
                                             << "HISTORY BORDER"
                                             << "";
    QTest::newRow("text size") << "<!--INFO-->$$TEXT_SIZE$$<!--INFO-->"
                               << "INFO"
                               << "12px";
    // The palette names are written without dollar signs and are still replaced, by the colour
    // names of text, highlighted text and links.
    QTest::newRow("palette") << "<!--INFO-->TEXT_COLOR HIGHLIGHT_TEXT_COLOR LINK_COLOR<!--INFO-->"
                             << "INFO"
                             << palette.color(QPalette::Text).name() + QLatin1Char(' ')
            + palette.color(QPalette::HighlightedText).name() + QLatin1Char(' ') + palette.color(QPalette::Link).name();
    QTest::newRow("theme path of a folder") << "<!--INFO-->$$THEME_PATH$$x.png<!--INFO-->"
                                            << "INFO"
                                            << "@DIR@x.png";
    // Variables inside a search section are left as they are.
    QTest::newRow("search sections") << "<!--SEARCH BEGIN-->$$NAME$$<!--SEARCH BEGIN-->"
                                     << "SEARCH BEGIN"
                                     << "$$NAME$$";
}

// The fixture theme must sit inside the profile's data directory; the @DIR@ placeholder in a row
// becomes that directory as a file URL.
void tst_ChatStyle::sections()
{
    QFETCH(QString, style);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    const QString dir = useChatTheme(m_profile->dataDir(), QStringLiteral("fixture"), style);
    QVERIFY(dir.startsWith(m_profile->dataDir()));
    // A row holding a literal "@DIR@" would be changed too; none of the rows does.
    expected.replace(QStringLiteral("@DIR@"), QUrl::fromLocalFile(dir).toString());
    QCOMPARE(StyleProbe::section(section), expected);
}

// The built-in theme lives in the resources, so its directory starts with ':', and its page runs
// in script mode.
void tst_ChatStyle::builtInTheme()
{
    useBuiltInChatTheme();
    QVERIFY(VeskSettingsManager::getInstance()->getCurrentChatThemeDir().startsWith(QLatin1Char(':')));
    QVERIFY(StyleProbe::scriptMode());
    QVERIFY(StyleProbe::section(QStringLiteral("BEGIN")).contains(QLatin1String("id=\"message_container\"")));
    QVERIFY(!StyleProbe::section(QStringLiteral("INFO")).isEmpty());
    QCOMPARE(StyleProbe::section(QStringLiteral("PUBDIR")), StyleProbe::section(QStringLiteral("INFO")));
    QVERIFY(StyleProbe::section(QStringLiteral("SEARCH BEGIN")).isEmpty());
    QVERIFY(!StyleProbe::section(QStringLiteral("HISTORY BORDER")).isEmpty());
    QVERIFY(StyleProbe::section(QStringLiteral("BEGIN")).contains(QLatin1String("word-wrap: break-word")));
    QVERIFY(StyleProbe::section(QStringLiteral("BEGIN")).contains(QLatin1String("12px")));

    // A layout without a message container rebuilds the page.
    useChatTheme(m_profile->dataDir(), QStringLiteral("plain"),
                 QStringLiteral("<!--BEGIN--><body id='message_container'><!--BEGIN-->"));
    QVERIFY(!StyleProbe::scriptMode());

    // A font size of 2147483647, with 15 as the last bound given to the field, is expected to
    // render as 15px rather than as the raw number.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::spinBox(QString(), QStringLiteral("chat_font_size"), 2147483647, 0, 15));
    useChatTheme(m_profile->dataDir(), QStringLiteral("plain"), QStringLiteral("<!--INFO-->$$TEXT_SIZE$$<!--INFO-->"));
    QCOMPARE(StyleProbe::section(QStringLiteral("INFO")), QStringLiteral("15px"));
}

void tst_ChatStyle::themeAddress()
{
    // A resource path becomes a qrc: address; a local path becomes a file URL, with the space
    // encoded as %20.
    QCOMPARE(vesk_chatThemeAddress(QStringLiteral(":/windows/chat/")), QStringLiteral("qrc:/windows/chat/"));
    QCOMPARE(vesk_chatThemeAddress(QStringLiteral("/data/my themes/chat/x/")),
             QStringLiteral("file:///data/my%20themes/chat/x/"));
}

// The END section loses its newline when read. The pattern built from it removes those closing
// tags from a page.
void tst_ChatStyle::endPattern()
{
    useChatTheme(m_profile->dataDir(), QStringLiteral("end"),
                 QStringLiteral("<!--END--></div>\n</body></html><!--END-->"));
    QCOMPARE(StyleProbe::section(QStringLiteral("END")), QStringLiteral("</div></body></html>"));
    const QRegExp rx = StyleProbe::endPattern();
    // Judging by these cases, one blank or tab between the tags still matches, two spaces do not,
    // and letter case must match exactly.
    const struct
    {
        const char *page;
        const char *expected;
    } cases[] = {
        {"x</div></body></html>y", "xy"},
        {"x</div> </body>\t</html>y", "xy"},
        {"x</div>  </body></html>y", "x</div>  </body></html>y"},
        {"x</DIV></body></html>y", "x</DIV></body></html>y"},
    };
    for (const auto &c : cases)
        QCOMPARE(QString::fromLatin1(c.page).remove(rx), QString::fromLatin1(c.expected));

    // An END without tags removes nothing.
    useChatTheme(m_profile->dataDir(), QStringLiteral("end"), QStringLiteral("<!--END-->bye<!--END-->"));
    // No text is removed even though "bye" appears in the page.
    QCOMPARE(QStringLiteral("a bye b").remove(StyleProbe::endPattern()), QStringLiteral("a bye b"));
}

// The last three arguments of setVariables are two flags and a number; here only the second flag
// changes between the two calls.
void tst_ChatStyle::avatarBlocks()
{
    useChatTheme(m_profile->dataDir(), QStringLiteral("avatars"),
                 QStringLiteral("<!--BEGIN-->a<AVATAR_ENABLED>b</AVATAR_ENABLED>c<AVATAR_DISABLED>d</AVATAR_DISABLED>e"
                                "<avatar_enabled>f</Avatar_Enabled>g<!--BEGIN-->"));
    StyleProbe chat(nullptr);
    const QString none;
    // First call: the content of the enabled block stays without its markers, the disabled block
    // goes entirely, and the lower-case markers remain as text.
    chat.setVariables(none, none, none, none, none, none, none, none, true, true, 0);
    QCOMPARE(chat.head(), QStringLiteral("abce<avatar_enabled>f</Avatar_Enabled>g"));
    chat.setVariables(none, none, none, none, none, none, none, none, true, false, 0);
    // Dropped blocks are found in any letter case; kept markers only in their own.
    QCOMPARE(chat.head(), QStringLiteral("acdeg"));
}

// Every substituted value must appear in the page as text. The name carries markup, the id looks
// like another variable, the avatar path has a space and an ampersand, and the description has a
// tag.
void tst_ChatStyle::variablesAreTextInThePage()
{
    useChatTheme(m_profile->dataDir(), QStringLiteral("vars"),
                 QStringLiteral("<!--BEGIN--><html><body><div id=\"n\">$$NAME$$</div><div id=\"i\">$$ID$$</div>"
                                "<div id=\"d\">$$DESCRIPTION$$</div><img id=\"a\" src=\"$$AVATAR$$\" /><!--BEGIN-->"
                                "<!--END--><p id=\"e\">$$NAME$$</p></body></html><!--END-->"));
    QWebView view;
    StyleProbe chat(&view);
    const QString name = QStringLiteral("\"><img src=x onerror=alert(1)>");
    const QString id = QStringLiteral("$$DESCRIPTION$$");
    const QString none;
    chat.setVariables(QStringLiteral("me"), QStringLiteral("Me"), none, none, id, name,
                      QStringLiteral("/tmp/a b&c.png"), QStringLiteral("desc <i>"), true, true, 0);
    // The spy exists before the load starts; checking isEmpty first covers a load that finishes
    // before wait is called.
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    chat.clearMessages();
    QVERIFY(!loaded.isEmpty() || loaded.wait());

    const QWebElement doc = view.page()->mainFrame()->documentElement();
    QCOMPARE(doc.findFirst(QStringLiteral("#n")).toPlainText(), name);
    QCOMPARE(doc.findFirst(QStringLiteral("#e")).toPlainText(), name);
    // The id's "$$DESCRIPTION$$" is not substituted a second time.
    QCOMPARE(doc.findFirst(QStringLiteral("#i")).toPlainText(), id);
    QCOMPARE(doc.findFirst(QStringLiteral("#d")).toPlainText(), QStringLiteral("desc <i>"));
    // Only the avatar's own img exists, so the markup in the name was never parsed.
    QCOMPARE(doc.findAll(QStringLiteral("img")).count(), 1);
    QCOMPARE(doc.findAll(QStringLiteral("i")).count(), 0);
    QCOMPARE(doc.findFirst(QStringLiteral("#a")).attribute(QStringLiteral("src")),
             QStringLiteral("file:///tmp/a%20b&c.png"));

    // Without an avatar the page shows the main theme's default one.
    chat.setVariables(none, none, none, none, none, none, none, none, true, true, 0);
    // With the avatar empty, the BEGIN text points at the default picture in the resources.
    QVERIFY(chat.begin().contains(QLatin1String("src=\"qrc:/windows/icons/avatar.png\"")));
}

// A second setVariables replaces the first values, and neither call counts as a message. The blank
// page loaded first lets the load started by clearMessages be seen.
void tst_ChatStyle::variablesAgain()
{
    useChatTheme(m_profile->dataDir(), QStringLiteral("vars"),
                 QStringLiteral("<!--BEGIN--><html><body><div id=\"n\">$$NAME$$</div><!--BEGIN-->"
                                "<!--END--></body></html><!--END-->"));
    QWebView view;
    StyleProbe chat(&view);
    QCOMPARE(chat.getMessageCount(), 0);
    const QString none;
    chat.setVariables(none, none, none, none, none, QStringLiteral("first"), none, none, true, true, 0);
    chat.setVariables(none, none, none, none, none, QStringLiteral("second"), none, none, true, true, 0);
    QCOMPARE(chat.getMessageCount(), 0);
    QVERIFY(loadPage(&view, QString()));
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    chat.clearMessages();
    QVERIFY(!loaded.isEmpty() || loaded.wait());
    QCOMPARE(view.page()->mainFrame()->findFirstElement(QStringLiteral("#n")).toPlainText(), QStringLiteral("second"));

    // Reloading with nothing collected keeps the page and turns painting back on.
    view.setUpdatesEnabled(false);
    loaded.clear();
    chat.reloadHtml();
    QVERIFY(!loaded.isEmpty() || loaded.wait());
    QVERIFY(view.updatesEnabled());
    QCOMPARE(view.page()->mainFrame()->findFirstElement(QStringLiteral("#n")).toPlainText(), QStringLiteral("second"));

    // A renderer without a view has nothing to do.
    StyleProbe headless(nullptr);
    headless.setVariables(none, none, none, none, none, none, none, none, true, true, 0);
    headless.clearMessages();
    headless.reloadHtml();
    headless.hideWindow();
}

// The style file is deleted after it has been read. Reloading then keeps the sections read
// earlier, including INFO standing in for PUBDIR.
void tst_ChatStyle::unreadableStyleKeepsTheLastOne()
{
    const QString dir =
        useChatTheme(m_profile->dataDir(), QStringLiteral("gone"), QStringLiteral("<!--INFO-->kept<!--INFO-->"));
    QCOMPARE(StyleProbe::section(QStringLiteral("INFO")), QStringLiteral("kept"));
    QVERIFY(QFile::remove(dir + QStringLiteral("chat.style")));
    StyleProbe chat(nullptr);
    chat.reloadStyle();
    QCOMPARE(StyleProbe::section(QStringLiteral("INFO")), QStringLiteral("kept"));
    QCOMPARE(StyleProbe::section(QStringLiteral("PUBDIR")), QStringLiteral("kept"));
}

// Each live StyleProbe appears once in the registry. A copy made with the copy constructor adds no
// entry, and neither does an assignment, yet both take over the begin text.
void tst_ChatStyle::registry()
{
    const int before = VeskStyledChat::getStyledChats().size();
    auto first = std::make_unique<StyleProbe>(nullptr);
    {
        StyleProbe second(nullptr);
        QCOMPARE(VeskStyledChat::getStyledChats().size(), before + 2);
        const QString none;
        second.setVariables(QStringLiteral("me"), none, none, none, QStringLiteral("you"), QStringLiteral("You"), none,
                            none, false, true, 5);
        VeskStyledChat copy(second);
        QCOMPARE(VeskStyledChat::getStyledChats().size(), before + 2);
        QCOMPARE(static_cast<StyleProbe &>(copy).begin(), second.begin());
        *first = second;
        QCOMPARE(VeskStyledChat::getStyledChats().size(), before + 2);
        QCOMPARE(first->begin(), second.begin());
    }
    // Leaving the scope removes the entry of second, and the copy's destruction takes no other
    // entry with it.
    QCOMPARE(VeskStyledChat::getStyledChats().size(), before + 1);
    QVERIFY(VeskStyledChat::getStyledChats().contains(first.get()));
    first.reset();
    QCOMPARE(VeskStyledChat::getStyledChats().size(), before);
}

// Copying a chat message keeps every field, and changing the copy leaves the source alone.
void tst_ChatStyle::chatMessageCopies()
{
    VeskTextFormat format;
    format.color = QStringLiteral("#ff0000");
    format.size = 10;
    const VeskChatMessage source(QStringLiteral("hi"), QDateTime(QDate(2010, 5, 12), QTime(14, 3, 9)),
                                 VeskChatWindow::BuddyMessage | VeskChatWindow::HistoryMessage, QStringLiteral("a"),
                                 {format}, true);
    VeskChatMessage copy(source);
    QCOMPARE(copy.text, source.text);
    QCOMPARE(copy.time, source.time);
    // The buddy and history flags or'ed together are expected to give 0x11.
    QCOMPARE(copy.style, 0x11);
    QCOMPARE(copy.sender, source.sender);
    QCOMPARE(copy.formats, source.formats);
    QCOMPARE(copy.parse, true);
    copy.text = QStringLiteral("changed");
    QCOMPARE(source.text, QStringLiteral("hi"));
}

VESK_TEST_MAIN(tst_ChatStyle)
#include "tst_chatstyle.moc"
