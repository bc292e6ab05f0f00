// The library's entry points: its one plug-in object.
#include "parlavox.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(Parlavox)
