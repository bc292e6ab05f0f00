#pragma once

#include <QByteArray>

// Test pictures and their comparison, shared by the converter and codec tests.
namespace VideoPictures {

// RGB32 (B, G, R, 255), rows bottom up as cameras deliver them: eight colour bars in the
// upper half of the picture, the same bars in reverse order in the lower half, moved
// right by shift pixels (with wrap-around). Full bars use 0 and 255; muted ones 96 and
// 144, where the converters' studio-range luma (16 to 235, not stretched back on the way
// to RGB) costs little.
QByteArray colourBars(int width, int height, int shift = 0, bool muted = false);

// Peak signal-to-noise ratio in dB of the B, G and R bytes of two RGB32 pictures of the
// same size; 100 for identical pictures.
double psnr(const QByteArray &a, const QByteArray &b);

} // namespace VideoPictures
