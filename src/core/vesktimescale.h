#pragma once

#include "vesk_core_export.h"

// The one place long product delays (time-outs, retries, back-offs, debounces, the
// collector tick) pass through, so that tests can run them faster. The product
// keeps a factor of 1.
class VESK_CORE_EXPORT VeskTimeScale
{
public:
    VeskTimeScale() = delete;

    // msec times the factor, rounded; a positive interval never becomes 0.
    static int interval(int msec);

    static double factor();
    // Factors of 0 or below are ignored. Safe from any thread.
    static void setFactor(double factor);
};
