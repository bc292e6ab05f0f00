/*
 * Exercises the garbage collector singleton, the one-shot VeskTimer with its receiver callback,
 * and the size steps of VeskResolution. In the collector tests, objects register themselves, and
 * two things show what happened: a shared deletions list, and a count of the collector's
 * isUnused() calls, which acts as a tick counter. Together they reveal which objects were freed
 * and in which tick. The time scale set in initTestCase keeps those ticks short enough for the
 * test timeouts. In the timer tests, a VeskTimer is started against a Receiver, and waitPast then
 * runs the event loop long enough that any late or duplicate callback would already have arrived.
 * The resolution tests walk the ladder of sizes and probe the nearest, previous and next lookups
 * at its ends.
 */
#include "vesktest.h"

#include "veskbuffer.h"
#include "veskgarbagecollector.h"
#include "veskremovable.h"
#include "veskresolution.h"
#include "veskringbuffer.h"
#include "vesktimer.h"
#include "vesktimerreceiver.h"
#include "vesktimescale.h"

#include <QElapsedTimer>

#include <functional>

namespace {

// Counts how often the collector asks it, and logs its deletion.
class Tracked : public VeskRemovable
{
public:
    // tick is optional. When it is given, the destructor tags the logged name with its value, so
    // each deletion records the tick in which it happened.
    Tracked(const QString &name, bool unused, QStringList *deletions, const std::function<int()> &tick = {})
        : name(name)
        , unused(unused)
        , deletions(deletions)
        , tick(tick)
    { }
    // The destructor logs to a list that the caller owns, so that list has to outlive the object:
    // the collector may delete the object in any later tick.
    ~Tracked() override { deletions->append(tick ? QStringLiteral("%1@%2").arg(name).arg(tick()) : name); }
    // Each call counts as one check by the collector. The answer is whatever unused holds at that
    // moment, so a test can flip unused to let the object go.
    bool isUnused() override
    {
        ++asked;
        return unused;
    }

    QString name;
    bool unused;
    int asked = 0;
    QStringList *deletions;
    std::function<int()> tick;
};

// A ring buffer that records its own deletion in the shared list, so a test can see when the
// collector frees it.
class LoggedRing : public VeskRingBuffer
{
public:
    explicit LoggedRing(QStringList *deletions)
        : VeskRingBuffer(2, 64)
        , deletions(deletions)
    { }
    ~LoggedRing() override { deletions->append(QStringLiteral("ring")); }
    QStringList *deletions;
};

class Receiver : public VeskTimerReceiver
{
public:
    // Appends the name first and only then runs onFired. A callback therefore already sees the
    // current name in fired.
    void timerFired(QString name) override
    {
        fired.append(name);
        if (onFired)
            onFired(name);
    }
    QStringList fired;
    std::function<void(const QString &)> onFired;
};

} // namespace

class TestTimers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void collectorDeletesOnePerTickOldestFirst();
    void collectorWaitsForHeldRing();
    void collectorEndDeletesTheUnused();
    void timerFiresOnceWithItsName();
    void secondStartKeepsFirstRunning();
    void stopAfterFiringIsHarmless();
    void destroyedTimerNeverCallsBack();
    void receiverRestartsFromCallback();
    void defaultResolutions();
    void resolutionLookups_data();
    void resolutionLookups();
    void otherAspects();

private:
    // Runs the event loop until a timer started now with msec has fired, so that any
    // callback due before it has come.
    static bool waitPast(int msec);
};

void TestTimers::initTestCase()
{
    VeskTimeScale::setFactor(0.05); // collector tick 50 ms
    // Calling getInstance() a second time must return the same pointer. Every test reaches the
    // collector through that call.
    VeskGarbageCollector *collector = VeskGarbageCollector::getInstance();
    QVERIFY(collector);
    QCOMPARE(VeskGarbageCollector::getInstance(), collector);
}

void TestTimers::cleanupTestCase()
{
    // The singleton is deleted here, after every test has run.
    delete VeskGarbageCollector::getInstance();
}

