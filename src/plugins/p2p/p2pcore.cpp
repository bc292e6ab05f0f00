// The library's entry points: its one plug-in object.
#include "veskp2pcore.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskP2PCore)
