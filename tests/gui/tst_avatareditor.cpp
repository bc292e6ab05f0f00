/*
 * Tests the avatar edit dialog: a 252-pixel view with a crop square, a zoom slider, a Set step
 * that writes the cropped avatar into avatarDir(), and a list of recent pictures kept there in a
 * property-list file. Source pictures are made as solid-colour PNGs in a temporary folder, and a
 * profile fixture is set up for each test. In cleanup the pictures go before the fixture. Message
 * boxes and file dialogs are answered through VeskScriptedModals, which also records what was
 * shown. Drags, drops and mouse moves are sent straight to the view's scene as scene events.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"

#include "veskavatareditwidget.h"
#include "veskavatargraphicsview.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "vesksettingsmanager.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

namespace {

// The property-list DOCTYPE; foreignOrMissingRecentsFile swaps in another one to see such a file
// refused.
const char *const doctype = "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

// The output has no whitespace between elements, so it can be compared byte for byte with a
// trimmed file the editor wrote.
QByteArray plist(const QStringList &paths, const QByteArray &declaration = doctype)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + declaration + "<plist version=\"1.0\"><array>";
    for (const QString &path : paths)
        xml += "<string>" + path.toHtmlEscaped().toUtf8() + "</string>";
    return xml + "</array></plist>";
}

QGraphicsPixmapItem *pictureItem(VeskAvatarGraphicsView *view)
{
    // items() lists items in descending stacking order, so this takes the topmost item; the result
    // is null when the scene is empty or that item is not a pixmap item.
    const QList<QGraphicsItem *> items = view->scene()->items();
    return items.isEmpty() ? nullptr : qgraphicsitem_cast<QGraphicsPixmapItem *>(items.first());
}

} // namespace

class tst_AvatarEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadingSetsTheZoomRange_data();
    void loadingSetsTheZoomRange();
    void zoomingInShrinksTheSquare();
    void draggingStopsAtTheSquarePerDirection();
    void setWritesOneFileNamedByItsDigest();
    void aFailedWriteIsReportedAndTheDialogStaysOpen();
    void recentsFileIsReadDeduplicatedAndCapped();
    void foreignOrMissingRecentsFile();
    void dropsTakeOnePictureOnly();
    void choosingAFileLoadsIt();
    void recentPicturesOpenUnderTheBox();

private:
    QString picture(const QString &name, const QSize &size, const QColor &colour = Qt::red);
    QString recentsPath() const { return VeskAvatarEditWidget::avatarDir() + QStringLiteral("/Recents.plist"); }
    void writeRecents(const QByteArray &contents);

    // Both are remade in init for each test.
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QTemporaryDir> m_pictures;
};

void tst_AvatarEditor::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_pictures = std::make_unique<QTemporaryDir>();
}

void tst_AvatarEditor::cleanup()
{
    m_pictures.reset();
    m_profile.reset();
}

QString tst_AvatarEditor::picture(const QString &name, const QSize &size, const QColor &colour)
{
    // QImage::save picks the format from the suffix, so a ".png" name gives a PNG file.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_pictures->filePath(name);
    image.save(path);
    return path;
}

void tst_AvatarEditor::writeRecents(const QByteArray &contents)
{
    // The avatar folder may not exist yet, so it is created before the recents file is written.
    QDir().mkpath(VeskAvatarEditWidget::avatarDir());
    QFile file(recentsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void tst_AvatarEditor::loadingSetsTheZoomRange_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("cropSide");
    QTest::addColumn<QSizeF>("shown");

    // The slider holds the zoom in millionths. The lowest zoom fits the longer side into the
    // 126-pixel square: 126/500 = 0.252 gives 252000 and a 126 × 75.6 picture, and 126/200 gives
    // 630000.
    QTest::newRow("wide") << QSize(500, 300) << 252000 << 126 << QSizeF(126, 75.6);
    QTest::newRow("square") << QSize(200, 200) << 630000 << 126 << QSizeF(126, 126);
    // A 126-wide picture starts at zoom 1 and natural size.
    QTest::newRow("exact") << QSize(126, 50) << 1000000 << 126 << QSizeF(126, 50);
    // Small pictures fit at twice their size or more: the range collapses at the top.
    QTest::newRow("small") << QSize(63, 40) << 2000000 << 63 << QSizeF(63, 40);
    // 126/30 would be 4.2, past the 2000000 maximum, so the zoom stays at 2 and the square becomes
    // 126/2 = 63.
    QTest::newRow("tiny") << QSize(30, 30) << 2000000 << 63 << QSizeF(30, 30);
}

void tst_AvatarEditor::loadingSetsTheZoomRange()
{
    QFETCH(QSize, size);
    QFETCH(int, minimum);
    QFETCH(int, cropSide);
    QFETCH(QSizeF, shown);

    VeskAvatarEditWidget editor;
    auto *slider = editor.findChild<QSlider *>();
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    QVERIFY(slider && view);
    QCOMPARE(view->size(), QSize(252, 252));
    QCOMPARE(view->viewport()->size(), QSize(252, 252));
    QList<QPushButton *> buttons = editor.findChildren<QPushButton *>();
    QPushButton *setButton = nullptr;
    for (QPushButton *button : buttons) {
        if (button->text() == QLatin1String("Set"))
            setButton = button;
    }
    // Set stays disabled until a picture is loaded.
    QVERIFY(setButton && !setButton->isEnabled());

    editor.setPixmap(QPixmap(picture(QStringLiteral("p.png"), size)));

    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->value(), minimum);
    QCOMPARE(slider->maximum(), 2000000);
    QVERIFY(setButton->isEnabled());
    // The square is centred in the 252-pixel view; for side 126 its corner is at (63, 63).
    QCOMPARE(view->cropRect(), QRect((252 - cropSide) / 2, (252 - cropSide) / 2, cropSide, cropSide));
    const QRectF bounds = pictureItem(view)->sceneBoundingRect();
    QCOMPARE(bounds.size(), shown);
    // Centred on the square, within the half pixel an odd side leaves.
    QVERIFY(qAbs(bounds.center().x() - 126) <= 0.5 && qAbs(bounds.center().y() - 126) <= 0.5);
    // Scene and view coordinates stay the same.
    QCOMPARE(view->mapFromScene(QPointF(126, 126)), QPoint(126, 126));
}

void tst_AvatarEditor::zoomingInShrinksTheSquare()
{
    VeskAvatarEditWidget editor;
    auto *slider = editor.findChild<QSlider *>();
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    editor.setPixmap(QPixmap(picture(QStringLiteral("p.png"), QSize(500, 300))));

    // Above zoom 1 the picture keeps its natural size and the square shrinks: 126/1.5 = 84, with
    // its corner at (252 − 84)/2 = 84.
    slider->setValue(1500000);
    QCOMPARE(view->cropRect(), QRect(84, 84, 84, 84));
    QCOMPARE(pictureItem(view)->sceneBoundingRect().size(), QSizeF(500, 300));
    // Below zoom 1 the picture is scaled, 500 × 0.5 = 250, and the square stays at 126.
    slider->setValue(500000);
    QCOMPARE(view->cropRect(), QRect(63, 63, 126, 126));
    QCOMPARE(pictureItem(view)->sceneBoundingRect().size(), QSizeF(250, 150));
}

void tst_AvatarEditor::draggingStopsAtTheSquarePerDirection()
{
    VeskAvatarEditWidget editor;
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    editor.setPixmap(QPixmap(picture(QStringLiteral("p.png"), QSize(200, 200))));
    QGraphicsPixmapItem *item = pictureItem(view);
    // The item's position is the picture's centre, at the middle of the view.
    QCOMPARE(item->pos(), QPointF(126, 126));

    // Each move carries its step as the gap between the last and the current scene position.
    const auto drag = [view](const QPointF &step, Qt::MouseButtons buttons = Qt::LeftButton) {
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setLastScenePos(QPointF(100, 100));
        move.setScenePos(QPointF(100, 100) + step);
        move.setButtons(buttons);
        QCoreApplication::sendEvent(view->scene(), &move);
    };
    // The picture (126 wide, left edge at 63) would leave the square: only the vertical part moves it.
    drag(QPointF(-200, 10));
    // The horizontal part of the step is dropped and the vertical 10 is kept.
    QCOMPARE(item->pos(), QPointF(126, 136));
    drag(QPointF(-60, 0));
    // 126 − 60 = 66 is accepted.
    QCOMPARE(item->pos(), QPointF(66, 136));
    drag(QPointF(-70, 0));
    // A further −70 would reach −4 and is refused whole, not clipped to the limit.
    QCOMPARE(item->pos(), QPointF(66, 136));
    drag(QPointF(0, 60), Qt::LeftButton | Qt::RightButton);
    // With the right button held as well, the move does nothing.
    QCOMPARE(item->pos(), QPointF(66, 136));
}

void tst_AvatarEditor::setWritesOneFileNamedByItsDigest()
{
    VeskAvatarEditWidget editor;
    editor.setPixmap(QPixmap(picture(QStringLiteral("p.png"), QSize(500, 300), Qt::blue)));
    auto *slider = editor.findChild<QSlider *>();
    // At zoom 1 the 500 × 300 picture covers the 126 square entirely, so every avatar pixel comes
    // from the picture.
    slider->setValue(1000000); // natural size: the square lies inside the picture

    editor.processAvatar();

    QCOMPARE(editor.result(), int(QDialog::Accepted));
    const QStringList recent = editor.recentImageList();
    QCOMPARE(recent.size(), 1);
    const QFileInfo avatar(recent.first());
    QCOMPARE(avatar.absolutePath(), QFileInfo(VeskAvatarEditWidget::avatarDir()).absoluteFilePath());
    // The name is 32 lowercase hex digits, the digest getFileMd5 gives of the written file, so the
    // same crop always gets the same name.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$")).match(avatar.fileName()).hasMatch(),
             qPrintable(avatar.fileName()));
    QCOMPARE(getFileMd5(avatar.filePath()) + QStringLiteral(".png"), avatar.fileName());
    const QImage image(avatar.filePath());
    // The avatar has the square's size, 126 × 126.
    QCOMPARE(image.size(), QSize(126, 126));
    // Without the overlay: the square's outline and the shaded strips stay out of the avatar.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(125, 125), QColor(Qt::blue));

    // The result is reset first, so the second call is seen setting Accepted itself. The same crop
    // gives the same name, so no second file appears and the recents list gains no duplicate.
    editor.setResult(QDialog::Rejected);
    editor.processAvatar();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.recentImageList(), recent);
    QCOMPARE(QDir(VeskAvatarEditWidget::avatarDir()).entryList({QStringLiteral("*.png")}).size(), 1);

    // The list on disk names it once, in a document readers of property lists take.
    QFile file(recentsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The editor writes the same compact form that plist() builds, with the DOCTYPE.
    QVERIFY2(written.trimmed() == plist(recent), written.constData());
}

void tst_AvatarEditor::aFailedWriteIsReportedAndTheDialogStaysOpen()
{
    // A file where the avatar folder should be: neither the folder nor the avatar can be made.
    QDir().mkpath(VeskSettingsManager::getInstance()->getCacheDir());
    // An empty file at the folder's path makes both the mkdir and the avatar write fail.
    QFile blocker(VeskAvatarEditWidget::avatarDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    VeskScriptedModals modals;
    // Exactly one box is scripted, for the error, and the checks below require that it was the
    // only one shown.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskAvatarEditWidget editor;
    editor.setPixmap(QPixmap(picture(QStringLiteral("p.png"), QSize(200, 200))));
    editor.processAvatar();

    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(modals.seen.first().text.contains(QLatin1String("could not be saved")));
    // The result is not Accepted, so the dialog stays open, and the unwritten avatar is not added
    // to recents.
    QVERIFY(editor.result() != QDialog::Accepted);
    QVERIFY(editor.recentImageList().isEmpty());
}

void tst_AvatarEditor::recentsFileIsReadDeduplicatedAndCapped()
{
    QStringList paths;
    // 25 pictures are more than the 18 the list keeps, so the cap shows.
    for (int i = 0; i < 25; ++i)
        paths << picture(QStringLiteral("r%1.png").arg(i), QSize(4, 4));
    // A repeated path is dropped and its first place kept.
    writeRecents(plist(QStringList({paths.at(0), paths.at(1), paths.at(0)})));
    {
        VeskAvatarEditWidget editor;
        QCOMPARE(editor.recentImageList(), paths.mid(0, 2));
    }

    writeRecents(plist(paths));
    VeskAvatarEditWidget editor;
    // Reading stops at 18 entries, keeping the first ones.
    QCOMPARE(editor.recentImageList(), paths.mid(0, 18));

    // Every change goes to disk at once, capped at the grid's size.
    const QString added = picture(QStringLiteral("new.png"), QSize(4, 4));
    editor.addRecentImage(added);
    // The new picture goes in front and the last one drops off: 1 + 17 = 18.
    const QStringList expected = QStringList(added) + paths.mid(0, 17);
    VeskAvatarEditWidget reread;
    QCOMPARE(reread.recentImageList(), expected);

    editor.removeFirstFromRecentList();
    VeskAvatarEditWidget afterRemove;
    // Removing the first entry takes off the picture just added, leaving 17.
    QCOMPARE(afterRemove.recentImageList(), paths.mid(0, 17));

    editor.clearRecentList();
    VeskAvatarEditWidget afterClear;
    // After clearRecentList only the first entry, paths[0], is read back.
    QCOMPARE(afterClear.recentImageList(), paths.mid(0, 1));
}

void tst_AvatarEditor::foreignOrMissingRecentsFile()
{
    const QString a = picture(QStringLiteral("a.png"), QSize(4, 4));
    const QString b = picture(QStringLiteral("b.png"), QSize(4, 4));
    {
        VeskAvatarEditWidget editor; // no file yet
        QVERIFY(editor.recentImageList().isEmpty());
    }

    writeRecents(plist({a, b}, "<!DOCTYPE plist SYSTEM \"other.dtd\">"));
    VeskAvatarEditWidget foreign;
    // A file with another DOCTYPE is refused whole.
    QVERIFY(foreign.recentImageList().isEmpty());

    writeRecents(plist({a, b}, QByteArray()));
    VeskAvatarEditWidget withoutDtd;
    // A file with no DOCTYPE at all is read.
    QCOMPARE(withoutDtd.recentImageList(), QStringList({a, b}));

    // Broken after the first entry: what came before the error is kept.
    writeRecents(plist({a, b}).replace("</string><string>", "</string><string"));
    VeskAvatarEditWidget broken;
    QCOMPARE(broken.recentImageList(), QStringList(a));
}

void tst_AvatarEditor::dropsTakeOnePictureOnly()
{
    VeskScriptedModals modals;
    VeskAvatarEditWidget editor;
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    const QString first = picture(QStringLiteral("first.png"), QSize(40, 20));
    const QString second = picture(QStringLiteral("second.png"), QSize(20, 40));

    const auto send = [view](QEvent::Type type, const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        QGraphicsSceneDragDropEvent event(type);
        event.setMimeData(&data);
        // The event starts unaccepted, so the return value shows only whether the scene's handler
        // accepted it.
        event.setAccepted(false);
        QCoreApplication::sendEvent(view->scene(), &event);
        return event.isAccepted();
    };
    const QList<QUrl> two = {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)};
    // Two URLs are refused already at drag-enter, and without a message: the only box seen later
    // is for the text file.
    QVERIFY(!send(QEvent::GraphicsSceneDragEnter, two));
    QVERIFY(!send(QEvent::GraphicsSceneDrop, two));
    QVERIFY(!view->hasPicture());

    QVERIFY(send(QEvent::GraphicsSceneDragEnter, {QUrl::fromLocalFile(first)}));
    QVERIFY(send(QEvent::GraphicsSceneDrop, {QUrl::fromLocalFile(first)}));
    QCOMPARE(pictureItem(view)->pixmap().size(), QSize(40, 20));

    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QFile text(m_pictures->filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    // A file that is not an image is refused with a box, and the loaded picture stays.
    QVERIFY(!send(QEvent::GraphicsSceneDrop, {QUrl::fromLocalFile(text.fileName())}));
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Unsupported file type"));
    QCOMPARE(pictureItem(view)->pixmap().size(), QSize(40, 20));

    // Image data itself is taken as it is.
    QMimeData image;
    image.setImageData(QImage(picture(QStringLiteral("data.png"), QSize(50, 10))));
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setMimeData(&image);
    QCoreApplication::sendEvent(view->scene(), &drop);
    // A drop of image data loads it at its own size.
    QCOMPARE(pictureItem(view)->pixmap().size(), QSize(50, 10));
}

void tst_AvatarEditor::choosingAFileLoadsIt()
{
    VeskScriptedModals modals;
    VeskAvatarEditWidget editor;
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    modals.enqueue(VeskScriptedModals::cancel());
    editor.chooseFile();
    // A cancelled file dialog leaves the view empty.
    QVERIFY(!view->hasPicture());

    const QString chosen = picture(QStringLiteral("chosen.png"), QSize(300, 200));
    modals.enqueue(VeskScriptedModals::choose({chosen}));
    editor.chooseFile();
    QCOMPARE(modals.seen.last().title, QStringLiteral("Choose image"));
    QCOMPARE(pictureItem(view)->pixmap().size(), QSize(300, 200));
    // A chosen file is no recent picture until it is set.
    QVERIFY(editor.recentImageList().isEmpty());
}

void tst_AvatarEditor::recentPicturesOpenUnderTheBox()
{
    const QString newer = picture(QStringLiteral("newer.png"), QSize(40, 20));
    const QString older = picture(QStringLiteral("older.png"), QSize(20, 60));
    writeRecents(plist({newer, older}));
    VeskAvatarEditWidget editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *box = editor.findChild<QComboBox *>();
    auto *view = editor.findChild<VeskAvatarGraphicsView *>();
    QVERIFY(box && view);
    QWidget *grid = nullptr;
    // The grid is the editor's child with the Popup window type; if several exist, the last one
    // found is used.
    for (QWidget *popup : vesk_constRange(editor.findChildren<QWidget *>())) {
        if (popup->windowType() == Qt::Popup)
            grid = popup;
    }
    QVERIFY(grid);
    QVERIFY(!grid->isVisible());

    // A press on the box opens the grid of pictures under it, never the box's own list.
    QTest::mousePress(box, Qt::LeftButton);
    QVERIFY(grid->isVisible());
    QVERIFY(!box->view()->isVisible());
    // The offscreen platform learns a window's frame when it first shows it: placed again.
    grid->hide();
    QTest::mousePress(box, Qt::LeftButton);
    QVERIFY(grid->isVisible());
    // The grid's top-left corner sits on the box's last pixel row, height − 1, so the two overlap
    // by one row.
    QCOMPARE(grid->pos(), box->mapToGlobal(QPoint(0, box->height() - 1)));

    // Picking the second picture loads it and closes the grid; only Set makes it recent.
    const QList<QLabel *> cells = grid->findChildren<QLabel *>();
    // The grid always has 18 cells, the same number the recents list is capped at, even though
    // only two pictures are listed.
    QVERIFY(cells.size() == 18);
    QTest::mousePress(cells.at(1), Qt::LeftButton);
    QVERIFY(!grid->isVisible());
    QVERIFY(view->hasPicture());
    // Cell 1 holds the second, older picture, recognised by its 20 × 60 size.
    QCOMPARE(pictureItem(view)->pixmap().size(), QSize(20, 60));
    QCOMPARE(editor.recentImageList(), QStringList({newer, older}));
}

VESK_TEST_MAIN(tst_AvatarEditor)
#include "tst_avatareditor.moc"