bool TestTimers::waitPast(int msec)
{
    // The sentinel and its timer exist only for this call. Once the sentinel fires, every callback
    // due earlier has had its turn. The call returns false if nothing fires within 10000 ms.
    Receiver sentinel;
    VeskTimer timer;
    timer.startTimer(&sentinel, msec, QStringLiteral("sentinel"));
    return QTest::qWaitFor([&sentinel] { return !sentinel.fired.isEmpty(); }, 10000);
}

void TestTimers::collectorDeletesOnePerTickOldestFirst()
{
    QStringList deletions;
    // held answers false, so it stays registered and is asked once in every tick. Its asked count
    // then numbers the ticks for the tags of the other objects.
    auto *held = new Tracked(QStringLiteral("held"), false, &deletions);
    // The held object is asked once per tick, which numbers the ticks.
    const auto tick = [held] { return held->asked; };
    VeskGarbageCollector *collector = VeskGarbageCollector::getInstance();
    collector->add(held);
    // Adding a null pointer must not crash, and it must not produce a deletion; the counts below
    // depend on that.
    collector->add(nullptr);
    auto *first = new Tracked(QStringLiteral("first"), true, &deletions, tick);
    auto *second = new Tracked(QStringLiteral("second"), true, &deletions, tick);
    collector->add(first);
    collector->add(second);
    collector->add(first); // once only: the sanitizer would see a second delete

    // Both objects are unused from the start, yet only one is freed per tick, and the one added
    // first goes first.
    QTRY_COMPARE_WITH_TIMEOUT(deletions.size(), 2, 10000);
    // The tick of the first deletion is read back from its tag. For example, "first@3" gives 3,
    // and the second deletion must then read "second@4".
    const int firstTick = deletions.at(0).section(QLatin1Char('@'), 1).toInt();
    QCOMPARE(deletions.at(0), QStringLiteral("first@%1").arg(firstTick));
    QCOMPARE(deletions.at(1), QStringLiteral("second@%1").arg(firstTick + 1));

    // Four more ticks pass while held is still in use, and nothing else may be deleted in that
    // time.
    QTRY_VERIFY_WITH_TIMEOUT(held->asked >= firstTick + 4, 10000);
    QCOMPARE(deletions.size(), 2);
    // Once unused is flipped, the next tick deletes held. held has no tick function, so it logs
    // its plain name.
    held->unused = true;
    QTRY_COMPARE_WITH_TIMEOUT(deletions.size(), 3, 10000);
    QCOMPARE(deletions.last(), QStringLiteral("held"));
}

void TestTimers::collectorWaitsForHeldRing()
{
    QStringList deletions;
    auto *ring = new LoggedRing(&deletions);
    // The buffer taken from the ring stays held until release(). Until then the collector must
    // keep the ring.
    VeskBuffer *held = ring->getBuffer();
    // Added after the ring, so asked right after it in every tick.
    auto *probe = new Tracked(QStringLiteral("probe"), false, &deletions);
    VeskGarbageCollector::getInstance()->add(ring);
    VeskGarbageCollector::getInstance()->add(probe);
    // Three checks of the probe mean that three ticks have passed while the ring was still held.
    QTRY_VERIFY_WITH_TIMEOUT(probe->asked >= 3, 10000);
    QVERIFY(deletions.isEmpty());

    // Releasing the buffer lets a later tick delete the ring. The probe still reports itself in
    // use, so it stays.
    held->release();
    QTRY_COMPARE_WITH_TIMEOUT(deletions, QStringList {QStringLiteral("ring")}, 10000);
    probe->unused = true;
    // The probe is freed by the collector, not by the test.
    QTRY_COMPARE_WITH_TIMEOUT(deletions.size(), 2, 10000);
    QCOMPARE(deletions.last(), QStringLiteral("probe"));
}

// The program ends before the next tick: what nobody uses goes with the collector, what is
// still held stays with its holder.
void TestTimers::collectorEndDeletesTheUnused()
{
    QStringList deletions;
    auto *ring = new LoggedRing(&deletions);
    auto *heldRing = new LoggedRing(&deletions);
    VeskBuffer *held = heldRing->getBuffer();
    VeskGarbageCollector *collector = VeskGarbageCollector::getInstance();
    collector->add(ring);
    collector->add(heldRing);
    collector->add(new Tracked(QStringLiteral("free"), true, &deletions));
    // Deleting the collector deletes the unused entries at once, in the order they were added. It
    // leaves heldRing alone, because its buffer is still held.
    delete collector;
    QCOMPARE(deletions, (QStringList {QStringLiteral("ring"), QStringLiteral("free")}));
    // The collector did not free heldRing, so the test releases the buffer and deletes the ring
    // itself.
    held->release();
    delete heldRing;
}

