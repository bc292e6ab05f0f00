/*
 * Checks how VeskToolTip fills its themed form from roster entries: which named child widgets
 * exist, what text and pictures they hold, which rows the global settings switch off, and how the
 * window is placed and hidden. Each test gets a fresh RosterFixture and parent widget from init,
 * and cleanup drops them in reverse order. The form and its parts are found by object name under
 * that parent, so the helpers depend on the theme's names and on each test making its tip with
 * m_parent. Settings are written straight into the private settings manager, and avatars are PNG
 * files written to a temporary directory.
 */
#include "vesktest.h"

#include "rosterfixture.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestpictures.h"
#include "vesktooltip.h"

#include <QDesktopServices>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

namespace {

// Records the links handed to the desktop for opening.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    // Links in the order they were handed over, compared whole at the end of remoteTextStaysText.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class tst_ToolTip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builtFromTheTheme();
    void contactDetails();
    void lastSeenOnlyForAnOfflineContactWithTheTime_data();
    void lastSeenOnlyForAnOfflineContactWithTheTime();
    void metaContactShowsItsCurrentContact();
    void temporaryContactHasNoSubscription();
    void avatars();
    void avatarOver25MillionPixelsShowsNoPicture();
    void remoteTextStaysText();
    void remoteNamesStayOnOneLine();
    void directoryTable();
    void avatarOnlyMode();
    void placementAndLeaving();

private:
    // Looks under m_parent rather than through tip and returns the first form found, so it relies
    // on the tip being built with m_parent.get().
    QWidget *window(VeskToolTip &tip) const { return m_parent->findChild<QWidget *>(QStringLiteral("ToolTip")); }
    // Defaults to QLabel; pass QWidget for containers. A missing name gives null, which shown
    // treats as hidden.
    template<typename T = QLabel> T *part(VeskToolTip &tip, const char *name) const
    {
        return window(tip)->findChild<T *>(QLatin1String(name));
    }
    // Uses isHidden rather than isVisible, so a row counts as shown even while the tip itself has
    // not been shown.
    static bool shown(QWidget *widget) { return widget && !widget->isHidden(); }
    // Writes a global check-box value through the private settings singleton; nothing here resets
    // it between tests.
    static void setSetting(const char *key, bool on)
    {
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
            VeskField::checkBox(QString(), QLatin1String(key), on));
    }
    // Writes a solid dark green PNG of the given size and returns its path; the size is in the
    // file name, so pictures of different sizes do not overwrite each other.
    QString picture(const QSize &size);
    // Adds a contact to the fixture's account with an empty display name, group Friends and the
    // protocol's 'both' subscription.
    VeskBuddyContact contact(const QString &id, VeskPresence::Flag flag, const QString &description = QString());

    std::unique_ptr<RosterFixture> m_roster;
    std::unique_ptr<QWidget> m_parent;
    // Lives as long as the test object, so pictures written in one test stay on disk for the later
    // ones.
    QTemporaryDir m_dir;
};

void tst_ToolTip::init()
{
    // Runs before every test, so each starts with a new roster and a new parent.
    m_roster = std::make_unique<RosterFixture>();
    m_parent = std::make_unique<QWidget>();
}

void tst_ToolTip::cleanup()
{
    // Drops the parent and the tooltip forms under it before the roster.
    m_parent.reset();
    m_roster.reset();
}

QString tst_ToolTip::picture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = m_dir.filePath(QStringLiteral("avatar%1x%2.png").arg(size.width()).arg(size.height()));
    image.save(path);
    return path;
}

VeskBuddyContact tst_ToolTip::contact(const QString &id, VeskPresence::Flag flag, const QString &description)
{
    return m_roster->roster->addContact(m_roster->account, id, QString(), m_roster->presence(flag, description),
                                        QStringLiteral("Friends"), QString(),
                                        m_roster->protocol().getSubscriptionWithId(QStringLiteral("both")));
}

