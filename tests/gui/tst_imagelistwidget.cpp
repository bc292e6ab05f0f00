/*
 * Checks the grid of picture cells that keeps a list of image paths, newest first. The grid is
 * built from two counts (6 by 3 gives 18 cells); addImage puts a loadable path at the front and
 * drops the oldest past the cell count; setImages fills it as given; removing and clearing shift
 * what is left. Each test makes its own pictures in one temporary folder that all tests share. The
 * grid's QLabel children are taken as its cells, in list order.
 */
#include "vesktest.h"

#include "veskimagelistwidget.h"

#include <QLabel>
#include <QTemporaryDir>

class tst_ImageListWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addingKeepsTheNewestUpToTheCellCount();
    void addingAHeldPathMovesItToTheFront();
    void addingTheFirstOrAnUnloadablePathChangesNothing();
    void removingTheFirstMovesTheRestForward();
    void clearingKeepsOnlyTheFirst();
    void gapsFromSetImagesStayEmptyAndMute();

private:
    // Distinct loadable pictures, one colour each.
    QStringList pictures(int count);
    // The tests index these labels by position and expect index i to show the list's i-th path.
    static QList<QLabel *> cells(VeskImageListWidget &grid) { return grid.findChildren<QLabel *>(); }

    QTemporaryDir m_dir;
    // Counts every picture made by any test, so file names and colours never repeat within a run.
    int m_made = 0;
};

QStringList tst_ImageListWidget::pictures(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i, ++m_made) {
        QImage image(8, 8, QImage::Format_RGB32);
        // Hue steps of 17 degrees: 17 shares no factor with 360, so a hue comes back only after
        // 360 pictures.
        image.fill(QColor::fromHsv((m_made * 17) % 360, 200, 200));
        const QString path = m_dir.filePath(QStringLiteral("p%1.png").arg(m_made));
        image.save(path);
        paths << path;
    }
    return paths;
}

void tst_ImageListWidget::init()
{
    // The folder is made once with the test object; each test checks it exists before writing into
    // it.
    QVERIFY(m_dir.isValid());
}

void tst_ImageListWidget::addingKeepsTheNewestUpToTheCellCount()
{
    VeskImageListWidget grid(6, 3, nullptr);
    QCOMPARE(cells(grid).size(), 18);
    QCOMPARE(cells(grid).constFirst()->size(), QSize(30, 30));
    const QStringList paths = pictures(20);
    for (const QString &path : paths)
        grid.addImage(path);

    QStringList newestFirst;
    // 20 added and 18 kept: the last added (index 19) is first, and the two oldest (0 and 1) are
    // gone.
    for (int i = 19; i >= 2; --i)
        newestFirst << paths.at(i);
    QCOMPARE(grid.images(), newestFirst);
    // The last of the 18 cells shows a picture, so every cell is in use.
    QVERIFY(!cells(grid).at(17)->pixmap(Qt::ReturnByValue).isNull());
}

void tst_ImageListWidget::addingAHeldPathMovesItToTheFront()
{
    VeskImageListWidget grid(6, 3, nullptr);
    const QStringList paths = pictures(6); // a b c d e f
    grid.setImages(paths);
    // The fifth cell's picture (e) before the move, to check the move leaves it alone.
    const QImage fifth = cells(grid).at(4)->pixmap(Qt::ReturnByValue).toImage();

    // d, at index 3, goes to the front: a, b and c each move back one, and e and f keep their
    // cells.
    grid.addImage(paths.at(3));

    QCOMPARE(grid.images(),
             QStringList({paths.at(3), paths.at(0), paths.at(1), paths.at(2), paths.at(4), paths.at(5)}));
    // Cells behind the moved one keep their pictures.
    QCOMPARE(cells(grid).at(4)->pixmap(Qt::ReturnByValue).toImage(), fifth);
    QCOMPARE(cells(grid).at(0)->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0),
             QImage(paths.at(3)).pixelColor(0, 0));
}

void tst_ImageListWidget::addingTheFirstOrAnUnloadablePathChangesNothing()
{
    VeskImageListWidget grid(4, 4, nullptr);
    const QStringList paths = pictures(3);
    grid.setImages(paths);

    // Adding the path already in front, a missing file and a file that is not an image all leave
    // the list as it was set.
    grid.addImage(paths.first());
    grid.addImage(m_dir.filePath(QStringLiteral("missing.png")));
    QFile text(m_dir.filePath(QStringLiteral("text.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    grid.addImage(text.fileName());

    QCOMPARE(grid.images(), paths);
}

void tst_ImageListWidget::removingTheFirstMovesTheRestForward()
{
    VeskImageListWidget grid(4, 4, nullptr);
    const QStringList paths = pictures(3);
    grid.setImages(paths);
    QSignalSpy selected(&grid, &VeskImageListWidget::imageSelected);

    grid.removeFirstImage();

    QCOMPARE(grid.images(), paths.mid(1));
    QLabel *third = cells(grid).at(2);
    // Two paths are left, so the third cell is empty, and a press on it selects nothing.
    QVERIFY(third->pixmap(Qt::ReturnByValue).isNull());
    QTest::mousePress(third, Qt::LeftButton);
    QCOMPARE(selected.count(), 0);

    // Three more removals on two paths: removing from an empty list leaves it empty.
    grid.removeFirstImage();
    grid.removeFirstImage();
    grid.removeFirstImage();
    QVERIFY(grid.images().isEmpty());
}

void tst_ImageListWidget::clearingKeepsOnlyTheFirst()
{
    VeskImageListWidget grid(4, 4, nullptr);
    // Clearing an empty grid keeps it empty.
    grid.clearImages();
    QVERIFY(grid.images().isEmpty());

    const QStringList paths = pictures(3);
    grid.setImages(paths);
    grid.clearImages();
    QCOMPARE(grid.images(), paths.mid(0, 1));
    QVERIFY(cells(grid).at(1)->pixmap(Qt::ReturnByValue).isNull());
}

void tst_ImageListWidget::gapsFromSetImagesStayEmptyAndMute()
{
    VeskImageListWidget grid(6, 3, nullptr);
    const QStringList paths = pictures(2);
    const QString missing = m_dir.filePath(QStringLiteral("gone.png"));
    // An empty path takes a cell but is left out of images(); a missing file is kept as a path but
    // shows no picture. So cell 1 is the gap, cell 2 holds paths.at(1) and cell 3 the missing
    // file.
    grid.setImages({paths.at(0), QString(), paths.at(1), missing});
    QCOMPARE(grid.images(), QStringList({paths.at(0), paths.at(1), missing}));

    const QList<QLabel *> all = cells(grid);
    QVERIFY(!all.at(0)->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(all.at(1)->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(all.at(3)->pixmap(Qt::ReturnByValue).isNull());

    QSignalSpy selected(&grid, &VeskImageListWidget::imageSelected);
    QTest::mousePress(all.at(1), Qt::LeftButton);
    // Neither a press on the gap nor a right press on a filled cell selects anything.
    QTest::mousePress(all.at(2), Qt::RightButton);
    QCOMPARE(selected.count(), 0);
    QTest::mousePress(all.at(2), Qt::LeftButton);
    // A held file that does not load can still be picked.
    QTest::mousePress(all.at(3), Qt::LeftButton);
    // Only the two left presses on held paths count, in the order they were made.
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(0).at(0).toString(), paths.at(1));
    QCOMPARE(selected.at(1).at(0).toString(), missing);
}

VESK_TEST_MAIN(tst_ImageListWidget)
#include "tst_imagelistwidget.moc"
