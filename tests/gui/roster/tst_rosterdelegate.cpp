/*
 * Tests the roster delegate's painting and sizing through a RosterScene. It covers reading the
 * style file and its fallbacks, group and meta rows with their expand rectangles, where the phone
 * icon goes, avatar sizes and the row heights they cause, how descriptions are cut, and the rename
 * editor. Each test gets a fresh scene, and the pixmap cache is cleared first. Most tests set
 * switches, call setupPaintingStyle, add contacts, then refresh and paint before reading the
 * delegate's rectangles or the view's row heights. Avatars are real PNG files written into a
 * temporary folder kept by the test object.
 */
#include "vesktest.h"

#include "rosterscene.h"

#include "veskaccountconnection.h"
#include "veskprotocol.h"
#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrostermodel.h"
#include "veskrosterstyle.h"
#include "vesksettingsmanager.h"
#include "vesktestpictures.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmapCache>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <memory>

class tst_RosterDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void styleFiles();
    void themeStyleAndSwitches();
    void groupRow();
    void metaAndPhoneIcons();
    void selectedAvatarsResizeTheRow();
    void avatarSpace();
    void avatarOver25MillionPixelsShowsNoPicture();
    void descriptionLimits_data();
    void descriptionLimits();
    void rectanglesOfAnOldLayoutAreForgotten();
    void renameEditor();

private:
    // Every contact goes to the Alpha account, in "Friends" unless another group is given; meta
    // and description pass straight through to RosterWorld::contact.
    VeskBuddyContact contact(const QString &id, const QString &display, VeskPresence::Flag flag,
                             const QString &group = "Friends", const QString &meta = QString(),
                             const QString &description = QString())
    {
        return m_scene->world->contact(m_scene->world->alphaAccount, id, display, flag, group, meta, description);
    }
    // Writes a solid-colour ARGB32 PNG named after its size, e.g. "64x48.png", and returns its
    // path; a second picture of the same size overwrites the first file.
    QString picture(const QSize &size, const QColor &color);

    std::unique_ptr<RosterScene> m_scene;
    // Being a member of the test object, this folder and its pictures outlive each scene.
    QTemporaryDir m_files;
};

void tst_RosterDelegate::init()
{
    // Picture paths repeat across tests (two tests write a red 64x48.png), so pixmaps cached by an
    // earlier test must not be found again.
    QPixmapCache::clear();
    m_scene = std::make_unique<RosterScene>();
}

void tst_RosterDelegate::cleanup()
{
    m_scene.reset();
}