void tst_ToolTip::builtFromTheTheme()
{
    // Every part lookup below relies on this built-in theme directory.
    QCOMPARE(VeskSettingsManager::getInstance()->getCurrentToolTipThemeDir(), QStringLiteral(":/windows/tooltip/"));
    VeskToolTip tip(m_parent.get());
    QWidget *form = window(tip);
    QVERIFY(form);
    QVERIFY(form->windowFlags() & Qt::ToolTip);
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    // The theme's style sheet; avatarOnlyMode checks that it is dropped and brought back.
    QVERIFY(form->styleSheet().contains(QLatin1String("#cccccc")));
    for (const char *name :
         {"ToolTip_Contents", "ToolTip_Display", "ToolTip_Avatar", "ToolTip_Description", "ToolTip_Id",
          "ToolTip_IdLabel", "ToolTip_Protocol", "ToolTip_ProtocolLabel", "ToolTip_Subscription",
          "ToolTip_SubscriptionLabel", "ToolTip_Account", "ToolTip_AccountLabel", "ToolTip_LastSeen",
          "ToolTip_LastSeenLabel", "ToolTip_PubDirResults"})
        QVERIFY2(part<QWidget>(tip, name), name);
    QVERIFY(part(tip, "ToolTip_Description")->wordWrap());
    // Building the tip does not show it.
    QVERIFY(!tip.isVisible());
}

void tst_ToolTip::contactDetails()
{
    VeskToolTip tip(m_parent.get());
    const VeskBuddyContact buddy = contact(QStringLiteral("ann@host"), VeskPresence::Available, QStringLiteral("busy"));
    tip.setBuddy(buddy, {}, false);

    QVERIFY(tip.getBuddy() == buddy);
    // The display name was left empty, so the display row falls back to the id.
    QCOMPARE(part(tip, "ToolTip_Display")->text(), QStringLiteral("ann@host"));
    QCOMPARE(part(tip, "ToolTip_Id")->text(), QStringLiteral("ann@host"));
    // 'Test' and 'me@host' come from the fixture's protocol and account.
    QCOMPARE(part(tip, "ToolTip_Protocol")->text(), QStringLiteral("Test"));
    QCOMPARE(part(tip, "ToolTip_Account")->text(), QStringLiteral("me@host"));
    QCOMPARE(part(tip, "ToolTip_Subscription")->text(), QStringLiteral("Both"));
    QVERIFY(shown(part(tip, "ToolTip_Subscription")));
    QVERIFY(shown(part(tip, "ToolTip_Description")));
    QVERIFY(!tip.size().isEmpty());

    // The switches of the settings window, read again on every call.
    setSetting("tooltip_show_id", false);
    setSetting("tooltip_show_protocol", false);
    setSetting("tooltip_show_account", false);
    setSetting("tooltip_show_subscription", false);
    // The new presence has no 'busy' text, so the description row must hide along with the
    // switched-off rows.
    m_roster->roster->updateContactPresence(buddy, m_roster->presence(VeskPresence::Available), VeskBuddyResource());
    tip.setBuddy(buddy, {}, false);
    for (const char *name :
         {"ToolTip_Id", "ToolTip_IdLabel", "ToolTip_Protocol", "ToolTip_ProtocolLabel", "ToolTip_Account",
          "ToolTip_AccountLabel", "ToolTip_Subscription", "ToolTip_SubscriptionLabel", "ToolTip_Description"})
        QVERIFY2(!shown(part(tip, name)), name);
    // The display row has no switch and stays.
    QVERIFY(shown(part(tip, "ToolTip_Display")));
}

void tst_ToolTip::lastSeenOnlyForAnOfflineContactWithTheTime_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("stringTime");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("expected");

    // stringTime picks a text or an integer value for the last-online attribute; only an offline
    // contact with a text value and the setting on shows the row.
    QTest::newRow("offline") << int(VeskPresence::Unavailable) << true << true << true;
    QTest::newRow("available") << int(VeskPresence::Available) << true << true << false;
    QTest::newRow("away") << int(VeskPresence::Away) << true << true << false;
    QTest::newRow("not text") << int(VeskPresence::Unavailable) << false << true << false;
    QTest::newRow("switched off") << int(VeskPresence::Unavailable) << true << false << false;
}

