// Direct file transfers between two accounts on the scripted server, with the kit's
// peer-to-peer core handing out loopback addresses.
#include "vesktest.h"
#include "veskconstrange.h"

#include "veskgadutransferpair.h"

#include "veskgaduaccountsession.h"
#include "veskgadudcc.h"
#include "veskgadurelay.h"
#include "veskpluginlibrary.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace gaduworld;

const quint64 transferId = 0x0102030405060708ULL;

enum UnloadMoment { UnloadWhileMoving, UnloadAfterStop, UnloadInsideReport };

// The connections of every session of the protocol, watched.
QList<QPointer<VeskGaduDcc>> connectionsOf(Pair &pair)
{
    QList<QPointer<VeskGaduDcc>> out;
    for (VeskAccountConnection *account : {pair.a, pair.b}) {
        if (VeskGaduAccountSession *session = pair.world.protocol->session(account))
            out += session->dccs.values();
    }
    return out;
}

// A receiving connection for a 5-byte file, outside any session.
VeskGaduTransfer incoming(const QString &folder)
{
    VeskGaduTransfer transfer;
    transfer.peer = VeskGaduUin(uinB, 3, false);
    transfer.id = transferId;
    transfer.path = QDir(folder).filePath(QStringLiteral("in.bin"));
    transfer.size = 5;
    transfer.direction = 1;
    return transfer;
}

// An offer (0x20) as the server passes it on: id, sender, recipient, kind, name, size.
QByteArray offerPayload(quint64 id, quint32 sender, quint32 recipient, const QByteArray &name, quint64 size)
{
    QByteArray field = name.left(255);
    field.append(QByteArray(255 - field.size(), '\0'));
    return le64(id) + le32(sender) + le32(recipient) + le32(4) + field + le64(size) + QByteArray(20, '\0');
}

} // namespace

class TestGaduTransfers : public QObject
{
    Q_OBJECT

private slots:
    void filesArrive_data();
    void filesArrive();
    void refusingSendsOneReject();
    void unreadableFileIsNotOffered();
    void existingTargetIsReplacedOnlyOnCompletion();
    void stoppedFromTheWindow();
    void sideSteps_data();
    void sideSteps();
    void dataBeyondTheAnnouncedSize();
    void unloadDuringTransfer_data();
    void unloadDuringTransfer();
    void relayedConnection();
    void foreignIdLeavesNoFile();
    void onePeerOnly();
    void peerGoneMidFile();
    void noConnectionInTime();
    void offeredNames_data();
    void offeredNames();
    void fiftyOffersFromAStrangerAskAtMostNineOneAtATime();
    void receiverFloodOver8KiBEndsTheSend();
};

void TestGaduTransfers::filesArrive_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("one block") << 8192;
    QTest::newRow("three blocks") << 20000;
}

