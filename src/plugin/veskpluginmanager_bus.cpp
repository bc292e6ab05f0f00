// The named-signal bus of VeskPluginManagerPrivate.
#include "veskpluginmanager_p.h"

#include "veskbussignal.h"
#include "veskmembercall.h"
#include "veskplugin_p.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVarLengthArray>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcBus, "vesk.bus", QtWarningMsg)

const QString guiPluginId = QStringLiteral("__VeskPluginGui");
const QString rosterPluginId = QStringLiteral("__VeskPluginRoster");

// Takes out every connection equal to this one, meaning the same receiver and the same member. A
// null record does nothing, so callers can pass liveRecord's result unchecked.
void removeConnections(VeskBusSignal *record, const VeskBusConnection &connection)
{
    if (record)
        record->connections.removeAll(connection);
}

// Unlike removeConnections, this drops every connection of the receiver to this signal, whatever
// member it names.
void removeReceiver(VeskBusSignal *record, const QString &receiverId)
{
    if (!record)
        return;
    auto &connections = record->connections;
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [&](const VeskBusConnection &c) { return c.receiverId == receiverId; }),
                      connections.end());
}
} // namespace

// The owner must already be entered in pluginsById. A plug-in can therefore register signals only
// once its load has entered it.
void VeskPluginManagerPrivate::signalRegister(VeskPlugin *owner, const QString &name, const QList<VeskArg::Type> &types)
{
    if (!owner)
        return;
    const QString ownerId = owner->getPluginId();
    if (!pluginsById.contains(ownerId))
        return;
    VeskPluginPrivate *state = owner->d;
    // The name is appended on every call, even when the record already exists. A repeated
    // registration keeps the first record and its argument types.
    state->registeredSignals.append(name);
    if (state->signalTable.contains(name))
        return;
    auto *record = new VeskBusSignal;
    record->ownerId = ownerId;
    record->argumentTypes = types;
    record->name = name;
    state->signalTable.insert(name, record);
}

void VeskPluginManagerPrivate::signalUnregister(VeskPlugin *owner, const QString &name)
{
    if (!owner)
        return;
    // take gives null for an unknown name, and deleting null does nothing. The connections live in
    // the record, so they go with it.
    delete owner->d->signalTable.take(name);
}

// Returns false when the owner is not entered or the signal is not registered. A second connect
// with the same receiver and member adds nothing but still returns true.
bool VeskPluginManagerPrivate::slotConnect(QString ownerId, QString name, const QString &receiverId,
                                           VeskPlugin::Slot member)
{
    VeskBusSignal *record = liveRecord(ownerId, name);
    if (!record)
        return false;
    const VeskBusConnection connection {receiverId, member};
    if (!record->connections.contains(connection))
        record->connections.append(connection);
    return true;
}

void VeskPluginManagerPrivate::slotDisconnect(const QString &ownerId, const QString &name, const QString &receiverId,
                                              VeskPlugin::Slot member)
{
    removeConnections(liveRecord(ownerId, name), VeskBusConnection {receiverId, member});
}

// An unknown owner or signal name is ignored without a message.
void VeskPluginManagerPrivate::signalEmit(const QString &ownerId, const QString &name, QList<VeskArg> args)
{
    const VeskBusSignal *record = liveRecord(ownerId, name);
    if (record)
        dispatch(ownerId, record, args);
}

void VeskPluginManagerPrivate::emitCoreSignal(const QString &name, QList<VeskArg> args)
{
    signalEmit(vesk_corePluginId(), name, std::move(args));
}

void VeskPluginManagerPrivate::removeSignalReceiver(VeskPlugin *receiver)
{
    if (!receiver)
        return;
    const QString receiverId = receiver->getPluginId();
    // Connections live in each owner's signal table, so every entered plug-in's table is walked.
    for (VeskPlugin *plugin : qAsConst(pluginsById)) {
        if (!plugin)
            continue;
        for (VeskBusSignal *record : qAsConst(plugin->d->signalTable))
            removeReceiver(record, receiverId);
    }
}

VeskBusSignal *VeskPluginManagerPrivate::liveRecord(const QString &ownerKey, const QString &name) const
{
    // The record is looked up afresh on every call because a receiver may have removed its owner
    // or the record during dispatch.
    const VeskPlugin *owner = pluginsById.value(ownerKey);
    return owner ? owner->d->signalTable.value(name) : nullptr;
}