void tst_ToolTip::lastSeenOnlyForAnOfflineContactWithTheTime()
{
    QFETCH(int, flag);
    QFETCH(bool, stringTime);
    QFETCH(bool, setting);
    QFETCH(bool, expected);

    setSetting("tooltip_show_last_seen", setting);
    const VeskBuddyContact buddy = contact(QStringLiteral("bob@host"), VeskPresence::Flag(flag));
    const QString when = QStringLiteral("2026-12-01 10:15");
    m_roster->roster->updateContactAttrib(buddy, QStringLiteral("last_online_time"),
                                          stringTime ? VeskArg(when) : VeskArg(1764584100));
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, {}, false);

    QCOMPARE(shown(part(tip, "ToolTip_LastSeen")), expected);
    QCOMPARE(shown(part(tip, "ToolTip_LastSeenLabel")), expected);
    // The text appears exactly as stored.
    if (expected)
        QCOMPARE(part(tip, "ToolTip_LastSeen")->text(), when);

    // A reported last activity shows in the same row.
    tip.setLastActivity(42);
    // 42 seconds shows as '42s', and the row shows even in the rows where the last-seen time was
    // hidden.
    QCOMPARE(part(tip, "ToolTip_LastSeen")->text(), QStringLiteral("42s"));
    QVERIFY(shown(part(tip, "ToolTip_LastSeen")));
}

void tst_ToolTip::metaContactShowsItsCurrentContact()
{
    VeskRoster *roster = m_roster->roster;
    const VeskBuddyContact first = roster->addContact(
        m_roster->account, QStringLiteral("first@host"), QStringLiteral("First"),
        m_roster->presence(VeskPresence::Available, QStringLiteral("at work")), QStringLiteral("Friends"),
        QStringLiteral("Person"), m_roster->protocol().getSubscriptionWithId(QStringLiteral("both")));
    roster->addContact(m_roster->account, QStringLiteral("second@host"), QStringLiteral("Second"),
                       m_roster->presence(VeskPresence::Away, QStringLiteral("out")), QStringLiteral("Friends"),
                       QStringLiteral("Person"), m_roster->protocol().getSubscriptionWithId(QStringLiteral("none")));
    // The contact's parent is the meta entry the tip is given.
    const VeskBuddyMeta meta(first.getParent());
    QVERIFY(meta.isValid());
    // The current buddy is read from the meta rather than assumed, so the checks hold whichever of
    // the two contacts it picks.
    const VeskBuddyContact current(meta.getCurrentBuddy());
    QVERIFY(current.isValid());
    roster->updateContactAvatar(current, picture(QSize(20, 20)));

    VeskToolTip tip(m_parent.get());
    tip.setBuddy(meta, {}, false);

    QVERIFY(tip.getBuddy() == meta);
    QCOMPARE(part(tip, "ToolTip_Id")->text(), current.getId());
    QCOMPARE(part(tip, "ToolTip_Subscription")->text(), current.getSubscription().getDisplay());
    QVERIFY(shown(part(tip, "ToolTip_Subscription")));
    QTextDocument description;
    // The description label holds HTML, so it is parsed back to plain text before comparing.
    description.setHtml(part(tip, "ToolTip_Description")->text());
    QCOMPARE(description.toPlainText(), current.getPresence().getDescription());
    // Only the current buddy got the 20x20 picture, so a dark green pixel shows the meta's avatar
    // comes from it.
    QCOMPARE(part(tip, "ToolTip_Avatar")->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::darkGreen));
}

void tst_ToolTip::temporaryContactHasNoSubscription()
{
    const VeskBuddyTemporary stranger = m_roster->roster->addTemporaryContact(
        m_roster->account, QStringLiteral("stranger@host"), m_roster->presence(VeskPresence::Available));
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(stranger, {}, false);

    QCOMPARE(part(tip, "ToolTip_Id")->text(), QStringLiteral("stranger@host"));
    // A temporary contact has no subscription, so the value and its caption both hide; last seen
    // hides too since the contact is available.
    QVERIFY(!shown(part(tip, "ToolTip_Subscription")));
    QVERIFY(!shown(part(tip, "ToolTip_SubscriptionLabel")));
    QVERIFY(!shown(part(tip, "ToolTip_LastSeen")));
}

