#pragma once

#include <QObject>
#include <QString>

class QTimer;
class VeskTimerReceiver;

// One start of a VeskTimer: pending from start() until it fires or is stopped, then
// it deletes itself.
class VeskTimerPrivate : public QObject
{
    Q_OBJECT

public:
    VeskTimerPrivate();

    void start(VeskTimerReceiver *receiver, int msec, const QString &name);
    void stop();
    bool isPending() const;

    VeskTimerReceiver *receiver;
    QString name;
    QTimer *timer;

protected slots:
    void timeout();
};
