/*
 * Builds RGB32 colour-bar test pictures and scores two pictures against each other by peak
 * signal-to-noise ratio over their colour bytes.
 */
#include "videopictures.h"

#include <cmath>

namespace VideoPictures {

QByteArray colourBars(int width, int height, int shift, bool muted)
{
    // B, G, R of white, yellow, cyan, green, magenta, red, blue and black.
    static const bool bars[8][3] = {{1, 1, 1}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                    {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    const char on = char(muted ? 144 : 255);
    const char off = char(muted ? 96 : 0);
    QByteArray picture(width * height * 4, '\0');
    for (int row = 0; row < height; ++row) {
        const bool lower = row < height / 2; // rows run bottom up
        for (int x = 0; x < width; ++x) {
            // Moves x back by shift with wrap-around, then maps it to one of eight bars: width 64,
            // shift 8, x 0 reads column 56, so bar 56 * 8 / 64 = 7.
            int bar = ((x + width - shift % width) % width) * 8 / width;
            // The lower half reverses the order, so with no shift its left edge is black and its
            // right edge white.
            if (lower)
                bar = 7 - bar;
            char *pixel = picture.data() + (row * width + x) * 4;
            pixel[0] = bars[bar][0] ? on : off;
            pixel[1] = bars[bar][1] ? on : off;
            pixel[2] = bars[bar][2] ? on : off;
            pixel[3] = char(255);
        }
    }
    return picture;
}

double psnr(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 0;
    double sum = 0;
    int samples = 0;
    for (int i = 0; i < a.size(); ++i) {
        // Every fourth byte is alpha and stays out of both the sum and the sample count.
        if (i % 4 == 3)
            continue;
        const double difference = double(uchar(a.at(i))) - double(uchar(b.at(i)));
        sum += difference * difference;
        ++samples;
    }
    // Identical pictures would divide by zero below, so they get the fixed 100 instead.
    if (sum == 0)
        return 100;
    return 10 * std::log10(255.0 * 255.0 / (sum / samples));
}

} // namespace VideoPictures
