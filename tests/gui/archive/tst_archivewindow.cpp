/*
 * Drives the archive window through an ArchiveWindowProbe against a fresh ArchiveWorld for each
 * test function, covering the correspondent tree, the date filters and their fields, display
 * modes, phrase search, result cells, column widths and reopening. Each test seeds contacts and
 * conversations in the world, opens the singleton VeskArchiveWindow, and reads the search
 * criteria, labels and result rows back through the probe. The whole run sits in a fixed zone two
 * hours east of UTC; tests that need another zone switch to it with testZone for their own
 * duration only. cleanup drops the world and then requires the window singleton to be gone, so
 * every test starts without a window, and it also puts back the default locale that dateColumnFits
 * changes.
 */
#include "vesktest.h"

#include "archiveworld.h"
#include "veskarchivemanager.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskfield.h"
#include "vesksettingsmanager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

#include <ctime>
#include <memory>

using Type = VeskArchiveBackendConversation::Type;

namespace {

// The rest of a test function runs in a time zone of its own; the test's comes back at its end.
auto testZone(const QByteArray &zone)
{
    // The old value is captured before the change so that the guard's lambda can write it back;
    // tzset after each write makes the C library reread TZ, or local-time conversions would keep
    // the old zone.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    // The caller must hold the returned guard in a named local, as the tests do with inZone: a
    // discarded temporary would be destroyed at the end of the statement and restore the old zone
    // at once.
    return qScopeGuard([before] {
        qputenv("TZ", before);
        tzset();
    });
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data fills the rows that the slot of
// the same name reads with QFETCH, running once per row.
class tst_ArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buddyList();
    void openBuddyArchive_data();
    void openBuddyArchive();
    void dateFilters_data();
    void dateFilters();
    void dateFieldSearchesAgain();
    void dateFieldsEditFromKeyboard();
    void betweenDefaultRangeListsToday();
    void betweenEndsWithItsLastDay_data();
    void betweenEndsWithItsLastDay();
    void dayWithoutMidnight_data();
    void dayWithoutMidnight();
    void dateFieldsShowWholeDate();
    void displayMode_data();
    void displayMode();
    void phraseWords();
    void searchWithoutHits();
    void cells();
    void dateColumnFits_data();
    void dateColumnFits();
    void markupShownLiterally();
    void closeAndOpenAgain();

private:
    // Opens the archive through the singleton and returns a probe on the resulting instance.
    ArchiveWindowProbe open();
    // Built in init and dropped in cleanup, so no contact, conversation or fixed now carries over
    // from one test function to the next.
    std::unique_ptr<ArchiveWorld> m_world;
    // The default locale as found at start, restored after each test.
    QLocale m_locale;
};

void tst_ArchiveWindow::initTestCase()
{
    // Two hours east of UTC: a time shown unconverted is caught.
    qputenv("TZ", "XST-2");
    // Set once for the whole run; only tests that use testZone leave this zone, and only until
    // their function ends.
    tzset();
    // Captured here so cleanup can undo any QLocale::setDefault a test makes.
    m_locale = QLocale();
}

void tst_ArchiveWindow::init()
{
    m_world = std::make_unique<ArchiveWorld>();
}

void tst_ArchiveWindow::cleanup()
{
    // The world goes first; the check below requires that dropping it leaves no archive window
    // instance behind.
    m_world.reset();
    QLocale::setDefault(m_locale);
    QVERIFY(!VeskArchiveWindow::instance);
}

ArchiveWindowProbe tst_ArchiveWindow::open()
{
    // getInstance creates the window when none exists; the probe keeps the raw instance pointer,
    // which closing the window clears, as closeAndOpenAgain shows.
    VeskArchiveWindow::getInstance()->openArchive();
    return ArchiveWindowProbe(VeskArchiveWindow::instance);
}

void tst_ArchiveWindow::buddyList()
{
    ArchiveWorld &w = *m_world;
    const QDateTime t = ArchiveWorld::local(2026, 3, 1, 12, 0);
    // alice has a contact on two accounts under different display names, so one id yields two
    // entries in the tree.
    w.contact(w.me, QStringLiteral("alice"), QStringLiteral("Alice Smith"));
    w.contact(w.alt, QStringLiteral("alice"), QStringLiteral("Alice at work"));
    w.contact(w.me, QStringLiteral("bob"), QStringLiteral("bob"));
    // tom is only a temporary roster entry, so he is listed among the correspondents without a
    // contact.
    w.roster->addTemporaryContact(w.me, QStringLiteral("tom"),
                                  w.accounts->protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    // carol has no roster entry and lands under the temporary branch; ~ghost appears under neither
    // branch, as the counts of four and three below leave no room for it.
    for (const QString &id : {"alice", "bob", "carol", "tom", "~ghost"})
        w.conversation({id}, t);
    w.conversation({QStringLiteral("alice")}, t, Type::Chat, QStringLiteral("alt@host"));
    // An account that is not enabled: its contacts are strangers here.
    w.conversation({QStringLiteral("bob")}, t, Type::Chat, QStringLiteral("gone@host"));
    // Neither this SMS number nor ~ghost is among the listed names, while the META conversation
    // that follows shows up as Team among those with a contact.
    w.conversation({QStringLiteral("+48123")}, t, Type::Sms, QStringLiteral("me@host"), QStringLiteral("SMS"));
    w.conversation({QStringLiteral("Team")}, t, Type::Chat, QStringLiteral("Team"), QStringLiteral("META"));

    ArchiveWindowProbe p = open();
    const QStringList withBuddy = p.children(p.withBuddy());
    // The four are both alice contacts by display name, bob, and the Team meta.
    QCOMPARE(withBuddy.size(), 4);
    for (const QString &name : {"Alice Smith", "Alice at work", "bob", "Team"})
        QVERIFY2(withBuddy.contains(name), qPrintable(withBuddy.join('|')));
    const QStringList withTemporary = p.children(p.withTemporary());
    // Three strangers: carol, tom and the bob whose conversation belongs to the account that is
    // not enabled.
    QCOMPARE(withTemporary.size(), 3);
    for (const QString &name : {"carol", "tom", "bob"})
        QVERIFY2(withTemporary.contains(name), qPrintable(withTemporary.join('|')));
    // The two bob entries are told apart by their owner: the stranger's conversation is the one on
    // gone@host.
    QCOMPARE(p.archived(p.child(p.withTemporary(), QStringLiteral("bob"))).getOwnerId(), QStringLiteral("gone@host"));

    // Both branches are checked pairwise to be in the locale's collation order.
    for (const QStringList &list : {withBuddy, withTemporary})
        for (int i = 1; i < list.size(); ++i)
            QVERIFY(QString::localeAwareCompare(list.at(i - 1), list.at(i)) <= 0);

    QTreeWidgetItem *team = p.child(p.withBuddy(), QStringLiteral("Team"));
    // The meta entry carries an icon; a plain contact such as bob has none.
    QVERIFY(!team->icon(0).isNull());
    QVERIFY(p.child(p.withBuddy(), QStringLiteral("bob"))->icon(0).isNull());

    // The first correspondent with a contact is chosen.
    QCOMPARE(p.buddies()->currentItem(), p.withBuddy()->child(0));
    // The search is narrowed to the chosen entry's id alone.
    QCOMPARE(p.criteria().recipients, QStringList {p.archived(p.withBuddy()->child(0)).getID()});

    // Fixed items stay; opening again does not duplicate.
    VeskArchiveWindow::getInstance()->openArchive();
    // A second openArchive on the same instance rebuilds the branches without adding entries, and
    // the three fixed items of All chats stay in place.
    QCOMPARE(p.children(p.withBuddy()).size(), 4);
    QCOMPARE(p.children(p.allChats()), (QStringList {"Conversations", "Chats", "SMSes"}));
}

void tst_ArchiveWindow::openBuddyArchive_data()
{
    // unified is written to the unified_meta_history setting; open names the buddy handed to
    // openBuddyArchive; chosen is the expected current entry as protocol id and id joined by a
    // colon, empty when none should be chosen.
    QTest::addColumn<bool>("unified");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("chosen");
    // With histories unified, either a member or the meta itself picks the merged META:Pair entry.
    QTest::newRow("unified, a member") << true << "ann"
                                       << "META:Pair";
    QTest::newRow("unified, the meta") << true << "meta"
                                       << "META:Pair";
    // With separate histories the meta resolves to its current member, ann, and picks her own
    // entry.
    QTest::newRow("separate, the meta") << false << "meta"
                                        << "Test:ann";
    QTest::newRow("separate, a member") << false << "ben"
                                        << "Test:ben";
    // zed has a contact but no archived conversation, so nothing matches.
    QTest::newRow("no match") << false << "zed"
                              << "";
}

void tst_ArchiveWindow::openBuddyArchive()
{
    QFETCH(bool, unified);
    QFETCH(QString, open);
    QFETCH(QString, chosen);
    ArchiveWorld &w = *m_world;
    const QDateTime t = ArchiveWorld::local(2026, 3, 1, 12, 0);
    // ann and ben share the meta group Pair, so buddyParent of either gives one Meta buddy holding
    // both.
    const VeskBuddyContact ann = w.contact(w.me, QStringLiteral("ann"), QStringLiteral("Ann"), QStringLiteral("Pair"));
    const VeskBuddyContact ben = w.contact(w.me, QStringLiteral("ben"), QStringLiteral("Ben"), QStringLiteral("Pair"));
    const VeskBuddyContact zed = w.contact(w.me, QStringLiteral("zed"), QStringLiteral("Zed"));
    const VeskBuddy meta = buddyParent(ann);
    QCOMPARE(meta.getType(), VeskBuddy::Meta);
    for (const QString &id : {"ann", "ben", "carol"})
        w.conversation({id}, t);
    // The meta's own history, stored under the META protocol with Pair as id.
    w.conversation({QStringLiteral("Pair")}, t, Type::Chat, QStringLiteral("Pair"), QStringLiteral("META"));
    // Written before the window opens, so openBuddyArchive works in the mode this row sets.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("unified_meta_history"), unified));

    VeskBuddy buddy = open == "meta" ? meta
        : open == "ann"              ? VeskBuddy(ann)
        : open == "ben"              ? VeskBuddy(ben)
                                     : VeskBuddy(zed);
    // Pins the premise of the separate-meta row: its expected Test:ann holds only because ann is
    // the meta's current member.
    if (open == "meta" && !unified)
        QCOMPARE(buddyId(VeskBuddyMeta(meta).getCurrentBuddy()), QStringLiteral("ann"));
    VeskArchiveWindow::getInstance()->openBuddyArchive(buddy);
    ArchiveWindowProbe p(VeskArchiveWindow::instance);
    // openBuddyArchive shows the window as well as choosing the entry.
    QVERIFY(p.form()->isVisible());
    // With no match no entry is current, no recipient narrows the search, the type stays Chat, and
    // all four chat conversations are listed: ann, ben, carol and Pair.
    if (chosen.isEmpty()) {
        QVERIFY(!p.buddies()->currentItem());
        QCOMPARE(p.criteria().recipients, QStringList());
        QCOMPARE(p.criteria().types, QList<Type> {Type::Chat});
        QCOMPARE(p.results()->topLevelItemCount(), 4);
        return;
    }
    const VeskArchiveBuddy entry = p.archived(p.buddies()->currentItem());
    // The current entry's protocol id and id must form the expected pair, and the search then
    // lists just that one conversation.
    QCOMPARE(entry.getProtocolID() + ':' + entry.getID(), chosen);
    QCOMPARE(p.criteria().recipients, QStringList {entry.getID()});
    QCOMPARE(p.results()->topLevelItemCount(), 1);
}

void tst_ArchiveWindow::dateFilters_data()
{
    // filter is the date choice handed to chooseDate, in the order of the rows from Any at 0 to
    // Between at 7; from and to are the expected local bounds, invalid for no bound; labels gives
    // the from side and the to side as dateFilters renders them.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QStringList>("rows");
    const auto at = &ArchiveWorld::local;
    // The upper bound wherever a filter runs to the present: half an hour into the test's today,
    // so Today spans only thirty minutes.
    const QDateTime now = at(2026, 3, 10, 0, 30);
    // Any sets no bounds at all and lists every conversation, the one from the previous year
    // included.
    QTest::newRow("Any") << 0 << QDateTime() << QDateTime() << "All messages|"
                         << QStringList {"today", "yesterday", "week", "eightdays", "month", "old"};
    // Of the seeded rows only today's at 00:10 falls between midnight and 00:30.
    QTest::newRow("Today") << 1 << at(2026, 3, 10, 0, 0) << now << "Today messages|" << QStringList {"today"};
    // At 00:30 yesterday is the whole previous day, ending where today begins: the row at 12:00 on
    // the 9th is in, today's row at 00:10 on the 10th is out.
    QTest::newRow("Yesterday at 00:30") << 2 << at(2026, 3, 9, 0, 0) << at(2026, 3, 10, 0, 0) << "Yesterday messages|"
                                        << QStringList {"yesterday"};
    // Last week begins at midnight six days before today, on the 4th: the row at 9:00 that day is
    // in, the one on the 2nd is out.
    QTest::newRow("Last week") << 3 << at(2026, 3, 4, 0, 0) << now << "Last week messages|"
                               << QStringList {"today", "yesterday", "week"};
    // Last month begins a month before today, on 10 February: the row of 15 February is in, last
    // year's is out.
    QTest::newRow("Last month") << 4 << at(2026, 2, 10, 0, 0) << now << "Last month messages|"
                                << QStringList {"today", "yesterday", "week", "eightdays", "month"};
    // Before takes its end from the to-date field, set to the 5th for this row only, and reaches a
    // hundred years back; only the to side shows, with its date field.
    QTest::newRow("Before") << 5 << at(1926, 3, 10, 0, 0) << at(2026, 3, 5, 0, 0) << "|Messages before+date"
                            << QStringList {"week", "eightdays", "month", "old"};
    // After runs from the from-date field's day to now, so today and yesterday fall in as well.
    QTest::newRow("After") << 6 << at(2026, 3, 2, 0, 0) << now << "Messages after+date|"
                           << QStringList {"today", "yesterday", "week", "eightdays"};
    // Both days count whole: the range ends with the last second of its last day.
    QTest::newRow("Between") << 7 << at(2026, 3, 2, 0, 0) << at(2026, 3, 9, 23, 59).addSecs(59)
                             << "Between+date|and+date" << QStringList {"yesterday", "week", "eightdays"};
}

void tst_ArchiveWindow::dateFilters()
{
    QFETCH(int, filter);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QString, labels);
    QFETCH(QStringList, rows);
    const auto at = &ArchiveWorld::local;
    m_world->conversation({QStringLiteral("today")}, at(2026, 3, 10, 0, 10));
    m_world->conversation({QStringLiteral("yesterday")}, at(2026, 3, 9, 12, 0));
    m_world->conversation({QStringLiteral("week")}, at(2026, 3, 4, 9, 0));
    m_world->conversation({QStringLiteral("eightdays")}, at(2026, 3, 2, 9, 0));
    m_world->conversation({QStringLiteral("month")}, at(2026, 2, 15, 9, 0));
    m_world->conversation({QStringLiteral("old")}, at(2025, 1, 1, 9, 0));

    ArchiveWindowProbe p = open();
    // All chats is selected so the rows are not narrowed to one correspondent.
    p.buddies()->setCurrentItem(p.allChats());
    // Both fields are set before the choice, so filters that read them get these days.
    p.fromDate()->setDate(QDate(2026, 3, 2));
    p.toDate()->setDate(filter == 5 ? QDate(2026, 3, 5) : QDate(2026, 3, 9));
    p.chooseDate(filter);

    // The criteria carry UTC times; the probe's timeFrom and timeTo give the same bounds in local
    // time.
    QCOMPARE(p.criteria().fromTime, from.isValid() ? from.toUTC() : QDateTime());
    QCOMPARE(p.criteria().toTime, to.isValid() ? to.toUTC() : QDateTime());
    if (from.isValid()) {
        QCOMPARE(p.timeFrom(), from);
        QCOMPARE(p.timeTo(), to);
    }
    // Renders one side as its label text plus +date when its date field shows, or as nothing when
    // the label is hidden.
    auto shown = [&](QLabel *label, QDateEdit *date) -> QString {
        if (label->isHidden())
            return QString();
        return label->text() + (date->isHidden() ? QString() : QStringLiteral("+date"));
    };
    QCOMPARE(shown(p.fromLabel(), p.fromDate()) + '|' + shown(p.toLabel(), p.toDate()), labels);
    QStringList listed = p.rows();
    // Row order is not under test, so both lists are sorted before comparing.
    listed.sort();
    rows.sort();
    QCOMPARE(listed, rows);
}

void tst_ArchiveWindow::dateFieldSearchesAgain()
{
    ArchiveWindowProbe p = open();
    // Today with nothing seeded yet gives an empty list.
    p.chooseDate(1);
    QCOMPARE(p.results()->topLevelItemCount(), 0);
    // Added after the first search, so only a new search can list it.
    m_world->conversation({QStringLiteral("late")}, ArchiveWorld::local(2026, 3, 10, 0, 20));
    // Moving the to-date a day back reruns the search, which now finds late at 00:20.
    p.toDate()->setDate(p.toDate()->date().addDays(-1));
    QCOMPARE(p.rows(), QStringList {"late"});
    m_world->conversation({QStringLiteral("later")}, ArchiveWorld::local(2026, 3, 10, 0, 25));
    // Moving the from-date reruns it once more and lists both conversations added since the first
    // search.
    p.fromDate()->setDate(p.fromDate()->date().addDays(-1));
    QCOMPARE(p.results()->topLevelItemCount(), 2);
}

// Each field edits from the keyboard as any date field does, arrows and typing alike: the
// search each change runs leaves the field, its focus and its section alone.
void tst_ArchiveWindow::dateFieldsEditFromKeyboard()
{
    ArchiveWindowProbe p = open();
    p.buddies()->setCurrentItem(p.allChats());
    // Between shows both date fields, so each can take focus.
    p.chooseDate(7);
    p.fromDate()->setDate(QDate(2026, 11, 16));
    p.toDate()->setDate(QDate(2026, 12, 16));
    // Key clicks go to the focus widget, which needs the window active first.
    QApplication::setActiveWindow(p.form());
    QVERIFY(QTest::qWaitForWindowActive(p.form()));
    for (QDateEdit *field : {p.fromDate(), p.toDate()}) {
        const QDate start = field->date();
        const auto searched = [&] {
            // The bound the last search used, in local time and reduced to its day, so it compares
            // with the field's date.
            const QDateTime bound = field == p.fromDate() ? p.criteria().fromTime : p.criteria().toTime;
            return bound.toLocalTime().date();
        };
        auto *edit = field->findChild<QLineEdit *>();
        QVERIFY(edit);
        // A click into the day, the first section.
        const int textStart = edit->contentsRect().left() + edit->textMargins().left() + 2;
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          QPoint(textStart + edit->fontMetrics().horizontalAdvance(QStringLiteral("1")),
                                 edit->height() / 2));
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->currentSection(), QDateTimeEdit::DaySection);
        // Each Down press moves the day back by one and reruns the search: from the 16th, three
        // presses reach the 13th, with focus and section unchanged after every search.
        for (int press = 1; press <= 3; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(field->date(), start.addDays(-press));
            QCOMPARE(searched(), field->date());
            QCOMPARE(QApplication::focusWidget(), field);
            QCOMPARE(field->currentSection(), QDateTimeEdit::DaySection);
        }
        // Typing two digits into the day section replaces the day: from the 13th the field reads
        // the 14th of the same month and year.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("14"));
        QCOMPARE(field->date(), QDate(start.year(), start.month(), 14));
        QCOMPARE(searched(), field->date());
    }
}