// Everything the dispatch needs is copied out of the record first: receivers may
// unregister the signal or stop its owner while it runs, and only the (implicitly
// shared) snapshot of the connections is walked.
void VeskPluginManagerPrivate::dispatch(const QString &ownerKey, const VeskBusSignal *record,
                                        const QList<VeskArg> &args)
{
    // The type check costs a walk over the arguments, so it runs only when debug output of
    // "vesk.bus" is enabled.
    if (lcBus().isDebugEnabled())
        reportArgumentMismatch(record, args);

    const QString ownerId = record->ownerId;
    const QString name = record->name;
    const QList<VeskBusConnection> snapshot = record->connections;

    // Each delivery returns the arguments as that receiver left them. A receiver can thus change
    // what later receivers get, and the order below matters.
    QList<VeskArg> current = args;
    QVarLengthArray<const VeskBusConnection *, 4> guiConnections;
    QVarLengthArray<const VeskBusConnection *, 4> internalConnections;
    const VeskBusConnection *ownerConnection = nullptr;

    // Ordinary receivers are called at once, in connection order. The GUI, core, roster and owner
    // connections are only collected here. The pointers stay valid because snapshot is never
    // modified.
    for (const VeskBusConnection &connection : snapshot) {
        const auto receiver = pluginsById.constFind(connection.receiverId);
        if (receiver == pluginsById.constEnd()) {
            // The receiver is no longer entered, so its connection is dropped from the live
            // record, not from the snapshot being walked.
            removeConnections(liveRecord(ownerKey, name), connection);
        } else if (connection.receiverId == ownerId) {
            // If the owner is connected more than once, the last of its connections in the
            // snapshot is the one called.
            ownerConnection = &connection;
        } else if (connection.receiverId == guiPluginId) {
            guiConnections.append(&connection);
        } else if (connection.receiverId == vesk_corePluginId() || connection.receiverId == rosterPluginId) {
            internalConnections.append(&connection);
        } else {
            current = deliver(ownerKey, ownerId, name, connection, receiver.value(), current);
        }
    }
    // The GUI plug-in's connections, the last made first, then the core and roster plug-ins.
    for (auto it = guiConnections.crbegin(); it != guiConnections.crend(); ++it)
        current = deliver(ownerKey, ownerId, name, **it, pluginsById.value((*it)->receiverId), current);
    for (const VeskBusConnection *connection : internalConnections)
        current = deliver(ownerKey, ownerId, name, *connection, pluginsById.value(connection->receiverId), current);
    // The owner is called last, and what it leaves in the arguments is not passed on.
    if (ownerConnection)
        deliver(ownerKey, ownerId, name, *ownerConnection, pluginsById.value(ownerConnection->receiverId), current);
}

QList<VeskArg> VeskPluginManagerPrivate::deliver(const QString &ownerKey, const QString &ownerId, const QString &name,
                                                 const VeskBusConnection &connection, VeskPlugin *receiver,
                                                 const QList<VeskArg> &args)
{
    // The receiver left the table after the snapshot was taken. All of its connections to this
    // signal are dropped, and the arguments pass on unchanged.
    if (!receiver) {
        removeReceiver(liveRecord(ownerKey, name), connection.receiverId);
        return args;
    }
    // The receiver works on a copy. A throw therefore passes on the arguments as they were before
    // the call.
    QList<VeskArg> copy = args;
    try {
        vesk_callMember(receiver, connection.member, ownerId, copy);
    } catch (const std::exception &error) {
        qWarning().noquote() << "VeskPluginManager: receiver" << connection.receiverId << "of signal" << name << "of"
                             << ownerId << "threw:" << error.what();
        return args;
    } catch (...) {
        qWarning().noquote() << "VeskPluginManager: receiver" << connection.receiverId << "of signal" << name << "of"
                             << ownerId << "threw an unknown exception";
        return args;
    }
    return copy;
}

void VeskPluginManagerPrivate::reportArgumentMismatch(const VeskBusSignal *record, const QList<VeskArg> &args) const
{
    const QList<VeskArg::Type> &declared = record->argumentTypes;
    if (declared.size() != args.size()) {
        qCDebug(lcBus).noquote() << record->ownerId << record->name
                                 << QCoreApplication::translate("translation",
                                                                "Invalid argument count. Expecting %1 but got %2")
                                        .arg(declared.size())
                                        .arg(args.size());
    }
    // Only the positions present in both lists are compared, and Undefined accepts any type.
    // Declared [String, Int] against one String argument logs the count message and checks one
    // position.
    const int checked = qMin(declared.size(), args.size());
    for (int i = 0; i < checked; ++i) {
        if (declared.at(i) != VeskArg::Undefined && args.at(i).getType() != declared.at(i)) {
            qCDebug(lcBus).noquote() << record->ownerId << record->name << "argument" << i << "is"
                                     << args.at(i).getTypeName();
        }
    }
}
