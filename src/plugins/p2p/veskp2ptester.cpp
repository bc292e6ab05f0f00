/*
 * Runs one request record's connection attempts and turns their outcome into the core's progress,
 * failure and establishment signals. The record is held through a handle, so each step first
 * checks that it still exists. On the driving side there is no timer: tryNext walks the method
 * list chosen by attemptFlag, and each failed transmission starts the next method. On the waiting
 * side, attach restarts a single-shot timer for each peer offer, and when it expires the wait
 * ends. A receiver of emitSignal may abort or end this watcher, so every emission is followed by a
 * liveness and ended check before more work is done. end reports to the core through testerEnded
 * and deletes the watcher later.
 */
#include "veskp2ptester.h"

#include "veskcallout.h"
#include "veskp2pconnection.h"
#include "veskp2pcore.h"
#include "veskp2pstatistics.h"
#include "veskp2ptransmission.h"
#include "vesktimescale.h"

#include <QTimer>

namespace {

// Both lists end with 14, the end marker.
const int reliableMethods[] = {1, 5, 9, 13, 8, 11, 14};
const int plainMethods[] = {1, 6, 10, 12, 8, 11, 14};

} // namespace

VeskP2PTester::VeskP2PTester(VeskP2PSingleConnectionInfo *record, VeskP2PCore *owner)
    : core(owner)
    , info(record ? record->handle() : VeskP2PSingleConnectionInfo::Handle())
{
    // Only a record whose client did not ask to connect (the waiting side) gets a timer, and later
    // code uses the timer's presence to tell the two sides apart.
    if (record && !record->connectRequested) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &VeskP2PTester::timeout);
    }
}

VeskP2PTester::~VeskP2PTester() = default;

int VeskP2PTester::nextMethod() const
{
    VeskP2PSingleConnectionInfo *record = info.get();
    // An attemptFlag of 1 picks the reliable list; any other value picks the plain one.
    const int *list = record && record->attemptFlag == 1 ? reliableMethods : plainMethods;
    // Steps 0 to 6 index the seven entries, and any later step gives the end marker; step 0 gives
    // 1 and step 6 gives 14 in either list.
    return step <= MethodCount ? list[step] : 14;
}

bool VeskP2PTester::tryNext()
{
    VeskP2PSingleConnectionInfo *record = info.get();
    if (ended || aborted || !record)
        return false;
    method = nextMethod();
    // The step advances even when the end marker comes up, so the progress count keeps moving.
    ++step;
    if (method == 14)
        return false;
    record->method = method;
    core->initConnectionAndConnect(record, this);
    return true;
}

void VeskP2PTester::attach(VeskP2PConnection *connection)
{
    VeskP2PSingleConnectionInfo *record = info.get();
    if (ended || !connection || !record)
        return;
    attached.append(connection);
    // total is set from the first attach on; before that, progress carries zero.
    total = MethodCount;
    // On the waiting side each new offer restarts the full wait and counts as one more step.
    if (timer) {
        timer->stop();
        timer->start(VeskTimeScale::interval(WaitingTimeout));
        ++step;
    }
    if (VeskP2PTransmission *transmission = connection->transmission()) {
        connect(transmission, &VeskP2PTransmission::connectionFailed, this, &VeskP2PTester::connectionFailed);
        connect(transmission, &VeskP2PTransmission::connected, this, &VeskP2PTester::connectionEstablished);
    }
    core->emitSignal(QStringLiteral("p2p_connection_progress"),
                     {VeskArg(static_cast<void *>(record)), VeskArg(step), VeskArg(total)});
}

void VeskP2PTester::timeout()
{
    VeskP2PSingleConnectionInfo *record = info.get();
    ++step;
    if (!aborted && !ended && record) {
        // A receiver of the signal may end or abort this watcher and delete it, so nothing runs
        // afterwards unless the watch says it is still alive.
        const VeskLifeWatch watch = vesk_watch(this);
        core->emitSignal(QStringLiteral("p2p_connection_progress"),
                         {VeskArg(static_cast<void *>(record)), VeskArg(step), VeskArg(total)});
        if (!watch.isAlive() || ended)
            return;
        record = info.get();
        if (record)
            core->emitSignal(QStringLiteral("p2p_connection_failed"), {VeskArg(static_cast<void *>(record))});
        if (!watch.isAlive())
            return;
    }
    // The attempts end with the watcher that waited for them.
    dropConnections(false);
    end();
}