// As the window opens, "Between" spans the last week up to today, and lists what today and
// the last week list.
void tst_ArchiveWindow::betweenDefaultRangeListsToday()
{
    m_world->conversation({QStringLiteral("today")}, ArchiveWorld::local(2026, 3, 10, 0, 10));
    m_world->conversation({QStringLiteral("week")}, ArchiveWorld::local(2026, 3, 4, 9, 0));
    ArchiveWindowProbe p = open();
    p.buddies()->setCurrentItem(p.allChats());
    // The to-date defaults to today, so Between includes the conversation at 00:10.
    QCOMPARE(p.toDate()->date(), QDate(2026, 3, 10));
    // Today, Last week and Between in turn must each list today's conversation.
    for (int filter : {1, 3, 7}) {
        p.chooseDate(filter);
        QVERIFY2(p.rows().contains(QStringLiteral("today")), qPrintable(QString::number(filter)));
    }
}

void tst_ArchiveWindow::betweenEndsWithItsLastDay_data()
{
    // zone is the TZ value for the row, last the final day of the Between range, inside a time on
    // that day that must be listed, nextDay a time on the day after that must not.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QTime>("inside");
    QTest::addColumn<QTime>("nextDay");
    // With a fixed offset every day has 24 hours: 23:59:59 is the last second inside, midnight the
    // first moment outside.
    QTest::newRow("fixed offset") << QByteArray("XST-2") << QDate(2026, 3, 9) << QTime(23, 59, 59) << QTime(0, 0);
    // A 25-hour day: its last hour comes after 23 hours from its start.
    QTest::newRow("clocks go back") << QByteArray("Europe/Warsaw") << QDate(2026, 10, 25) << QTime(23, 30)
                                    << QTime(0, 0);
    // A 23-hour day: 24 hours from its start reach into the next day.
    QTest::newRow("clocks go forward") << QByteArray("Europe/Warsaw") << QDate(2026, 3, 29) << QTime(23, 30)
                                       << QTime(0, 30);
}

