/*
 * Tests the pixel-format converters from VeskImageConverterFactory on small hand-built byte arrays
 * wrapped in VeskBuffers. Each test fills its output with a known byte first, so bytes a converter
 * leaves alone or writes by mistake show up. The tests cover which format pairs the factory makes
 * and which of them can resize, exact colour values, the chroma plane order, the row order of each
 * direction, scaling in place and JPEG decoding. They also check that bad sizes, short buffers and
 * null buffers are refused and that out is then left unchanged.
 */
#include "vesktest.h"

#include "veskbuffer.h"
#include "veskimageconverter.h"
#include "veskimagetype.h"
#include "videofuzz.h"
#include "videopictures.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace {

using Converter = std::unique_ptr<VeskImageConverter>;

// The returned pointer owns the converter and is null when the factory has no converter for the
// pair.
Converter converter(int from, int to)
{
    return Converter(VeskImageConverterFactory::getImageConverter(from, to));
}

// Runs a converter on byte arrays; out keeps its size and what convert did not write.
bool run(VeskImageConverter *converter, int width, int height, QByteArray in, QByteArray &out, int outWidth = -1,
         int outHeight = -1)
{
    // in arrives by value, so writing through data() detaches it and the caller's array stays as
    // it was. out is a reference, so what convert writes lands in the caller's array.
    VeskBuffer inBuffer(in.size(), reinterpret_cast<unsigned char *>(in.data()), false);
    VeskBuffer outBuffer(out.size(), reinterpret_cast<unsigned char *>(out.data()), false);
    return converter->convert(width, height, &inBuffer, &outBuffer, outWidth, outHeight);
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    // Each value is truncated to one char, so the caller keeps the values within 0 to 255.
    for (int value : values)
        result.append(char(value));
    return result;
}

// A planar 4:2:0 picture of 2 x 2 with one chroma pair.
QByteArray i420(std::initializer_list<int> lumas, int u, int v)
{
    // Four luma bytes, then U, then V: six bytes for a 2 x 2 picture.
    return bytes(lumas) + char(u) + char(v);
}

QByteArray pixel(const QByteArray &rgb32, int index)
{
    // Pixel index occupies bytes index * 4 to index * 4 + 3; the tests read them as B, G, R and a
    // fourth byte.
    return rgb32.mid(index * 4, 4);
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps flat colour regions close to their source, so the jpeg test can use tight
    // colour bounds.
    image.save(&buffer, "JPEG", 95);
    return data;
}

} // namespace

// The pixel-format converters: their colour arithmetic, their byte and row orders, and
// their refusal of sizes and buffers that do not fit.
class TestImageConverters : public QObject
{
    Q_OBJECT

private slots:
    void factory();
    void rgb32ToYuv420_data();
    void rgb32ToYuv420();
    void yuv420ToRgb32_data();
    void yuv420ToRgb32();
    void yv12SwapsThePlanes();
    void oneSourceThroughBothYuvConverters();
    void fourTwoTwoLayouts_data();
    void fourTwoTwoLayouts();
    void rgb24AndRgb32AreMirrored();
    void yuv420ThereAndBack();
    void scalerWorksInPlace();
    void jpeg_data();
    void jpeg();
    void refusals_data();
    void refusals();
};

void TestImageConverters::factory()
{
    struct Pair
    {
        int from;
        int to;
        bool resizes;
    };
    // Only the 0 to 0 scaler and the 3 to 0 converter report that they can resize; all the other
    // pairs convert at the input size.
    const Pair pairs[] = {{0, 0, true},  {0, 1, false}, {0, 4, false}, {0, 5, false}, {0, 11, false},
                          {1, 0, false}, {3, 0, true},  {4, 0, false}, {5, 0, false}, {11, 0, false},
                          {6, 0, false}, {7, 0, false}, {8, 0, false}, {9, 0, false}, {10, 0, false}};
    for (const Pair &pair : pairs) {
        const Converter made = converter(pair.from, pair.to);
        QVERIFY2(made, qPrintable(QString("%1 to %2").arg(pair.from).arg(pair.to)));
        QCOMPARE(made->resizeAvailable(), pair.resizes);
    }
    // None of these pairs exists, including a format to itself (1 to 1) and one YUV layout to
    // another (4 to 5).
    for (const auto &pair : {std::pair<int, int>(5, 1), {2, 0}, {0, 3}, {12, 0}, {13, 0}, {0, 2}, {4, 5}, {1, 1}})
        QVERIFY2(!converter(pair.first, pair.second), qPrintable(QString("%1 to %2").arg(pair.first).arg(pair.second)));
}

