/*
 * Checks the resource sets compiled into the application library, which the client falls back to
 * when the data root is empty. Expected paths are built from whitespace-separated name lists, then
 * counted, checked for existence and opened by type: images decode, sounds have a WAV header,
 * catalogues load, forms carry the Designer marker. Further slots check the call icons'
 * transparency, that every emoticon is named in its XML, that the default roster filter parses,
 * and that the settings manager points at the built-in theme. The data root and application are
 * both built in main, before any slot runs.
 */
#include "vesktest.h"

#include "veskapplication.h"
#include "veskconstrange.h"
#include "veskprofilefixture.h"
#include "veskrosterfiltersstack.h"
#include "vesksettingsmanager.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTranslator>

namespace {
// Splitting on runs of whitespace and skipping empty parts drops the spaces at the joins of
// concatenated literals; a literal that lost its trailing space would fuse two names into one
// missing path.
QStringList listed(const char *words)
{
    return QString::fromLatin1(words).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// No separator is inserted, so the folder must end in '/'. Example: ":/common/sounds/" + "bell" +
// ".wav" gives ":/common/sounds/bell.wav".
QStringList prefixed(const QString &folder, const QStringList &names, const QString &suffix = QString())
{
    QStringList paths;
    for (const QString &name : names)
        paths << folder + name + suffix;
    return paths;
}

// Thirty-two form names, each later given the ".ui" suffix.
const char *const uiForms =
    "AboutWindow Accounts AddAccount AddBuddy Chats ChatsEnter ChatWindow ConferenceAdmin "
    "ConferenceKick ConferenceWindow EditAccount EditBuddy EditFilter Editor EditSorter Filters "
    "History License LoginFailed LoginWindow MainWindow MultiMessage Notifications Preferences "
    "Profiles QuickFind RegistrationWizard Search Shortcuts Sorters Status Transfers";
// Eleven style sheet names.
const char *const styleSheets = "AboutWindow BuddyDialog ChatWindow Common EditAccount Filter History MainWindow "
                                "Preferences RegistrationWizard Search";
// Seventy-six icon names.
const char *const icons =
    "addbuddy addcontact arch_delete arch_mode arch_period_empty arch_period_pressed archive arrow_big_down "
    "arrow_big_down_pressed arrow_big_up arrow_big_up_pressed arrow_small_down arrow_small_down_pressed "
    "arrow_small_up arrow_small_up_pressed avatar block blockbuddy bold bold_pressed chat chats chats_members "
    "chats_moderated close composesms copydesc cw_clear cw_clear_pressed cw_emoticons cw_emoticons_pressed delbuddy "
    "editbuddy enter_sends enter_sends_pressed fr_accounts fr_already_have_account fr_archive fr_contact_data "
    "fr_create_new_account fr_finished fr_import_old_settings fr_settings italic italic_pressed mainwindowtopbg "
    "meta minus minus_disabled openemail padlock_closed picture plus plus_disabled roster rosterborder search "
    "searchpubdir settings small_mail small_sms speaker splash splitter status toolbuttonbg transfer underline "
    "underline_pressed veskico veskico_small video voice writing x xpressed";
const char *const emoticons =
    "10tons angry biggrin blink blowakiss busted cant_talk computer cool cry damn doh evil geek happy help hug "
    "hungry hurray irony joke joke2 killer kiss kiss2 lol no noidea ok pat phew phone pressure readthis sad scared "
    "sex shy skull sleep smile smile2 smoke sostrong stop sucks wall wave what whip whistle wierd yell yes";
// Twenty-seven roster icon names.
const char *const rosterIcons =
    "avail away blocked chat chatty dnd gadu_avail gadu_away gadu_chatty gadu_dnd gadu_invis gadu_unavail "
    "group_closed group_expanded half invis phone unauthorized unavail unread xa xmpp_avail xmpp_away xmpp_chatty "
    "xmpp_dnd xmpp_unavail xmpp_xa";
// Nine sounds; with the four fixed paths of commonSet they make the 13 that inventory expects.
const char *const sounds = "auth bell file login logingg mail message online phone";

QStringList commonSet()
{
    return QStringList {":/common/languages/qt_pl_PL.qm", ":/common/languages/vesk_pl_PL.qm",
                        ":/common/roster_filters/online", ":/common/OtherLicenses.txt"}
    + prefixed(QStringLiteral(":/common/sounds/"), listed(sounds), QStringLiteral(".wav"));
}

QStringList windowsSet()
{
    return prefixed(QStringLiteral(":/windows/ui/"), listed(uiForms), QStringLiteral(".ui"))
        + prefixed(QStringLiteral(":/windows/css/"), listed(styleSheets), QStringLiteral(".css"))
        + QStringList {":/windows/chat/chat.style", ":/windows/chat/icons/newline.png", ":/windows/chat/icons/time.png"}
    + prefixed(QStringLiteral(":/windows/icons/"), listed(icons), QStringLiteral(".png"))
        + QStringList {":/windows/emoticons/emoticons.xml"}
    + prefixed(QStringLiteral(":/windows/emoticons/"), listed(emoticons), QStringLiteral(".gif"))
        + QStringList {":/windows/notify/background.png", ":/windows/notify/close.png", ":/windows/notify/mail_ico.png",
                       ":/windows/notify/mail_ico2.png", ":/windows/notify/vesk.notify"}
    + prefixed(QStringLiteral(":/windows/roster/icons/"), listed(rosterIcons), QStringLiteral(".png"))
        + QStringList {":/windows/tooltip/ToolTip.css", ":/windows/tooltip/ToolTip.ui"};
}
} // namespace

// The compiled-in resource sets the application library carries: every file the client
// falls back to with an empty data root.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void inventory();
    void contentsLoad();
    void emoticonsNamed();
    void callIconsDrawAShape();
    void defaultRosterFilter();
    void emptyDataRootUsesTheBuiltInTheme();
};