void TestGaduTransfers::filesArrive()
{
    QFETCH(int, size);
    Pair pair;
    QVERIFY(pair.coreLoaded);
    QVERIFY(pair.loggedIn);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    QTemporaryDir dir;
    const QByteArray data = randomBytes(size);
    QFile file(dir.filePath(QStringLiteral("data.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();
    pair.offer(file.fileName());
    QTRY_COMPARE(pair.events.statuses().count(5), 2);
    const QString target = QDir(pair.downloads).filePath(QStringLiteral("data.bin"));
    QFile arrived(target);
    QVERIFY(arrived.open(QIODevice::ReadOnly));
    QCOMPARE(arrived.readAll(), data);
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("receiving file"));
    // 0 offered, 3 accepted by the user, 2 connected on the sending side, 5 on both.
    const QList<int> statuses = pair.events.statuses();
    QCOMPARE(statuses.count(0), 1);
    QCOMPARE(statuses.count(3), 1);
    QCOMPARE(statuses.count(2), 1);
    QVERIFY(!statuses.contains(4));
    QVERIFY(statuses.indexOf(2) < statuses.lastIndexOf(5));
    const QList<QList<VeskArg>> requests = pair.events.of(QStringLiteral("p2p_request_address"));
    // Both sides ask, unless the first answer already connected them (both ends share this
    // one protocol object here).
    QVERIFY(!requests.isEmpty());
    for (const QList<VeskArg> &request : requests)
        QCOMPARE(request.value(1).toInt(), 1);
    // Both sides count every byte, in steps of at most one block.
    const QList<quint64> steps = pair.events.steps();
    quint64 total = 0;
    for (const quint64 step : steps) {
        QVERIFY(step > 0 && step <= 8192);
        total += step;
    }
    QCOMPARE(total, quint64(2 * size));
    if (size == 20000) {
        // Each side moves 20000 bytes only as 8192, 8192 and 3616 (sideSteps pins each side
        // alone).
        QList<quint64> sorted = steps;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, QList<quint64>({3616, 3616, 8192, 8192, 8192, 8192}));
    }
    // Done and removed on both sides.
    QTRY_VERIFY(pair.world.protocol->session(pair.a)->dccs.isEmpty());
    QTRY_VERIFY(pair.world.protocol->session(pair.b)->dccs.isEmpty());
    QVERIFY(pair.world.protocol->session(pair.a)->transfers.isEmpty());
}

void TestGaduTransfers::refusingSendsOneReject()
{
    Pair pair;
    QVERIFY(pair.loggedIn);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("x.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("hello") == 5);
    file.close();
    pair.offer(file.fileName());
    QTRY_COMPARE(pair.events.statuses(), QList<int>({0, 1}));
    QCOMPARE(pair.world.payloads(pair.connOf(uinB), 0x22).size(), 1);
    // Only the sender's row: the refusing side raised nothing.
    QCOMPARE(pair.events.of(QStringLiteral("transfer_manager_start")).size(), 1);
    QVERIFY(pair.events.of(QStringLiteral("p2p_request_address")).isEmpty());
    QVERIFY(pair.world.protocol->session(pair.b)->transfers.isEmpty());
    QVERIFY(!QFile::exists(QDir(pair.downloads).filePath(QStringLiteral("x.txt"))));
}

void TestGaduTransfers::unreadableFileIsNotOffered()
{
    Pair pair;
    QVERIFY(pair.loggedIn);
    QTemporaryDir dir;
    pair.offer(dir.filePath(QStringLiteral("missing.bin")));
    QTRY_COMPARE(pair.events.statuses(), QList<int>({0, 4}));
    QCOMPARE(pair.events.names(),
             QStringList({QStringLiteral("transfer_manager_start"), QStringLiteral("transfer_manager_set_status"),
                          QStringLiteral("transfer_manager_set_total_size"),
                          QStringLiteral("transfer_manager_set_current_file"),
                          QStringLiteral("transfer_manager_set_status")}));
    QCOMPARE(pair.events.of(QStringLiteral("transfer_manager_set_status")).constLast().value(2).toString(),
             QStringLiteral("Can't open file"));
    QVERIFY(pair.world.payloads(pair.connOf(ownUin), 0x20).isEmpty());
}

void TestGaduTransfers::existingTargetIsReplacedOnlyOnCompletion()
{
    Pair pair;
    QVERIFY(pair.loggedIn);
    const QString target = QDir(pair.downloads).filePath(QStringLiteral("same.txt"));
    QVERIFY(QDir().mkpath(pair.downloads));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    bool oldKept = false;
    VeskScriptedModals modals;
    modals.enqueue([&](QDialog *dialog) {
        QFile stillThere(target);
        oldKept = stillThere.open(QIODevice::ReadOnly) && stillThere.readAll() == "old";
        return VeskScriptedModals::press(QMessageBox::Yes)(dialog);
    });
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("same.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("new contents") == 12);
    file.close();
    pair.offer(file.fileName());
    QTRY_COMPARE(pair.events.statuses().count(5), 2);
    QVERIFY(oldKept);
    QVERIFY(modals.seen.at(0).text.endsWith(QStringLiteral(". The file already exists and will be overwritten!")));
    QFile arrived(target);
    QVERIFY(arrived.open(QIODevice::ReadOnly));
    QCOMPARE(arrived.readAll(), QByteArray("new contents"));
}

// The window's stop arrives while the first block is being reported: both ends close, the
// partial file goes and nothing of the transfer is left.
void TestGaduTransfers::stoppedFromTheWindow()
{
    Pair pair;
    QVERIFY(pair.loggedIn);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(randomBytes(4 * 1024 * 1024)) > 0);
    file.close();
    bool stopped = false;
    for (auto &recorder : pair.events.recorders) {
        if (recorder->name() != QLatin1String("transfer_manager_set_current_size"))
            continue;
        recorder->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
            if (stopped)
                return;
            stopped = true;
            pair.world.gui.signalEmit(QStringLiteral("transfer_manager_stopped"), {args.value(0).toString()});
        };
    }
    pair.offer(file.fileName());
    QTRY_VERIFY(stopped);
    QTRY_VERIFY(pair.world.protocol->session(pair.a)->dccs.isEmpty());
    QTRY_VERIFY(pair.world.protocol->session(pair.b)->dccs.isEmpty());
    QVERIFY(pair.events.statuses().contains(4));
    QVERIFY(!pair.events.statuses().contains(5));
    QTRY_VERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
}

// The relay is asked with its 20-byte request; of the two meeting points it names, the
// first is used, its address first octet first and its port low byte first; the relay value
// leads the handshake, and the peer's handshake may come in pieces.
void TestGaduTransfers::sideSteps_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<int>>("statuses");
    QTest::newRow("sending") << 0 << QList<int>({2, 5});
    QTest::newRow("receiving") << 1 << QList<int>({5});
}

