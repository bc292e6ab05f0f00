/*
 * Defines the interface's virtual destructor out of line in this library.
 */
#include "veskremovable.h"

VeskRemovable::~VeskRemovable() = default;
