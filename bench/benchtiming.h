#pragma once

// The measuring helpers the benchmark programs here use.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

// With VESK_BENCH_SMOKE set (by the CTest entry "bench_smoke"), a benchmark runs at its
// smallest size, once where it can, only to show that it still runs to the end: its figures
// mean nothing then, and no target is judged.
inline bool benchSmoke()
{
    static const bool smoke = qEnvironmentVariableIsSet("VESK_BENCH_SMOKE");
    return smoke;
}

// The size to run at: the full one, or the smallest in a smoke run.
template<typename T> T benchSize(T full, T smallest)
{
    return benchSmoke() ? smallest : full;
}

// The exit status for a run whose figures met their targets or not; a smoke run judges none.
inline int benchVerdict(bool met)
{
    return met || benchSmoke() ? 0 : 1;
}

// Wall-clock seconds one run of the function takes.
inline double seconds(const std::function<void()> &run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e9;
}

// Processor seconds the calling thread spends in one run of a function that works on
// this thread alone: time other programs hold the processor does not count, which
// steadies figures on a shared machine.
inline double threadSeconds(const std::function<void()> &run)
{
    timespec start {};
    timespec end {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

// Runs the event loop until done() or the deadline; false on the deadline.
inline bool spin(const std::function<bool()> &done, int msec)
{
    QDeadlineTimer deadline(msec);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The middle value of several runs (the upper middle of an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the peak ("VmHWM:") again from the current resident size.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
