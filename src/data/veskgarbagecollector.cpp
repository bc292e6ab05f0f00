/*
 * Lazily creates one shared collector whose private QObject owns a timer. Each timeout takes the
 * lock, deletes the first listed object that reports itself unused and stops there, so at most one
 * object goes per tick. add() appends under the same lock, and destroying the collector deletes
 * the unused objects at once.
 */
#include "veskgarbagecollector.h"
#include "veskgarbagecollector_p.h"

#include "veskremovable.h"
#include "vesktimescale.h"

#include <QTimer>

VeskGarbageCollector *VeskGarbageCollector::instance = nullptr;

VeskGarbageCollectorPrivate::VeskGarbageCollectorPrivate()
    : timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &VeskGarbageCollectorPrivate::timeout);
    timer->start(VeskTimeScale::interval(1000));
}

void VeskGarbageCollectorPrivate::timeout()
{
    // Held while asking isUnused(): the collector lock always comes before the
    // objects' own locks.
    QMutexLocker locker(&lock);
    for (int i = 0; i < entries.size(); ++i) {
        VeskRemovable *object = entries.at(i);
        if (object->isUnused()) {
            entries.removeAt(i);
            delete object;
            // Returning right after removeAt also keeps the index loop from skipping the entry
            // that moved into slot i.
            return;
        }
    }
}

VeskGarbageCollector::VeskGarbageCollector()
    : d(new VeskGarbageCollectorPrivate)
{ }

VeskGarbageCollector *VeskGarbageCollector::getInstance()
{
    if (!instance)
        instance = new VeskGarbageCollector;
    return instance;
}

VeskGarbageCollector::~VeskGarbageCollector()
{
    if (instance == this)
        instance = nullptr;
    {
        // What nobody uses any more goes with the collector; no later tick would take it.
        QMutexLocker locker(&d->lock);
        for (VeskRemovable *object : qAsConst(d->entries)) {
            if (object->isUnused())
                delete object;
        }
        // Entries still in use leave the list without being deleted.
        d->entries.clear();
    }
    delete d;
}

void VeskGarbageCollector::add(VeskRemovable *object)
{
    if (!object)
        return;
    QMutexLocker locker(&d->lock);
    // A repeated add would otherwise list the object twice and delete it twice.
    if (!d->entries.contains(object))
        d->entries.append(object);
}