QString tst_RosterDelegate::picture(const QSize &size, const QColor &color)
{
    const QString path = m_files.filePath(QString("%1x%2.png").arg(size.width()).arg(size.height()));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// The folder must end in a separator, because "roster.conf" is appended directly, e.g. "roster/" +
// "roster.conf". A failed QVERIFY here returns only from this helper, so the calling test keeps
// running.
static void writeConf(const QString &folder, const QByteArray &text)
{
    QDir().mkpath(folder);
    QFile file(folder + "roster.conf");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void tst_RosterDelegate::styleFiles()
{
    QTemporaryDir dir;
    const QString rosterTheme = dir.filePath("roster/");
    const QString mainTheme = dir.filePath("main/");
    QDir().mkpath(rosterTheme);

    // Neither theme has the file: the defaults, written into the main theme's folder.
    const VeskRosterStyle defaults;
    // The invalid colour in the last argument means no background is carried over from an earlier
    // theme.
    VeskRosterStyle style = veskReadRosterStyle(rosterTheme, mainTheme, QColor());
    QCOMPARE(style.color(VeskRosterStyle::Selected), QColor("#cbd5ea"));
    // 75 is the weight of QFont::Bold in Qt 5.
    QCOMPARE(style.groupFont.weight(), 75);
    QCOMPARE(style.descriptionFont.pointSize(), 8);
    QVERIFY(!style.color(VeskRosterStyle::Background).isValid());
    QVERIFY(QFile::exists(mainTheme + "roster.conf"));
    // The defaults are written to the main theme only, so the roster folder still has no file and
    // keeps falling back.
    QVERIFY(!QFile::exists(rosterTheme + "roster.conf"));
    QSettings written(mainTheme + "roster.conf", QSettings::IniFormat);
    // The selected description colour is written as the name of the default description colour.
    QCOMPARE(written.value("sel_desc_font_color").toString(), defaults.color(VeskRosterStyle::Description).name());
    QCOMPARE(written.value("selected_color").toString(), QString("#cbd5ea"));
    QVERIFY(!written.contains("background_color"));
    // QFont::fromString returns true only when the stored text parses as a font.
    QCOMPARE(QFont().fromString(written.value("group_font").toString()), true);

    // The roster theme without its own file takes the main theme's.
    writeConf(mainTheme,
              "[General]\nselected_color=#112233\nbackground_color=#445566\n"
              "line_color=no such colour\ndisplay_font=a,b,c\nsel_opacity=7\n");
    // line_color, display_font and sel_opacity hold bad values: the line colour and display font
    // come back as the defaults, and an opacity of 7 reads as 1.0.
    style = veskReadRosterStyle(rosterTheme, mainTheme, QColor());
    QCOMPARE(style.color(VeskRosterStyle::Selected), QColor("#112233"));
    QCOMPARE(style.color(VeskRosterStyle::Background), QColor("#445566"));
    QCOMPARE(style.color(VeskRosterStyle::Line), defaults.color(VeskRosterStyle::Line));
    QCOMPARE(style.displayFont, defaults.displayFont);
    QCOMPARE(style.selectionOpacity, 1.0f);

    // Another theme without a background keeps the one read before.
    writeConf(rosterTheme, "[General]\nselected_color=#010203\n");
    // The third argument passes on the background read before, #445566, and it survives because
    // this file names no background.
    style = veskReadRosterStyle(rosterTheme, mainTheme, style.color(VeskRosterStyle::Background));
    QCOMPARE(style.color(VeskRosterStyle::Selected), QColor("#010203"));
    QCOMPARE(style.color(VeskRosterStyle::Background), QColor("#445566"));
    writeConf(rosterTheme, "[General]\nbackground_color=???\n");
    // A background_color that fails to parse gives an invalid colour rather than keeping the
    // carried #445566.
    style = veskReadRosterStyle(rosterTheme, mainTheme, QColor("#445566"));
    QVERIFY(!style.color(VeskRosterStyle::Background).isValid());

    // Nothing is written into resources or without a folder.
    style = veskReadRosterStyle(":/no/roster/", ":/no/main/", QColor());
    QCOMPARE(style.color(VeskRosterStyle::Selected), QColor("#cbd5ea"));
    style = veskReadRosterStyle(QString(), QString(), QColor());
    // An empty folder would put the file in the working directory; this checks that none appeared
    // there.
    QVERIFY(!QFile::exists("roster.conf"));

    // A file too large is not read.
    writeConf(rosterTheme, "[General]\nselected_color=#010203\n" + QByteArray(VeskRosterStyle::maxFileSize, '#'));
    QCOMPARE(veskReadRosterStyleFile(rosterTheme + "roster.conf", QColor()).color(VeskRosterStyle::Selected),
             QColor("#cbd5ea"));
}

void tst_RosterDelegate::themeStyleAndSwitches()
{
    // The built-in roster theme's file, read from the resources.
    QVERIFY(VeskSettingsManager::getInstance()->getCurrentRosterThemeDir().startsWith(":/"));
    QCOMPARE(m_scene->delegate->style().color(VeskRosterStyle::Alternate), QColor("#f3f5f9"));

    // Without avatars the avatar switches count for nothing.
    RosterScene::setSwitch("show_avatars", false);
    RosterScene::setSwitch("show_selected_avatars", true);
    RosterScene::setSwitch("frame_avatars", true);
    // Changed switches take effect only once setupPaintingStyle reads them again.
    m_scene->delegate->setupPaintingStyle();
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available);
    m_scene->world->roster->updateContactAvatar(ann, picture(QSize(40, 40), Qt::red));
    m_scene->refresh();
    m_scene->paint();
    // A null avatar rectangle means no picture was placed in the row, although selected and framed
    // avatars are switched on.
    QVERIFY(m_scene->delegate->getAvatarRect(m_scene->rowOf(ann)).isNull());
}

void tst_RosterDelegate::groupRow()
{
    const QString longName = "A group with a name far too long for the roster's width of three hundred pixels";
    // Three offline contacts in one group; the group row's count reads "0/3", since none of them
    // is available.
    for (int i = 0; i < 3; ++i)
        contact(QString("c%1@alpha").arg(i), QString("C%1").arg(i), VeskPresence::Unavailable, longName);
    m_scene->refresh();
    const QImage image = m_scene->paint();
    // Row 0 of the proxy is the only group.
    const QModelIndex group = m_scene->proxy->index(0, 0);
    const QRect row = m_scene->view->visualRect(group);
    const QRect expand = m_scene->delegate->getExpandRect(group);
    // The expand icon is 12 by 12 and sits 3 pixels in from the row's left edge.
    QCOMPARE(expand.x(), 3);
    QCOMPARE(expand.size(), QSize(12, 12));
    QVERIFY(row.contains(expand));

    // The count "0/3" ends 3 pixels before the right edge; the name is cut before it.
    const QFontMetrics fm0(m_scene->view->font());
    // Where the count's text starts. right() + 1 is the row's end, e.g. a row from 0 to 299 gives
    // 300 - 3 - width of "0/3".
    const int countX = row.right() + 1 - 3 - fm0.horizontalAdvance("0/3");
    // A column counts as inked when any pixel between the row's top and bottom lines is darker
    // than lightness 200.
    auto inked = [&](int x) {
        for (int y = row.top() + 1; y < row.bottom(); ++y) {
            if (image.pixelColor(x, y).lightness() < 200)
                return true;
        }
        return false;
    };
    int rightmost = -1;
    for (int x = 0; x < row.width(); ++x) {
        if (inked(x))
            rightmost = x;
    }
    // The rightmost ink falls inside the count and keeps the 3-pixel right margin; on failure the
    // message shows the column found.
    QVERIFY2(rightmost <= row.right() - 3 && rightmost >= countX, qPrintable(QString::number(rightmost)));
    const QFontMetrics fmG(m_scene->delegate->style().groupFont);
    // The group name starts 3 pixels after the expand icon.
    const int nameX = expand.right() + 1 + 3;
    // This precondition checks that the name really doesn't fit before the count; otherwise the
    // cut would go untested.
    QVERIFY(fmG.horizontalAdvance(longName) > countX - nameX);
    int nameEnd = -1;
    // Scans from just past the expand icon up to one column before the count.
    for (int x = expand.right() + 2; x < countX - 1; ++x) {
        if (inked(x))
            nameEnd = x;
    }
    QVERIFY2(nameEnd > countX - 30, qPrintable(QString::number(nameEnd))); // the cut name fills the room
    // The row height is the taller of the group font's line and the 12-pixel icon, plus 12; e.g. a
    // 15-pixel font gives 27.
    QCOMPARE(row.height(), qMax(QFontMetrics(m_scene->delegate->style().groupFont).height(), 12) + 12);
}

void tst_RosterDelegate::metaAndPhoneIcons()
{
    // Here the phone switch is read by the model's setupPaintingStyle, not the delegate's.
    RosterScene::setSwitch("show_phone_icon", true);
    m_scene->model->setupPaintingStyle();
    const QString longName = "Meta contact with a name that is long enough to be cut short";
    // The fifth argument puts this member in a meta contact named longName, whose row is tested
    // below.
    const VeskBuddyContact member = contact("m@alpha", "Member", VeskPresence::Available, "Friends", longName);
    const VeskBuddyContact caller = contact("p@alpha", "<b>Caller</b>", VeskPresence::Available, "Friends");
    // A line-edit field with id "phone" and value "123" gives the caller the phone number that
    // shows the icon.
    m_scene->world->roster->updateContact(caller, {VeskField::lineEdit(QString(), "phone", "123")});
    m_scene->refresh();
    const QImage image = m_scene->paint();

    const QModelIndex meta = m_scene->rowOf(member.getParent());
    QVERIFY(meta.isValid());
    const QRect row = m_scene->view->visualRect(meta);
    // The decoration and expand icon roles hold file paths; they are loaded here only to get the
    // icons' widths.
    const QPixmap icon(meta.data(Qt::DecorationRole).toString());
    const QPixmap expandIcon(meta.data(VeskRosterModel::ExpandIconRole).toString());
    QVERIFY(!icon.isNull() && !expandIcon.isNull());
    const QFontMetrics fmN(m_scene->delegate->style().displayFont);
    // A 4-pixel margin, the icon and a 4-pixel gap; e.g. a 16-pixel icon puts the name at 24.
    const int nameLeft = 4 + icon.width() + 4;
    // Row width less both margins, the icon with its gap and the expand icon with its gap; e.g.
    // 300 wide with icons of 16 and 12 gives 300 - 8 - 20 - 16 = 256.
    const int nameW = row.width() - 8 - (icon.width() + 4) - (expandIcon.width() + 4);
    const QString elided = fmN.elidedText(longName, Qt::ElideRight, nameW);
    QVERIFY(elided != longName);
    const QRect expand = m_scene->delegate->getExpandRect(meta);
    // The expand icon is placed after the elided name's advance, not at the row's right edge.
    QCOMPARE(expand.x(), nameLeft + 4 + fmN.horizontalAdvance(elided));
    QVERIFY(expand.right() <= row.right());

    // The phone icon (blue) follows the caller's name by 4 pixels.
    const QModelIndex callerRow = m_scene->rowOf(caller);
    const QRect callerRect = m_scene->view->visualRect(callerRow);
    int phoneX = -1;
    // Finds the leftmost column that holds a strongly blue pixel; the outer loop stops as soon as
    // one is found.
    for (int x = 0; x < callerRect.width() && phoneX < 0; ++x) {
        for (int y = callerRect.top(); y <= callerRect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 40 && c.green() < 120) {
                phoneX = x;
                break;
            }
        }
    }
    // Measured over the literal markup, so this only matches if the name is drawn as plain
    // characters.
    const int phoneStart = nameLeft + 4 + fmN.horizontalAdvance("<b>Caller</b>");
    // The handset is drawn 5 pixels into its 16-pixel picture.
    QCOMPARE(phoneX, phoneStart + 5);
    // The name is its characters, not markup: its ink runs as wide as the literal text.
    int nameInk = -1;
    for (int x = nameLeft; x < phoneStart; ++x) {
        for (int y = callerRect.top() + 1; y < callerRect.bottom(); ++y) {
            if (image.pixelColor(x, y).lightness() < 128)
                nameInk = x;
        }
    }
    // Dark ink comes within 8 pixels of where the phone starts (the 4-pixel gap plus 4 of slack),
    // so the painted name is about as wide as the literal text.
    QVERIFY2(nameInk >= phoneStart - 4 - 4, qPrintable(QString::number(nameInk)));
}

