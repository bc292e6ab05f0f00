#pragma once

// The whole of vesk_data in one include.
#include "veskarg.h"
#include "veskbuddy.h"
#include "veskbuddyresource.h"
#include "veskbuddyresourcetype.h"
#include "veskfield.h"
#include "veskpluginaction.h"
#include "veskpresence.h"
#include "veskpresencetype.h"
#include "veskservice.h"
#include "vesksubscriptiontype.h"
#include "vesktextformat.h"