void TestTimers::timerFiresOnceWithItsName()
{
    Receiver receiver;
    VeskTimer timer;
    QElapsedTimer clock;
    clock.start();
    timer.startTimer(&receiver, 200, QStringLiteral("camera"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.fired.size(), 1, 10000);
    // The bound of 180 ms leaves some slack below the 200 ms that were asked for.
    QVERIFY(clock.elapsed() >= 180);
    QCOMPARE(receiver.fired.first(), QStringLiteral("camera"));
    // After waiting well past another delay, the list still holds only one entry, because the
    // timer fires only once.
    QVERIFY(waitPast(600));
    QCOMPARE(receiver.fired, QStringList {QStringLiteral("camera")});

    // Starting with a null receiver and stopping at once must fire nothing, and the earlier
    // receiver must not be reached.
    timer.startTimer(nullptr, 10, QStringLiteral("nobody"));
    timer.stopTimer();
    QVERIFY(waitPast(50));
    QCOMPARE(receiver.fired.size(), 1);
}

void TestTimers::secondStartKeepsFirstRunning()
{
    Receiver receiver;
    VeskTimer timer;
    timer.startTimer(&receiver, 30, QStringLiteral("a"));
    // A second start while the first is still pending does not replace it: both fire, in the order
    // of their delays.
    timer.startTimer(&receiver, 40, QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.fired.size(), 2, 10000);
    QCOMPARE(receiver.fired, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));

    receiver.fired.clear();
    timer.startTimer(&receiver, 30, QStringLiteral("c"));
    timer.startTimer(&receiver, 30, QStringLiteral("d"));
    // After two starts, stopTimer cancels only the latest one, so c still fires and d is dropped.
    timer.stopTimer();
    QVERIFY(waitPast(150));
    QCOMPARE(receiver.fired, QStringList {QStringLiteral("c")});
}

void TestTimers::stopAfterFiringIsHarmless()
{
    Receiver receiver;
    VeskTimer timer;
    timer.stopTimer(); // never started
    timer.startTimer(&receiver, 10, QStringLiteral("x"));
    // Right after the call, before the deferred deletion has run ...
    receiver.onFired = [&timer](const QString &) { timer.stopTimer(); };
    QTRY_COMPARE_WITH_TIMEOUT(receiver.fired.size(), 1, 10000);
    // ... and after it.
    QVERIFY(waitPast(20));
    // Stopping again after the timer has fired changes nothing, and nothing fires a second time.
    timer.stopTimer();
    QCOMPARE(receiver.fired.size(), 1);
}

void TestTimers::destroyedTimerNeverCallsBack()
{
    auto *receiver = new Receiver;
    auto *timer = new VeskTimer;
    timer->startTimer(receiver, 20, QStringLiteral("first"));
    timer->startTimer(receiver, 20, QStringLiteral("second"));
    // Deleting the timer while two starts are pending must cancel both of them.
    delete timer;
    delete receiver; // a callback now would reach freed memory
    // The wait only has to end without any callback reaching the receiver that was deleted.
    QVERIFY(waitPast(120));
}

void TestTimers::receiverRestartsFromCallback()
{
    Receiver receiver;
    VeskTimer timer;
    // Each callback restarts the same timer with the name plus '+', which gives r, r+ and r++.
    // Once fired holds three names, the callback stops restarting.
    receiver.onFired = [&](const QString &name) {
        if (receiver.fired.size() < 3)
            timer.startTimer(&receiver, 10, name + QLatin1Char('+'));
    };
    timer.startTimer(&receiver, 10, QStringLiteral("r"));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.fired.size(), 3, 10000);
    // The wait confirms that no fourth callback arrives after the third.
    QVERIFY(waitPast(60));
    QCOMPARE(receiver.fired, (QStringList {QStringLiteral("r"), QStringLiteral("r+"), QStringLiteral("r++")}));
}

