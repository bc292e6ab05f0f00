#include "veskblockinginterface.h"

VeskBlockingInterface::~VeskBlockingInterface() = default;
