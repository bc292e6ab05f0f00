/*
 * Fallback answers for probes whose window system tells nothing.
 */
#include "veskdesktopprobe.h"

VeskDesktopProbe::~VeskDesktopProbe() = default;

WId VeskDesktopProbe::topLevelAt(const QPoint &)
{
    // Zero makes isWindowUncovered answer by the window's activity.
    return 0;
}

QMargins VeskDesktopProbe::frameExtents(WId)
{
    return QMargins();
}