void TestImageConverters::rgb32ToYuv420_data()
{
    QTest::addColumn<QByteArray>("colour");
    QTest::addColumn<QByteArray>("expected");
    // A solid 2 x 2 picture gives four equal luma bytes, then U, then V. White and black come out
    // as 235 and 16, and neutral chroma is 128.
    QTest::newRow("white") << bytes({255, 255, 255, 0}) << bytes({235, 235, 235, 235, 128, 128});
    QTest::newRow("black") << bytes({0, 0, 0, 0}) << bytes({16, 16, 16, 16, 128, 128});
    // B, G, R: full blue gives the largest U, full red the largest V.
    QTest::newRow("blue") << bytes({255, 0, 0, 0}) << bytes({41, 41, 41, 41, 240, 110});
    QTest::newRow("red") << bytes({0, 0, 255, 0}) << bytes({81, 81, 81, 81, 90, 240});
}

void TestImageConverters::rgb32ToYuv420()
{
    QFETCH(QByteArray, colour);
    QFETCH(QByteArray, expected);
    // Filling with 'x' makes any byte the converter skips show up in the comparison.
    QByteArray out(6, 'x');
    QVERIFY(run(converter(0, 5).get(), 2, 2, colour.repeated(4), out));
    QCOMPARE(out, expected);
}

void TestImageConverters::yuv420ToRgb32_data()
{
    QTest::addColumn<QByteArray>("yuv");
    QTest::addColumn<QByteArray>("bgr");
    QTest::newRow("black") << i420({16, 16, 16, 16}, 128, 128) << bytes({16, 16, 16, 255});
    QTest::newRow("white") << i420({235, 235, 235, 235}, 128, 128) << bytes({235, 235, 235, 255});
    // Out-of-range results clamp: full luma and chroma drive B and R to 255, while G lands at 122.
    QTest::newRow("clamped high") << i420({255, 255, 255, 255}, 255, 255) << bytes({255, 122, 255, 255});
    QTest::newRow("clamped low") << i420({0, 0, 0, 0}, 0, 0) << bytes({0, 136, 0, 255});
}

void TestImageConverters::yuv420ToRgb32()
{
    QFETCH(QByteArray, yuv);
    QFETCH(QByteArray, bgr);
    QByteArray out(16, 'x');
    QVERIFY(run(converter(5, 0).get(), 2, 2, yuv, out));
    // Every output pixel ends with 255 whatever the input.
    QCOMPARE(out, bgr.repeated(4));
}

void TestImageConverters::yv12SwapsThePlanes()
{
    QByteArray rgb(16, '\0');
    for (int i = 0; i < 4; ++i)
        rgb.replace(i * 4, 4, bytes({255, 0, 0, 0}));
    QByteArray i420Out(6, '\0');
    QByteArray yv12Out(6, '\0');
    // Code 4 and code 11 give the same luma. The U byte at offset 4 of one is the byte at offset 5
    // of the other, and the same holds for V.
    QVERIFY(run(converter(0, 4).get(), 2, 2, rgb, i420Out));
    QVERIFY(run(converter(0, 11).get(), 2, 2, rgb, yv12Out));
    QCOMPARE(yv12Out.left(4), i420Out.left(4));
    QCOMPARE(yv12Out.mid(4, 1), i420Out.mid(5, 1));
    QCOMPARE(yv12Out.mid(5, 1), i420Out.mid(4, 1));

    // Back through the matching converters, the same picture.
    QByteArray fromI420(16, '\0');
    QByteArray fromYv12(16, '\0');
    QVERIFY(run(converter(4, 0).get(), 2, 2, i420Out, fromI420));
    QVERIFY(run(converter(11, 0).get(), 2, 2, yv12Out, fromYv12));
    QCOMPARE(fromYv12, fromI420);
}

