#pragma once

#include "vesk_gui_transfers_export.h"

#include "veskvideosurface.h"

// The door through which a video plug-in hands its frames to the surfaces; the very same
// function as VeskVideoSurface::setFrame.
class VESK_GUI_TRANSFERS_EXPORT VeskVideoPlayer
{
public:
    static constexpr void (*setFrame)(const QString &, VeskGuiEventsReceiver *,
                                      const VeskVideoClip &) = &VeskVideoSurface::setFrame;

    VeskVideoPlayer &operator=(const VeskVideoPlayer &) = default;
};
