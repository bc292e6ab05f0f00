#pragma once

#include "veskvideotheoraframe.h"

#include <theora/theoraenc.h>

// Fills a fresh record (th_info_init) for an encoder of the frame; 15 frames a second.
void vesk_fillTheoraInfo(th_info *info, const VeskVideoTheoraFrame &frame, int quality);
