/*
 * Defines the receiver interface's virtual destructor out of line.
 */
#include "vesktimerreceiver.h"

VeskTimerReceiver::~VeskTimerReceiver() = default;
