#include "veskdesktopprobe.h"

VeskDesktopProbe::~VeskDesktopProbe() = default;