void TestResources::inventory()
{
    QCOMPARE(commonSet().size(), 13);
    // 211 = 32 forms + 11 sheets + 3 chat files + 76 icons + 1 emoticon list + 54 emoticons + 5
    // notify files + 27 roster icons + 2 tooltip files, so adding a name to any list means raising
    // this count.
    QCOMPARE(windowsSet().size(), 211);
    QStringList missing;
    // Missing paths are collected rather than failing at the first, so the comparison below prints
    // all of them at once.
    for (const QString &path : vesk_constRange(commonSet() + windowsSet())) {
        if (!QFileInfo(path).isFile())
            missing << path;
    }
    QCOMPARE(missing, QStringList());
    // The marker files by which a theme folder of each kind is accepted.
    for (const char *marker :
         {":/windows/ui/MainWindow.ui", ":/windows/chat/chat.style", ":/windows/emoticons/emoticons.xml",
          ":/windows/notify/vesk.notify", ":/windows/tooltip/ToolTip.ui", ":/windows/roster/icons/avail.png"})
        QVERIFY2(QFile::exists(QString::fromLatin1(marker)), marker);
}

void TestResources::contentsLoad()
{
    for (const QString &path : vesk_constRange(windowsSet() + commonSet())) {
        // QImage is null both when the resource is absent and when no decoder can read it.
        if (path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".gif")))
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        if (path.endsWith(QLatin1String(".wav"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Forty-four bytes is the canonical WAV header; bytes 4 to 7 hold the chunk size, so
            // only offsets 0 and 8 to 15 are compared.
            const QByteArray header = file.read(44);
            QVERIFY2(header.startsWith("RIFF") && header.mid(8, 8) == "WAVEfmt ", qPrintable(path));
        }
        if (path.endsWith(QLatin1String(".qm"))) {
            QTranslator catalogue;
            // load rejects a file that is no catalogue, and isEmpty catches a catalogue that holds
            // no messages.
            QVERIFY2(catalogue.load(path), qPrintable(path));
            QVERIFY(!catalogue.isEmpty());
        }
        if (path.endsWith(QLatin1String(".ui"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll().contains("<ui version=\"4.0\">"), qPrintable(path));
        }
    }
    QFile licences(QStringLiteral(":/common/OtherLicenses.txt"));
    QVERIFY(licences.open(QIODevice::ReadOnly));
    const QByteArray page = licences.readAll();
    // The licence text is an HTML page that must name each bundled library.
    QVERIFY(page.startsWith("<html>"));
    for (const char *library : {"Qt 5", "OpenSSL", "SQLite", "QuaZIP", "zlib", "Hunspell", "libtheora", "Speex"})
        QVERIFY2(page.contains(library), library);
}

// The Chat menu's call entries show a figure on a clear ground, not a filled square.
void TestResources::callIconsDrawAShape()
{
    for (const char *name : {":/windows/icons/video.png", ":/windows/icons/voice.png"}) {
        // Converting to ARGB32 gives every image an alpha channel; one without alpha reads 255
        // everywhere and so fails the clear-pixel count.
        const QImage icon = QImage(QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
        int clear = 0;
        int solid = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const int alpha = qAlpha(icon.pixel(x, y));
                // Only fully transparent and fully opaque pixels are counted; partly transparent
                // edges count as neither.
                clear += alpha == 0;
                solid += alpha == 255;
            }
        }
        const int area = icon.width() * icon.height();
        // Example: a 16×16 icon (256 pixels) needs more than 64 clear and more than 32 solid
        // pixels, and its top-left corner must be clear, which a filled square fails.
        QVERIFY2(clear > area / 4 && solid > area / 8, name);
        QVERIFY2(qAlpha(icon.pixel(0, 0)) == 0, name);
    }
}