void tst_ArchiveWindow::betweenEndsWithItsLastDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, last);
    QFETCH(QTime, inside);
    QFETCH(QTime, nextDay);
    // Held until the function returns, so the conversations, the fixed now and the window below
    // all use this zone.
    const auto inZone = testZone(zone);
    // Now lies two days past the last day, so every conversation is in the past and no filter is
    // cut short by the present.
    ArchiveWorld::setNow(QDateTime(last.addDays(2), QTime(12, 0)));
    // first marks the start of the range, inside its last day, next day the far side of its end;
    // an end placed 24 hours after the last day's start would, on the 25-hour day, fall at 23:00
    // and miss 23:30, and on the 23-hour day fall at 01:00 and take 00:30.
    m_world->conversation({QStringLiteral("first")}, QDateTime(last.addDays(-1), QTime(0, 0)));
    m_world->conversation({QStringLiteral("inside")}, QDateTime(last, inside));
    m_world->conversation({QStringLiteral("next day")}, QDateTime(last.addDays(1), nextDay));
    ArchiveWindowProbe p = open();
    p.buddies()->setCurrentItem(p.allChats());
    p.fromDate()->setDate(last.addDays(-1));
    p.toDate()->setDate(last);
    // Between, with the range already set in both fields.
    p.chooseDate(7);
    QStringList listed = p.rows();
    listed.sort();
    // first and inside only: the next day's conversation lies past the end of the last day.
    QCOMPARE(listed, QStringList({"first", "inside"}));
}

