// The library's entry points: its one plug-in object.
#include "veskblockerplugin.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskBlockerPlugin)