void tst_RosterDelegate::selectedAvatarsResizeTheRow()
{
    RosterScene::setSwitch("show_selected_avatars", true);
    m_scene->delegate->setupPaintingStyle();
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available);
    contact("bob@alpha", "Bob", VeskPresence::Available);
    m_scene->world->roster->updateContactAvatar(ann, picture(QSize(64, 48), Qt::red));
    m_scene->refresh();
    m_scene->paint();
    const QModelIndex row = m_scene->rowOf(ann);
    const int small = m_scene->view->visualRect(row).height();
    // Unselected, the row shows no avatar, since only selected rows get one.
    QVERIFY(m_scene->delegate->getAvatarRect(row).isNull());

    // The spy confirms that the delegate tells the view to lay out the row again when the
    // selection changes.
    QSignalSpy changed(m_scene->delegate, &QAbstractItemDelegate::sizeHintChanged);
    m_scene->view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
    m_scene->paint();
    QVERIFY(changed.count() >= 1);
    // A selected row is the 32-pixel avatar plus 6 pixels high.
    QCOMPARE(m_scene->view->visualRect(row).height(), 32 + 6);
    QVERIFY(small < 32 + 6);
    const QRect avatar = m_scene->delegate->getAvatarRect(row);
    // Fitting 64 x 48 into 32 keeps the 4:3 ratio, which gives 32 x 24.
    QCOMPARE(avatar.size(), QSize(32, 24)); // fitted, not cropped
    // The fitted avatar's last column is 4 pixels in from the viewport's width, minus one.
    QCOMPARE(avatar.right(), m_scene->view->viewport()->width() - 4 - 1);
    // The size-hint role of the row agrees with the painted height: 32 + 6.
    QCOMPARE(row.data(Qt::SizeHintRole).toSize().height(), 38);

    changed.clear();
    m_scene->view->selectionModel()->clearSelection();
    m_scene->paint();
    QVERIFY(changed.count() >= 1);
    // After deselection the row goes back to its height without an avatar.
    QCOMPARE(m_scene->view->visualRect(row).height(), small);
}