void tst_ArchiveWindow::dayWithoutMidnight_data()
{
    // today is the date the world treats as now for the row; rows lists what the filter finds with
    // both fields set to the skipped day.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("rows");
    // Santiago's clocks went from 23:59:59 on 10 September 2022 straight to 01:00 on the 11th.
    const QDate skipped(2022, 9, 11);
    // Today and Yesterday are taken from now, which for these two rows falls on the skipped day
    // itself.
    QTest::newRow("Today") << 1 << skipped << QStringList {"early", "later"};
    QTest::newRow("Yesterday") << 2 << skipped << QStringList {"day before"};
    // The other three filters run from a now two days later and read the date fields instead.
    QTest::newRow("Before") << 5 << skipped.addDays(2) << QStringList {"day before"};
    QTest::newRow("After") << 6 << skipped.addDays(2) << QStringList {"early", "later", "next day"};
    // Between covers the skipped day alone, from its first moment at 01:00 to its end.
    QTest::newRow("Between") << 7 << skipped.addDays(2) << QStringList {"early", "later"};
}

// A day whose clocks skip midnight begins at its first moment: no bound built on it is lost.
void tst_ArchiveWindow::dayWithoutMidnight()
{
    QFETCH(int, filter);
    QFETCH(QDate, today);
    QFETCH(QStringList, rows);
    const auto inZone = testZone("America/Santiago");
    const QDate skipped(2022, 9, 11);
    // Confirms the zone took effect: midnight of that day has no valid local time, so a bound
    // built from it would be lost.
    QVERIFY(!QDateTime(skipped, QTime(0, 0)).isValid());
    ArchiveWorld::setNow(QDateTime(today, QTime(15, 0)));
    // day before lies half an hour before the skipped day's first moment, early half an hour after
    // it, which puts the start of that day between them.
    m_world->conversation({QStringLiteral("day before")}, QDateTime(skipped.addDays(-1), QTime(23, 30)));
    m_world->conversation({QStringLiteral("early")}, QDateTime(skipped, QTime(1, 30)));
    m_world->conversation({QStringLiteral("later")}, QDateTime(skipped, QTime(12, 0)));
    m_world->conversation({QStringLiteral("next day")}, QDateTime(skipped.addDays(1), QTime(12, 0)));
    ArchiveWindowProbe p = open();
    p.buddies()->setCurrentItem(p.allChats());
    p.fromDate()->setDate(skipped);
    p.toDate()->setDate(skipped);
    p.chooseDate(filter);
    QStringList listed = p.rows();
    listed.sort();
    QCOMPARE(listed, rows);
}

