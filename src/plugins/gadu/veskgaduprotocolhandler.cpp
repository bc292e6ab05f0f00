/*
 * Holds the interface's out-of-line virtual destructor, which does nothing.
 */
#include "veskgaduprotocolhandler.h"

VeskGaduProtocolHandler::~VeskGaduProtocolHandler() = default;
