/*
 * Tests VeskBuffer ownership and resize rules, the fixed-count VeskRingBuffer that lends its
 * buffers until they are released, and the VeskWait latch the threaded cases use to see whether a
 * call is blocked. Buffers leave the ring through getBuffer and return through release. Two
 * threaded tests check that getBuffer and the ring's destructor block while the buffer they need
 * is held, and resume once it is released. One producer and one consumer thread pass frames
 * through a three-buffer ring to check that no frame is overwritten while still in use.
 */
#include "vesktest.h"

#include "veskbuffer.h"
#include "veskringbuffer.h"
#include "veskwait.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QQueue>
#include <QThread>
#include <QWaitCondition>

#include <stdexcept>

class TestBuffers : public QObject
{
    Q_OBJECT

private slots:
    void wrappedBytesStayWithTheirOwner();
    void resizeKeepsOwnedBytesOfTheSameSize();
    void idsIncrease();
    void failedAllocationThrows();
    void ringHandsOutInTurn();
    void fourthBufferWaitsForRelease();
    void framesPassBetweenThreads();
    void ringResize();
    void emptyRing();
    void waitTimesOut();
    void wakeUpReleasesWaiters();
};

void TestBuffers::wrappedBytesStayWithTheirOwner()
{
    QByteArray bytes("abcdef");
    auto *raw = reinterpret_cast<unsigned char *>(bytes.data());
    {
        // With ownership false the buffer uses the caller's bytes directly. Resizing to the same
        // size gives it new bytes of its own, so the X write never reaches bytes.
        VeskBuffer buffer(bytes.size(), raw, false);
        QVERIFY(buffer.isValid());
        QCOMPARE(buffer.getData(), raw);
        buffer.resize(bytes.size());
        QVERIFY(buffer.getData() != raw);
        QCOMPARE(buffer.getSize(), long(bytes.size()));
        buffer.getData()[0] = 'X';
    }
    {
        VeskBuffer buffer(bytes.size(), raw, false);
        // This write goes straight into the caller's array, which is why bytes ends up aYcdef.
        buffer.getData()[1] = 'Y';
    }
    // The sanitizer catches a delete[] of bytes the buffers did not own.
    QCOMPARE(bytes, QByteArray("aYcdef"));

    VeskBuffer empty;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.getSize(), 0L);
    QCOMPARE(empty.getData(), nullptr);
    // A null data pointer leaves the buffer invalid even though a size is given.
    VeskBuffer noData(10, nullptr, false);
    QVERIFY(!noData.isValid());
}

void TestBuffers::resizeKeepsOwnedBytesOfTheSameSize()
{
    VeskBuffer buffer(64, false);
    unsigned char *data = buffer.getData();
    // An owned buffer resized to its own size keeps its bytes.
    buffer.resize(64);
    QCOMPARE(buffer.getData(), data);

    unsigned char other[64];
    // Same size again: the offered array is ignored and the owned bytes stay.
    buffer.resize(64, other, false);
    QCOMPARE(buffer.getData(), data);

    // A different size switches to the given array, which the buffer does not own.
    buffer.resize(32, other, false);
    QCOMPARE(buffer.getData(), other);
    QCOMPARE(buffer.getSize(), 32L);
    // Now not owned: the same size gets new bytes of its own.
    buffer.resize(32);
    QVERIFY(buffer.getData() != other);
    buffer.resize(128);
    QVERIFY(buffer.getData() != nullptr);
    QCOMPARE(buffer.getSize(), 128L);

    auto *handed = new unsigned char[16];
    buffer.resize(16, handed, true); // freed by the buffer
    QCOMPARE(buffer.getData(), handed);
}

void TestBuffers::idsIncrease()
{
    VeskBuffer first;
    VeskBuffer second(8, false);
    unsigned char byte = 0;
    VeskBuffer third(1, &byte, false);
    // Each construction, with or without data, takes the next id.
    QCOMPARE(second.getId(), first.getId() + 1);
    QCOMPARE(third.getId(), second.getId() + 1);
}

void TestBuffers::failedAllocationThrows()
{
    try {
        // A size of -1 makes the allocation fail, and the constructor throws runtime_error with
        // this message.
        VeskBuffer buffer(-1, true);
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("VeskBuffer: out of memory"));
    }
}

void TestBuffers::ringHandsOutInTurn()
{
    VeskRingBuffer ring(3, 100);
    QCOMPARE(ring.count(), 3);
    QCOMPARE(ring.getSize(), 100);
    QVERIFY(ring.isUnused());

    VeskBuffer *first = ring.getBuffer();
    VeskBuffer *second = ring.getBuffer();
    VeskBuffer *third = ring.getBuffer();
    QVERIFY(first && second && third);
    QVERIFY(first != second && second != third && first != third);
    QCOMPARE(first->getSize(), 100L);
    QCOMPARE(ring.countUsed(), 3);
    QVERIFY(!ring.isUnused());

    first->release();
    // first is the only free buffer, so it comes straight back.
    QCOMPARE(ring.getBuffer(), first);
    first->release();
    second->release();
    QCOMPARE(ring.countUsed(), 1);
    QVERIFY(!ring.isUnused());
    third->release();
    QCOMPARE(ring.countUsed(), 0);
    QVERIFY(ring.isUnused());
}