// Each date field is wide enough for the whole date it shows beside its calendar's arrow: the
// text lies in the field's line edit, which keeps two pixels of margin on either side.
void tst_ArchiveWindow::dateFieldsShowWholeDate()
{
    ArchiveWindowProbe p = open();
    // Between shows both date fields.
    p.chooseDate(7);
    // A set size, and the window exposed, before any width is read.
    p.form()->resize(900, 600);
    QVERIFY(QTest::qWaitForWindowExposed(p.form()));
    for (QDateEdit *field : {p.fromDate(), p.toDate()}) {
        QVERIFY2(field->isVisible(), qPrintable(field->objectName()));
        auto *edit = field->findChild<QLineEdit *>();
        QVERIFY(edit);
        // Dates with two-digit days and months, so the text is at its longest for the format.
        for (const QDate &date : {QDate(2028, 12, 28), QDate(2000, 10, 10), QDate(2011, 11, 11)}) {
            field->setDate(date);
            // The text's advance plus two pixels on each side.
            const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
            QVERIFY2(edit->width() >= needed,
                     qPrintable(QStringLiteral("%1: %2 px for \"%3\", which takes %4 px")
                                    .arg(field->objectName())
                                    .arg(edit->width())
                                    .arg(edit->text())
                                    .arg(needed)));
        }
    }
}

