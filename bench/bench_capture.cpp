// The save step of the screen-shot sender's sending (a 1920x1080 picture written as a new
// "imageXXXXXX.<format>" file, JPG at quality 80 and PNG) against a plain QImage::save of
// the same picture to a file, in the same run, the two alternating. Each ratio is the median
// of several pairs.
//
// bench_capture

#include "benchtiming.h"
#include "veskcapturefile.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

const int runs = benchSize<int>(11, 1);
const double target = 1.1;

// A screen-like picture: flat areas, text and a photo-like gradient.
QImage screen()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 900; ++x)
            image.setPixel(200 + x, 200 + y, qRgb((x * 255) / 900, (y * 255) / 600, (x + y) % 256));
    }
    painter.setPen(Qt::black);
    for (int line = 0; line < 40; ++line)
        painter.drawText(1150, 100 + line * 22,
                         QStringLiteral("The quick brown fox jumps over the lazy dog %1").arg(line));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QImage picture = screen();

    int failures = 0;
    std::printf("%-44s %10s %8s %8s\n", "case", "baseline", "ratio", "target");
    const QList<QPair<QString, int>> cases = {{QStringLiteral("jpg"), 80}, {QStringLiteral("png"), -1}};
    for (const auto &kind : cases) {
        const QString format = kind.first;
        int file = 0;
        // Baseline and figure alternate, so a busy machine weighs on both alike; the ratio
        // is the median of the pairs' ratios.
        std::vector<double> baselines;
        std::vector<double> ratios;
        for (int i = 0; i < runs; ++i) {
            const double plain = seconds([&] {
                const QString path = dir.filePath(QStringLiteral("plain%1.%2").arg(file++).arg(format));
                if (!picture.save(path, format.toLatin1().constData(), kind.second))
                    ++failures;
            });
            const double saved = seconds([&] {
                QString error;
                if (vesk_saveCapture(dir.path(), picture, format, kind.second, &error).isEmpty())
                    ++failures;
            });
            baselines.push_back(plain);
            ratios.push_back(saved / plain);
        }
        const double baseline = median(baselines);
        const double ratio = median(ratios);
        const QString name = QStringLiteral("1920x1080 as %1 for sending").arg(format.toUpper());
        std::printf("%-44s %8.1fms %8.2f %8.2f %s\n", qPrintable(name), baseline * 1e3, ratio, target,
                    ratio <= target ? "ok" : "OVER");
    }
    return failures != 0;
}