void TestBuffers::fourthBufferWaitsForRelease()
{
    VeskRingBuffer ring(3, 16);
    VeskBuffer *first = ring.getBuffer();
    // first stays held while the other two are taken and released, so getBuffer must wait for
    // first, the next in turn, rather than take a free one.
    ring.getBuffer()->release();
    ring.getBuffer()->release();

    VeskWait handedOut;
    VeskBuffer *fourth = nullptr;
    QThread *producer = QThread::create([&] {
        fourth = ring.getBuffer();
        handedOut.wakeUp();
    });
    producer->start();
    // No wake within 100 ms shows the producer is blocked.
    QVERIFY(!handedOut.wait(100));
    QVERIFY(first->isInUse());

    first->release();
    QVERIFY(handedOut.wait(10000));
    QVERIFY(producer->wait(10000));
    delete producer;
    QCOMPARE(fourth, first);
    QVERIFY(first->isInUse());
    first->release();
}

void TestBuffers::framesPassBetweenThreads()
{
    const int frames = 300;
    const int frameSize = 4096;
    VeskRingBuffer ring(3, frameSize);

    QMutex queueLock;
    QWaitCondition queued;
    QQueue<VeskBuffer *> queue;
    QList<int> received;
    bool intact = true;

    QThread *consumer = QThread::create([&] {
        for (int frame = 0; frame < frames; ++frame) {
            VeskBuffer *buffer;
            {
                QMutexLocker locker(&queueLock);
                while (queue.isEmpty())
                    queued.wait(&queueLock);
                buffer = queue.dequeue();
            }
            const unsigned char mark = buffer->getData()[0];
            // Every byte must equal the frame's first byte, so a frame overwritten while still
            // queued would show mixed marks.
            for (long i = 0; i < buffer->getSize(); ++i)
                intact = intact && buffer->getData()[i] == mark;
            received.append(mark);
            buffer->release();
        }
    });
    consumer->start();

    // The producer overwrites a frame only once the consumer has released it.
    for (int frame = 0; frame < frames; ++frame) {
        VeskBuffer *buffer = ring.getBuffer();
        // Frame n is filled with n % 256, which the consumer checks in order.
        std::fill_n(buffer->getData(), buffer->getSize(), static_cast<unsigned char>(frame % 256));
        QMutexLocker locker(&queueLock);
        queue.enqueue(buffer);
        queued.wakeOne();
    }
    QVERIFY(consumer->wait(30000));
    delete consumer;

    QVERIFY(intact);
    QCOMPARE(received.size(), frames);
    for (int frame = 0; frame < frames; ++frame)
        QCOMPARE(received.at(frame), frame % 256);
    // Every frame was released, so no buffer is left in use.
    QVERIFY(ring.isUnused());
}

void TestBuffers::ringResize()
{
    VeskRingBuffer ring(2, 10);
    VeskBuffer *held = ring.getBuffer();
    // Same shape: nothing happens, so no wait for the held buffer.
    ring.resize(2, 10);
    QCOMPARE(ring.countUsed(), 1);
    held->release();

    // A new shape takes effect while no buffer is held.
    ring.resize(4, 20);
    QCOMPARE(ring.count(), 4);
    QCOMPARE(ring.getSize(), 20);
    VeskBuffer *buffer = ring.getBuffer();
    QCOMPARE(buffer->getSize(), 20L);

    // A ring dropped with a held buffer waits for its release.
    auto *dropped = new VeskRingBuffer(2, 8);
    VeskBuffer *stillHeld = dropped->getBuffer();
    VeskWait deleted;
    QThread *owner = QThread::create([&] {
        delete dropped;
        deleted.wakeUp();
    });
    owner->start();
    // No wake within 50 ms shows the delete is blocked on stillHeld.
    QVERIFY(!deleted.wait(50));
    stillHeld->release();
    QVERIFY(deleted.wait(10000));
    QVERIFY(owner->wait(10000));
    delete owner;
    buffer->release();
}

void TestBuffers::emptyRing()
{
    VeskRingBuffer empty;
    QCOMPARE(empty.getBuffer(), nullptr);
    QCOMPARE(empty.count(), 0);
    QVERIFY(empty.isUnused());
    // A ring of zero buffers gives null until it is resized to one.
    VeskRingBuffer none(0, 100);
    QCOMPARE(none.getBuffer(), nullptr);
    none.resize(1, 100);
    VeskBuffer *buffer = none.getBuffer();
    QVERIFY(buffer != nullptr);
    buffer->release();
}

void TestBuffers::waitTimesOut()
{
    VeskWait latch;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!latch.wait(100));
    // The check allows 10 ms of slack below the 100 ms timeout.
    QVERIFY(clock.elapsed() >= 90);
}

void TestBuffers::wakeUpReleasesWaiters()
{
    VeskWait latch;
    VeskWait started;
    bool woken = false;
    QThread *waiter = QThread::create([&] {
        // started makes sure the waiter is running before the latch is opened.
        started.wakeUp();
        woken = latch.wait();
    });
    waiter->start();
    QVERIFY(started.wait(10000));
    latch.wakeUp();
    QVERIFY(waiter->wait(10000));
    delete waiter;
    QVERIFY(woken);

    // Never reset.
    QElapsedTimer clock;
    clock.start();
    // Once woken the latch stays open, so later waits, even with a timeout of 0, return true at
    // once.
    QVERIFY(latch.wait(5000));
    QVERIFY(latch.wait(0));
    QVERIFY(clock.elapsed() < 1000);
}

VESK_TEST_MAIN(TestBuffers)
#include "tst_buffers.moc"