// A contact's avatar that declares 20000 x 20000 pixels in a few kilobytes is never decoded:
// its row shows no picture, and the peak memory stays; a 96 x 96 one beside it shows.
void tst_RosterDelegate::avatarOver25MillionPixelsShowsNoPicture()
{
    RosterScene::setSwitch("show_online_avatars", true);
    m_scene->delegate->setupPaintingStyle();
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available);
    const VeskBuddyContact bob = contact("bob@alpha", "Bob", VeskPresence::Available);
    const QString huge = m_files.filePath("huge.png");
    // The file declares 20000 x 20000, i.e. 400,000,000 pixels.
    QVERIFY(vesk_writeHugePng(huge, 20000, 20000));
    m_scene->world->roster->updateContactAvatar(ann, picture(QSize(96, 96), Qt::red));
    m_scene->world->roster->updateContactAvatar(bob, huge);
    m_scene->refresh();
    // The rise in peak memory must stay under 64 x 1024 KiB, i.e. 64 MiB, while decoding 400
    // million ARGB32 pixels would take about 1.6 GB.
    const qint64 before = vesk_peakMemoryKiB();
    const QImage painted = m_scene->paint();
    QVERIFY2(vesk_peakMemoryKiB() - before < 64 * 1024, qPrintable(QString::number(vesk_peakMemoryKiB() - before)));

    // The 96 x 96 avatar is scaled to 32 x 32, and its centre is painted red.
    const QRect annAvatar = m_scene->delegate->getAvatarRect(m_scene->rowOf(ann));
    QCOMPARE(annAvatar.size(), QSize(32, 32));
    QCOMPARE(painted.pixelColor(annAvatar.center()), QColor(Qt::red));
    QVERIFY(m_scene->delegate->getAvatarRect(m_scene->rowOf(bob)).isNull());
}

