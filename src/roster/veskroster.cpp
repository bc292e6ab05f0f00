/*
 * Holds the process's single roster as an internal plug-in. getInstance creates it, enters it in
 * the plug-in manager under its name and then loads it, which registers the roster's signals and
 * connects to the core's account and plug-in signals. The destructor breaks parent and child
 * references, clears the private data and leaves the manager, resetting each static pointer only
 * when it still points at this object. VeskRosterPrivate keeps a static pointer to the newest
 * instance and normalizes contact ids for look-ups.
 */
#include "veskroster.h"

#include "veskroster_p.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"

#include <QPair>

namespace {
// The owner id under which the core's account and plug-in signals are connected.
const QString corePluginId = QStringLiteral("__VeskPluginCore");
} // namespace

VeskRoster *VeskRoster::instance = nullptr;

VeskRoster::VeskRoster()
    : d(new VeskRosterPrivate(this))
{ }

VeskRoster *VeskRoster::getInstance()
{
    if (instance)
        return instance;
    // Entered in pluginsById before load() runs; the result of load() is not checked here.
    instance = new VeskRoster;
    VeskPluginManager::getInstance()->d->pluginsById.insert(instance->name(), instance);
    instance->load();
    return instance;
}

VeskRoster::~VeskRoster()
{
    // Cycles are broken before the containers are cleared, so clearing frees the items.
    breakCycles();
    d->groups.clear();
    d->accounts.clear();
    // Only a pointer to this object's private data is reset; a newer one is left alone.
    if (VeskRosterPrivate::instance == d)
        VeskRosterPrivate::instance = nullptr;
    delete d;
    if (instance == this)
        instance = nullptr;
    // The bus must not keep calling a roster that is gone.
    if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
        // The manager's entry is removed only when it is this roster.
        if (manager->pluginsById.value(name()) == this)
            manager->pluginsById.remove(name());
        manager->removeSignalReceiver(this);
    }
}

QString VeskRoster::name() const
{
    return QStringLiteral("__VeskPluginRoster");
}

QString VeskRoster::icon(int size) const
{
    Q_UNUSED(size)
    return QString();
}

QString VeskRoster::author() const
{
    return QString();
}

QString VeskRoster::description() const
{
    return QString();
}

int VeskRoster::version() const
{
    return 0;
}

QString VeskRoster::web() const
{
    return QString();
}

QString VeskRoster::email() const
{
    return QString();
}

bool VeskRoster::load()
{
    using T = VeskArg::Type;
    // Each signal is registered with its argument types; "group_child_added", for example, takes
    // the parent and then the child, as emitBuddies sends them.
    const T buddy = VeskArg::Buddy;
    // Plug-ins connect by these names, misspellings included.
    const QList<QPair<QString, QList<T>>> rosterSignals = {
        {QStringLiteral("contact_added"), {buddy}},
        {QStringLiteral("contact_changed"), {buddy}},
        {QStringLiteral("contact_removed"), {buddy}},
        {QStringLiteral("contact_presence_changed"), {buddy, VeskArg::BuddyResource, VeskArg::Presence}},
        {QStringLiteral("contact_sunscription_changed"), {buddy}},
        {QStringLiteral("contact_avatar_changed"), {buddy}},
        {QStringLiteral("contact_attrib_changed"), {buddy, VeskArg::String}},
        {QStringLiteral("contact_renamed"), {buddy}},
        {QStringLiteral("group_added"), {buddy}},
        {QStringLiteral("group_removed"), {buddy}},
        {QStringLiteral("group_child_removed"), {buddy, buddy}},
        {QStringLiteral("group_child_added"), {buddy, buddy}},
        {QStringLiteral("group_renamed"), {buddy}},
        {QStringLiteral("custom_added"), {buddy}},
        {QStringLiteral("temporary_added"), {buddy}},
        {QStringLiteral("temporary_removed"), {buddy}},
        {QStringLiteral("custom_removed"), {buddy}},
        {QStringLiteral("custom_changed"), {buddy}},
        {QStringLiteral("meta_added"), {buddy}},
        {QStringLiteral("meta_changed"), {buddy}},
        {QStringLiteral("meta_child_removed"), {buddy, buddy}},
        {QStringLiteral("meta_child_added"), {buddy, buddy}},
        {QStringLiteral("meta_removed"), {buddy}},
        {QStringLiteral("meta_expanded"), {buddy}},
        {QStringLiteral("meta_renamed"), {buddy}},
    };
    for (const auto &signal : rosterSignals)
        signalRegister(signal.first, signal.second);

    // Each connection is tried only when the one before it was made.
    return slotConnect(corePluginId, QStringLiteral("account_enabled"), static_cast<Slot>(&VeskRoster::accountEnabled))
        && slotConnect(corePluginId, QStringLiteral("plugin_loaded"), static_cast<Slot>(&VeskRoster::pluginLoaded))
        && slotConnect(corePluginId, QStringLiteral("plugin_unloaded"), static_cast<Slot>(&VeskRoster::pluginUnloaded))
        && slotConnect(corePluginId, QStringLiteral("account_disabled"),
                       static_cast<Slot>(&VeskRoster::accountDisabled));
}

void VeskRoster::unload() { }

void VeskRoster::emitBuddy(const QString &signal, const VeskBuddy &buddy)
{
    signalEmit(signal, {VeskArg(buddy)});
}

void VeskRoster::emitBuddies(const QString &signal, const VeskBuddy &parent, const VeskBuddy &child)
{
    // The parent always comes first, then the child.
    signalEmit(signal, {VeskArg(parent), VeskArg(child)});
}

// Parents and children hold each other; without this nothing of the tree would be freed.
void VeskRoster::breakCycles()
{
    // The first child is taken until none is left, because removeBuddy shrinks the group; a meta's
    // members are removed before the meta leaves its group.
    for (VeskBuddyGroup group : qAsConst(d->groups)) {
        while (group.childCount() > 0) {
            const VeskBuddy child = group.buddyAt(0);
            if (child.getType() == VeskBuddy::Meta) {
                VeskBuddyMeta meta(child);
                for (const VeskBuddy &member : vesk_constRange(meta.getBuddies()))
                    meta.removeBuddy(member);
            }
            group.removeBuddy(child);
        }
    }
    // This pass also reaches metas no group held, and detaches each from its group.
    for (VeskBuddyMeta meta : qAsConst(d->metas)) {
        for (const VeskBuddy &member : vesk_constRange(meta.getBuddies()))
            meta.removeBuddy(member);
        meta.setGroup(VeskBuddyGroup());
    }
}

VeskRosterPrivate *VeskRosterPrivate::instance = nullptr;

VeskRosterPrivate::VeskRosterPrivate(VeskRoster *owner)
    : owner(owner)
{
    // The newest private object becomes the static instance.
    instance = this;
}

VeskProtocol *VeskRosterPrivate::protocolOf(VeskAccountConnection *account)
{
    // A null account gives a null protocol.
    return account ? account->getProtocol() : nullptr;
}

QString VeskRosterPrivate::normalizedKey(VeskAccountConnection *account, const QString &id)
{
    VeskProtocol *protocol = protocolOf(account);
    return (protocol ? protocol->toFullId(id) : id).toLower();
}
