// The library's entry points: its one plug-in object.
#include "veskpluginexports.h"
#include "veskshowimage.h"

VESK_PLUGIN_EXPORTS(VeskShowImage)
