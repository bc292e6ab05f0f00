#pragma once

#include <QByteArray>

#include <cmath>

// A sine tone of 16-bit samples, and the strongest frequency of recorded or played sound,
// for the voice tests.
inline QByteArray toneBytes(double frequency, int rate, int samples, int offset = 0)
{
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(bytes.data());
    for (int i = 0; i < samples; ++i)
        out[i] = qint16(8000 * std::sin(2 * M_PI * frequency * (i + offset) / rate));
    return bytes;
}

// The strongest of 250, 500, ... 3000 Hz (Goertzel).
inline double dominant(const qint16 *samples, int count, int rate)
{
    double best = 0, bestPower = -1;
    for (double f = 250; f <= 3000; f += 250) {
        const double c = 2 * std::cos(2 * M_PI * f / rate);
        double s1 = 0, s2 = 0;
        for (int i = 0; i < count; ++i) {
            const double s = samples[i] + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double p = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}
