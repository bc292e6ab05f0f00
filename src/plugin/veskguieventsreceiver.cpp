/*
 * Defines the receiver interface's virtual destructor outside the header.
 */
#include "veskguieventsreceiver.h"

VeskGuiEventsReceiver::~VeskGuiEventsReceiver() = default;