// One side alone against a peer played by the test: 20000 bytes move in reports of 8192,
// 8192 and 3616. The receiving side gets the peer's handshake and the whole file in one
// piece, so the data after the handshake is taken at once.
void TestGaduTransfers::sideSteps()
{
    QFETCH(int, direction);
    QFETCH(QList<int>, statuses);
    Pair pair;
    QTemporaryDir dir;
    const QByteArray data = randomBytes(20000);
    VeskGaduTransfer transfer = incoming(pair.downloads);
    transfer.size = quint64(data.size());
    transfer.direction = direction;
    if (direction == 0) {
        transfer.path = dir.filePath(QStringLiteral("out.bin"));
        QFile file(transfer.path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    }
    VeskGaduDcc dcc(transfer, pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(port > 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QByteArray received;
    QTRY_VERIFY((received += peer.readAll()).size() >= 8);
    QCOMPARE(received.left(8), le64(transferId));
    received.remove(0, 8);
    peer.write(le64(transferId) + (direction == 1 ? data : QByteArray()));
    QTRY_COMPARE(pair.events.statuses(), statuses);
    QCOMPARE(pair.events.steps(), QList<quint64>({8192, 8192, 3616}));
    if (direction == 0) {
        QTRY_VERIFY((received += peer.readAll()).size() >= data.size());
        QCOMPARE(received, data);
    } else {
        QFile arrived(transfer.path);
        QVERIFY(arrived.open(QIODevice::ReadOnly));
        QCOMPARE(arrived.readAll(), data);
    }
    // The side that finished closes the connection.
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
}

// Bytes after the announced size close the connection with status 4; neither the target
// nor the partial file is left.
void TestGaduTransfers::dataBeyondTheAnnouncedSize()
{
    Pair pair;
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QTest::ignoreMessage(QtInfoMsg, "gadu: a peer sent more than the file it announced");
    peer.write(le64(transferId) + "hello, and more");
    QTRY_COMPARE(pair.events.statuses(), QList<int>({4}));
    QCOMPARE(pair.events.steps(), QList<quint64>({5}));
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
}

void TestGaduTransfers::unloadDuringTransfer_data()
{
    QTest::addColumn<int>("when");
    QTest::newRow("moving") << int(UnloadWhileMoving);
    QTest::newRow("stopped, deletion pending") << int(UnloadAfterStop);
    QTest::newRow("inside a progress report") << int(UnloadInsideReport);
}

// The protocol unloaded while a file moves: both connections, with their sockets and
// timers, are gone by the time unload returns, also those already forgotten and only
// waiting for the loop, and also when the unload comes from a receiver of the connection's
// own progress report; the partial file goes with them.
void TestGaduTransfers::unloadDuringTransfer()
{
    QFETCH(int, when);
    Pair pair;
    QVERIFY(pair.loggedIn);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(randomBytes(8 * 1024 * 1024)) > 0);
    file.close();
    QString id;
    QList<QPointer<VeskGaduDcc>> connections;
    // The test goes on right after the first report, while the file still moves.
    QEventLoop firstReport;
    for (auto &recorder : pair.events.recorders) {
        if (recorder->name() == QLatin1String("transfer_manager_set_current_size"))
            recorder->reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
                if (!id.isEmpty())
                    return;
                id = args.value(0).toString();
                firstReport.quit();
                if (when != UnloadInsideReport)
                    return;
                connections = connectionsOf(pair);
                pair.world.protocol->unload();
            };
    }
    pair.offer(file.fileName());
    QTimer::singleShot(10000, &firstReport, &QEventLoop::quit);
    firstReport.exec();
    QVERIFY(!id.isEmpty());
    if (when != UnloadInsideReport) {
        connections = connectionsOf(pair);
        QCOMPARE(connections.size(), 2);
        if (when == UnloadAfterStop) {
            pair.world.gui.signalEmit(QStringLiteral("transfer_manager_stopped"), {id});
            QVERIFY(connectionsOf(pair).isEmpty());
        }
        for (const QPointer<VeskGaduDcc> &dcc : qAsConst(connections))
            QVERIFY(dcc);
        QVERIFY(!pair.events.statuses().contains(5));
        pair.world.protocol->unload();
    }
    QCOMPARE(connections.size(), 2);
    for (const QPointer<VeskGaduDcc> &dcc : qAsConst(connections))
        QVERIFY(!dcc);
    QVERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
    // Whatever the loop still holds runs now, with nothing of the transfer left to reach.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!pair.events.statuses().contains(5));
}

void TestGaduTransfers::relayedConnection()
{
    Pair pair;
    VeskGaduRelay relay;
    QTcpServer meeting;
    QVERIFY(relay.listen() && meeting.listen(QHostAddress::LocalHost));
    relay.setMeetingPoints(
        {{QHostAddress::LocalHost, meeting.serverPort()}, {QHostAddress(QStringLiteral("10.0.0.1")), 1}});
    // The answer comes in pieces that split the header and the entries.
    relay.setTrickle(5);
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("gadu_relay_address"), relay.hostAndPort(), 64));
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    new VeskGaduDccRelay(transferId, &dcc);
    // The kit relay's answer as the wire has it.
    QCOMPARE(VeskGaduRelay::reply({{QHostAddress::LocalHost, 0x1234}}),
             QByteArray::fromHex("0b000000"
                                 "13000000"
                                 "01000000"
                                 "7f000001"
                                 "3412"
                                 "02"));
    QTRY_VERIFY(meeting.hasPendingConnections());
    QCOMPARE(relay.requests(),
             QList<QByteArray>({le32(10) + le32(20) + le64(transferId) + QByteArray::fromHex("01000200")}));
    std::unique_ptr<QTcpSocket> peer(meeting.nextPendingConnection());
    QByteArray handshake;
    QTRY_VERIFY((handshake += peer->readAll()).size() >= 12);
    QCOMPARE(handshake, le32(0xC0DEBABE) + le64(transferId));
    peer->write(le32(0xC0DEBABE) + le64(transferId).left(3));
    peer->flush();
    QTest::qWait(50);
    QVERIFY(!dcc.isEstablished());
    peer->write(le64(transferId).mid(3) + "hello");
    QTRY_COMPARE(pair.events.statuses(), QList<int>({5}));
    QFile arrived(QDir(pair.downloads).filePath(QStringLiteral("in.bin")));
    QVERIFY(arrived.open(QIODevice::ReadOnly));
    QCOMPARE(arrived.readAll(), QByteArray("hello"));
}

