// The library's entry points: its one plug-in object.
#include "veskpicture.h"
#include "veskpluginexports.h"

VESK_PLUGIN_EXPORTS(VeskPicture)
