/*
 * Opens the settings window at 685 by 407 with one account, collects the text of every row in its
 * section tree (19 are expected), then opens each section in turn. Each page is grabbed to a PNG
 * file in the settings screenshot folder and must not show a horizontal scroll bar. Teardown runs
 * in a fixed order: window, transient windows, fixture, extensions. The scripted modals are
 * checked last, so a dialog raised during teardown also fails the test.
 */
#include "veskextensions.h"
#include "veskguifixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanagerwindow.h"
#include "vesktestaccounts.h"
#include "vesktest.h"
#include "veskxserver.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <memory>

// Every section page of the settings window at the form's own size on a real window
// system, saved as a picture for a look by eye; none may need a horizontal scroll bar.
class TestSettingsScreens : public QObject
{
    Q_OBJECT

private slots:
    void everySectionFitsTheWindow();
};

void TestSettingsScreens::everySectionFitsTheWindow()
{
    auto world = std::make_unique<VeskGuiFixture>();
    world->accounts(QStringLiteral("Test")).add(QStringLiteral("ala@test"));
    VeskScriptedModals modals;
    VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::getInstance();
    QWidget *widget = window->widget();
    widget->resize(685, 407);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));

    QStringList sections;
    const QAbstractItemModel *tree = widget->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"))->model();
    // Walks the tree depth first. Child rows are stored by their own text only, for example "Chat"
    // rather than "General/Chat", and openSection receives that bare name.
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < tree->rowCount(parent); ++row) {
            const QModelIndex index = tree->index(row, 0, parent);
            sections << index.data().toString();
            collect(index);
        }
    };
    collect(QModelIndex());
    QCOMPARE(sections.size(), 19);

    const QString folder = QStringLiteral(VESK_SCREENSHOT_DIR "/settings");
    QVERIFY(QDir().mkpath(folder));
    auto *scroll = widget->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(scroll);
    for (const QString &section : qAsConst(sections)) {
        window->openSection(section);
        // Lets queued layout and paint events run, so the grab shows the page just opened.
        QCoreApplication::processEvents();
        // A slash in a name would make a subfolder, so "Audio/Video" is saved as
        // "Audio_Video.png".
        const QString path = folder + QLatin1Char('/') + QString(section).replace(QLatin1Char('/'), QLatin1Char('_'))
            + QStringLiteral(".png");
        QVERIFY(widget->grab().save(path));
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY2(!scroll->horizontalScrollBar()->isVisible(), qPrintable(section));
    }

    delete VeskSettingsManagerWindow::instance;
    VeskGuiFixture::closeTransientWindows();
    world.reset();
    delete VeskExtensions::instance;
    QCOMPARE(modals.unexpected, 0);
}

VESK_XSERVER_TEST_MAIN(TestSettingsScreens)
#include "tst_settingsscreens.moc"
