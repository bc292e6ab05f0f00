// The library's entry points: its one plug-in object.
#include "veskpluginexports.h"
#include "veskxmppplugin.h"

VESK_PLUGIN_EXPORTS(VeskXmppPlugin)
