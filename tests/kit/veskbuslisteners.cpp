/*
 * Makes one VeskBusRecorder per listened signal, all writing to the shared log, so calls and order
 * show one sequence across signals. Each recorder is entered in the plug-in table, then connected
 * to the owner's signal. The destructor takes each one out of the table before the vector frees
 * it.
 */
#include "veskbuslisteners.h"

VeskBusListeners::VeskBusListeners(const QString &ownerId)
    : m_ownerId(ownerId)
{ }

VeskBusListeners::~VeskBusListeners()
{
    for (auto &recorder : m_recorders)
        recorder->leaveTable();
}

void VeskBusListeners::listen(const QStringList &signalNames)
{
    for (const QString &signal : signalNames)
        listen(signal, signal);
}

void VeskBusListeners::listen(const QString &signal, const QString &name)
{
    m_recorders.push_back(std::make_unique<VeskBusRecorder>(name, log));
    m_recorders.back()->enterTable();
    m_recorders.back()->connectTo(m_ownerId, signal);
}

QList<VeskBusRecorder::Call> VeskBusListeners::calls(const QString &name) const
{
    QList<VeskBusRecorder::Call> found;
    // Filters the shared log by receiver name, so two signals listened under one name come back
    // merged, in arrival order.
    for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
        if (call.receiver == name)
            found << call;
    }
    return found;
}
