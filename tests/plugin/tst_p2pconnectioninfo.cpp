/*
 * Checks the values a new VeskP2PSingleConnectionInfo starts with, and that handles to it stop
 * resolving once the record is deleted.
 */
#include "veskp2psingleconnectioninfo.h"
#include "vesktest.h"

#include <QDateTime>

class TestP2PConnectionInfo : public QObject
{
    Q_OBJECT

private slots:
    void constructedValues();
    void handlesOutliveTheRecord();
};

void TestP2PConnectionInfo::constructedValues()
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    VeskP2PSingleConnectionInfo info;
    // created holds whole seconds since the epoch, taken when the record is constructed.
    QVERIFY(info.created >= before && info.created <= QDateTime::currentSecsSinceEpoch());
    QCOMPARE(info.udpParameter, -1);
    QCOMPARE(info.state, int(VeskP2PSingleConnectionInfo::New));
    QVERIFY(!info.account());
    QVERIFY(!info.engine);
    QVERIFY(!info.gui.isValid());
    QCOMPARE(info.bytesTransferred, 0);
    QVERIFY(!info.connectRequested);
    QVERIFY(info.peerId.isEmpty() && info.key.isEmpty() && info.authNumber.isEmpty() && info.authId.isEmpty()
            && info.service.isEmpty() && info.kind.isEmpty());
    // Fixes the numeric value of Closing at 7.
    QCOMPARE(int(VeskP2PSingleConnectionInfo::Closing), 7);
}

void TestP2PConnectionInfo::handlesOutliveTheRecord()
{
    auto *info = new VeskP2PSingleConnectionInfo;
    const VeskP2PSingleConnectionInfo::Handle held = info->handle();
    // A copy shares the invalidation: after the delete, both the original handle and the copy
    // fail.
    VeskP2PSingleConnectionInfo::Handle copy = held;
    QCOMPARE(held.get(), info);
    QVERIFY(copy.isValid());
    delete info;
    QVERIFY(!held.isValid());
    QCOMPARE(copy.get(), nullptr);
    QVERIFY(!VeskP2PSingleConnectionInfo::Handle().isValid());

    // A new record at the same address is not reached through an old handle.
    auto *next = new VeskP2PSingleConnectionInfo;
    // Even if the allocator reuses the freed address, the old handle stays invalid.
    QVERIFY(!held.isValid());
    QCOMPARE(next->handle().get(), next);
    delete next;
}

VESK_TEST_MAIN(TestP2PConnectionInfo)
#include "tst_p2pconnectioninfo.moc"
