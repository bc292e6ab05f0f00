// The library's entry points: its one plug-in object.
#include "veskpluginexports.h"
#include "vesksmsorange.h"

VESK_PLUGIN_EXPORTS(VeskSMSOrange)
