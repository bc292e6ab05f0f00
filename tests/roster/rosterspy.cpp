/*
 * Records every signal of the roster plug-in through one recorder per signal, all appending to one
 * shared log, so the order across different signals is kept. Each recorder is named with a "spy:"
 * prefix that names() and calls() strip to get the signal name back.
 */
#include "rosterspy.h"

#include "veskbuddy.h"

namespace {
const QString prefix = QStringLiteral("spy:");
}

const QStringList &RosterSpy::signalNames()
{
    // The order matters: a test compares this list with the roster's registered signals as whole
    // lists.
    static const QStringList names = {
        "contact_added",
        "contact_changed",
        "contact_removed",
        "contact_presence_changed",
        "contact_sunscription_changed",
        "contact_avatar_changed",
        "contact_attrib_changed",
        "contact_renamed",
        "group_added",
        "group_removed",
        "group_child_removed",
        "group_child_added",
        "group_renamed",
        "custom_added",
        "temporary_added",
        "temporary_removed",
        "custom_removed",
        "custom_changed",
        "meta_added",
        "meta_changed",
        "meta_child_removed",
        "meta_child_added",
        "meta_removed",
        "meta_expanded",
        "meta_renamed",
    };
    return names;
}

RosterSpy::RosterSpy()
    : m_log(std::make_shared<VeskBusRecorder::Log>())
{
    for (const QString &name : signalNames()) {
        // Each recorder shares m_log, and enters the table before it connects to the roster's
        // signal.
        m_recorders.push_back(std::make_unique<VeskBusRecorder>(prefix + name, m_log));
        m_recorders.back()->enterTable();
        m_recorders.back()->connectTo(QStringLiteral("__VeskPluginRoster"), name);
    }
}

RosterSpy::~RosterSpy()
{
    for (const auto &recorder : m_recorders)
        recorder->leaveTable();
}

QStringList RosterSpy::names() const
{
    QStringList result;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log))
        result.append(call.receiver.mid(prefix.size()));
    return result;
}

QStringList RosterSpy::calls() const
{
    QStringList result;
    for (const VeskBusRecorder::Call &call : qAsConst(*m_log)) {
        // Each entry is the signal name, then the display names of its buddy arguments, separated
        // by spaces, e.g. "group_child_removed Old alice@host"; arguments of other types are left
        // out.
        QStringList parts {call.receiver.mid(prefix.size())};
        for (const VeskArg &arg : call.args) {
            if (arg.getType() == VeskArg::Buddy)
                parts.append(arg.toBuddy().getDisplay());
        }
        result.append(parts.join(QLatin1Char(' ')));
    }
    return result;
}
