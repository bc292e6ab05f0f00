/*
 * Keeps a roster model updated from the roster's bus signals by giving each signal name in a
 * routes table its own bus recorder. Each recorder turns its signal into one of five model calls,
 * taking the buddy, and for child signals the parent, from the signal's arguments. The constructor
 * names every recorder "forward:" plus the signal, enters it into the table, connects it to
 * "__VeskPluginRoster" and keeps it until the destructor takes each one out of the table again.
 */
#include "rosterforwarder.h"

#include "veskrostermodel.h"

#include <QPointer>

namespace {

enum class Slot { Add, Remove, AddToParent, RemoveFromParent, Update };

const QList<QPair<const char *, Slot>> &routes()
{
    // Built once, on first use; several signal names share one slot, so the 23 rows give 23
    // recorders but only five kinds of model call.
    static const QList<QPair<const char *, Slot>> table {
        {"contact_added", Slot::Add},
        {"temporary_added", Slot::Add},
        {"group_added", Slot::Add},
        {"meta_added", Slot::Add},
        {"custom_added", Slot::Add},
        {"contact_removed", Slot::Remove},
        {"temporary_removed", Slot::Remove},
        {"custom_removed", Slot::Remove},
        {"group_removed", Slot::Remove},
        {"meta_removed", Slot::Remove},
        {"group_child_added", Slot::AddToParent},
        {"meta_child_added", Slot::AddToParent},
        {"group_child_removed", Slot::RemoveFromParent},
        {"meta_child_removed", Slot::RemoveFromParent},
        {"contact_changed", Slot::Update},
        {"contact_renamed", Slot::Update},
        {"contact_presence_changed", Slot::Update},
        {"contact_avatar_changed", Slot::Update},
        {"contact_attrib_changed", Slot::Update},
        {"contact_sunscription_changed", Slot::Update},
        {"group_renamed", Slot::Update},
        {"meta_renamed", Slot::Update},
        {"custom_changed", Slot::Update},
    };
    return table;
}

// A missing argument or one that is not of Buddy type yields a default VeskBuddy, so a child
// signal with a single argument passes an empty parent as its second buddy.
VeskBuddy buddyAt(const QList<VeskArg> &args, int position)
{
    return args.size() > position && args.at(position).getType() == VeskArg::Buddy ? args.at(position).toBuddy()
                                                                                   : VeskBuddy();
}

} // namespace

RosterForwarder::RosterForwarder(VeskRosterModel *model)
{
    // Held through a QPointer so that a model deleted while recorders are still connected turns
    // every reaction into a no-op instead of a call on a dead object.
    const QPointer<VeskRosterModel> target(model);
    for (const auto &route : routes()) {
        const Slot slot = route.second;
        auto recorder = std::make_unique<VeskBusRecorder>(QStringLiteral("forward:") + route.first);
        // The slot is captured by value, so each recorder keeps its own row's operation after the
        // loop moves on.
        recorder->reaction = [target, slot](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
            if (!target)
                return;
            switch (slot) {
            case Slot::Add:
                target->addBuddy(buddyAt(args, 0));
                break;
            case Slot::Remove:
                target->removeBuddy(buddyAt(args, 0));
                break;
            case Slot::AddToParent:
                target->addBuddyToParent(buddyAt(args, 0), buddyAt(args, 1));
                break;
            case Slot::RemoveFromParent:
                target->removeBuddyFromParent(buddyAt(args, 0), buddyAt(args, 1));
                break;
            case Slot::Update:
                target->updateBuddy(buddyAt(args, 0));
                break;
            }
        };
        recorder->enterTable();
        recorder->connectTo(QStringLiteral("__VeskPluginRoster"), QLatin1String(route.first));
        m_recorders.push_back(std::move(recorder));
    }
}

RosterForwarder::~RosterForwarder()
{
    // Undoes each enterTable from the constructor; the recorders themselves are freed afterwards
    // with the vector.
    for (const auto &recorder : m_recorders)
        recorder->leaveTable();
}
