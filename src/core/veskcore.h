#pragma once

// The whole of vesk_core in one include.
#include "veskbackgroundwriter.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskdigest.h"
#include "veskexceptions.h"
#include "veskfilesystem.h"
#include "veskformat.h"
#include "veskmessagestamp.h"
#include "veskpicturebound.h"
#include "veskscrambler.h"
#include "vesktimescale.h"
