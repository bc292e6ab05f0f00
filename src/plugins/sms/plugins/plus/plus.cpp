// The library's entry points: its one plug-in object.
#include "veskpluginexports.h"
#include "vesksmsplus.h"

VESK_PLUGIN_EXPORTS(VeskSMSPlus)