void tst_RosterDelegate::avatarSpace()
{
    RosterScene::setSwitch("show_online_avatars", true);
    RosterScene::setSwitch("frame_avatars", true);
    m_scene->delegate->setupPaintingStyle();
    const VeskBuddyContact online = contact("on@alpha", "On", VeskPresence::Available);
    const VeskBuddyContact offline = contact("off@alpha", "Off", VeskPresence::Unavailable);
    const VeskBuddyContact broken = contact("broken@alpha", "Broken", VeskPresence::Available);
    m_scene->world->roster->updateContactAvatar(online, picture(QSize(64, 48), Qt::red));
    m_scene->world->roster->updateContactAvatar(offline, picture(QSize(64, 48), Qt::red));
    m_scene->world->roster->updateContactAvatar(broken, m_files.filePath("missing.png"));
    m_scene->refresh();
    m_scene->paint();
    // The height of a row with one line in the display font plus its 6 pixels of padding.
    const int lineOnly = QFontMetrics(m_scene->delegate->style().displayFont).height() + 6;

    const QModelIndex onRow = m_scene->rowOf(online);
    // An online contact with an avatar: 32 + 6 = 38.
    QCOMPARE(m_scene->view->visualRect(onRow).height(), 38);
    QCOMPARE(m_scene->delegate->getAvatarRect(onRow).size(), QSize(32, 32)); // framed: cropped square
    // A framed avatar's right() equals width - 4, one column further right than the fitted
    // selected avatar's.
    QCOMPARE(m_scene->delegate->getAvatarRect(onRow).right(), m_scene->view->viewport()->width() - 4);

    const QModelIndex offRow = m_scene->rowOf(offline);
    QVERIFY(m_scene->delegate->getAvatarRect(offRow).isNull());
    // An offline row shows no avatar: the taller of the text row and a 16-pixel icon plus 6, e.g.
    // a 14-pixel font gives max(20, 22) = 22.
    QCOMPARE(m_scene->view->visualRect(offRow).height(), qMax(lineOnly, 16 + 6));

    // A picture that cannot be loaded takes no room in the row, but its height stays.
    const QModelIndex brokenRow = m_scene->rowOf(broken);
    QVERIFY(m_scene->delegate->getAvatarRect(brokenRow).isNull());
    QCOMPARE(m_scene->view->visualRect(brokenRow).height(), 38);

    // A row of no roster kind has no size.
    QStandardItemModel other;
    other.appendRow(new QStandardItem("x"));
    // For an index from another model, sizeHint returns the invalid QSize(-1, -1).
    QCOMPARE(m_scene->delegate->sizeHint(QStyleOptionViewItem(), other.index(0, 0)), QSize(-1, -1));
}

void tst_RosterDelegate::descriptionLimits_data()
{
    // limit caps characters and lines caps lines, 0 meaning no cap in these rows; painted is the
    // default cut, measured the cut with false, which adds no ellipsis.
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("painted");
    QTest::addColumn<QString>("measured");
    // 12 characters are cut to 10, and "..." is added only when painting.
    QTest::newRow("length") << 10 << 0 << "123456789012"
                            << "1234567890..."
                            << "1234567890...";
    QTest::newRow("short enough") << 10 << 0 << "1234567890"
                                  << "1234567890"
                                  << "1234567890";
    QTest::newRow("lines") << 0 << 2 << "one\ntwo\nthree"
                           << "one\ntwo..."
                           << "one\ntwo";
    // Empty lines count: the two kept lines are both empty, joined as "\n".
    QTest::newRow("empty lines count") << 0 << 2 << "\n\nthree"
                                       << "\n..."
                                       << "\n";
    // Both caps apply: the one-line cap leaves "ab", which is under 6 characters.
    QTest::newRow("both") << 6 << 1 << "ab\ncdefgh"
                          << "ab..."
                          << "ab";
}

