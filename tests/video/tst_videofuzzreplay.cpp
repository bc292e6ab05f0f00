#include "vesktest.h"

#include "videofuzz.h"

#include <QDir>
#include <QFile>

namespace {

QList<QByteArray> inputs(const QString &folder, QStringList *names)
{
    QList<QByteArray> result;
    const QDir dir(QStringLiteral(VESK_VIDEO_FUZZ_SEEDS) + QLatin1Char('/') + folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QFile input(dir.filePath(file));
        if (input.open(QIODevice::ReadOnly)) {
            result << input.readAll();
            *names << file;
        }
    }
    return result;
}

} // namespace

// The seed corpora of the video fuzz targets run through the targets' bodies: seeds give
// pictures (the crash inputs replay with the fuzz targets themselves).
class TestVideoFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void theoraDecode();
    void jpegConvert();
};

void TestVideoFuzzReplay::theoraDecode()
{
    QStringList names;
    const QList<QByteArray> all = inputs(QStringLiteral("theora_decode"), &names);
    QVERIFY(names.size() >= 3);
    for (int i = 0; i < all.size(); ++i) {
        const QByteArray &input = all.at(i);
        const int pictures = VideoFuzz::theoraDecodedPictures(reinterpret_cast<const uint8_t *>(input.constData()),
                                                              size_t(input.size()));
        // A seed is a run of good packets: each gives a picture.
        if (names.at(i).startsWith(QLatin1String("packets_")))
            QVERIFY2(pictures >= 3, qPrintable(names.at(i)));
    }
}

void TestVideoFuzzReplay::jpegConvert()
{
    QStringList names;
    const QList<QByteArray> all = inputs(QStringLiteral("jpeg_convert"), &names);
    QVERIFY(names.size() >= 3);
    for (int i = 0; i < all.size(); ++i) {
        const QByteArray &input = all.at(i);
        const bool converted =
            VideoFuzz::jpegConverts(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        if (names.at(i).endsWith(QLatin1String(".jpg")))
            QVERIFY2(converted, qPrintable(names.at(i)));
    }
}

VESK_TEST_MAIN(TestVideoFuzzReplay)
#include "tst_videofuzzreplay.moc"