void tst_ToolTip::avatars()
{
    const VeskBuddyContact buddy = contact(QStringLiteral("pic@host"), VeskPresence::Available);
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, {}, false);
    QLabel *avatar = part(tip, "ToolTip_Avatar");
    // With no avatar set the theme's icon is shown, fitted into the label with its aspect ratio
    // kept.
    const QImage fallback(VeskSettingsManager::getInstance()->getCurrentThemeDir()
                          + QStringLiteral("icons/avatar.png"));
    QVERIFY(!fallback.isNull());
    QCOMPARE(avatar->pixmap(Qt::ReturnByValue).size(), fallback.size().scaled(avatar->size(), Qt::KeepAspectRatio));

    m_roster->roster->updateContactAvatar(buddy, picture(QSize(100, 50)));
    tip.setBuddy(buddy, {}, false);
    const QSize fitted = avatar->pixmap(Qt::ReturnByValue).size();
    // The 100x50 picture is scaled into the label's size keeping its 2:1 ratio; a width under 100
    // shows the label is smaller than the picture.
    QCOMPARE(fitted, QSize(100, 50).scaled(avatar->size(), Qt::KeepAspectRatio));
    QVERIFY(fitted.width() < 100);

    setSetting("avatars_oryginal_size", true);
    tip.setBuddy(buddy, {}, false);
    // With the own-size switch on, the label grows to the picture's 100x50 and the pixmap is not
    // scaled.
    QCOMPARE(avatar->size(), QSize(100, 50));
    QCOMPARE(avatar->pixmap(Qt::ReturnByValue).size(), QSize(100, 50));

    setSetting("tooltip_show_avatar", false);
    tip.setBuddy(buddy, {}, false);
    // The avatar switch hides the label itself.
    QVERIFY(!shown(avatar));
}

// A contact's avatar that declares 20000 x 20000 pixels in a few kilobytes, shown at its own
// size or fitted, alone or with the rest: never decoded, no picture, the peak memory stays.
void tst_ToolTip::avatarOver25MillionPixelsShowsNoPicture()
{
    const VeskBuddyContact buddy = contact(QStringLiteral("huge@host"), VeskPresence::Available);
    const QString huge = m_dir.filePath(QStringLiteral("huge.png"));
    QVERIFY(vesk_writeHugePng(huge, 20000, 20000));
    m_roster->roster->updateContactAvatar(buddy, huge);
    VeskToolTip tip(m_parent.get());
    QLabel *avatar = part(tip, "ToolTip_Avatar");
    // Sampled before any setBuddy, so the bound covers all four combinations of own size and
    // avatar only.
    const qint64 before = vesk_peakMemoryKiB();
    for (const bool ownSize : {false, true}) {
        setSetting("avatars_oryginal_size", ownSize);
        for (const bool avatarOnly : {false, true}) {
            tip.setBuddy(buddy, {}, avatarOnly);
            QVERIFY(avatar->pixmap(Qt::ReturnByValue).isNull());
        }
    }
    // 64 * 1024 KiB is 64 MiB; a decoded 20000x20000 image at 4 bytes per pixel would take 1.6
    // billion bytes, far above it.
    QVERIFY2(vesk_peakMemoryKiB() - before < 64 * 1024, qPrintable(QString::number(vesk_peakMemoryKiB() - before)));
    // The label is not grown to the declared size even with the own-size switch on.
    QVERIFY(avatar->width() < 20000);
}

