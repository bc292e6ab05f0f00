/*
 * Default answers of VeskPluginRosterHandler: each of the four operations returns an invalid
 * VeskPluginAction, so an owner that overrides none of them does nothing for its custom items.
 */
#include "veskpluginrosterhandler.h"

VeskPluginRosterHandler::~VeskPluginRosterHandler() = default;

VeskPluginAction VeskPluginRosterHandler::customBuddyRead()
{
    return VeskPluginAction();
}

VeskPluginAction VeskPluginRosterHandler::customBuddyActivated()
{
    return VeskPluginAction();
}

VeskPluginAction VeskPluginRosterHandler::customBuddyRemove()
{
    return VeskPluginAction();
}

VeskPluginAction VeskPluginRosterHandler::customBuddyRename()
{
    return VeskPluginAction();
}