void TestGaduTransfers::foreignIdLeavesNoFile()
{
    Pair pair;
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(port > 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QTest::ignoreMessage(QtInfoMsg, "gadu: a direct connection with a foreign transfer id was closed");
    peer.write(le64(transferId + 1) + "hello");
    QTRY_COMPARE(pair.events.statuses(), QList<int>({4}));
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
}

void TestGaduTransfers::onePeerOnly()
{
    Pair pair;
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(first.waitForConnected(5000));
    QTRY_VERIFY(first.bytesAvailable() >= 8);
    QTcpSocket second;
    QSignalSpy failed(&second, &QAbstractSocket::errorOccurred);
    second.connectToHost(QHostAddress::LocalHost, quint16(port));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);
    first.write(le64(transferId) + "hello");
    QTRY_COMPARE(pair.events.statuses(), QList<int>({5}));
}

void TestGaduTransfers::peerGoneMidFile()
{
    Pair pair;
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    peer.write(le64(transferId) + "hel");
    QTRY_COMPARE(pair.events.steps(), QList<quint64>({3}));
    peer.disconnectFromHost();
    QTRY_COMPARE(pair.events.statuses(), QList<int>({4}));
    QVERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
}

void TestGaduTransfers::noConnectionInTime()
{
    Pair pair;
    VeskTimeScale::setFactor(0.001);
    auto restore = qScopeGuard([] { VeskTimeScale::setFactor(1.0); });
    VeskGaduDcc dcc(incoming(pair.downloads), pair.world.protocol);
    QVERIFY(dcc.openFile());
    QVERIFY(dcc.listen(QStringLiteral("127.0.0.1"), 0) > 0);
    dcc.startTimeout();
    QTRY_COMPARE(pair.events.statuses(), QList<int>({4}));
    QVERIFY(QDir(pair.downloads).entryList(QDir::Files).isEmpty());
}

