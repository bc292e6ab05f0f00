#pragma once

#include "vesk_data_export.h"

#include <QList>
#include <QSize>

// Video frame sizes of one aspect ratio whose sides are multiples of 16, in
// increasing width, with lookups for stepping between them.
class VESK_DATA_EXPORT VeskResolution
{
public:
    // The defaults give 25 sizes from 128x96 to 1664x1248.
    explicit VeskResolution(float aspect = 4.0f / 3.0f, int startWidth = 80);
    VeskResolution(const VeskResolution &other);
    VeskResolution &operator=(const VeskResolution &other);
    ~VeskResolution();

    // Every lookup gives an empty QSize when the list is empty.
    QSize getFirstResolution() const;
    // The largest listed size both narrower and lower than size whose successor is
    // not; the first size when there is none.
    QSize getNearestResolution(QSize size) const;
    // The widest size narrower than size, else the first; heights are not compared.
    QSize getPreviousResolution(QSize size) const;
    // The narrowest size wider than size, else the last; heights are not compared.
    QSize getNextResolution(QSize size) const;

private:
    float m_aspect;
    int m_startWidth;
    QList<QSize> m_resolutions;
};