void tst_ToolTip::remoteTextStaysText()
{
    const QString markup = QStringLiteral("<img src=file:///etc/passwd>");
    const VeskBuddyContact buddy =
        m_roster->roster->addContact(m_roster->account, QStringLiteral("evil@host"), QStringLiteral("<b>Evil</b>"),
                                     m_roster->presence(VeskPresence::Available, markup), QStringLiteral("Friends"),
                                     QString(), VeskSubscriptionType());
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, {}, false);

    QLabel *description = part(tip, "ToolTip_Description");
    // The tag is escaped rather than kept, and parsing the label's HTML gives back the exact
    // characters that were sent.
    QVERIFY(!description->text().contains(QLatin1String("<img")));
    QTextDocument shownText;
    shownText.setHtml(description->text());
    QCOMPARE(shownText.toPlainText(), markup);
    // The display name is set as plain text, so its tags show literally.
    QCOMPARE(part(tip, "ToolTip_Display")->textFormat(), Qt::PlainText);
    QCOMPARE(part(tip, "ToolTip_Display")->text(), QStringLiteral("<b>Evil</b>"));

    // Web and mail addresses become links, and only those open.
    m_roster->roster->updateContactPresence(
        buddy,
        m_roster->presence(VeskPresence::Available,
                           QStringLiteral("see https://example.org/a?b=1&c=2 or file:///etc/passwd, mailto:x@y.z")),
        VeskBuddyResource());
    tip.setBuddy(buddy, {}, false);
    // The label does not open links by itself, so only the tooltip's handling of linkActivated
    // decides what opens.
    QVERIFY(!description->openExternalLinks());
    const QString html = description->text();
    // The ampersand is escaped as &amp; inside the href.
    QVERIFY2(html.contains(QLatin1String("<a href=\"https://example.org/a?b=1&amp;c=2\">")), qPrintable(html));
    QVERIFY2(html.contains(QLatin1String("<a href=\"mailto:x@y.z\">")), qPrintable(html));
    // The file address in the text is not turned into a link.
    QVERIFY(!html.contains(QLatin1String("href=\"file:")));

    LinkRecorder recorder;
    // Every listed scheme gets the recorder, so any link that got through, whatever its scheme,
    // would show up in opened.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    // Emitting directly also tries links the label never rendered.
    emit description->linkActivated(QStringLiteral("file:///etc/passwd"));
    emit description->linkActivated(QStringLiteral("javascript:alert(1)"));
    emit description->linkActivated(QStringLiteral("https://example.org/"));
    emit description->linkActivated(QStringLiteral("mailto:x@y.z"));
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // Only the web and mail links reach the desktop, in the order they were emitted.
    QCOMPARE(recorder.opened,
             QList<QUrl>({QUrl(QStringLiteral("https://example.org/")), QUrl(QStringLiteral("mailto:x@y.z"))}));
}

void tst_ToolTip::remoteNamesStayOnOneLine()
{
    // A name that reverses what follows it, an id with a line break, and a name far
    // wider than the screen.
    const VeskBuddyContact reversed = m_roster->roster->addContact(
        m_roster->account, QStringLiteral("evil@host\nadmin@host"), QString::fromUtf16(u"Bob\u202Egnp.exe"),
        m_roster->presence(VeskPresence::Available), QStringLiteral("Friends"), QString(), VeskSubscriptionType());
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(reversed, {}, false);
    // The control character is dropped, leaving 'Bob' and the rest side by side in stored order.
    QCOMPARE(part(tip, "ToolTip_Display")->text(), QStringLiteral("Bobgnp.exe"));
    QVERIFY(!part(tip, "ToolTip_Id")->text().contains(QLatin1Char('\n')));
    // The line break is gone, and the id still begins with its first line.
    QVERIFY(part(tip, "ToolTip_Id")->text().startsWith(QLatin1String("evil@host")));

    const VeskBuddyContact wide = m_roster->roster->addContact(
        m_roster->account, QStringLiteral("wide@host"), QString(3000, QLatin1Char('W')),
        m_roster->presence(VeskPresence::Available), QStringLiteral("Friends"), QString(), VeskSubscriptionType());
    tip.setBuddy(wide, {}, false);
    tip.show();
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The window fits the width available on the primary screen.
    QVERIFY2(window(tip)->width() <= screen, qPrintable(QString::number(window(tip)->width())));
    // U+2026 is the horizontal ellipsis, so the 3000-character name was cut.
    QVERIFY(part(tip, "ToolTip_Display")->text().contains(QChar(0x2026)));
}

