// The picture plug-in's storing of a finished 1 MiB download (its digest, then the cache
// write through a temporary file) against QCryptographicHash::hash of the same bytes plus
// a plain QFile write of them, in the same run. Each figure is the median of several runs.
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

const int runs = 15;
const double target = 1.3;

double medianSeconds(const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds(run));
    return median(times);
}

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
    const double baseline = medianSeconds([&] {
        const QByteArray digest = QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex();
        QFile file(dir.filePath(QString::fromLatin1(digest) + QStringLiteral(".plain.png")));
        if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
            ++failures;
    });
    const QString folder = VeskPictureRules::cacheFolder(dir.path() + QStringLiteral("/VeskNet/"));
    const double cached = medianSeconds([&] {
        QString path;
        QString why;
        if (!VeskPictureRules::storePicture(folder, picture, QStringLiteral("png"), false, &path, &why))
            ++failures;
    });

    std::printf("baseline: MD5 and plain write of 1 MiB: %.3f ms\n", baseline * 1e3);
    std::printf("%-44s %8s %8s\n", "case", "ratio", "target");
    std::printf("%-44s %8.2f %8.2f %s\n", "digest and cache write of 1 MiB", cached / baseline, target,
                cached / baseline <= target ? "ok" : "OVER");
    return failures != 0;
}
