#pragma once

#include "vesk_gui_transfers_export.h"

#include <QString>

class VeskBuffer;

// One video picture on its way to a surface: 32-bit RGB pixels, rows of exactly width x 4
// bytes, in a buffer the clip does not own. The surface releases the buffer once it is
// done with it, which lets the producer's ring hand it out again.
class VESK_GUI_TRANSFERS_EXPORT VeskVideoClip
{
public:
    // The inset (one's own camera) or the main picture (the peer's).
    enum Type { Inset = 0, Main = 1 };

    VeskVideoClip();
    VeskVideoClip(int width, int height, VeskBuffer *buffer, VeskVideoClip::Type type, const QString &id);
    VeskVideoClip(const VeskVideoClip &other) = default;
    VeskVideoClip &operator=(const VeskVideoClip &other) = default;
    ~VeskVideoClip() = default;

    // The type is not compared.
    bool operator==(const VeskVideoClip &other) const;
    bool operator!=(const VeskVideoClip &other) const { return !(*this == other); }

    Type type = Inset;
    int width = 0;
    int height = 0;
    VeskBuffer *buffer = nullptr;
    // A caption drawn over the picture.
    QString id;
};
