/*
 * GUI tests for the transfers window and advertisement windows, run against a VeskGuiFixture that
 * init builds fresh for each test and cleanup tears down. The transfer tests stand up a "Ggnet"
 * bus recorder, announce it as a loaded plug-in, and feed transfer signals into it. They then read
 * the transfers tree view's model or the recorders' logs, which capture what the GUI plug-in sends
 * back. The advertisement tests pass requests to the plug-in's advertiseReceived, with pages
 * served by a local HTTP stub. They inspect the top-level VeskAdvertiseWindow instances that
 * result. Time-based behaviour is shortened through VeskTimeScale.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskadvertisewindow.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskhttpstub.h"
#include "veskpluginaction.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskservice.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <memory>

namespace {

// Column indices into the transfers model: the peer name sits in column 0 and the progress text in
// column 3.
enum Column { Peer = 0, Progress = 3 };

// Runs a nested event loop until a zero-delay timer quits it, so events already queued are handled
// before the caller goes on.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Collects every top-level widget that casts to VeskAdvertiseWindow, in the order topLevelWidgets
// gives them.
QList<VeskAdvertiseWindow *> advertisements()
{
    QList<VeskAdvertiseWindow *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *window = qobject_cast<VeskAdvertiseWindow *>(widget))
            found << window;
    }
    return found;
}

// The one window that is not among those.
VeskAdvertiseWindow *opened(const QList<VeskAdvertiseWindow *> &before)
{
    VeskAdvertiseWindow *found = nullptr;
    for (VeskAdvertiseWindow *window : vesk_constRange(advertisements())) {
        if (!before.contains(window)) {
            // A second new window makes the result null, so a caller's QVERIFY passes only when
            // exactly one window appeared.
            if (found)
                return nullptr;
            found = window;
        }
    }
    return found;
}

} // namespace

// Each slot starts from a new fixture built by init; transfer tests must call announceTransfers
// before emitting anything.
class TestGuiTransfersAdverts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eventsReachTheTransfersWindow();
    void stopIsOneBusSignal();
    void endedTransferNotifiesAndSelects_data();
    void endedTransferNotifiesAndSelects();
    void unknownStatusIsIgnored();

    void closableOnlyAfterTheDelay();
    void onlyTheFirstAccountShowsThem();
    void refusedAndClampedAdvertisements();

private:
    // The plug-in that carries transfers: it owns their five signals and hears Stop.
    void announceTransfers();
    // Emits the named signal from the Ggnet recorder; m_transfers is null until announceTransfers
    // has run.
    void emitTransfer(const char *signal, const QList<VeskArg> &args)
    {
        m_transfers->signalEmit(QLatin1String(signal), args);
    }
    // Finds the transfers window by object name and returns null when it is not open; view and
    // shown dereference it, so they need it open.
    QWidget *transfersWindow() const
    {
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("Transfers"))
                return widget;
        }
        return nullptr;
    }
    QTreeView *view() const { return transfersWindow()->findChild<QTreeView *>("Transfers_TransfersView"); }
    QStandardItemModel *shown() const { return qobject_cast<QStandardItemModel *>(view()->model()); }
    // Packs the six advertisement arguments (account, the title "Offer", url, delay, width,
    // height) and delivers them as if they came from "VeskNet"; by default there is no delay and
    // the size is 200 by 100.
    void advertise(VeskAccountConnection *account, const QString &url, int delay = 0, int width = 200, int height = 100)
    {
        QList<VeskArg> args = {VeskArg(account), VeskArg("Offer"), VeskArg(url),
                               VeskArg(delay),   VeskArg(width),   VeskArg(height)};
        m_world->plugin->advertiseReceived(QStringLiteral("VeskNet"), args);
    }

    // Holds the whole GUI world; m_transfers is set by announceTransfers and m_core only by the
    // notification test.
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskBusRecorder> m_transfers;
    std::unique_ptr<VeskBusRecorder> m_core;
};

void TestGuiTransfersAdverts::init()
{
    // Scales plug-in delays by 0.01, so a 60 s limit lasts 0.6 s; cleanup restores the factor to
    // 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
}

void TestGuiTransfersAdverts::cleanup()
{
    // Advertisement windows are deleted outright so none leak into the next test's counts.
    for (VeskAdvertiseWindow *window : vesk_constRange(advertisements()))
        delete window;
    // The pop-up hints of the transfers' notices.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && widget->inherits("VeskNotifyWidget"))
            widget->close();
    }
    // The recorders leave the bus before they are freed; events are settled before and after the
    // fixture goes, so queued work never reaches freed objects.
    if (m_transfers)
        m_transfers->leaveTable();
    if (m_core)
        m_core->leaveTable();
    m_transfers.reset();
    m_core.reset();
    settle();
    m_world.reset();
    settle();
    VeskTimeScale::setFactor(1);
}

void TestGuiTransfersAdverts::announceTransfers()
{
    using T = VeskArg::Type;
    // Registers the five transfer signals with their argument types, then listens for the GUI
    // plug-in's stop signal so Stop clicks land in the log.
    m_transfers = std::make_unique<VeskBusRecorder>(QStringLiteral("Ggnet"));
    m_transfers->enterTable();
    m_transfers->signalRegister(QStringLiteral("transfer_manager_start"), {T::String, T::String, T::Bool});
    m_transfers->signalRegister(QStringLiteral("transfer_manager_set_total_size"), {T::String, T::UInt64});
    m_transfers->signalRegister(QStringLiteral("transfer_manager_set_current_size"), {T::String, T::UInt64});
    m_transfers->signalRegister(QStringLiteral("transfer_manager_set_current_file"), {T::String, T::String, T::UInt64});
    m_transfers->signalRegister(QStringLiteral("transfer_manager_set_status"), {T::String, T::Int, T::String});
    QVERIFY(m_transfers->connectTo(QStringLiteral("__VeskPluginGui"), QStringLiteral("transfer_manager_stopped")));
    const VeskService service(QStringLiteral("transfers"), QStringLiteral("transfers"), QString(), QString(),
                              VeskPluginAction());
    // The plugin_loaded core signal, carrying the service and the registered signals, is how the
    // GUI learns of the transfers plug-in.
    VeskPluginManagerPrivate::instance->emitCoreSignal(
        QStringLiteral("plugin_loaded"),
        {VeskArg("Ggnet"), VeskArg(QList<VeskService>({service})), VeskArg(m_transfers->getRegisteredSignals())});
}

void TestGuiTransfersAdverts::eventsReachTheTransfersWindow()
{
    announceTransfers();
    emitTransfer("transfer_manager_start", {VeskArg("s1"), VeskArg("ann"), VeskArg(true)});
    emitTransfer("transfer_manager_set_total_size", {VeskArg("s1"), VeskArg(quint64(1000))});
    emitTransfer("transfer_manager_set_current_file", {VeskArg("s1"), VeskArg("/tmp/a.txt"), VeskArg(quint64(1000))});
    emitTransfer("transfer_manager_set_status",
                 {VeskArg("s1"), VeskArg(int(VeskTransferStatus::Transferring)), VeskArg(QString())});
    // Each report counts the bytes since the one before.
    for (int i = 0; i < 3; ++i)
        emitTransfer("transfer_manager_set_current_size", {VeskArg("s1"), VeskArg(quint64(100))});
    // A sending transfer, total 1000: three reports of 100 make 300 of 1000, shown as "30" in the
    // progress column.
    QVERIFY(transfersWindow() && transfersWindow()->isVisible());
    QCOMPARE(shown()->item(0, Peer)->text(), QStringLiteral("ann"));
    QCOMPARE(shown()->item(0, Progress)->text(), QStringLiteral("30"));

    // A receiving one shows the receiving list.
    emitTransfer("transfer_manager_start", {VeskArg("r1"), VeskArg("bob"), VeskArg(false)});
    // Only the receiving transfer is listed after the switch, so row 0 now holds bob.
    QCOMPARE(shown()->rowCount(), 1);
    QCOMPARE(shown()->item(0, Peer)->text(), QStringLiteral("bob"));
}

void TestGuiTransfersAdverts::stopIsOneBusSignal()
{
    announceTransfers();
    emitTransfer("transfer_manager_start", {VeskArg("s1"), VeskArg("ann"), VeskArg(true)});
    emitTransfer("transfer_manager_set_status",
                 {VeskArg("s1"), VeskArg(int(VeskTransferStatus::Transferring)), VeskArg(QString())});
    // Selecting row 0 makes the Stop button act on s1.
    view()->selectionModel()->select(shown()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The log is cleared so only what Stop emits is counted.
    m_transfers->log->clear();
    transfersWindow()->findChild<QAbstractButton *>("Transfers_StopButton")->click();
    // Stop must produce exactly one emission, from the GUI plug-in, whose single argument is the
    // transfer id.
    QCOMPARE(m_transfers->log->size(), 1);
    QCOMPARE(m_transfers->log->first().ownerId, QStringLiteral("__VeskPluginGui"));
    QCOMPARE(m_transfers->log->first().args.size(), 1);
    QCOMPARE(m_transfers->log->first().args.first().toString(), QStringLiteral("s1"));
    // The GUI plug-in leaves the transfer to its owner.
    QCOMPARE(shown()->rowCount(), 1);
}

// Each row pairs an ending status with the notification kind expected in the first argument.
void TestGuiTransfersAdverts::endedTransferNotifiesAndSelects_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("kind");
    QTest::newRow("rejected") << int(VeskTransferStatus::Rejected) << "info_notify";
    QTest::newRow("aborted") << int(VeskTransferStatus::Aborted) << "info_notify";
    QTest::newRow("finished") << int(VeskTransferStatus::Completed) << "error_notify";
}

void TestGuiTransfersAdverts::endedTransferNotifiesAndSelects()
{
    QFETCH(int, status);
    QFETCH(QString, kind);
    announceTransfers();
    // A second recorder listens to the core's post_notification to capture the notice the ended
    // transfer posts.
    m_core = std::make_unique<VeskBusRecorder>(QStringLiteral("Listener"));
    m_core->enterTable();
    QVERIFY(m_core->connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification")));

    // Two receiving transfers in progress fill rows 0 and 1.
    for (const char *id : {"r1", "r2"}) {
        emitTransfer("transfer_manager_start", {VeskArg(id), VeskArg("ann"), VeskArg(false)});
        emitTransfer("transfer_manager_set_status",
                     {VeskArg(id), VeskArg(int(VeskTransferStatus::Transferring)), VeskArg(QString())});
    }
    // Only r1 ends, so exactly one notice is expected.
    emitTransfer("transfer_manager_set_status", {VeskArg("r1"), VeskArg(status), VeskArg(QString())});
    QCOMPARE(m_core->log->size(), 1);
    QList<VeskArg> notice = m_core->log->first().args;
    // The notice has seven arguments: the kind first, a plug-in action at index 5 and an empty
    // list last.
    QCOMPARE(notice.size(), 7);
    QCOMPARE(notice.at(0).toString(), kind);
    QCOMPARE(notice.at(6).toArgList().size(), 0);

    // The current row is moved to r2 so that running the action visibly brings it back to r1's row
    // 0.
    view()->selectionModel()->setCurrentIndex(shown()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Activated, the notice runs its action with its own id.
    QList<VeskArg> none;
    notice.at(5).toPluginAction()(none);
    QCOMPARE(view()->selectionModel()->currentIndex().row(), 0);
}

void TestGuiTransfersAdverts::unknownStatusIsIgnored()
{
    announceTransfers();
    emitTransfer("transfer_manager_start", {VeskArg("s1"), VeskArg("ann"), VeskArg(true)});
    // The progress text is captured first to show the unknown status changes nothing.
    const QString before = shown()->item(0, Progress)->text();
    // The warning must appear, or QTest fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown status 9")));
    emitTransfer("transfer_manager_set_status", {VeskArg("s1"), VeskArg(9), VeskArg("odd")});
    QCOMPARE(shown()->item(0, Progress)->text(), before);
}

void TestGuiTransfersAdverts::closableOnlyAfterTheDelay()
{
    // The stub serves a small HTML page at /ad over plain HTTP.
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    stub.queue(QStringLiteral("/ad"), VeskHttpStub::Answer::ok("<html><body>Buy</body></html>", "text/html"));
    VeskAccountConnection *account = m_world->accounts().add(QStringLiteral("ann"));

    // Five seconds, scaled to one: long enough for the checks below on a loaded machine.
    VeskTimeScale::setFactor(0.2);
    advertise(account, stub.url(QStringLiteral("/ad")).toString(), 5, 300, 120);
    QCOMPARE(advertisements().size(), 1);
    QPointer<VeskAdvertiseWindow> window = advertisements().constFirst();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Offer"));
    QCOMPARE(window->view->size(), QSize(300, 120));
    QVERIFY(!window->closeButton->isEnabled());
    // While the delay runs, close() refuses and the QPointer confirms the window still exists.
    QVERIFY(!window->close());
    QVERIFY(window && window->isVisible());
    // The page is fetched exactly once.
    QTRY_VERIFY(stub.requestCount() == 1);
    // The page reads nothing local and runs no code.
    QWebPage *page = window->view->page();
    for (const QWebSettings::WebAttribute off :
         {QWebSettings::JavascriptEnabled, QWebSettings::JavaEnabled, QWebSettings::PluginsEnabled})
        QVERIFY(!page->settings()->testAttribute(off));
    // A known file is written, then requested through the page's own network manager together with
    // a resource; each request must end in an error with no bytes read.
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("hidden") == 6);
    secret.close();
    for (const QUrl &local :
         {QUrl::fromLocalFile(secret.fileName()), QUrl(QStringLiteral("qrc:/windows/ui/Form.ui"))}) {
        QNetworkReply *reply = page->networkAccessManager()->get(QNetworkRequest(local));
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray());
        delete reply;
    }

    // Once the scaled delay passes, the button is enabled; clicking it destroys the window, which
    // nulls the QPointer.
    QTRY_VERIFY(window->closeButton->isEnabled());
    window->closeButton->click();
    QTRY_VERIFY(!window);
}

void TestGuiTransfersAdverts::onlyTheFirstAccountShowsThem()
{
    // A TLS stub is used only for its URL; no answer is queued.
    VeskHttpStub stub(VeskHttpStub::Tls);
    QVERIFY(stub.listen());
    const QString url = stub.url(QStringLiteral("/ad")).toString();
    VeskAccountConnection *first = m_world->accounts().add(QStringLiteral("ann"));
    VeskAccountConnection *second = m_world->accounts().add(QStringLiteral("bob"));

    // Ann's advertisement opens a window and bob's is then ignored; a second one from ann opens a
    // second window.
    advertise(first, url);
    advertise(second, url);
    QCOMPARE(advertisements().size(), 1);
    advertise(first, url);
    QCOMPARE(advertisements().size(), 2);
    QCOMPARE(m_world->plugin->helper->advertiseAccountId, QStringLiteral("ann"));
    // The account is remembered by name: it may go and come back.
    m_world->accounts().disable(first);
    advertise(second, url);
    QCOMPARE(advertisements().size(), 2);
    advertise(m_world->accounts().enable(QStringLiteral("ann")), url);
    QCOMPARE(advertisements().size(), 3);
}

void TestGuiTransfersAdverts::refusedAndClampedAdvertisements()
{
    VeskAccountConnection *account = m_world->accounts().add(QStringLiteral("ann"));
    // Each of these URLs must log a refusal warning and open no window.
    for (const char *url : {"http://ads.example.org/ad", "file:///etc/passwd", "qrc:/windows/ui/MainWindow.ui"}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("advertisement refused")));
        advertise(account, QLatin1String(url));
    }
    QVERIFY(advertisements().isEmpty());
    // Refused ones choose no account.
    QVERIFY(m_world->plugin->helper->advertiseAccountId.isEmpty());

    VeskHttpStub stub;
    QVERIFY(stub.listen());
    const QString url = stub.url(QStringLiteral("/ad")).toString();
    // A negative delay is none; a very long one is a minute at most (0.6 s scaled).
    advertise(account, url, -5);
    QPointer<VeskAdvertiseWindow> early = opened({});
    QVERIFY(early);
    advertise(account, url, 10000, 100000, 100000);
    QPointer<VeskAdvertiseWindow> late = opened({early});
    QVERIFY(late);
    // Checked at once: the late one's scaled minute is short enough to pass while waiting.
    QVERIFY(!late->closeButton->isEnabled());
    QTRY_VERIFY(early->closeButton->isEnabled());
    // The longer timeout allows for the capped delay on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(late->closeButton->isEnabled(), 10000);
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // A 100000 by 100000 request is clamped to the primary screen's available size.
    QCOMPARE(late->view->size(), available);
    advertise(account, url, 0, -3, 0);
    VeskAdvertiseWindow *tiny = opened({early, late});
    QVERIFY(tiny);
    // A width of -3 and a height of 0 each become 1.
    QCOMPARE(tiny->view->size(), QSize(1, 1));
}

VESK_TEST_MAIN(TestGuiTransfersAdverts)
#include "tst_guitransfersadverts.moc"
