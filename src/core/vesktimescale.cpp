/*
 * Scales product delays by one process-wide factor held in an atomic, so setFactor and interval
 * can run on different threads without a torn value.
 */
#include "vesktimescale.h"

#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <limits>

namespace {
std::atomic<double> scaleFactor {1.0};
}

int VeskTimeScale::interval(int msec)
{
    // Zero and negative intervals pass through unscaled.
    if (msec <= 0)
        return msec;
    // Example: 5000 ms at a factor of 0.01 gives 50; 1 ms at 0.1 rounds to 0 and is raised to 1.
    const double scaled = std::round(msec * scaleFactor.load());
    if (scaled >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return qMax(1, int(scaled));
}

double VeskTimeScale::factor()
{
    return scaleFactor.load();
}

void VeskTimeScale::setFactor(double factor)
{
    if (factor > 0)
        scaleFactor.store(factor);
}
