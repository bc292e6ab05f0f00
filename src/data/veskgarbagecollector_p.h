/*
 * The collector's private state: the waiting objects, the mutex guarding them, and the timer whose
 * timeout slot reaps them.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

class QTimer;
class VeskRemovable;

class VeskGarbageCollectorPrivate : public QObject
{
    Q_OBJECT

public:
    VeskGarbageCollectorPrivate();

    QList<VeskRemovable *> entries;
    QMutex lock;
    QTimer *timer;

public slots:
    void timeout();
};
