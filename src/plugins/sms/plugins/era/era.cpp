// The library's entry points: its one plug-in object.
#include "veskpluginexports.h"
#include "vesksmsera.h"

VESK_PLUGIN_EXPORTS(VeskSMSEra)
