/*
 * Drives the transfers window through the manager singleton and checks what its model, buttons,
 * signals and desktop calls show. Each test starts from init(), which gives a fresh profile,
 * scripted dialogs, a clock frozen at 1000 and a recorder for opened file URLs. Each test ends in
 * cleanup(), which deletes the singleton so the next test builds a new window. Tests move time by
 * changing fakeNow and calling tick() by hand, so speed and time-left cells come out the same on
 * every run. The helpers find parts of the window by object name, and the tests use those names as
 * the window's contract.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskformat.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyleOptionProgressBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>

namespace {

// Seconds returned to the manager in place of a real clock; init() resets it to 1000, and tests
// add to it before a tick to fake elapsed time.
qint64 fakeNow = 1000;

// Plain function so it fits setClock(); it only reads fakeNow, so every call between two changes
// gives the same time.
qint64 fakeClock()
{
    return fakeNow;
}

// Records the addresses handed to the desktop for opening.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Slot named by string in setUrlHandler(), so QDesktopServices hands each file URL here
    // instead of to the desktop.
    void open(const QUrl &url) { opened << url; }
};

// Records the progress bars the style is asked to draw.
class BarRecorder : public QProxyStyle
{
public:
    QStringList texts;
    QList<int> progress;

    // Records every progress bar the view paints and still draws it normally, so the tests can
    // count bars and read their text and value.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ProgressBar) {
            const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
            // drawControl is const, so the cast is needed to append to the recording lists.
            const_cast<BarRecorder *>(this)->texts << bar->text;
            const_cast<BarRecorder *>(this)->progress << bar->progress;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Column order of the model; Speed equals 5, which matches the header index that
// eachListWithItsButton checks.
enum Column { Peer = 0, Name, Size, Progress, Time, Speed };

} // namespace

class tst_Transfers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachListWithItsButton_data();
    void eachListWithItsButton();
    void cellsBeforeAnySize();
    void progress_data();
    void progress();
    void progressBarDrawing();
    void ticks();
    void countBackwardsShowsNoSpeed();
    void appendingEqualsSetting();
    void timerTicksByItself();
    void statusWithText();
    void completedNotification_data();
    void completedNotification();
    void rejectedAndOtherStatuses();
    void stopRequests();
    void openDirNeedsExactlyOneRow();
    void clearFinished();
    void openingFoldersAndFiles();
    void executableAsksFirst();
    void selectShowsTheRow();
    void unknownIdsChangeNothing();
    void peerIsOneLineOfText();
    void incompleteThemeFormFallsBack();

private:
    // Calling this creates the singleton and its window on first use, which is why some tests call
    // it only for that side effect.
    VeskTransfersManager *manager() { return VeskTransfersManager::getInstance(); }
    // Searches the top-level widgets by object name because the tests hold no pointer to the
    // window.
    QWidget *findWindow()
    {
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("Transfers"))
                return widget;
        }
        return nullptr;
    }
    // Defaults to QAbstractButton because most named parts looked up are buttons; it returns null
    // if no child has that name.
    template<typename T = QAbstractButton> T *part(const char *name) { return findWindow()->findChild<T *>(name); }
    QTreeView *view() { return part<QTreeView>("Transfers_TransfersView"); }
    QStandardItemModel *shown() { return qobject_cast<QStandardItemModel *>(view()->model()); }
    QString cell(int row, int column) { return shown()->item(row, column)->text(); }
    // tick is called by name through the meta-object, so a missing invokable fails the test here
    // instead of doing nothing without notice.
    void tick() { QVERIFY(QMetaObject::invokeMethod(manager(), "tick")); }
    void selectRows(const QList<int> &rows)
    {
        // Clearing first makes the selection equal to exactly the given rows; each row is selected
        // whole, as a click would select it.
        view()->selectionModel()->clearSelection();
        for (int row : rows)
            view()->selectionModel()->select(shown()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A running transfer of `total` bytes started now.
    void running(const QString &id, quint64 total, bool sending = false)
    {
        // The order matters: the record must exist before the total and status can be set on its
        // id.
        manager()->start(id, QStringLiteral("peer"), sending);
        manager()->setTotalSize(id, total);
        manager()->setStatus(id, VeskTransferStatus::Transferring, QString());
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskScriptedModals> m_modals;
    UrlRecorder m_urls;
};

void tst_Transfers::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_modals = std::make_unique<VeskScriptedModals>();
    // Resets the clock on every test, so the elapsed-time numbers each test expects are counted
    // from 1000.
    fakeNow = 1000;
    VeskTransfersManager::setClock(fakeClock);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    m_urls.opened.clear();
}

void tst_Transfers::cleanup()
{
    // The singleton is deleted here so that the next test rebuilds the window. The check after it
    // expects the destructor to clear the static pointer.
    delete VeskTransfersManager::instance;
    QVERIFY(!VeskTransfersManager::instance);
    // The clock, time scale and URL handler are process-wide, so each one is reset or the next
    // test would inherit it.
    VeskTransfersManager::setClock(nullptr);
    VeskTimeScale::setFactor(1.0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Fails the test if any dialog appeared that no test queued an answer for.
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
    m_profile.reset();
}

void tst_Transfers::eachListWithItsButton_data()
{
    QTest::addColumn<bool>("sending");
    QTest::newRow("sending") << true;
    QTest::newRow("receiving") << false;
}

void tst_Transfers::eachListWithItsButton()
{
    QFETCH(bool, sending);
    // Creates the window without starting a transfer; it must stay hidden, with the sending list
    // chosen by default.
    manager();
    QVERIFY(!findWindow()->isVisible());
    QVERIFY(part("Transfers_SendingButton")->isChecked());
    // The first start shows the window and switches to the list that matches the direction,
    // whatever list was chosen before.
    manager()->start(QStringLiteral("1"), QStringLiteral("peer@host"), sending);
    QVERIFY(findWindow()->isVisible());
    QCOMPARE(part("Transfers_SendingButton")->isChecked(), sending);
    QCOMPARE(part("Transfers_ReceivingButton")->isChecked(), !sending);
    QCOMPARE(shown()->rowCount(), 1);
    QCOMPARE(cell(0, Peer), QStringLiteral("peer@host"));
    QCOMPARE(shown()->columnCount(), 6);
    QCOMPARE(shown()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("speed"));
    QVERIFY(!shown()->item(0, Peer)->isEditable());
    // The other list is empty.
    part(sending ? "Transfers_ReceivingButton" : "Transfers_SendingButton")->click();
    QCOMPARE(shown()->rowCount(), 0);
}

void tst_Transfers::cellsBeforeAnySize()
{
    manager()->start(QStringLiteral("1"), QStringLiteral("peer"), false);
    // A started record with no size, file or status leaves every cell after Peer empty.
    for (int column = Name; column <= Speed; ++column)
        QVERIFY(cell(0, column).isEmpty());
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Waiting, QString());
    QCOMPARE(cell(0, Progress), QStringLiteral("waiting for acceptation"));
    manager()->setCurrentFile(QStringLiteral("1"), QStringLiteral("/tmp/in/file.txt"), 7);
    QCOMPARE(cell(0, Name), QStringLiteral("file.txt"));
    // setCurrentFile fills the name only; the size passed with it does not reach the Size cell.
    QVERIFY(cell(0, Size).isEmpty());
}

void tst_Transfers::progress_data()
{
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("current");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("progress");
    QTest::newRow("a quarter") << quint64(1000) << quint64(250) << "1000B"
                               << "25";
    // Zero total must not divide: progress shows 0 and size shows 0B.
    QTest::newRow("no total") << quint64(0) << quint64(250) << "0B"
                              << "0";
    // Progress is not capped at 100: 1500 of 1000 gives 150.
    QTest::newRow("more than the total") << quint64(1000) << quint64(1500) << "1000B"
                                         << "150";
    // Sizes past 32 bits: 2^40 bytes is 1024GB and 2^39 of it is 50 percent.
    QTest::newRow("64-bit sizes") << (quint64(1) << 40) << (quint64(1) << 39) << "1024GB"
                                  << "50";
}

void tst_Transfers::progress()
{
    QFETCH(quint64, total);
    QFETCH(quint64, current);
    QFETCH(QString, size);
    QFETCH(QString, progress);
    running(QStringLiteral("1"), total);
    manager()->setCurrentSize(QStringLiteral("1"), current);
    QCOMPARE(cell(0, Size), size);
    QCOMPARE(cell(0, Progress), progress);
    // Outside statuses 2 and 3 sizes leave the cell alone.
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Waiting, QString());
    manager()->setCurrentSize(QStringLiteral("1"), 0);
    QCOMPARE(cell(0, Progress), QStringLiteral("waiting for acceptation"));
}

void tst_Transfers::progressBarDrawing()
{
    const QString before = QApplication::style()->objectName();
    // QApplication::setStyle takes ownership of the style, so it is not deleted here; restoring by
    // name replaces it.
    auto *style = new BarRecorder; // the application takes it
    QApplication::setStyle(style);
    running(QStringLiteral("1"), 1000);
    manager()->setCurrentSize(QStringLiteral("1"), 250);
    running(QStringLiteral("2"), 1000);
    manager()->setStatus(QStringLiteral("2"), VeskTransferStatus::Aborted, QString());
    view()->resize(600, 200);
    // grab() forces a paint so that drawControl runs for every visible row.
    view()->grab();
    // Only the transferring row draws a bar, with "25%"; the aborted row draws none.
    QCOMPARE(style->texts, QStringList {QStringLiteral("25%")});
    QCOMPARE(style->progress, QList<int> {25});
    QApplication::setStyle(before);
}

void tst_Transfers::ticks()
{
    running(QStringLiteral("1"), 1000);
    manager()->appendCurrentSize(QStringLiteral("1"), 250);
    // The first tick with bytes only records them.
    tick();
    QVERIFY(cell(0, Time).isEmpty());
    QVERIFY(cell(0, Speed).isEmpty());
    fakeNow += 10;
    tick();
    // Time left fits elapsed × remaining / done: 10 × 750 / 250 = 30. Speed counts only bytes
    // since the last tick, and no bytes came in that span, so it is zero.
    QCOMPARE(cell(0, Time), QStringLiteral("30s"));
    QCOMPARE(cell(0, Speed), QStringLiteral("0B/s"));
    manager()->appendCurrentSize(QStringLiteral("1"), 2097152);
    tick();
    QCOMPARE(cell(0, Speed), QStringLiteral("1024KB/s"));
    // More than the total: a negative time left, shown as formatTime shows it.
    QCOMPARE(cell(0, Time), formatTime(long(10.0 * 1000 / 2097402 - 10)));
    // Completion shows the average speed: 2097402 bytes in 10 s.
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Completed, QString());
    // 2097402 / 10 = 209740 bytes per second, and 209740 / 1024 = 204.8, shown as 204KB.
    QCOMPARE(cell(0, Speed), QStringLiteral("204KB/s"));
}

void tst_Transfers::countBackwardsShowsNoSpeed()
{
    running(QStringLiteral("1"), 1000);
    manager()->setCurrentSize(QStringLiteral("1"), 800);
    tick();
    manager()->setCurrentSize(QStringLiteral("1"), 100);
    // The count went down from 800 to 100 at the same instant, so the speed shows zero and the
    // time cell stays empty.
    tick(); // elapsed 0: no time left, no division by it
    QCOMPARE(cell(0, Speed), QStringLiteral("0B/s"));
    QVERIFY(cell(0, Time).isEmpty());
    fakeNow += 4;
    manager()->setCurrentSize(QStringLiteral("1"), 300);
    tick();
    QCOMPARE(cell(0, Speed), QStringLiteral("100B/s"));
    // Four seconds since the start with 300 of 1000 done: 4 × 700 / 300 = 9.33, shown as 9s.
    QCOMPARE(cell(0, Time), QStringLiteral("9s"));
}

void tst_Transfers::appendingEqualsSetting()
{
    running(QStringLiteral("a"), 1000);
    running(QStringLiteral("b"), 1000);
    // Three appends of 100 must end in the same state as one set to 300, so rows "a" and "b" must
    // match cell by cell after the same ticks.
    for (int i = 0; i < 3; ++i)
        manager()->appendCurrentSize(QStringLiteral("a"), 100);
    manager()->setCurrentSize(QStringLiteral("b"), 300);
    for (int round = 0; round < 2; ++round) {
        fakeNow += 2;
        tick();
    }
    QCOMPARE(cell(0, Progress), QStringLiteral("30"));
    for (int column = Peer; column <= Speed; ++column)
        QCOMPARE(cell(0, column), cell(1, column));
    // Two ticks of two seconds each: 4 × 700 / 300 gives 9s, as in countBackwardsShowsNoSpeed.
    QCOMPARE(cell(0, Time), QStringLiteral("9s"));
}

void tst_Transfers::timerTicksByItself()
{
    // Shrinks the manager's timer interval so the real timer fires quickly; QTRY_COMPARE then
    // waits for it with no manual tick().
    VeskTimeScale::setFactor(0.01);
    running(QStringLiteral("1"), 1000);
    manager()->setCurrentSize(QStringLiteral("1"), 100);
    fakeNow += 1;
    QTRY_COMPARE(cell(0, Speed), QStringLiteral("0B/s"));
    // One second with 100 of 1000 done: 1 × 900 / 100 = 9s.
    QCOMPARE(cell(0, Time), QStringLiteral("9s"));
}

void tst_Transfers::statusWithText()
{
    QList<QPair<QList<VeskArg>, QString>> stopped;
    running(QStringLiteral("1"), 1000);
    connect(manager(), &VeskTransfersManager::transferStopped, this, [&](QList<VeskArg> args, QString id) {
        stopped.append({args, id});  // clazy:exclude=lambda-in-connect cleanup() deletes the sender first
    });
    manager()->setCurrentSize(QStringLiteral("1"), 200);
    tick();
    fakeNow += 2;
    manager()->setCurrentSize(QStringLiteral("1"), 400);
    tick();
    // 200 more bytes in 2 seconds gives 100B/s.
    QCOMPARE(cell(0, Speed), QStringLiteral("100B/s"));
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Aborted, QStringLiteral("Connection reset"));
    // Status text given with Aborted takes the place of the progress cell's label, and the last
    // measured speed stays.
    QCOMPARE(cell(0, Progress), QStringLiteral("Connection reset"));
    QCOMPARE(cell(0, Speed), QStringLiteral("100B/s"));
    QCOMPARE(stopped.size(), 1);
    // The stop signal carries a notification kind and a title first, then the transfer id as a
    // separate argument.
    QCOMPARE(stopped.at(0).first.value(0).toString(), QStringLiteral("info_notify"));
    QCOMPARE(stopped.at(0).first.value(1).toString(), QStringLiteral("Transfer aborted"));
    QCOMPARE(stopped.at(0).second, QStringLiteral("1"));
}

void tst_Transfers::completedNotification_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("title");
    QTest::newRow("received") << false << "File received";
    QTest::newRow("sent") << true << "File sent";
}

void tst_Transfers::completedNotification()
{
    QFETCH(bool, sending);
    QFETCH(QString, title);
    QList<QList<VeskArg>> stopped;
    running(QStringLiteral("7"), 100, sending);
    connect(manager(), &VeskTransfersManager::transferStopped, this,
            // cleanup() deletes the sender first.
            [&](QList<VeskArg> args, QString) { stopped.append(args); });  // clazy:exclude=lambda-in-connect
    manager()->setCurrentFile(QStringLiteral("7"), QStringLiteral("/tmp/x/photo.jpg"), 100);
    manager()->setCurrentSize(QStringLiteral("7"), 100);
    manager()->setStatus(QStringLiteral("7"), VeskTransferStatus::Completed, QString());
    QCOMPARE(cell(0, Progress), QStringLiteral("completed"));
    // No tick has measured: the speed cell stays empty.
    QVERIFY(cell(0, Speed).isEmpty());
    QCOMPARE(stopped.size(), 1);
    QStringList texts;
    for (const VeskArg &arg : stopped.at(0))
        texts << arg.toString();
    // Arguments in order: kind, a title that depends on direction, file base name, icon path under
    // the current theme, and an empty string.
    QCOMPARE(
        texts,
        QStringList({QStringLiteral("error_notify"), title, QStringLiteral("photo.jpg"),
                     VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/transfer.png"),
                     QString()}));
}

void tst_Transfers::rejectedAndOtherStatuses()
{
    QStringList titles;
    running(QStringLiteral("1"), 100);
    connect(manager(), &VeskTransfersManager::transferStopped, this,
            // cleanup() deletes the sender first.
            [&](QList<VeskArg> args, QString) { titles << args.value(1).toString(); });  // clazy:exclude=lambda-in-connect
    // Rejected shows "rejected" and emits a stop notification with the title "Transfer rejected".
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Rejected, QString());
    QCOMPARE(cell(0, Progress), QStringLiteral("rejected"));
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Waiting, QString());
    manager()->setStatus(QStringLiteral("1"), VeskTransferStatus::Downloading, QString());
    // Waiting and Downloading emit nothing, so exactly one title is recorded.
    QCOMPARE(titles, QStringList {QStringLiteral("Transfer rejected")});
}

void tst_Transfers::stopRequests()
{
    QStringList requests;
    for (int i = 0; i < 4; ++i)
        running(QString::number(i), 100);
    // cleanup() deletes the sender first.
    connect(manager(), &VeskTransfersManager::transferClickStop, this, [&](const QString &id) { requests << id; });  // clazy:exclude=lambda-in-connect
    // With nothing selected the stop button emits no request.
    part("Transfers_StopButton")->click();
    QVERIFY(requests.isEmpty());
    selectRows({0, 2, 3});
    part("Transfers_StopButton")->click();
    // Sorted because the order of requests follows the selection, which is not fixed.
    requests.sort();
    QCOMPARE(requests, QStringList({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}));
}

void tst_Transfers::openDirNeedsExactlyOneRow()
{
    running(QStringLiteral("1"), 100);
    running(QStringLiteral("2"), 100);
    QAbstractButton *openDir = part("Transfers_GotoButton");
    // Open-folder starts disabled; it is enabled only while exactly one row is selected.
    QVERIFY(!openDir->isEnabled());
    selectRows({0});
    QVERIFY(openDir->isEnabled());
    selectRows({0, 1});
    QVERIFY(!openDir->isEnabled());
    selectRows({1});
    QVERIFY(openDir->isEnabled());
    // Switching lists clears the selection, which disables the button again.
    part("Transfers_SendingButton")->click();
    QVERIFY(!openDir->isEnabled());
}

void tst_Transfers::clearFinished()
{
    running(QStringLiteral("s-done"), 100, true);
    running(QStringLiteral("s-run"), 100, true);
    running(QStringLiteral("r-rejected"), 100);
    running(QStringLiteral("r-wait"), 100);
    running(QStringLiteral("again"), 100);
    manager()->setStatus(QStringLiteral("again"), VeskTransferStatus::Aborted, QString());
    // A second start of the same id pushes the first record out of the id table.
    running(QStringLiteral("again"), 100);
    manager()->setStatus(QStringLiteral("s-done"), VeskTransferStatus::Completed, QString());
    manager()->setStatus(QStringLiteral("r-rejected"), VeskTransferStatus::Rejected, QString());
    manager()->setStatus(QStringLiteral("r-wait"), VeskTransferStatus::Waiting, QString());
    // All four rows here are receiving: "r-rejected", "r-wait" and both "again" records.
    QCOMPARE(shown()->rowCount(), 4);

    part("Transfers_ClearFinishedButton")->click();
    // Clearing drops Completed, Rejected and Aborted records and keeps Waiting and Transferring
    // ones.
    QCOMPARE(shown()->rowCount(), 2); // "r-wait" and the newer "again"
    // Updates for the id go to the newer record.
    manager()->setCurrentSize(QStringLiteral("again"), 50);
    QStringList progress {cell(0, Progress), cell(1, Progress)};
    progress.sort();
    QCOMPARE(progress, QStringList({QStringLiteral("50"), QStringLiteral("waiting for acceptation")}));
    // The sending list kept only "s-run", since "s-done" was completed.
    part("Transfers_SendingButton")->click();
    QCOMPARE(shown()->rowCount(), 1);
    QCOMPARE(cell(0, Peer), QStringLiteral("peer"));
    // Cleared records are gone for every operation.
    manager()->setStatus(QStringLiteral("s-done"), VeskTransferStatus::Transferring, QString());
    QCOMPARE(shown()->rowCount(), 1);
}

void tst_Transfers::openingFoldersAndFiles()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Owner read and write only, with no execute bit, so opening it asks nothing.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    running(QStringLiteral("1"), 100);
    manager()->setCurrentFile(QStringLiteral("1"), path, 0);
    selectRows({0});
    // Open-folder opens the directory that holds the current file, not the file itself.
    part("Transfers_GotoButton")->click();
    QCOMPARE(m_urls.opened, QList<QUrl> {QUrl::fromLocalFile(dir.path())});
    // Activating any cell of the row opens the file itself.
    emit view()->activated(shown()->index(0, 2));
    QCOMPARE(m_urls.opened.value(1), QUrl::fromLocalFile(path));
    QVERIFY(m_modals->seen.isEmpty());
}

void tst_Transfers::executableAsksFirst()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/run.sh");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The group execute bit is enough to count the file as executable, so activating it asks
    // first.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeGroup));
    running(QStringLiteral("1"), 100);
    manager()->setCurrentFile(QStringLiteral("1"), path, 0);

    // The default button answers: Enter does not run the file.
    m_modals->enqueue([](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || !box->defaultButton())
            return -1;
        box->defaultButton()->click();
        return box->result();
    });
    emit view()->activated(shown()->index(0, 0));
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("File execution"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Do you want to execute file %1").arg(path));
    QVERIFY(m_urls.opened.isEmpty());

    // Answering Yes opens the file once.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    emit view()->activated(shown()->index(0, 0));
    QCOMPARE(m_urls.opened, QList<QUrl> {QUrl::fromLocalFile(path)});
}

void tst_Transfers::selectShowsTheRow()
{
    running(QStringLiteral("s"), 100, true);
    running(QStringLiteral("r1"), 100);
    running(QStringLiteral("r2"), 100);
    // The window is hidden and the receiving list is chosen before select() is called on a sending
    // id.
    findWindow()->hide();
    part("Transfers_ReceivingButton")->click();
    selectRows({0});
    manager()->select(QStringLiteral("s"));
    // select() switches the view to the list that holds the id, which has one row.
    QCOMPARE(shown()->rowCount(), 1);
    // The buttons keep their state; the window is not shown.
    QVERIFY(part("Transfers_ReceivingButton")->isChecked());
    QVERIFY(!findWindow()->isVisible());
    // The sending list's single row is selected while the button state is left alone.
    QVERIFY(view()->selectionModel()->isRowSelected(0, QModelIndex()));
    part("Transfers_ReceivingButton")->click();
    manager()->select(QStringLiteral("r2"));
    // The second receiving row becomes current and selected.
    QCOMPARE(view()->selectionModel()->currentIndex().row(), 1);
    QVERIFY(view()->selectionModel()->isRowSelected(1, QModelIndex()));
}

void tst_Transfers::unknownIdsChangeNothing()
{
    running(QStringLiteral("1"), 100);
    const QString unknown = QStringLiteral("nope");
    // Each call with an unknown id leaves the existing row unchanged: total still 100B, name still
    // empty.
    manager()->setTotalSize(unknown, 5);
    manager()->setCurrentSize(unknown, 5);
    manager()->appendCurrentSize(unknown, 5);
    manager()->setCurrentFile(unknown, QStringLiteral("/tmp/a"), 5);
    manager()->setStatus(unknown, VeskTransferStatus::Completed, QString());
    manager()->select(unknown);
    QCOMPARE(cell(0, Size), QStringLiteral("100B"));
    QVERIFY(cell(0, Name).isEmpty());
}

void tst_Transfers::peerIsOneLineOfText()
{
    // A peer with markup, a newline and a right-to-left override character.
    manager()->start(QStringLiteral("1"), QStringLiteral("<b>evil</b>\n") + QChar(0x202E) + QStringLiteral("x"), false);
    manager()->setCurrentFile(QStringLiteral("1"), QStringLiteral("/tmp/a") + QChar(0x202E) + QStringLiteral("txt.exe"),
                              0);
    // Markup stays literal text; the newline and the override character come out as one
    // replacement character, so the peer is a single line.
    QCOMPARE(cell(0, Peer), QStringLiteral("<b>evil</b>") + QChar(QChar::ReplacementCharacter) + QStringLiteral("x"));
    // The file name keeps only its base name, with the override character removed.
    QCOMPARE(cell(0, Name), QStringLiteral("atxt.exe"));
}

void tst_Transfers::incompleteThemeFormFallsBack()
{
    QTemporaryDir theme;
    QVERIFY(QDir(theme.path()).mkpath(QStringLiteral("ui")));
    QFile form(theme.path() + QStringLiteral("/ui/Transfers.ui"));
    QVERIFY(form.open(QIODevice::WriteOnly));
    // A theme form that has only the window and its view, so the other named parts must come from
    // the built-in form.
    form.write("<ui version=\"4.0\"><class>Transfers</class><widget class=\"QWidget\" name=\"Transfers\">"
               "<widget class=\"QTreeView\" name=\"Transfers_TransfersView\"/></widget></ui>");
    form.close();
    // Points the "main" theme at the temporary directory so the window loads this form.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->themeDirs.insert(QStringLiteral("main"),
                                                                          theme.path() + QLatin1Char('/'));
    // Loading the form must warn that it lacks the stop button.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lacks.*Transfers_StopButton")));
    manager();
    QVERIFY(part("Transfers_StopButton"));
    // The themed view is placed inside the stack's current page, and its header is given its own
    // object name.
    QCOMPARE(part<QStackedWidget>("Transfers_Stack")->currentWidget()->findChild<QTreeView *>(), view());
    QCOMPARE(view()->header()->objectName(), QStringLiteral("Transfers_Header"));
}

VESK_TEST_MAIN(tst_Transfers)
#include "tst_transfers.moc"
