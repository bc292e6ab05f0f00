/*
 * Records bus calls into a log that other recorders may share, and lets tests drive connections
 * directly. enterTable and leaveTable edit the plug-in manager's id table themselves, so a
 * recorder can receive calls without being loaded by the manager.
 */
#include "veskbusrecorder.h"

#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"

VeskBusRecorder::VeskBusRecorder(const QString &name, std::shared_ptr<Log> log)
    : log(std::move(log))
    , m_name(name)
{ }

VeskBusRecorder::~VeskBusRecorder() = default;

bool VeskBusRecorder::load()
{
    ++loadCount;
    return true;
}

void VeskBusRecorder::unload()
{
    ++unloadCount;
}

void VeskBusRecorder::first(const QString &ownerId, QList<VeskArg> &args)
{
    record(m_name, ownerId, args);
}

void VeskBusRecorder::second(const QString &ownerId, QList<VeskArg> &args)
{
    // The "/2" suffix lets a test tell which member got the call.
    record(m_name + QLatin1String("/2"), ownerId, args);
}

void VeskBusRecorder::record(const QString &receiver, const QString &ownerId, QList<VeskArg> &args)
{
    // The call is logged before the reaction runs, so any calls the reaction sets off are logged
    // after this one.
    log->append({receiver, ownerId, args});
    if (reaction)
        reaction(this, ownerId, args);
}

bool VeskBusRecorder::connectTo(const QString &ownerId, const QString &signal, bool useSecond)
{
    // disconnectFrom must be given the same useSecond to remove this connection.
    return slotConnect(ownerId, signal,
                       useSecond ? static_cast<Slot>(&VeskBusRecorder::second)
                                 : static_cast<Slot>(&VeskBusRecorder::first));
}

void VeskBusRecorder::disconnectFrom(const QString &ownerId, const QString &signal, bool useSecond)
{
    slotDisconnect(ownerId, signal,
                   useSecond ? static_cast<Slot>(&VeskBusRecorder::second)
                             : static_cast<Slot>(&VeskBusRecorder::first));
}

void VeskBusRecorder::enterTable()
{
    VeskPluginManager::getInstance()->d->pluginsById.insert(getPluginId(), this);
}

void VeskBusRecorder::leaveTable()
{
    // Does nothing once the manager instance is gone, so a recorder outliving the manager can
    // still be destroyed.
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->pluginsById.remove(getPluginId());
}

QStringList VeskBusRecorder::order() const
{
    QStringList names;
    // Reads the whole shared log, so names from other recorders sharing it appear too.
    for (const Call &call : qAsConst(*log))
        names.append(call.receiver);
    return names;
}