void TestTimers::defaultResolutions()
{
    const VeskResolution resolution;
    QCOMPARE(resolution.getFirstResolution(), QSize(128, 96));
    QList<QSize> listed {resolution.getFirstResolution()};
    // Steps forward from the first size until getNextResolution returns its own input, which marks
    // the top of the ladder.
    for (QSize next = resolution.getNextResolution(listed.last()); next != listed.last();
         next = resolution.getNextResolution(listed.last()))
        listed.append(next);
    QCOMPARE(listed.size(), 25);
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(listed.at(i), QSize(128 + 64 * i, 96 + 48 * i));
    QCOMPARE(listed.last(), QSize(1664, 1248));

    const VeskResolution copy = resolution;
    VeskResolution assigned(16.0f / 9.0f);
    // Assigning a copy of the default over a 16:9 instance must carry over the default steps. The
    // height of 1 in the lookup does not change the result, 384 by 288.
    assigned = copy;
    QCOMPARE(assigned.getNextResolution(QSize(320, 1)), QSize(384, 288));
}

void TestTimers::resolutionLookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    // Each row names a lookup, an input size and the step that must come back. The previous and
    // next rows vary only the width, with heights between 0 and 9999. For them, inputs past either
    // end give the first or the last step.
    QTest::newRow("nearest just above") << "nearest" << QSize(321, 241) << QSize(320, 240);
    QTest::newRow("nearest equal") << "nearest" << QSize(320, 240) << QSize(128, 96);
    QTest::newRow("nearest huge") << "nearest" << QSize(4000, 3000) << QSize(128, 96);
    QTest::newRow("nearest wide and low") << "nearest" << QSize(1000, 200) << QSize(256, 192);
    QTest::newRow("nearest tiny") << "nearest" << QSize(10, 10) << QSize(128, 96);
    QTest::newRow("previous 320") << "previous" << QSize(320, 0) << QSize(256, 192);
    QTest::newRow("previous 100") << "previous" << QSize(100, 5000) << QSize(128, 96);
    QTest::newRow("previous huge") << "previous" << QSize(9999, 1) << QSize(1664, 1248);
    QTest::newRow("next 320") << "next" << QSize(320, 0) << QSize(384, 288);
    QTest::newRow("next 5000") << "next" << QSize(5000, 0) << QSize(1664, 1248);
    QTest::newRow("next 0") << "next" << QSize(0, 9999) << QSize(128, 96);
}

void TestTimers::resolutionLookups()
{
    QFETCH(QString, lookup);
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    const VeskResolution resolution;
    // Picks the lookup named in the row; any other name falls through to getNextResolution.
    if (lookup == QLatin1String("nearest"))
        QCOMPARE(resolution.getNearestResolution(size), expected);
    else if (lookup == QLatin1String("previous"))
        QCOMPARE(resolution.getPreviousResolution(size), expected);
    else
        QCOMPARE(resolution.getNextResolution(size), expected);
}

void TestTimers::otherAspects()
{
    const VeskResolution wide(16.0f / 9.0f, 80);
    // With 16:9 and 80 as the second argument, the first step is 256 by 144, and the next step
    // doubles it.
    QCOMPARE(wide.getFirstResolution(), QSize(256, 144));
    QCOMPARE(wide.getNextResolution(QSize(256, 144)), QSize(512, 288));

    // 66 / 4 = 16.5 rounds down to 16 (18, 34 and 50 give 4.5, 8.5, 12.5); 63 / 4 = 15.75 rounds up.
    QCOMPARE(VeskResolution(4.0f, 2).getFirstResolution(), QSize(66, 16));
    QCOMPARE(VeskResolution(4.0f, 47).getFirstResolution(), QSize(63, 16));

    // An aspect ratio of 0 yields no steps, so every lookup returns an empty QSize.
    const VeskResolution none(0.0f, 80);
    QCOMPARE(none.getFirstResolution(), QSize());
    QCOMPARE(none.getNearestResolution(QSize(320, 240)), QSize());
    QCOMPARE(none.getPreviousResolution(QSize(320, 240)), QSize());
    QCOMPARE(none.getNextResolution(QSize(320, 240)), QSize());
}

VESK_TEST_MAIN(TestTimers)
#include "tst_timers.moc"
