#pragma once

// The two measuring helpers every benchmark program here uses.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// Wall-clock seconds one run of the function takes.
inline double seconds(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e9;
}

// The middle value of several runs (the upper middle of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