void TestImageConverters::oneSourceThroughBothYuvConverters()
{
    // Two rows of two pixels sharing one chroma pair: planar 4:2:0 and packed 4:2:2.
    const QByteArray planar = i420({60, 120, 180, 240}, 90, 200);
    // Packed rows read Y0, U, Y1, V, so row 0 is 60, 90, 120, 200 and row 1 repeats the chroma
    // pair with lumas 180 and 240.
    const QByteArray packed = bytes({60, 90, 120, 200, 180, 90, 240, 200});
    QByteArray fromPlanar(16, '\0');
    QByteArray fromPacked(16, '\0');
    QVERIFY(run(converter(5, 0).get(), 2, 2, planar, fromPlanar));
    QVERIFY(run(converter(6, 0).get(), 2, 2, packed, fromPacked));
    // The same B, G, R bytes; the planar converter turns the rows over, the packed one not.
    QCOMPARE(fromPlanar.mid(8, 8), fromPacked.left(8));
    QCOMPARE(fromPlanar.left(8), fromPacked.mid(8, 8));
    // Blue-difference 90 is below the middle and red-difference 200 above: red beats blue.
    QVERIFY(uchar(fromPacked.at(2)) > uchar(fromPacked.at(0)));
}

void TestImageConverters::fourTwoTwoLayouts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("group");
    // Y0 = 50, U = 100, Y1 = 150, V = 200 in each layout.
    QTest::newRow("YUYV") << 6 << bytes({50, 100, 150, 200});
    QTest::newRow("UYVY") << 7 << bytes({100, 50, 200, 150});
    QTest::newRow("YVYU") << 8 << bytes({50, 200, 150, 100});
    QTest::newRow("YYUV") << 9 << bytes({50, 150, 100, 200});
    QTest::newRow("YUVY") << 10 << bytes({50, 100, 200, 150});
}

void TestImageConverters::fourTwoTwoLayouts()
{
    QFETCH(int, code);
    QFETCH(QByteArray, group);
    QByteArray out(8, '\0');
    // A 2 x 1 picture is exactly one group of four bytes.
    QVERIFY(run(converter(code, 0).get(), 2, 1, group, out));
    QByteArray reference(16, '\0');
    // The reference picture repeats the same two lumas in both rows, so its row flip does not
    // matter and its first row must equal the 2 x 1 result.
    QVERIFY(run(converter(5, 0).get(), 2, 2, i420({50, 150, 50, 150}, 100, 200), reference));
    QCOMPARE(out, reference.left(8));
    // Y 50, U 100 and V 200 give B clamped to 0, G 9 and R 150, with 255 in the fourth byte.
    QCOMPARE(pixel(out, 0), bytes({0, 9, 150, 255}));
}

void TestImageConverters::rgb24AndRgb32AreMirrored()
{
    const int width = 3;
    const int height = 4;
    QByteArray rgb24;
    // i * 7 + 1 runs from 1 to 246 for 36 bytes, so every byte is distinct and a misplaced one
    // would be caught.
    for (int i = 0; i < width * height * 3; ++i)
        rgb24.append(char(i * 7 + 1));
    QByteArray rgb32(width * height * 4, char(0x77));
    QVERIFY(run(converter(1, 0).get(), width, height, rgb24, rgb32));
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const QByteArray source = rgb24.mid(((height - 1 - row) * width + x) * 3, 3);
            // The rows are turned over: with height 4, output row 0 comes from source row 3. The
            // fourth byte keeps the 0x77 that was there before.
            QCOMPARE(pixel(rgb32, row * width + x), source + char(0x77));
        }
    }

    // The other way keeps the rows as they are.
    QByteArray back(width * height * 3, '\0');
    // The RGB32 to RGB24 direction drops the fourth byte and keeps the rows in their order.
    QVERIFY(run(converter(0, 1).get(), width, height, rgb32, back));
    for (int i = 0; i < width * height; ++i)
        QCOMPARE(back.mid(i * 3, 3), rgb32.mid(i * 4, 3));
}

