#pragma once

#include "vesk_data_export.h"

#include "veskbuddy.h"
#include "veskpresence.h"

class VeskAccountConnection;

// Answers for every kind of roster item at once; a meta-contact answers through its current contact.
VESK_DATA_EXPORT VeskAccountConnection *buddyAccount(const VeskBuddy &buddy);
VESK_DATA_EXPORT QString buddyId(const VeskBuddy &buddy);
// The item's display name as its own kind gives it: a contact without one answers its id.
VESK_DATA_EXPORT QString buddyDisplay(const VeskBuddy &buddy);
VESK_DATA_EXPORT VeskPresence buddyPresence(const VeskBuddy &buddy);
VESK_DATA_EXPORT QString buddyAvatarPath(const VeskBuddy &buddy);
// A meta-contact's group, a contact's group or meta-contact, a temporary contact's group.
VESK_DATA_EXPORT VeskBuddy buddyParent(const VeskBuddy &buddy);
// The group the item is shown in, through a meta-contact when the parent is one.
VESK_DATA_EXPORT VeskBuddy buddyGroup(const VeskBuddy &buddy);