void TestGaduTransfers::offeredNames_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << QStringLiteral("a.txt") << QStringLiteral("a.txt");
    QTest::newRow("windows parents") << QStringLiteral("..\\..\\x") << QStringLiteral("x");
    QTest::newRow("unix path") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd");
    QTest::newRow("dot dot") << QStringLiteral("a/..") << QStringLiteral("file");
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("file");
    QTest::newRow("empty") << QString() << QStringLiteral("file");
    QTest::newRow("trailing slash") << QStringLiteral("dir/") << QStringLiteral("file");
    QTest::newRow("controls") << QStringLiteral("a\nb\tc\x01.txt") << QStringLiteral("abc.txt");
    QTest::newRow("long") << QString(300, QLatin1Char('n')) << QString(255, QLatin1Char('n'));
    QTest::newRow("long wide") << QString(200, QChar(0x17c)) << QString(127, QChar(0x17c));
}

void TestGaduTransfers::offeredNames()
{
    QFETCH(QString, offered);
    QFETCH(QString, stored);
    QCOMPARE(veskGaduOfferedFileName(offered), stored);
}

// Fifty offers from a stranger, forty-nine of them while the first question is open: one
// question at a time, never one inside another, no more asked than the queue holds after
// the open one; every other offer is refused to the peer at once, so each of the fifty
// gets exactly one refusal.
void TestGaduTransfers::fiftyOffersFromAStrangerAskAtMostNineOneAtATime()
{
    Pair pair(World::GuiMaker(), false);
    QVERIFY(pair.loggedIn);
    const int connection = pair.connOf(ownUin);
    VeskBusRecorder typing(QStringLiteral("typing"), pair.events.log);
    typing.enterTable();
    auto leave = qScopeGuard([&] { typing.leaveTable(); });
    QVERIFY(typing.connectTo(gadu, QStringLiteral("typing_notify")));
    const auto typed = [&] { return !pair.events.of(QStringLiteral("typing")).isEmpty(); };
    VeskScriptedModals modals;
    bool settled = false;
    for (int i = 0; i < 50; ++i) {
        modals.enqueue([&, i](QDialog *dialog) {
            if (i == 0) {
                for (quint64 j = 1; j < 50; ++j)
                    pair.world.server.inject(connection, 0x20, offerPayload(transferId + j, 777, ownUin, "f.txt", 10));
                // Everything the server sent is read while the first box is open.
                pair.world.server.inject(connection, 0x59, QByteArray::fromHex("0000") + le32(777));
                settled = QTest::qWaitFor(typed, 5000);
            }
            return VeskScriptedModals::press(QMessageBox::No)(dialog);
        });
    }
    pair.world.server.inject(connection, 0x20, offerPayload(transferId, 777, ownUin, "f.txt", 10));
    QTRY_COMPARE(pair.world.payloads(connection, 0x22).size(), 50);
    QVERIFY(settled);
    QCOMPARE(modals.deepest, 1);
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), VeskGaduAccountSession::maxQueuedOffers + 1);
    QSet<quint64> refused;
    for (const QByteArray &reject : vesk_constRange(pair.world.payloads(connection, 0x22)))
        refused.insert(qFromLittleEndian<quint64>(reject.constData() + 4));
    QCOMPARE(refused.size(), 50);
    VeskGaduAccountSession *session = pair.world.protocol->session(pair.a);
    QVERIFY(session->transfers.isEmpty());
    QCOMPARE(session->queuedQuestionCount(), 0);
    QVERIFY(pair.events.of(QStringLiteral("transfer_manager_start")).isEmpty());
}