void TestImageConverters::yuv420ThereAndBack()
{
    const int width = 64;
    const int height = 48;
    const QByteArray bars = VideoPictures::colourBars(width, height, 0, true);
    // 4:2:0 takes 1.5 bytes per pixel: 64 * 48 * 3 / 2 = 4608.
    QByteArray yuv(width * height * 3 / 2, '\0');
    QByteArray back(width * height * 4, '\0');
    QVERIFY(run(converter(0, 5).get(), width, height, bars, yuv));
    QVERIFY(run(converter(5, 0).get(), width, height, yuv, back));
    const double kept = VideoPictures::psnr(bars, back);
    QVERIFY2(kept > 35, qPrintable(QString::number(kept)));
    // Upside down it would not be the same picture.
    QByteArray flipped;
    for (int row = height - 1; row >= 0; --row)
        flipped.append(back.mid(row * width * 4, width * 4));
    // Both converters turn the rows over, so the round trip lands upright. A further flip has to
    // score far worse than the 35 the round trip reaches.
    QVERIFY(VideoPictures::psnr(bars, flipped) < 20);
    // The luma plane runs top down: its first row is the last RGB32 row, which starts
    // with the white bar; the first RGB32 row starts with the black one.
    QCOMPARE(uchar(yuv.at(0)), uchar(140));
    QCOMPARE(uchar(yuv.at((height - 1) * width)), uchar(98));
    // Full-range white and black keep their studio-range luma: 235 and 16, not stretched.
    const QByteArray full = VideoPictures::colourBars(width, height);
    QVERIFY(run(converter(0, 5).get(), width, height, full, yuv));
    QVERIFY(run(converter(5, 0).get(), width, height, yuv, back));
    QCOMPARE(pixel(back, (height - 1) * width), bytes({235, 235, 235, 255}));
    QCOMPARE(pixel(back, 0), bytes({16, 16, 16, 255}));
}

void TestImageConverters::scalerWorksInPlace()
{
    // 2 x 2 into 4 x 4 in the same buffer: each pixel becomes a 2 x 2 block.
    QByteArray buffer(4 * 4 * 4, '\0');
    const QByteArray pixels[4] = {bytes({1, 2, 3, 255}), bytes({4, 5, 6, 255}), bytes({7, 8, 9, 255}),
                                  bytes({10, 11, 12, 255})};
    for (int i = 0; i < 4; ++i)
        buffer.replace(i * 4, 4, pixels[i]);
    VeskBuffer shared(buffer.size(), reinterpret_cast<unsigned char *>(buffer.data()), false);
    const Converter scaler = converter(0, 0);
    // In and out are the same buffer, so the result overwrites its own source. The checks show
    // that no source pixel is lost on the way.
    QVERIFY(scaler->convert(2, 2, &shared, &shared, 4, 4));
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 4; ++x)
            QCOMPARE(pixel(buffer, row * 4 + x), pixels[(row / 2) * 2 + x / 2]);
    }
    // And down again.
    QVERIFY(scaler->convert(4, 4, &shared, &shared, 2, 2));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pixel(buffer, i), pixels[i]);
}

