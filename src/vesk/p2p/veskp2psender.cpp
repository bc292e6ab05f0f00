/*
 * Gives the abstract packet sender its out-of-line virtual destructor.
 */
#include "veskp2psender.h"

VeskP2PSender::~VeskP2PSender() = default;