// The receiver has nothing to say after its handshake: one that floods the sending side
// is read only up to the bound and the transfer ends with status 4.
void TestGaduTransfers::receiverFloodOver8KiBEndsTheSend()
{
    Pair pair;
    QTemporaryDir dir;
    VeskGaduTransfer transfer = incoming(pair.downloads);
    transfer.direction = 0;
    transfer.path = dir.filePath(QStringLiteral("out.bin"));
    // More than loopback buffers take while the peer reads nothing: the send cannot finish.
    transfer.size = 64 * 1024 * 1024;
    QFile file(transfer.path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(transfer.size)));
    file.close();
    VeskGaduDcc dcc(transfer, pair.world.protocol);
    QVERIFY(dcc.openFile());
    const int port = dcc.listen(QStringLiteral("127.0.0.1"), 0);
    QVERIFY(port > 0);
    QTcpSocket peer;
    peer.setReadBufferSize(16);
    peer.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(peer.waitForConnected(5000));
    QTRY_VERIFY(peer.bytesAvailable() >= 8);
    QCOMPARE(peer.read(8), le64(transferId));
    peer.write(le64(transferId));
    QTRY_COMPARE(pair.events.statuses(), QList<int>({2}));
    QTest::ignoreMessage(QtInfoMsg, "gadu: a receiver flooded a direct connection, which was closed");
    peer.write(QByteArray(1024 * 1024, 'z'));
    QTRY_COMPARE(pair.events.statuses(), QList<int>({2, 4}));
    QVERIFY(!pair.events.statuses().contains(5));
}

QTEST_MAIN(TestGaduTransfers)
#include "tst_gadutransfers.moc"