void TestImageConverters::jpeg_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("outWidth");
    QTest::addColumn<int>("outHeight");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("grey");

    // The left half is red and the right half is blue, so each half can be checked after scaling.
    QImage colour(32, 16, QImage::Format_RGB32);
    colour.fill(QColor(200, 40, 40));
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            colour.setPixel(x, y, qRgb(30, 60, 220));
    QImage grey(32, 16, QImage::Format_Grayscale8);
    grey.fill(120);
    const QByteArray colourJpeg = jpegOf(colour);
    QTest::newRow("colour") << colourJpeg << 32 << 16 << true << false;
    QTest::newRow("colour scaled") << colourJpeg << 16 << 8 << true << false;
    QTest::newRow("grey") << jpegOf(grey) << 32 << 16 << true << true;
    // The input opens like a JPEG file, but what follows is plain text.
    QTest::newRow("garbage") << QByteArray("\xff\xd8\xff\xe0") + " not really a picture" << 32 << 16 << false << false;
    QTest::newRow("truncated") << colourJpeg.left(40) << 32 << 16 << false << false;
    // A header announcing 60000 x 60000 pixels: refused before anything is decoded.
    QByteArray huge = colourJpeg;
    // In the baseline frame header the marker and the length take four bytes and the precision one
    // more. The height therefore starts at offset 5 and the width at offset 7.
    const int frameHeader = huge.indexOf("\xff\xc0");
    QVERIFY(frameHeader > 0);
    huge.replace(frameHeader + 5, 4, QByteArray("\xea\x60\xea\x60"));
    QTest::newRow("declares 60000 x 60000") << huge << 32 << 16 << false << false;
    QByteArray wide = colourJpeg;
    wide.replace(frameHeader + 7, 2, QByteArray("\x10\x01")); // 4097 wide
    QTest::newRow("declares 4097 wide") << wide << 32 << 16 << false << false;
}

void TestImageConverters::jpeg()
{
    QFETCH(QByteArray, data);
    QFETCH(int, outWidth);
    QFETCH(int, outHeight);
    QFETCH(bool, decodes);
    QFETCH(bool, grey);
    // Filling with 0x5a and keeping a copy lets a refusal be checked for writing nothing.
    QByteArray out(outWidth * outHeight * 4, char(0x5a));
    const QByteArray before = out;
    // The stated size is wrong on purpose: the picture's own counts.
    QCOMPARE(run(converter(3, 0).get(), 7, 5, data, out, outWidth, outHeight), decodes);
    if (!decodes) {
        QCOMPARE(out, before);
        return;
    }
    if (grey) {
        const QByteArray first = pixel(out, 0);
        QVERIFY(qAbs(uchar(first.at(0)) - 120) < 4);
        QCOMPARE(first.at(0), first.at(1));
        QCOMPARE(first.at(1), first.at(2));
        return;
    }
    // Left half red, right half blue, in B, G, R order.
    const QByteArray left = pixel(out, outWidth / 4);
    const QByteArray right = pixel(out, outWidth * 3 / 4);
    QVERIFY(uchar(left.at(2)) > 150 && uchar(left.at(0)) < 90);
    QVERIFY(uchar(right.at(0)) > 150 && uchar(right.at(2)) < 90);

    // The fuzz target's body takes the same inputs, and any cut of them.
    for (int length = 0; length <= data.size(); length += 97)
        VideoFuzz::jpegConvert(reinterpret_cast<const uint8_t *>(data.constData()), size_t(length));
}

