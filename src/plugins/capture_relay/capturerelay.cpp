// The library's entry points: its one plug-in object.
#include "veskcapturerelay.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskCaptureRelay)