void TestResources::emoticonsNamed()
{
    QFile file(QStringLiteral(":/windows/emoticons/emoticons.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    // Each listed name must appear as a file attribute ending in ".gif", and the size check below
    // guards the list itself against losing names.
    for (const QString &name : vesk_constRange(listed(emoticons)))
        QVERIFY2(xml.contains(QStringLiteral("file=\"%1.gif\"").arg(name)), qPrintable(name));
    QCOMPARE(listed(emoticons).size(), 54);
}

void TestResources::defaultRosterFilter()
{
    QFile file(QStringLiteral(":/common/roster_filters/online"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stack starts as Undetermined; reading the bytes must set it to AND, leave it enabled and
    // hold exactly one filter, "presence".
    VeskRosterFiltersStack stack(QStringLiteral("online"), VeskRosterFilter::Undetermined);
    QVERIFY(stack.readFromBytes(file.readAll()));
    QCOMPARE(stack.getType(), VeskRosterFilter::AND);
    QVERIFY(stack.isEnabled());
    QCOMPARE(stack.getFilters().size(), 1);
    QCOMPARE(stack.getFilters().constFirst()->id(), QStringLiteral("presence"));
}

void TestResources::emptyDataRootUsesTheBuiltInTheme()
{
    VeskProfileFixture profile;
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // With the profile fixture in place, every theme directory resolves into the resources and
    // ends in '/', so appending "ui/MainWindow.ui" yields the marker file that inventory checks.
    QCOMPARE(settings->getCurrentThemeDir(), QStringLiteral(":/windows/"));
    QCOMPARE(settings->getCurrentEmoticonsDir(), QStringLiteral(":/windows/emoticons/"));
    QCOMPARE(settings->getCurrentRosterThemeDir(), QStringLiteral(":/windows/roster/"));
    QCOMPARE(settings->getCurrentToolTipThemeDir(), QStringLiteral(":/windows/tooltip/"));
    QVERIFY(QFile::exists(settings->getCurrentThemeDir() + QStringLiteral("ui/MainWindow.ui")));
}

int main(int argc, char *argv[])
{
    // Declared before the application, the data root is constructed first and destroyed last.
    VeskDataRoot dataRoot;
    // The application object registers the sets; nothing else in this test carries them.
    VeskApplication application(argc, argv);
    TestResources test;
    // Sets the source path that QFINDTESTDATA searches before the slots run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
