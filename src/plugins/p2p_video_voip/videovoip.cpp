// The library's entry points: its one plug-in object.
#include "veskp2pvideovoip.h"

namespace {
VeskP2PVideoVoip plugin;  // clazy:exclude=non-pod-global-static the plug-in's own object, made at load
} // namespace

extern "C" Q_DECL_EXPORT int get_api_version()
{
    return 3;
}

extern "C" Q_DECL_EXPORT VeskPlugin *get_plugin_handle()
{
    return &plugin;
}