void tst_ToolTip::directoryTable()
{
    VeskTestProtocol &protocol = m_roster->protocol();
    // Four result columns, two text fields, a date and a check box, whose order sets the row
    // order.
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("City"), QStringLiteral("city"), QString()));
    protocol.addPubdirResultColumn(VeskField::date(QStringLiteral("Born"), QStringLiteral("born"), QDate()));
    protocol.addPubdirResultColumn(VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), QString()));
    protocol.addPubdirResultColumn(VeskField::checkBox(QStringLiteral("Online"), QStringLiteral("online"), false));
    const VeskBuddyContact buddy = contact(QStringLiteral("dir@host"), VeskPresence::Available);
    const QDate born(1990, 5, 17);
    // 'street' has no column, 'nick' is empty and 'online' is a check box, so only city and born
    // give rows.
    const QList<VeskField> fields = {
        VeskField::lineEdit(QString(), QStringLiteral("city"), QStringLiteral("<i>Oslo</i>")),
        VeskField::lineEdit(QString(), QStringLiteral("street"), QStringLiteral("no column")),
        VeskField::lineEdit(QString(), QStringLiteral("nick"), QString()),
        VeskField::checkBox(QString(), QStringLiteral("online"), true),
        VeskField::date(QString(), QStringLiteral("born"), born),
    };
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, fields, false);

    QWidget *container = part<QWidget>(tip, "ToolTip_PubDirResults");
    QVERIFY(shown(container));
    QList<QLabel *> labels = container->findChildren<QLabel *>();
    // Two rows of caption and value; they follow the column order, so born comes after city even
    // though it is last in fields.
    QCOMPARE(labels.size(), 4);
    QTextDocument city;
    city.setHtml(labels.at(1)->text());
    QCOMPARE(labels.at(0)->text(), QStringLiteral("City:"));
    // The value is escaped, so its tags come back as text.
    QCOMPARE(city.toPlainText(), QStringLiteral("<i>Oslo</i>"));
    QCOMPARE(labels.at(2)->text(), QStringLiteral("Born:"));
    // Dates are shown in Qt::TextDate form.
    QCOMPARE(labels.at(3)->text(), born.toString(Qt::TextDate));

    // The table is rebuilt for every entry; with nothing to list it hides.
    tip.setBuddy(buddy, fields.mid(1, 3), false);
    labels = container->findChildren<QLabel *>();
    QVERIFY(labels.isEmpty());
    // The old table is replaced, leaving a single hidden direct child.
    QList<QWidget *> tables = container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(tables.size(), 1);
    QVERIFY(tables.first()->isHidden());

    setSetting("tooltip_show_pubdir_info", false);
    tip.setBuddy(buddy, fields, false);
    // With the directory switch off the container hides even though fields has rows.
    QVERIFY(!shown(container));
}

void tst_ToolTip::avatarOnlyMode()
{
    const VeskBuddyContact buddy = contact(QStringLiteral("face@host"), VeskPresence::Available);
    m_roster->roster->updateContactAvatar(buddy, picture(QSize(64, 40)));
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, {}, true);
    tip.show();
    QVERIFY(tip.isVisible());
    QWidget *form = window(tip);
    // In avatar-only mode the theme style sheet is removed.
    QVERIFY(form->styleSheet().isEmpty());
    QVERIFY(!part<QWidget>(tip, "ToolTip_Contents")->isVisible());
    QLabel *alone = nullptr;
    // The last visible label wins; the test expects exactly one, the avatar.
    for (QLabel *label : vesk_constRange(form->findChildren<QLabel *>())) {
        if (label->isVisible())
            alone = label;
    }
    QVERIFY(alone);
    // The avatar is shown at the picture's own 64x40.
    QCOMPARE(alone->size(), QSize(64, 40));

    tip.setShowOnlyAvatar(false);
    // Leaving avatar-only mode brings back the style sheet and the contents and hides the lone
    // avatar label.
    QVERIFY(form->styleSheet().contains(QLatin1String("#cccccc")));
    QVERIFY(part<QWidget>(tip, "ToolTip_Contents")->isVisible());
    QVERIFY(!alone->isVisible());
}

void tst_ToolTip::placementAndLeaving()
{
    const VeskBuddyContact buddy = contact(QStringLiteral("here@host"), VeskPresence::Available);
    VeskToolTip tip(m_parent.get());
    tip.setBuddy(buddy, {}, false);
    tip.move(10, 20);
    // Both move overloads are used; the later position wins.
    tip.move(QPoint(40, 50));
    // A leave that arrives while it appears does not hide it.
    QCoreApplication::postEvent(window(tip), new QEvent(QEvent::Leave));
    tip.show();
    QVERIFY(tip.isVisible());
    // The form sits at the last position given to move.
    QCOMPARE(window(tip)->pos(), QPoint(40, 50));

    QEvent leave(QEvent::Leave);
    // A leave sent straight to the shown form hides the tip.
    QCoreApplication::sendEvent(window(tip), &leave);
    QVERIFY(!tip.isVisible());
    tip.show();
    // Showing again keeps the stored position.
    QCOMPARE(window(tip)->pos(), QPoint(40, 50));
    tip.hide();
    QVERIFY(!tip.isVisible());
}

VESK_TEST_MAIN(tst_ToolTip)
#include "tst_tooltip.moc"
