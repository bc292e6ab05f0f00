/*
 * Gives a run's format its defaults: black colour, and zero start, length, size and style with an
 * empty family.
 */
#include "vesktextformat.h"

VeskTextFormat::VeskTextFormat()
    : start(0)
    , length(0)
    , color(QStringLiteral("#000000"))
    , size(0)
    , style(0)
{ }

bool VeskTextFormat::operator==(const VeskTextFormat &other) const
{
    return start == other.start && length == other.length && color == other.color && size == other.size
        && family == other.family && style == other.style;
}