void tst_RosterDelegate::descriptionLimits()
{
    QFETCH(int, limit);
    QFETCH(int, lines);
    QFETCH(QString, text);
    QFETCH(QString, painted);
    QFETCH(QString, measured);
    RosterScene::setNumber("descriptions_limit", limit, 2147483647);
    RosterScene::setNumber("descriptions_lines_limit", lines, 2147483647);
    // Both limits must be written before setupPaintingStyle reads them.
    m_scene->delegate->setupPaintingStyle();
    QCOMPARE(m_scene->delegate->cutDescription(text), painted);
    QCOMPARE(m_scene->delegate->cutDescription(text, false), measured);

    // Two lines kept make the row two description lines high.
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available, "Friends", QString(), text);
    m_scene->refresh();
    m_scene->paint();
    const QFontMetrics fmD(m_scene->delegate->style().descriptionFont);
    // The measured text is wrapped at 1000 pixels, so each kept line adds one description line,
    // e.g. "one\ntwo" counts two.
    const int descH = fmD.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, measured).height();
    const int lineH = QFontMetrics(m_scene->delegate->style().displayFont).height();
    // A display line plus the description plus 3, at least 16, plus 6 of padding; e.g. 14 + 28 + 3
    // = 45, then 51.
    QCOMPARE(m_scene->view->visualRect(m_scene->rowOf(ann)).height(), qMax(lineH + descH + 3, 16) + 6);
}

void tst_RosterDelegate::rectanglesOfAnOldLayoutAreForgotten()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available);
    m_scene->refresh();
    m_scene->paint();
    const QModelIndex group = m_scene->rowOf(ann.getParent());
    QVERIFY(!m_scene->delegate->getExpandRect(group).isNull());
    // A filter that matches nobody hides the group, and its expand rectangle is already gone
    // without another paint.
    m_scene->proxy->setFilterFixedString("nobody");
    QVERIFY(m_scene->delegate->getExpandRect(group).isNull());
    m_scene->proxy->setFilterFixedString(QString());
    m_scene->paint();
    // The group's index is looked up again, because filtering rebuilt the proxy's rows.
    QVERIFY(!m_scene->delegate->getExpandRect(m_scene->rowOf(ann.getParent())).isNull());
    // A row that was never painted with an expand icon has none.
    QVERIFY(m_scene->delegate->getExpandRect(m_scene->rowOf(ann)).isNull());
}

void tst_RosterDelegate::renameEditor()
{
    const VeskBuddyContact ann = contact("ann@alpha", "Ann", VeskPresence::Available);
    m_scene->refresh();
    const QModelIndex row = m_scene->rowOf(ann);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 20, 200, 24);
    // unique_ptr deletes the editor at the end; Qt removes a deleted child from its parent, the
    // viewport.
    std::unique_ptr<QWidget> editor(m_scene->delegate->createEditor(m_scene->view->viewport(), option, row));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(line);
    m_scene->delegate->setEditorData(line, row);
    QCOMPARE(line->text(), QString("Ann"));
    m_scene->delegate->updateEditorGeometry(line, option, row);
    QCOMPARE(line->geometry(), option.rect);

    // The spy watches the source model, so a rename made through the proxy would show up here.
    QSignalSpy changed(m_scene->model, &QAbstractItemModel::dataChanged);
    // The unchanged name and then an empty one: neither renames the contact nor emits dataChanged.
    m_scene->delegate->setModelData(line, m_scene->proxy, row);
    line->clear();
    m_scene->delegate->setModelData(line, m_scene->proxy, row);
    QCOMPARE(ann.getDisplay(), QString("Ann"));
    QCOMPARE(changed.count(), 0);
    // The name is stored as typed, markup included.
    line->setText("Anna <b>");
    m_scene->delegate->setModelData(line, m_scene->proxy, row);
    QCOMPARE(ann.getDisplay(), QString("Anna <b>"));
}

VESK_TEST_MAIN(tst_RosterDelegate)
#include "tst_rosterdelegate.moc"
