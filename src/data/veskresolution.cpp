/*
 * Builds the ascending list of sizes in the constructor and answers each lookup by scanning it;
 * only construction and assignment set the list.
 */
#include "veskresolution.h"

#include <cmath>
#include <limits>

VeskResolution::VeskResolution(float aspect, int startWidth)
    : m_aspect(aspect)
    , m_startWidth(startWidth)
{
    int width = startWidth;
    // Tries up to 100 widths, startWidth+16 through startWidth+1600, and stops before width+16
    // would overflow. The sides are multiples of 16 only if startWidth is one.
    for (int step = 0; step < 100 && width <= std::numeric_limits<int>::max() - 16; ++step) {
        width += 16;
        const double exact = double(width) / double(aspect);
        // A zero or tiny aspect gives heights no int holds.
        if (!(std::fabs(exact) < std::numeric_limits<int>::max()))
            continue;
        const double below = std::floor(exact);
        // An exact half rounds down.
        const double height = exact - below > 0.5 ? below + 1 : below;
        // With the defaults, width 128 gives a height of 96, which is kept. Width 96 gives about
        // 71.99, rounded to 72, which is dropped because 72 is not a multiple of 16.
        if (std::fmod(height, 16.0) == 0)
            m_resolutions.append(QSize(width, int(height)));
    }
}

VeskResolution::VeskResolution(const VeskResolution &other) = default;
VeskResolution &VeskResolution::operator=(const VeskResolution &other) = default;
VeskResolution::~VeskResolution() = default;

QSize VeskResolution::getFirstResolution() const
{
    return m_resolutions.isEmpty() ? QSize() : m_resolutions.first();
}

QSize VeskResolution::getNearestResolution(QSize size) const
{
    for (int i = 0; i + 1 < m_resolutions.size(); ++i) {
        const QSize &here = m_resolutions.at(i);
        const QSize &next = m_resolutions.at(i + 1);
        // With the default list, 700x500 stops at 640x480 because the next size, 704x528, is
        // wider. A size beyond the last pair matches nothing and falls through to the first size.
        if (here.width() < size.width() && here.height() < size.height()
            && (next.width() > size.width() || next.height() > size.height()))
            return here;
    }
    return getFirstResolution();
}

QSize VeskResolution::getPreviousResolution(QSize size) const
{
    for (int i = m_resolutions.size() - 1; i >= 0; --i) {
        // For a width of 640, this gives 576x432.
        if (m_resolutions.at(i).width() < size.width())
            return m_resolutions.at(i);
    }
    return getFirstResolution();
}

QSize VeskResolution::getNextResolution(QSize size) const
{
    for (const QSize &listed : m_resolutions) {
        if (listed.width() > size.width())
            return listed;
    }
    return m_resolutions.isEmpty() ? QSize() : m_resolutions.last();
}
