/*
 * Empty defaults, so an emitter needs to implement only emitSignal; the other notifications are
 * ignored.
 */
#include "vesksignalemiter.h"

void VeskSignalEmiter::guiEvent(VeskP2PSingleConnectionInfo *, QString) { }

void VeskSignalEmiter::transmissionClosed(VeskP2PSingleConnectionInfo *) { }

void VeskSignalEmiter::guiClosed(VeskP2PSingleConnectionInfo *) { }

VeskSignalEmiter::~VeskSignalEmiter() = default;
