/*
 * Builds clips and compares them. Equality tests the buffer pointer, not the pixel bytes, so two
 * clips holding identical bytes in different buffers are unequal.
 */
#include "veskvideoclip.h"

VeskVideoClip::VeskVideoClip() = default;

VeskVideoClip::VeskVideoClip(int width, int height, VeskBuffer *buffer, VeskVideoClip::Type type, const QString &id)
    : type(type)
    , width(width)
    , height(height)
    , buffer(buffer)
    , id(id)
{ }

bool VeskVideoClip::operator==(const VeskVideoClip &other) const
{
    return width == other.width && height == other.height && buffer == other.buffer && id == other.id;
}
