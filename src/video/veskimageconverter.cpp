/*
 * Maps a pair of pixel-format codes to a new converter. Every supported pair has RGB32 on at least
 * one side, and RGB32 to RGB32 is the resizer. Any other pair yields null.
 */
#include "veskimageconverter.h"

#include "veskimageconverters.h"
#include "veskimagetype.h"

bool VeskImageConverter::resizeAvailable()
{
    // Converters that cannot scale keep this; callers then add a separate resizer.
    return false;
}

VeskImageConverter::~VeskImageConverter() = default;

VeskImageConverter *VeskImageConverterFactory::getImageConverter(int from, int to)
{
    if (from == ImageType::RGB32) {
        switch (to) {
        case ImageType::RGB32:
            return new VeskImageResizeRgb32;
        case ImageType::RGB24:
            return new VeskImageConverterRgb32toRgb24;
        case ImageType::IYUV:
        case ImageType::I420:
        case ImageType::YV12:
            return new VeskImageConverterRgb32ToYuv420(to);
        default:
            return nullptr;
        }
    }
    // Going from anything other than RGB32, the only target is RGB32.
    if (to != ImageType::RGB32)
        return nullptr;
    switch (from) {
    case ImageType::RGB24:
        return new VeskImageConverterRgb24toRgb32;
    case ImageType::JPEG:
        return new VeskImageConverterJpegtoRgb32;
    case ImageType::IYUV:
    case ImageType::I420:
    case ImageType::YV12:
        return new VeskImageConverterYuv420toRgb32(from);
    case ImageType::YUYV:
    case ImageType::UYVY:
    case ImageType::YVYU:
    case ImageType::YYUV:
    case ImageType::YUVY:
        return new VeskImageConverterYuyvtoRgb32(from);
    default:
        return nullptr;
    }
}
