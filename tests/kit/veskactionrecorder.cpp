/*
 * Builds actions that call receive on this recorder; each received call's arguments land in calls
 * before the optional reaction runs, so a reaction already sees its own call there.
 */
#include "veskactionrecorder.h"

VeskActionRecorder::VeskActionRecorder(const QString &name)
    : m_name(name)
{ }

VeskActionRecorder::~VeskActionRecorder() = default;

VeskPluginAction VeskActionRecorder::action(const QList<VeskArg> &bound)
{
    return VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&VeskActionRecorder::receive), bound);
}

void VeskActionRecorder::receive(QList<VeskArg> &args)
{
    calls.append(args);
    if (reaction)
        reaction(args);
}
