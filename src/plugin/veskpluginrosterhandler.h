#pragma once

#include "vesk_plugin_export.h"

#include "veskpluginaction.h"

// What the owner of custom roster items answers for them. Each operation gives the action
// to run with the item as its only argument; an invalid action means "nothing to do".
class VESK_PLUGIN_EXPORT VeskPluginRosterHandler
{
public:
    virtual ~VeskPluginRosterHandler();
    // Run for each stored custom item of the owner once the roster has read it.
    virtual VeskPluginAction customBuddyRead();
    // Run when the user opens one of the owner's items.
    virtual VeskPluginAction customBuddyActivated();
    virtual VeskPluginAction customBuddyRemove();
    virtual VeskPluginAction customBuddyRename();
};
