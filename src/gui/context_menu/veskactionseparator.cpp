/*
 * Turns a plain entry into a separator by setting its protected flag.
 */
#include "veskactionseparator.h"

VeskActionSeparator::VeskActionSeparator()
{
    m_isSeparator = true;
}

VeskActionSeparator::~VeskActionSeparator() = default;
