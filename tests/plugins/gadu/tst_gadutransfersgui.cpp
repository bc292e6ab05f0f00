// A direct file transfer of a Gadu-Gadu account followed in the real GUI plug-in's transfers
// window. The test plays the receiving peer: it accepts through the scripted server and
// takes the file over the direct connection.
#include "vesktest.h"

#include "veskgadutransferpair.h"

#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "vesktransfersmanager.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

namespace {

using namespace gaduworld;

enum Column { PeerColumn = 0, ProgressColumn = 3 };

QWidget *transfersWindow()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Transfers"))
            return widget;
    }
    return nullptr;
}

QTreeView *transfersView()
{
    QWidget *window = transfersWindow();
    return window ? window->findChild<QTreeView *>(QStringLiteral("Transfers_TransfersView")) : nullptr;
}

// The text of a column of the first row of the list the window shows.
QString shown(int column)
{
    QTreeView *view = transfersView();
    auto *model = view ? qobject_cast<QStandardItemModel *>(view->model()) : nullptr;
    if (!model || model->rowCount() == 0)
        return QString();
    return model->item(0, column)->text();
}

// The port a direct connection-details packet (0x1f kind 1) names: "address port" after
// the peer's number, the kind and the transfer id.
int announcedPort(const QByteArray &payload)
{
    const QByteArray text = payload.mid(16).split('\0').value(0);
    return text.split(' ').value(1).toInt();
}

} // namespace

class TestGaduTransfersGui : public QObject
{
    Q_OBJECT

private slots:
    void sentThroughTheWindow_data();
    void sentThroughTheWindow();
};

void TestGaduTransfersGui::sentThroughTheWindow_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("completed") << false;
    QTest::newRow("stopped in the window") << true;
}

void TestGaduTransfersGui::sentThroughTheWindow()
{
    QFETCH(bool, stop);
    Pair pair(World::GuiMaker([](VeskProfileFixture &profile) {
                  return World::GuiWorld(std::make_shared<VeskGuiFixture>(profile));
              }),
              false);
    QVERIFY(VeskGuiPlugin::instance);
    QVERIFY(pair.coreLoaded);
    QVERIFY(pair.loggedIn);
    const int conn = pair.connOf(ownUin);
    QTemporaryDir dir;
    const QByteArray data = randomBytes(stop ? 4 * 1024 * 1024 : 20000);
    QFile file(dir.filePath(QStringLiteral("picture.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();

    pair.offer(file.fileName());
    QTRY_COMPARE(pair.world.payloads(conn, 0x20).size(), 1);
    const quint64 id = qFromLittleEndian<quint64>(pair.world.payloads(conn, 0x20).constFirst().constData());
    QVERIFY(transfersWindow() && transfersWindow()->isVisible());
    QCOMPARE(shown(PeerColumn), QString::number(uinB));
    QCOMPARE(shown(ProgressColumn), QStringLiteral("waiting for acceptation"));

    // The peer accepts; the account asks the core for an address, listens and says where.
    pair.world.server.inject(conn, 0x21, le32(uinB) + le64(id) + le32(0) + le32(0));
    QTRY_COMPARE(pair.world.payloads(conn, 0x1f).size(), 1);
    const int port = announcedPort(pair.world.payloads(conn, 0x1f).constFirst());
    QVERIFY(port > 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QByteArray received;
    QTRY_VERIFY((received += peer.readAll()).size() >= 8);
    QCOMPARE(received.left(8), le64(id));
    received.remove(0, 8);
    // The test goes on right after the first block was reported, while the file still moves.
    QEventLoop firstReport;
    for (auto &recorder : pair.events.recorders) {
        if (recorder->name() == QLatin1String("transfer_manager_set_current_size"))
            recorder->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &) { firstReport.quit(); };
    }
    peer.write(le64(id));
    QTimer::singleShot(10000, &firstReport, &QEventLoop::quit);
    firstReport.exec();
    QVERIFY(!pair.events.steps().isEmpty());

    if (!stop) {
        QTRY_COMPARE((received += peer.readAll()).size(), data.size());
        QCOMPARE(received, data);
        QTRY_COMPARE(shown(ProgressColumn), QStringLiteral("completed"));
        QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
        return;
    }
    // Stopped from the window while the file moves: the connection closes, the row shows it.
    QTreeView *view = transfersView();
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    transfersWindow()->findChild<QAbstractButton *>(QStringLiteral("Transfers_StopButton"))->click();
    QTRY_COMPARE(shown(ProgressColumn), QStringLiteral("aborted"));
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    QVERIFY((received += peer.readAll()).size() < data.size());
    QTRY_VERIFY(pair.world.protocol->session(pair.a)->dccs.isEmpty());
}

QTEST_MAIN(TestGaduTransfersGui)
#include "tst_gadutransfersgui.moc"