void VeskP2PTester::connectionFailed()
{
    if (ended)
        return;
    if (auto *transmission = qobject_cast<VeskP2PTransmission *>(sender()))
        disconnect(transmission, nullptr, this, nullptr);
    // Only connections whose transmission sent this failure leave the core's table; the others
    // keep running.
    for (const QPointer<VeskP2PConnection> &connection : qAsConst(attached)) {
        if (connection && connection->transmission() == sender())
            core->removeConnection(connection);
    }
    VeskP2PSingleConnectionInfo *record = info.get();
    if (!record) {
        // The owner deleted the record: nobody is left to tell.
        end();
        return;
    }
    // The waiting side tries no further method itself; it waits for the peer's next offer or for
    // the timeout.
    if (timer)
        return;
    const VeskLifeWatch watch = vesk_watch(this);
    // If another method started, the attempt goes on, so failure is reported only once the list is
    // exhausted.
    if (tryNext() || !watch.isAlive() || ended)
        return;
    record = info.get();
    if (!record) {
        end();
        return;
    }
    core->emitSignal(QStringLiteral("p2p_connection_progress"),
                     {VeskArg(static_cast<void *>(record)), VeskArg(step), VeskArg(total)});
    if (!watch.isAlive() || ended)
        return;
    if ((record = info.get()))
        core->emitSignal(QStringLiteral("p2p_connection_failed"), {VeskArg(static_cast<void *>(record))});
    if (!watch.isAlive() || ended)
        return;
    if ((record = info.get()))
        VeskP2PStatistics::getInstance()->report(VeskP2PStatistics::AttemptFailed, record);
    end();
}

void VeskP2PTester::connectionEstablished(VeskP2PTransmission *transmission)
{
    if (ended || !transmission)
        return;
    disconnect(transmission, nullptr, this, nullptr);
    // The timer goes first, so a later timeout cannot fail an attempt that has already succeeded.
    if (timer) {
        timer->stop();
        delete timer;
        timer = nullptr;
    }
    // The connection leaves the core's table, and its transmission is handed on with the signal
    // below.
    for (const QPointer<VeskP2PConnection> &connection : qAsConst(attached)) {
        if (connection && connection->transmission() == transmission)
            core->removeConnection(connection);
    }
    VeskP2PSingleConnectionInfo *record = info.get();
    if (!record) {
        // Nobody to hand it to: close it rather than leave a channel open.
        transmission->sendClose();
        transmission->deleteLater();
        end();
        return;
    }
    record->state = VeskP2PSingleConnectionInfo::Established;
    const VeskLifeWatch watch = vesk_watch(this);
    core->emitSignal(QStringLiteral("p2p_connection_established"),
                     {VeskArg(static_cast<void *>(record)), VeskArg(static_cast<void *>(transmission))});
    if (watch.isAlive())
        end();
}

void VeskP2PTester::abort()
{
    if (ended)
        return;
    aborted = true;
    dropConnections(false);
    end();
}

void VeskP2PTester::shutDown()
{
    // Unlike abort, this still runs after end, and it does not schedule its own deletion.
    aborted = true;
    dropConnections(true);
    if (!ended) {
        ended = true;
        core->testerEnded(this);
    }
}

void VeskP2PTester::dropConnections(bool now)
{
    if (timer)
        timer->stop();
    for (const QPointer<VeskP2PConnection> &connection : qAsConst(attached)) {
        if (!connection)
            continue;
        core->removeConnection(connection);
        // The transmission is taken before the connection is deleted, because it outlives the
        // connection.
        QPointer<VeskP2PTransmission> transmission = connection->transmission();
        if (transmission)
            disconnect(transmission, nullptr, this, nullptr);
        // A transmission the connection already let go of is not deleted with it.
        if (now) {
            delete connection.data();
            delete transmission.data();
        } else {
            connection->deleteLater();
            if (transmission)
                transmission->deleteLater();
        }
    }
    attached.clear();
}

void VeskP2PTester::end()
{
    // Repeated calls do nothing, so testerEnded runs at most once per watcher.
    if (ended)
        return;
    ended = true;
    if (timer)
        timer->stop();
    core->testerEnded(this);
    deleteLater();
}