void tst_ArchiveWindow::displayMode_data()
{
    // entry names the tree item to select; chatsType and statusType are the expected criteria
    // types, as Type values, before and after switching to the second display mode.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("chatsType");
    QTest::addColumn<int>("statusType");
    // All chats, Conversations and a single correspondent expect the same pair of types.
    QTest::newRow("All chats") << "all" << 0 << 6;
    QTest::newRow("Conversations") << "conversations" << 0 << 6;
    QTest::newRow("a correspondent") << "ann" << 0 << 6;
    // Chats and SMSes keep their type when the mode changes.
    QTest::newRow("Chats") << "chats" << 2 << 2;
    QTest::newRow("SMSes") << "smses" << 5 << 5;
}

void tst_ArchiveWindow::displayMode()
{
    QFETCH(QString, entry);
    QFETCH(int, chatsType);
    QFETCH(int, statusType);
    const QDateTime t = ArchiveWorld::local(2026, 3, 1, 12, 0);
    // ann has both a chat and a presence-log conversation, bea only a presence log.
    m_world->conversation({QStringLiteral("ann")}, t);
    m_world->conversation({QStringLiteral("ann")}, t, Type::PresenceLog);
    m_world->conversation({QStringLiteral("bea")}, t, Type::PresenceLog);

    ArchiveWindowProbe p = open();
    QTreeWidgetItem *item = entry == "all" ? p.allChats()
        : entry == "conversations"         ? p.conversations()
        : entry == "chats"                 ? p.chats()
        : entry == "smses"                 ? p.smses()
                                           : p.child(p.withTemporary(), QStringLiteral("ann"));
    QVERIFY(item);
    p.buddies()->setCurrentItem(item);
    QCOMPARE(p.criteria().types, QList<Type> {Type(chatsType)});
    // The mode group's second action switches the mode and searches again for the current item at
    // once.
    p.modeGroup()->actions().at(1)->trigger();
    QCOMPARE(p.criteria().types, QList<Type> {Type(statusType)});
    if (statusType == 6)
        QCOMPARE(p.results()->topLevelItemCount(), entry == "ann" ? 1 : 2);
}