void TestImageConverters::refusals_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("inBytes");
    QTest::addColumn<int>("outBytes");
    QTest::addColumn<int>("outWidth");
    QTest::addColumn<int>("outHeight");

    struct Kind
    {
        const char *name;
        int from;
        int to;
        int inPerPixel4; // bytes per 4 pixels
        int outPerPixel4;
        bool evenWidth;
        bool evenHeight;
    };
    // The sizes follow from an 8 x 6 picture. For example, "rgb32 to 420" takes 8 * 6 * 16 / 4 =
    // 192 bytes in and gives 8 * 6 * 6 / 4 = 72 out, so its "out too small" row offers 71.
    const Kind kinds[] = {
        {"rgb32 scaler", 0, 0, 16, 16, false, false},   {"rgb32 to rgb24", 0, 1, 16, 12, false, false},
        {"rgb24 to rgb32", 1, 0, 12, 16, false, false}, {"rgb32 to 420", 0, 5, 16, 6, true, true},
        {"420 to rgb32", 5, 0, 6, 16, true, true},      {"yv12 to rgb32", 11, 0, 6, 16, true, true},
        {"422 to rgb32", 6, 0, 8, 16, true, false},     {"uyvy to rgb32", 7, 0, 8, 16, true, false}};
    for (const Kind &kind : kinds) {
        const int w = 8;
        const int h = 6;
        const int in = w * h * kind.inPerPixel4 / 4;
        const int out = w * h * kind.outPerPixel4 / 4;
        const QByteArray name(kind.name);
        QTest::newRow(QByteArray(name + ", out too small").constData())
            << kind.from << kind.to << w << h << in << out - 1 << w << h;
        QTest::newRow(QByteArray(name + ", in too small").constData())
            << kind.from << kind.to << w << h << in - 1 << out << w << h;
        QTest::newRow(QByteArray(name + ", no in").constData()) << kind.from << kind.to << w << h << 0 << out << w << h;
        QTest::newRow(QByteArray(name + ", width 0").constData())
            << kind.from << kind.to << 0 << h << in << out << w << h;
        QTest::newRow(QByteArray(name + ", height -2").constData())
            << kind.from << kind.to << w << -2 << in << out << w << h;
        // Both buffers hold 5000 * 2 * 4 bytes, so only the side length can cause the refusal.
        QTest::newRow(QByteArray(name + ", side 5000").constData())
            << kind.from << kind.to << 5000 << 2 << 5000 * 2 * 4 << 5000 * 2 * 4 << w << h;
        // Odd sizes are tried only where the layout pairs pixels: width and height for 4:2:0,
        // width alone for 4:2:2.
        if (kind.evenWidth)
            QTest::newRow(QByteArray(name + ", odd width").constData())
                << kind.from << kind.to << 7 << h << in << out << w << h;
        if (kind.evenHeight)
            QTest::newRow(QByteArray(name + ", odd height").constData())
                << kind.from << kind.to << w << 5 << in << out << w << h;
    }
    // 192 bytes is 8 * 6 * 4, enough for the input, so only the bad output size is wrong in these
    // two rows.
    QTest::newRow("scaler, output 0 wide") << 0 << 0 << 8 << 6 << 192 << 192 << 0 << 6;
    QTest::newRow("scaler, output 5000 high") << 0 << 0 << 8 << 6 << 192 << 192 << 2 << 5000;
    // For the JPEG rows inBytes does not count: refusals puts a real JPEG in its place.
    QTest::newRow("jpeg, out too small") << 3 << 0 << 8 << 6 << 100 << 8 * 6 * 4 - 1 << 8 << 6;
    QTest::newRow("jpeg, output 0") << 3 << 0 << 8 << 6 << 100 << 8 * 6 * 4 << 0 << 0;
}

void TestImageConverters::refusals()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, inBytes);
    QFETCH(int, outBytes);
    QFETCH(int, outWidth);
    QFETCH(int, outHeight);
    QByteArray in(inBytes, char(0x40));
    // A decodable picture makes sure that the JPEG rows fail only because of out or the output
    // size.
    if (from == 3) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        in = jpegOf(image);
    }
    QByteArray out(outBytes, char(0x33));
    const QByteArray before = out;
    const Converter made = converter(from, to);
    // An empty input is wrapped with a null data pointer, which the "no in" rows rely on.
    VeskBuffer inBuffer(in.size(), in.isEmpty() ? nullptr : reinterpret_cast<unsigned char *>(in.data()), false);
    VeskBuffer outBuffer(out.size(), reinterpret_cast<unsigned char *>(out.data()), false);
    QVERIFY(!made->convert(width, height, &inBuffer, &outBuffer, outWidth, outHeight));
    QCOMPARE(out, before);
    // A null input or output buffer is refused as well, for every row.
    QVERIFY(!made->convert(width, height, nullptr, &outBuffer, outWidth, outHeight));
    QVERIFY(!made->convert(width, height, &inBuffer, nullptr, outWidth, outHeight));
}

VESK_TEST_MAIN(TestImageConverters)
#include "tst_imageconverters.moc"
