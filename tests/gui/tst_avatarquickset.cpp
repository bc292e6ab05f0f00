/*
 * Exercises the avatar quick-set widget. The widget has a small label showing the current avatar,
 * a popup frame with a grid of recent pictures, a command menu, and an embedded avatar editor
 * whose recent list is written to Recents.plist in the avatar folder. Each test gets a fresh
 * profile fixture and temporary folder from init and makes solid-colour PNGs with pictures(). It
 * then drives the widget and checks the imageSelected signal, the shown pixmap, the grid order and
 * the stored file, which all keep the newest picture first.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"

#include "veskavatareditwidget.h"
#include "veskavatarquicksetwidget.h"
#include "veskconstrange.h"
#include "veskimagelistwidget.h"
#include "vesksettingsmanager.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

class tst_AvatarQuickSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithTheDefaultAvatarAndTheStoredList();
    void settingAnImageMakesItFirstOnce();
    void pickingARecentPicture();
    void removingTheAvatar();
    void clearingTheRecentPictures();
    void editingTheAvatar();
    void theGridShowsSixteenOfEighteen();

private:
    // Writes count solid 10x10 PNGs named q<m_made>.png with hue (m_made * 23) % 360. Since 23 and
    // 360 share no factor, the first 360 pictures all differ: picture 3 gets hue 69, picture 16
    // gets hue 8.
    QStringList pictures(int count);
    // Returns the raw text of Recents.plist, or an empty string when it cannot be opened, so
    // comparing two reads shows whether the list was rewritten.
    QString stored() const;
    // Reaches the grid through the popup frame's object name, then takes the first image list
    // inside it.
    static VeskImageListWidget *grid(VeskAvatarQuickSetWidget &widget)
    {
        return widget.findChild<QFrame *>(QStringLiteral("QuickAvatarSet_Menu"))->findChild<VeskImageListWidget *>();
    }
    static VeskAvatarEditWidget *editor(VeskAvatarQuickSetWidget &widget)
    {
        return widget.findChild<VeskAvatarEditWidget *>();
    }
    // Converts to ARGB32 so comparisons do not depend on the format the label keeps its pixmap in.
    static QImage shown(const QLabel &label)
    {
        return label.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Scales the theme's avatar.png to the given size with kept aspect ratio and smooth filtering,
    // the form a failed or removed image is expected to show.
    static QImage defaultAvatar(const QSize &size)
    {
        const QString path =
            VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png");
        return QPixmap(path)
            .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QTemporaryDir> m_dir;
    // This counter is not reset in init, so file names keep counting up across tests; each test
    // still writes into its own new folder.
    int m_made = 0;
};

void tst_AvatarQuickSet::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    // As after the first avatar: the list is kept only where the folder exists.
    QVERIFY(QDir().mkpath(VeskAvatarEditWidget::avatarDir()));
}

void tst_AvatarQuickSet::cleanup()
{
    m_dir.reset();
    m_profile.reset();
}

QStringList tst_AvatarQuickSet::pictures(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i, ++m_made) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((m_made * 23) % 360, 255, 255));
        paths << m_dir->filePath(QStringLiteral("q%1.png").arg(m_made));
        image.save(paths.last());
    }
    return paths;
}

QString tst_AvatarQuickSet::stored() const
{
    QFile file(VeskAvatarEditWidget::avatarDir() + QStringLiteral("/Recents.plist"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The writer adds picture 1, then 0, giving the stored list [0, 1]. Its scope ends before the
// quick-set widget is built, and the widget must then read that list.
void tst_AvatarQuickSet::startsWithTheDefaultAvatarAndTheStoredList()
{
    const QStringList paths = pictures(2);
    {
        VeskAvatarEditWidget writer;
        writer.addRecentImage(paths.at(1));
        writer.addRecentImage(paths.at(0));
    }
    VeskAvatarQuickSetWidget widget;
    QCOMPARE(widget.size(), QSize(24, 24));
    QVERIFY(!widget.pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown(widget),
             QImage(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/avatar.png"))
                 .convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(grid(widget)->images(), paths);
    // The menu holds exactly these three commands in this order.
    const QList<QAction *> commands = widget.findChild<QMenu *>()->actions();
    QCOMPARE(commands.size(), 3);
    QCOMPARE(commands.at(0)->text(), QStringLiteral("Edit avatar..."));
    QCOMPARE(commands.at(1)->text(), QStringLiteral("Clear recent pictures"));
    QCOMPARE(commands.at(2)->text(), QStringLiteral("Remove avatar"));
}

// After three sets the list is [2, 1, 0]. Setting picture 2 again, when it is already first, must
// leave Recents.plist exactly as it was.
void tst_AvatarQuickSet::settingAnImageMakesItFirstOnce()
{
    const QStringList paths = pictures(3);
    VeskAvatarQuickSetWidget widget;
    QSignalSpy selected(&widget, &VeskAvatarQuickSetWidget::imageSelected);
    widget.setImage(paths.at(0));
    widget.setImage(paths.at(1));
    widget.setImage(paths.at(2));
    const QString file = stored();

    widget.setImage(paths.at(2));
    QCOMPARE(stored(), file);
    QCOMPARE(grid(widget)->images(), QStringList({paths.at(2), paths.at(1), paths.at(0)}));
    QCOMPARE(editor(widget)->recentImageList(), grid(widget)->images());
    // Only the centre pixel is checked, since the label shows the picture scaled and a solid fill
    // keeps its colour.
    QCOMPARE(shown(widget).pixelColor(5, 5), QImage(paths.at(2)).pixelColor(5, 5));

    // A path that does not load shows the default avatar and leaves the lists alone.
    widget.setImage(m_dir->filePath(QStringLiteral("missing.png")));
    QCOMPARE(shown(widget), defaultAvatar(widget.size()));
    QCOMPARE(stored(), file);
    // The spy existed before the first setImage, so none of the five calls emits imageSelected.
    QCOMPARE(selected.count(), 0);
}

// Setting 2, 1, 0 gives [0, 1, 2]. Pressing the third label picks picture 2, which must emit once,
// close the popup and move to the front as [2, 0, 1].
void tst_AvatarQuickSet::pickingARecentPicture()
{
    const QStringList paths = pictures(3);
    VeskAvatarQuickSetWidget widget;
    for (int i = 2; i >= 0; --i)
        widget.setImage(paths.at(i));
    auto *menu = widget.findChild<QFrame *>(QStringLiteral("QuickAvatarSet_Menu"));
    widget.showPopupWidget();
    QVERIFY(menu->isVisible());
    QSignalSpy selected(&widget, &VeskAvatarQuickSetWidget::imageSelected);

    QTest::mousePress(grid(widget)->findChildren<QLabel *>().at(2), Qt::LeftButton);

    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), paths.at(2));
    QVERIFY(!menu->isVisible());
    QCOMPARE(shown(widget).pixelColor(5, 5), QImage(paths.at(2)).pixelColor(5, 5));
    const QStringList expected = {paths.at(2), paths.at(0), paths.at(1)};
    QCOMPARE(grid(widget)->images(), expected);
    QVERIFY(stored().contains(paths.at(2) + QStringLiteral("</string><string>") + paths.at(0)));
}

// After the sets the list is [0, 1] with picture 0 current. Removing it emits an empty path, shows
// the default image and drops picture 0 from grid and file, which a fresh editor then reads as
// [1].
void tst_AvatarQuickSet::removingTheAvatar()
{
    const QStringList paths = pictures(2);
    VeskAvatarQuickSetWidget widget;
    widget.setImage(paths.at(1));
    widget.setImage(paths.at(0));
    QSignalSpy selected(&widget, &VeskAvatarQuickSetWidget::imageSelected);

    widget.removeAvatar();

    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), QString());
    QCOMPARE(shown(widget), defaultAvatar(widget.size()));
    QCOMPARE(grid(widget)->images(), paths.mid(1));
    QVERIFY(!stored().contains(paths.at(0)));
    VeskAvatarEditWidget reread;
    QCOMPARE(reread.recentImageList(), paths.mid(1));
}

// Sets of 0, 1, 2 leave [2, 1, 0] with picture 2 current. Clearing keeps only the current picture
// and emits nothing.
void tst_AvatarQuickSet::clearingTheRecentPictures()
{
    const QStringList paths = pictures(3);
    VeskAvatarQuickSetWidget widget;
    for (const QString &path : paths)
        widget.setImage(path);
    QSignalSpy selected(&widget, &VeskAvatarQuickSetWidget::imageSelected);

    widget.clearRecentList();

    QCOMPARE(selected.count(), 0);
    QCOMPARE(grid(widget)->images(), QStringList(paths.at(2)));
    VeskAvatarEditWidget reread;
    QCOMPARE(reread.recentImageList(), QStringList(paths.at(2)));
}

// Dialogs opened by editPicture are answered in order from the modals queue; the first is
// cancelled and must change nothing.
void tst_AvatarQuickSet::editingTheAvatar()
{
    VeskScriptedModals modals;
    const QStringList paths = pictures(1);
    VeskAvatarQuickSetWidget widget;
    widget.setImage(paths.first());
    QSignalSpy selected(&widget, &VeskAvatarQuickSetWidget::imageSelected);

    modals.enqueue(VeskScriptedModals::cancel());
    widget.editPicture();
    QCOMPARE(selected.count(), 0);
    QCOMPARE(grid(widget)->images(), paths);

    // The owner hears of the new file before the widget shows it.
    QString shownWhenAnnounced;
    connect(&widget, &VeskAvatarQuickSetWidget::imageSelected, this,
            [&](const QString &) { shownWhenAnnounced = grid(widget)->images().value(0); });
    // Clicks the button labelled Set and hands the dialog's result back as the answer.
    modals.enqueue([](QDialog *dialog) {
        for (QPushButton *button : vesk_constRange(dialog->findChildren<QPushButton *>())) {
            if (button->text() == QLatin1String("Set"))
                button->click();
        }
        return dialog->result();
    });
    widget.editPicture();

    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(selected.count(), 1);
    const QString avatar = selected.first().first().toString();
    // The edited avatar is saved as a new 126x126 file in the avatar folder, whatever the size of
    // the 10x10 source, and goes to the front of the list.
    QCOMPARE(QFileInfo(avatar).absolutePath(), QFileInfo(VeskAvatarEditWidget::avatarDir()).absoluteFilePath());
    QCOMPARE(QImage(avatar).size(), QSize(126, 126));
    QCOMPARE(grid(widget)->images(), QStringList({avatar, paths.first()}));
    QCOMPARE(shownWhenAnnounced, paths.first());
    QCOMPARE(editor(widget)->recentImageList(), QStringList({avatar, paths.first()}));
}

// Of 19 pictures the writer stores 0..17, 18 in all, and the grid shows 0..15. Setting picture 18
// gives a grid of 18 then 0..14, still 16 entries, and a stored list of 18 then 0..16, still 18,
// so picture 17 drops off.
void tst_AvatarQuickSet::theGridShowsSixteenOfEighteen()
{
    const QStringList paths = pictures(19);
    {
        VeskAvatarEditWidget writer;
        for (int i = 17; i >= 0; --i)
            writer.addRecentImage(paths.at(i));
        QCOMPARE(writer.recentImageList(), paths.mid(0, 18));
    }
    VeskAvatarQuickSetWidget widget;
    QCOMPARE(grid(widget)->images(), paths.mid(0, 16));

    widget.setImage(paths.at(18));
    QCOMPARE(grid(widget)->images(), QStringList(paths.at(18)) + paths.mid(0, 15));
    VeskAvatarEditWidget reread;
    QCOMPARE(reread.recentImageList(), QStringList(paths.at(18)) + paths.mid(0, 17));
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
VESK_TEST_MAIN(tst_AvatarQuickSet)
#include "tst_avatarquickset.moc"
