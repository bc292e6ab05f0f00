// The library's entry points: its one plug-in object.
#include "veskgaduprotocolnew.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskGaduProtocolNew)