void tst_ArchiveWindow::phraseWords()
{
    m_world->conversation({QStringLiteral("ann")}, ArchiveWorld::local(2026, 3, 1, 12, 0));
    ArchiveWindowProbe p = open();
    // A fresh window searches with no words and lists the one conversation.
    QVERIFY(p.criteria().words.isEmpty());
    QCOMPARE(p.results()->topLevelItemCount(), 1);

    // Without a phrase in use, clearing searches nothing again.
    p.results()->clear();
    // Clearing a phrase not in use leaves the list emptied by hand as it is.
    p.clearSearch();
    QCOMPARE(p.results()->topLevelItemCount(), 0);

    // Two spaces split into three words, the middle one empty.
    p.searchEdit()->setText(QStringLiteral("good  day"));
    p.search();
    QCOMPARE(p.criteria().words, (QStringList {"good", "", "day"}));
    QCOMPARE(p.criteria().wordsMode, 4);
    // No conversation matches the phrase, so the list is empty.
    QCOMPARE(p.results()->topLevelItemCount(), 0);

    // Clearing a phrase in use empties the edit and the words and searches again, bringing the
    // conversation back.
    p.clearSearch();
    QCOMPARE(p.searchEdit()->text(), QString());
    QVERIFY(p.criteria().words.isEmpty());
    QCOMPARE(p.results()->topLevelItemCount(), 1);
}

void tst_ArchiveWindow::searchWithoutHits()
{
    m_world->conversation({QStringLiteral("ann")}, ArchiveWorld::local(2026, 3, 1, 12, 0));
    ArchiveWindowProbe p = open();
    QCOMPARE(p.results()->topLevelItemCount(), 1);
    QVERIFY(p.nothingFound()->isHidden());
    // With a hit, the header names the last conversation and shows its date and avatar.
    QCOMPARE(p.nameLabel()->text(), QStringLiteral("ann"));
    QVERIFY(!p.dateLabel()->text().isEmpty());
    QVERIFY(!p.avatarLabel()->pixmap(Qt::ReturnByValue).isNull());

    // Nothing found: said over the list, and the header no longer names the last conversation.
    p.searchEdit()->setText(QStringLiteral("nowhere"));
    // A phrase that matches nothing.
    p.search();
    QCOMPARE(p.results()->topLevelItemCount(), 0);
    QVERIFY(p.nothingFound()->isVisible());
    QVERIFY(!p.nothingFound()->text().isEmpty());
    // Pending layout requests are handled first so the notice's geometry is final before it is
    // compared with the viewport's centre.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(p.nothingFound()->geometry().center(), p.results()->viewport()->rect().center());
    for (QLabel *label : {p.nameLabel(), p.idLabel(), p.dateLabel()})
        QCOMPARE(label->text(), QString());
    QVERIFY(p.avatarLabel()->pixmap(Qt::ReturnByValue).isNull());

    // Clearing brings the row back, hides the notice and fills the header again.
    p.clearSearch();
    QCOMPARE(p.results()->topLevelItemCount(), 1);
    QVERIFY(p.nothingFound()->isHidden());
    QCOMPARE(p.nameLabel()->text(), QStringLiteral("ann"));
    QVERIFY(!p.avatarLabel()->pixmap(Qt::ReturnByValue).isNull());
}

void tst_ArchiveWindow::cells()
{
    ArchiveWorld &w = *m_world;
    w.contact(w.me, QStringLiteral("ann"), QStringLiteral("Ann"));
    const QDateTime t = ArchiveWorld::local(2026, 3, 1, 12, 5);
    // A conference whose info holds a confId and, after a tab, the room's title; its row shows the
    // title.
    w.conversation({QStringLiteral("room1")}, t, Type::Conference, QStringLiteral("me@host"), QStringLiteral("Test"),
                   QStringLiteral("confId=room1\tDesign talk"));
    // A two-person conference: ann shows as her contact's name, carl by id, joined by a comma
    // without a space.
    w.conversation({QStringLiteral("ann"), QStringLiteral("carl")}, t, Type::Conference);
    // The same pair as a chat, the one found among All chats below.
    w.conversation({QStringLiteral("ann"), QStringLiteral("carl")}, t, Type::Chat);
    w.conversation({QStringLiteral("Team")}, t, Type::Chat, QStringLiteral("Team"), QStringLiteral("META"));

    ArchiveWindowProbe p = open();
    // The Chats item lists the two conferences and neither chat.
    p.buddies()->setCurrentItem(p.chats());
    QStringList rooms = p.rows();
    rooms.sort();
    QCOMPARE(rooms, (QStringList {"Ann,carl", "Design talk"}));

    // All chats lists the two chat conversations, the pair and Team.
    p.buddies()->setCurrentItem(p.allChats());
    QCOMPARE(p.rows().size(), 2);
    QTreeWidgetItem *pair = p.results()->findItems(QStringLiteral("Ann,carl"), Qt::MatchExactly).value(0);
    QTreeWidgetItem *team = p.results()->findItems(QStringLiteral("Team"), Qt::MatchExactly).value(0);
    QVERIFY(pair && team);
    // The date cell shows the local time in the locale's short format; the check after it makes
    // sure the UTC fields would print differently, so an unconverted time would fail here.
    const QString shown = QLocale().toString(t, QLocale::ShortFormat);
    QCOMPARE(pair->text(1), shown);
    QVERIFY(shown != QLocale().toString(QDateTime(t.toUTC().date(), t.toUTC().time()), QLocale::ShortFormat));
    // The third column names the account that owns the conversation.
    QCOMPARE(pair->text(2), QStringLiteral("me@host"));
    QVERIFY(!pair->icon(0).isNull());
    // The test protocol has no picture; the merged meta history has its own.
    QVERIFY(pair->icon(2).isNull());
    // The merged meta history's row carries its icon in that same column.
    QVERIFY(!team->icon(2).isNull());
}

