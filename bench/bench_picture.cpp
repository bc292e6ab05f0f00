// The picture plug-in's storing of a finished 1 MiB download (its digest, then the cache
// write through a temporary file renamed into place) against QCryptographicHash::hash of
// the same bytes plus a plain QFile write of them, in the same run. Runs of the two kinds
// alternate; the figure is the median of the per-pair ratios.
//
// bench_picture

#include "benchtiming.h"
#include "veskpicturerules.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

const int pairs = benchSize<int>(31, 1);
const double target = 1.3;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QByteArray picture(int(VeskPictureRules::HardLimit), Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);

    int failures = 0;
    const auto plain = [&] {
        const QByteArray digest = QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex();
        QFile file(dir.filePath(QString::fromLatin1(digest) + QStringLiteral(".plain.png")));
        if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
            ++failures;
    };
    const QString folder = VeskPictureRules::cacheFolder(dir.path() + QStringLiteral("/VeskNet/"));
    const auto cached = [&] {
        QString path;
        QString why;
        if (!VeskPictureRules::storePicture(folder, picture, QStringLiteral("png"), false, &path, &why))
            ++failures;
    };
    // Once each out of the timing: the folder and both files exist before the first pair.
    plain();
    cached();
    std::vector<double> ratios, baselines, stores;
    for (int i = 0; i < pairs; ++i) {
        const double baseline = seconds(plain);
        const double store = seconds(cached);
        ratios.push_back(store / baseline);
        baselines.push_back(baseline);
        stores.push_back(store);
    }

    std::printf("baseline: MD5 and plain write of 1 MiB: %.3f ms (median of %d)\n", median(baselines) * 1e3, pairs);
    std::printf("store: MD5 and cache write of 1 MiB:    %.3f ms\n", median(stores) * 1e3);
    std::printf("%-44s %8s %8s\n", "case", "ratio", "target");
    std::printf("%-44s %8.2f %8.2f %s\n", "digest and cache write of 1 MiB", median(ratios), target,
                median(ratios) <= target ? "ok" : "OVER");
    return failures != 0;
}