void tst_ArchiveWindow::dateColumnFits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Polish") << "pl_PL";
    QTest::newRow("English, before and after noon") << "en_US";
    QTest::newRow("C, month names and seconds") << "C";
}

// A new window's date column is wide enough for the dates of every month.
void tst_ArchiveWindow::dateColumnFits()
{
    QFETCH(QString, locale);
    // Set as the default for this row; cleanup restores the one captured at start.
    QLocale::setDefault(QLocale(locale));
    // The same evening time on the 28th of months whose names and numbers differ in length, so the
    // widest date decides the column.
    for (int month : {1, 5, 9, 12})
        m_world->conversation({QStringLiteral("ann")}, ArchiveWorld::local(2025, month, 28, 22, 58));
    ArchiveWindowProbe p = open();
    p.buddies()->setCurrentItem(p.allChats());
    QCOMPARE(p.results()->topLevelItemCount(), 4);
    // What the list's rows ask for (public on the item-view side).
    const int needed = static_cast<QAbstractItemView *>(p.results())->sizeHintForColumn(1);
    // The header section must be at least what the widest row asks for; the message lists every
    // date shown.
    QVERIFY2(p.results()->header()->sectionSize(1) >= needed,
             qPrintable(QStringLiteral("%1 < %2 for %3")
                            .arg(p.results()->header()->sectionSize(1))
                            .arg(needed)
                            .arg(p.rows(1).join(QLatin1Char('|')))));
}

void tst_ArchiveWindow::markupShownLiterally()
{
    ArchiveWorld &w = *m_world;
    const QString markup = QStringLiteral("<b>x</b>");
    // The contact's display name and a stranger's id both carry markup.
    w.contact(w.me, QStringLiteral("ann"), markup);
    w.conversation({QStringLiteral("ann")}, ArchiveWorld::local(2026, 3, 1, 12, 0));
    w.conversation({markup}, ArchiveWorld::local(2026, 3, 1, 12, 0));
    ArchiveWindowProbe p = open();
    // Both tree branches keep the markup as literal text.
    QCOMPARE(p.children(p.withBuddy()), QStringList {markup});
    QCOMPARE(p.children(p.withTemporary()), QStringList {markup});
    p.buddies()->setCurrentItem(p.allChats());
    // So do both result rows under All chats.
    QCOMPARE(p.rows(), (QStringList {markup, markup}));
    // Each header label renders plain text, so the markup is never interpreted.
    for (QLabel *label : {p.idLabel(), p.nameLabel(), p.dateLabel()}) {
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void tst_ArchiveWindow::closeAndOpenAgain()
{
    ArchiveWindowProbe p = open();
    VeskArchiveWindow *first = p.w;
    // Column widths, date filter, mode, from-date and phrase all change before closing; only the
    // widths must survive.
    p.results()->header()->resizeSection(0, 211);
    p.results()->header()->resizeSection(1, 57);
    p.chooseDate(3);
    p.modeGroup()->actions().at(1)->trigger();
    p.fromDate()->setDate(QDate(2020, 1, 1));
    p.searchEdit()->setText(QStringLiteral("hello"));

    QApplication::setActiveWindow(p.form());
    QVERIFY(QTest::qWaitForWindowActive(p.form()));
    // Ctrl+W closes the window; the instance pointer clears at once, while the object itself waits
    // for deferred deletion.
    QTest::keyClick(p.form(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!VeskArchiveWindow::instance);
    QPointer<QObject> gone(first);
    // Handling deferred deletes destroys it, which the guarded pointer confirms.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);

    ArchiveWindowProbe again = open();
    // The stored widths come back in the new window.
    QCOMPARE(again.results()->header()->sectionSize(0), 211);
    QCOMPARE(again.results()->header()->sectionSize(1), 57);
    // Everything else starts over: the date filter at Any, the mode at its first action, the
    // fields at the week up to today, the phrase empty and no lower bound in the criteria.
    QCOMPARE(again.dateGroup()->checkedAction()->data().toInt(), 0);
    QCOMPARE(again.modeGroup()->checkedAction(), again.modeGroup()->actions().at(0));
    QCOMPARE(again.fromDate()->date(), QDate(2026, 3, 3));
    QCOMPARE(again.toDate()->date(), QDate(2026, 3, 10));
    QCOMPARE(again.searchEdit()->text(), QString());
    QCOMPARE(again.criteria().fromTime, QDateTime());
}

VESK_TEST_MAIN(tst_ArchiveWindow)
#include "tst_archivewindow.moc"
