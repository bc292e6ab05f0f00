/*
 * Unit tests for the core helpers: digests, size and time formatting, version text, text cutting
 * and cleaning, message stamps, byte scrambling, folder removal, cache and background file
 * writing, file name encoding, error texts, the time scale and vesk_callOut. Most tests are
 * data-driven: each *_data slot adds rows with QTest::addColumn and newRow, and the matching slot
 * runs once per row, reading it with QFETCH. Tests that touch the disk build their paths under a
 * VeskDataRoot. The time scale test sets the static factor back when it is done.
 */
#include "vesktest.h"

#include "veskcore.h"
#include "vesktestzone.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void digests_data();
    void digests();
    void deviceDigestClosesDevice();
    void missingFileHashesAsEmpty();
    void formatSize_data();
    void formatSize();
    void formatTime_data();
    void formatTime();
    void versions();
    void cutSection_data();
    void cutSection();
    void leftWhole_data();
    void leftWhole();
    void singleLineText_data();
    void singleLineText();
    void messageStampTime_data();
    void messageStampTime();
    void codeDataRoundTrip_data();
    void codeDataRoundTrip();
    void codeDataHidesRepeats();
    void removeDirRemovesEverything();
    void removeDirKeepsLinkTargets();
    void removeDirOnMissingFolder();
    void cacheFileWrite();
    void backgroundWriterCoalescesAndFinishes();
    void fileNameEncoding_data();
    void fileNameEncoding();
    void factoryTexts_data();
    void factoryTexts();
    void timeScale();
    void callOutTellsWhetherTheObjectSurvived();
};

void TestCore::digests_data()
{
    // Each row gives the input bytes with the expected MD5 and SHA-1 in lower-case hex; the empty
    // row covers no input at all.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("sha1");
    QTest::newRow("empty") << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e"
                           << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("abc") << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72"
                         << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                         << "9e107d9d372bb6826bd81d3542a419d6"
                         << "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";
}

void TestCore::digests()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, md5);
    QFETCH(QString, sha1);
    QCOMPARE(getArrayMd5(data), md5);
    QCOMPARE(getArraySha1(data), sha1);

    // The buffer is not opened here. The device helpers open it, read it through and close it,
    // which lets the SHA-1 call reuse the same buffer.
    QBuffer buffer(&data);
    QCOMPARE(getMd5FromDeviceData(&buffer), md5);
    QCOMPARE(getSha1FromDeviceData(&buffer), sha1);

    // The same bytes go through a real file to cover the path-based helpers.
    VeskDataRoot root;
    const QString path = root.path() + "/file.bin";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QCOMPARE(getFileMd5(path), md5);
    QCOMPARE(getFileSha1(path), sha1);
}

void TestCore::deviceDigestClosesDevice()
{
    QByteArray data("abc");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(getMd5FromDeviceData(&buffer), QString("900150983cd24fb0d6963f7d28e17f72"));
    // Even when handed an already open buffer, the helper closes it afterwards.
    QVERIFY(!buffer.isOpen());
}

void TestCore::missingFileHashesAsEmpty()
{
    // A missing file, or no device at all, gives the digest of empty input rather than an empty
    // string.
    QCOMPARE(getFileMd5("/nonexistent/vesk/file"), getArrayMd5(QByteArray()));
    QCOMPARE(getFileSha1("/nonexistent/vesk/file"), getArraySha1(QByteArray()));
    QCOMPARE(getMd5FromDeviceData(nullptr), getArrayMd5(QByteArray()));
}

void TestCore::formatSize_data()
{
    // The rows pin the unit steps. Up to 1024 inclusive stays in bytes; above that the value is
    // divided down and truncated, so 1025 and 2047 both give 1KB and 1048576 is still 1024KB. GB
    // is the last unit, so 2^50 bytes read as 1048576GB.
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << quint64(0) << "0B";
    QTest::newRow("1023") << quint64(1023) << "1023B";
    QTest::newRow("1024") << quint64(1024) << "1024B";
    QTest::newRow("1025") << quint64(1025) << "1KB";
    QTest::newRow("2047") << quint64(2047) << "1KB";
    QTest::newRow("5K") << quint64(5 * 1024 + 7) << "5KB";
    QTest::newRow("1M") << quint64(1048576) << "1024KB";
    QTest::newRow("1M+1") << quint64(1048577) << "1024KB";
    QTest::newRow("1G") << quint64(1073741824) << "1024MB";
    QTest::newRow("2^40") << (quint64(1) << 40) << "1024GB";
    QTest::newRow("2^50") << (quint64(1) << 50) << "1048576GB";
}

void TestCore::formatSize()
{
    QFETCH(quint64, size);
    QFETCH(QString, text);
    QCOMPARE(::formatSize(size), text);
}

void TestCore::formatTime_data()
{
    // Hours, minutes and seconds, with a zero minutes part left out but seconds always written: 60
    // gives 1m0s, 3600 gives 1h0s, 3661 gives 1h1m1s. Hours do not roll into days, so 90061 gives
    // 25h1m1s.
    QTest::addColumn<qlonglong>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0LL << "0s";
    QTest::newRow("59") << 59LL << "59s";
    QTest::newRow("60") << 60LL << "1m0s";
    QTest::newRow("3600") << 3600LL << "1h0s";
    QTest::newRow("3601") << 3601LL << "1h1s";
    QTest::newRow("3661") << 3661LL << "1h1m1s";
    QTest::newRow("90061") << 90061LL << "25h1m1s";
    QTest::newRow("-5") << -5LL << "";
    QTest::newRow("-65") << -65LL << "";
    QTest::newRow("-60") << -60LL << "0s";
}

void TestCore::formatTime()
{
    QFETCH(qlonglong, seconds);
    QFETCH(QString, text);
    QCOMPARE(::formatTime(long(seconds)), text);
}

void TestCore::versions()
{
    // versionToString reads the three low bytes as major, minor and patch and ignores the top
    // byte, so 0x01020304 gives 2.3.4.
    QCOMPARE(versionToString(0x01020304), QString("2.3.4"));
    QCOMPARE(versionToString((7 << 16) | (0 << 8) | 1), QString("7.0.1"));
    // The bytes are read unsigned, so 0xFE gives 254 and not a negative number.
    QCOMPARE(versionToString(int(0xFFFEFDFC)), QString("254.253.252"));
    QCOMPARE(versionString(), QString("7.0.1.72"));
}

void TestCore::cutSection_data()
{
    // The section lies between the first and the last marker, or after the only one. A marker at
    // position 0 does not start a section, so XYbc gives nothing. Line breaks are dropped, the
    // result is trimmed and matching is case-sensitive.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("section");
    QTest::newRow("two markers") << "aXYbcXYd"
                                 << "XY"
                                 << "bc";
    QTest::newRow("one marker") << "aXYbc"
                                << "XY"
                                << "bc";
    QTest::newRow("marker at 0 only") << "XYbc"
                                      << "XY"
                                      << "";
    QTest::newRow("absent") << "abc"
                            << "XY"
                            << "";
    // An empty marker finds nothing and gives an empty section.
    QTest::newRow("empty marker") << "abc"
                                  << ""
                                  << "";
    QTest::newRow("line breaks") << "aXYx\r\nyXY"
                                 << "XY"
                                 << "xy";
    QTest::newRow("trimmed") << "a|  mid dle \t|z"
                             << "|"
                             << "mid dle";
    QTest::newRow("three markers") << "a|b|c|d"
                                   << "|"
                                   << "b|c";
    QTest::newRow("case-sensitive") << "axyBxy"
                                    << "XY"
                                    << "";
}

void TestCore::cutSection()
{
    QFETCH(QString, text);
    QFETCH(QString, marker);
    QFETCH(QString, section);
    QCOMPARE(::cutSection(text, marker), section);
}

void TestCore::leftWhole_data()
{
    // count is in UTF-16 units, but a surrogate pair is never split. With ab, a two-unit character
    // and c, a count of 3 stops before the pair and 4 takes it whole. A high surrogate with
    // nothing after it is kept.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("left");
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    const QString withPair = QStringLiteral("ab") + pair + QStringLiteral("c");
    QTest::newRow("shorter") << "abc" << 5 << "abc";
    QTest::newRow("exact") << "abc" << 3 << "abc";
    QTest::newRow("cut") << "abcdef" << 4 << "abcd";
    QTest::newRow("zero") << "abc" << 0 << "";
    // A negative count gives an empty string, just as zero does.
    QTest::newRow("negative") << "abc" << -3 << "";
    QTest::newRow("inside a pair") << withPair << 3 << "ab";
    QTest::newRow("after a pair") << withPair << 4 << QString(QStringLiteral("ab") + pair);
    QTest::newRow("lone high surrogate at the end")
        << QString(QStringLiteral("ab") + QChar(0xD83D)) << 3 << QString(QStringLiteral("ab") + QChar(0xD83D));
}

void TestCore::leftWhole()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, left);
    QCOMPARE(::leftWhole(text, count), left);
}

void TestCore::singleLineText_data()
{
    // Control characters, the ASCII ones as well as the Unicode line and paragraph separators, NEL
    // and NUL, become U+FFFD one for one, so CR LF gives two. Invisible format characters such as
    // the bidi override and the zero-width joiner are dropped without a mark. Printable text
    // stays, including characters beyond the BMP.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("plain") << "peer@host"
                           << "peer@host";
    const QString bad {QChar(QChar::ReplacementCharacter)};
    QTest::newRow("line breaks and tabs") << "a\r\nb\tc" << QString("a" + bad + bad + "b" + bad + "c");
    // Space and tilde, the ends of printable ASCII, stay; 0x1f and 0x7f just outside them are
    // replaced.
    QTest::newRow("delete and the ASCII edges") << QString::fromLatin1("\x1f !~\x7f") << QString(bad + " !~" + bad);
    // Built with an explicit length of 9 so the NUL inside is part of the string.
    QTest::newRow("other line ends") << QString::fromUtf16(u"a\u2028b\u2029c\u0085d\u0000e", 9)
                                     << QString("a" + bad + "b" + bad + "c" + bad + "d" + bad + "e");
    QTest::newRow("bidi override") << QString(QStringLiteral("evil") + QChar(0x202E) + QStringLiteral("gpj.exe"))
                                   << "evilgpj.exe";
    QTest::newRow("zero-width joiner") << QString(QStringLiteral("a") + QChar(0x200D) + QStringLiteral("b")) << "ab";
    QTest::newRow("letters beyond the BMP stay")
        << QString(smile + QStringLiteral("x")) << QString(smile + QStringLiteral("x"));
    QTest::newRow("Polish letters") << QString::fromUtf8("zażółć") << QString::fromUtf8("zażółć");
}

void TestCore::singleLineText()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(::singleLineText(text), plain);
}

void TestCore::messageStampTime_data()
{
    // Stamps are 14 digits, ddMMyyyyhhmmss. A wrong length, a non-digit, or a day or hour that
    // does not exist gives an invalid QDateTime.
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QDateTime>("time");
    QTest::newRow("winter") << "01022026101112" << QDateTime(QDate(2026, 2, 1), QTime(10, 11, 12), Qt::UTC);
    // These two rows fall on the hours that the Europe/Warsaw zone skips in spring and repeats in
    // autumn; read as local time they would shift or be ambiguous.
    QTest::newRow("the hour skipped here in spring")
        << "29032026023000" << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC);
    QTest::newRow("the hour repeated here in autumn")
        << "25102026023000" << QDateTime(QDate(2026, 10, 25), QTime(2, 30), Qt::UTC);
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("no such day") << "30022026101112" << QDateTime();
    QTest::newRow("no such hour") << "01022026241112" << QDateTime();
    QTest::newRow("a digit short") << "0102202610111" << QDateTime();
    QTest::newRow("a digit over") << "010220261011120" << QDateTime();
    QTest::newRow("letters") << "0102202610111x" << QDateTime();
}

// Stamps are UTC: whatever the local zone does with the clock, each is one moment.
void TestCore::messageStampTime()
{
    QFETCH(QString, stamp);
    QFETCH(QDateTime, time);
    // Held in a named variable so it lives until the end of the test while the stamp is read.
    const auto inWarsaw = vesk_testZone("Europe/Warsaw");
    const QDateTime read = ::messageStampTime(stamp);
    // Validity is compared first, so an invalid row never reaches the value comparison.
    QCOMPARE(read.isValid(), time.isValid());
    if (time.isValid()) {
        QCOMPARE(read, time);
        QCOMPARE(read.timeSpec(), Qt::UTC);
    }
}

void TestCore::codeDataRoundTrip_data()
{
    // The rows include empty data and every byte value once, so no byte is left out of the round
    // trip.
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("password") << QByteArray("s3cret!");
    QTest::newRow("utf8") << QString::fromUtf8("zażółć gęślą jaźń").toUtf8();
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte") << all;
}

void TestCore::codeDataRoundTrip()
{
    QFETCH(QByteArray, plain);
    QByteArray data = plain;
    // codeData works in place and keeps the size. Applied twice it gives back the input, so the
    // same call both scrambles and unscrambles.
    codeData(data);
    QCOMPARE(data.size(), plain.size());
    // Only non-empty data has to change; empty data has nothing to scramble.
    if (!plain.isEmpty())
        QVERIFY(data != plain);
    codeData(data);
    QCOMPARE(data, plain);
}

void TestCore::codeDataHidesRepeats()
{
    // Sixteen equal bytes must give more than 8 distinct bytes, so the scramble is not a fixed
    // byte-for-byte table.
    QByteArray data(16, 'a');
    codeData(data);
    QSet<char> distinct;
    for (char c : qAsConst(data))
        distinct.insert(c);
    QVERIFY2(distinct.size() > 8, "equal plain bytes should scramble to different bytes");
}

void TestCore::removeDirRemovesEverything()
{
    VeskDataRoot root;
    const QString top = root.subdir("victim");
    // Nested folders with hidden files and a hidden folder, which a listing that skips hidden
    // entries would leave behind.
    QDir().mkpath(top + "/a/b/.hidden_dir");
    for (const QString &name : {QString("/f"), QString("/.hidden"), QString("/a/g"), QString("/a/b/.hidden_dir/h")}) {
        QFile f(top + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    removeDir(top);
    QVERIFY(!QFileInfo::exists(top));
}

void TestCore::removeDirKeepsLinkTargets()
{
    VeskDataRoot root;
    const QString outside = root.subdir("outside");
    QFile keep(outside + "/keep.txt");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("precious");
    keep.close();

    // Inside the folder go a link to a folder, a link to a file and a dangling link. Removing the
    // folder must remove the links, not what they point to.
    const QString top = root.subdir("victim");
    QVERIFY(QFile::link(outside, top + "/dirlink"));
    QVERIFY(QFile::link(outside + "/keep.txt", top + "/filelink"));
    QVERIFY(QFile::link(root.path() + "/gone", top + "/dangling"));

    removeDir(top);
    QVERIFY(!QFileInfo::exists(top));
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
    QVERIFY(QFileInfo(outside).isDir());

    // Handed the link itself, only the link goes.
    const QString link = root.path() + "/toplink";
    QVERIFY(QFile::link(outside, link));
    removeDir(link);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
}

void TestCore::removeDirOnMissingFolder()
{
    VeskDataRoot root;
    const QString missing = root.path() + "/missing";
    // Removing a missing folder does nothing and leaves its parent in place.
    removeDir(missing);
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(QFileInfo(root.path()).isDir());
}

void TestCore::cacheFileWrite()
{
    VeskDataRoot root;
    const QString path = root.path() + "/cached.png";
    QString why;
    QVERIFY2(vesk_writeCacheFile(path, "first", &why), qPrintable(why));
    // Writing twice to the same path leaves the second content in place of the first.
    QVERIFY2(vesk_writeCacheFile(path, "second", &why), qPrintable(why));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
    file.close();
    // No temporary file is left beside it.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"cached.png"});
    // Failures say why and leave what was there: a missing folder, and a target that is a
    // folder the rename cannot replace (no temporary file stays behind either).
    QVERIFY(!vesk_writeCacheFile(root.path() + "/missing/cached.png", "x", &why));
    // why is filled whenever a write fails.
    QVERIFY(!why.isEmpty());
    // Cleared so the next failure has to set it again.
    why.clear();
    QVERIFY(QDir(root.path()).mkpath("taken.png/inside"));
    QVERIFY(!vesk_writeCacheFile(root.path() + "/taken.png", "x", &why));
    QVERIFY(!why.isEmpty());
    // The folder in the way is left as it was.
    QVERIFY(QFileInfo(root.path() + "/taken.png/inside").isDir());
    // Still only cached.png: the failed writes left no temporary file behind.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"cached.png"});
}

void TestCore::backgroundWriterCoalescesAndFinishes()
{
    VeskDataRoot root;
    const QString path = root.path() + "/state.txt";
    // Reads the file, or gives (missing) so that an absent file shows up in the comparison.
    auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    {
        VeskBackgroundWriter writer;
        // 200 replacements of one path are queued before waiting; only the last content must reach
        // the file.
        for (int i = 0; i < 200; ++i)
            writer.replace(path, QByteArray::number(i));
        writer.waitForDone();
        QCOMPARE(contents(), QByteArray("199"));
        // The last word for a file holds, whatever was still waiting before it.
        writer.replace(path, "gone soon");
        // A remove queued after a replace wins, so the file is gone.
        writer.remove(path);
        writer.waitForDone();
        QVERIFY(!QFile::exists(path));
        writer.remove(path);
        // A failure is logged; the writer goes on with the next file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^state.txt could not be written: "));
        writer.replace(root.path() + "/missing/state.txt", "x");
        writer.waitForDone();
        // Queued but not waited for: the writer's destructor at the end of the block has to write
        // it.
        writer.replace(path, "last");
    }
    // Ending, the writer writes what still waits.
    QCOMPARE(contents(), QByteArray("last"));
    // No temporary files remain next to the result.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"state.txt"});
}

void TestCore::fileNameEncoding_data()
{
    // Percent-encodes what could leave the folder or hide the file: slash, backslash, control
    // characters, a leading dot and the percent sign itself, which is why 100%2F becomes 100%252F.
    // Inner and trailing dots stay, so for ../x only the first dot is encoded.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "Friends & co"
                           << "Friends & co";
    QTest::newRow("parent") << "../x"
                            << "%2E.%2Fx";
    QTest::newRow("sub folder") << "a/b"
                                << "a%2Fb";
    QTest::newRow("hidden") << ".hidden"
                            << "%2Ehidden";
    QTest::newRow("inner dot") << "a.b."
                               << "a.b.";
    QTest::newRow("percent") << "100%2F"
                             << "100%252F";
    QTest::newRow("backslash and controls") << QString("a\\b\nc\x7f") << "a%5Cb%0Ac%7F";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCore::fileNameEncoding()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    QCOMPARE(encodeFileName(name), encoded);
    // Every row must also decode back to its original name.
    QCOMPARE(decodeFileName(encoded), name);
    // A file name made by hand with a stray "%" reads as it is.
    QCOMPARE(decodeFileName("50%"), QString("50%"));
    // Neither a trailing % nor %zz is a valid escape, so both are kept as text.
    QCOMPARE(decodeFileName("%zz%4"), QString("%zz%4"));
}

void TestCore::factoryTexts_data()
{
    // Each row builds an exception with a factory and compares its what() text.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    QTest::newRow("oom") << QString::fromUtf8(vesk_oom("VeskArg").what()) << "VeskArg: out of memory";
    QTest::newRow("conversion") << QString::fromUtf8(
        vesk_conversion("VeskArg", "VeskArg::Int", "VeskArg::String").what())
                                << "VeskArg: invalid conversion from VeskArg::Int to VeskArg::String";
    QTest::newRow("unsupported") << QString::fromUtf8(vesk_unsupported("VeskSettings", "13").what())
                                 << "VeskSettings: unsuporrted type 13";
    QTest::newRow("invalid value") << QString::fromUtf8(vesk_invalid_value("VeskField::spinBox", 3, "-1").what())
                                   << "VeskField::spinBox: argument 3 has invalid value: -1";
    // A value holding %1 and %2 must come out as written, not filled in by a later substitution.
    QTest::newRow("value with placeholder")
        << QString::fromUtf8(vesk_invalid_value("VeskField::comboBox", 2, "%1 %2").what())
        << "VeskField::comboBox: argument 2 has invalid value: %1 %2";
}

void TestCore::factoryTexts()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    QCOMPARE(what, text);
}

void TestCore::timeScale()
{
    // The factor starts at 1, which leaves intervals unchanged.
    QCOMPARE(VeskTimeScale::factor(), 1.0);
    QCOMPARE(VeskTimeScale::interval(180000), 180000);

    VeskTimeScale::setFactor(0.01);
    // At 0.01, 1000 ms becomes 10. 149 gives 1.49 and 30 gives 0.3, and both read as 1, since a
    // non-zero interval never becomes 0; 0 stays 0.
    QCOMPARE(VeskTimeScale::interval(1000), 10);
    QCOMPARE(VeskTimeScale::interval(149), 1);
    QCOMPARE(VeskTimeScale::interval(30), 1); // never 0
    QCOMPARE(VeskTimeScale::interval(1), 1);
    QCOMPARE(VeskTimeScale::interval(0), 0);
    VeskTimeScale::setFactor(0);
    // A factor of 0 is raised to the minimum, 0.01.
    QCOMPARE(VeskTimeScale::factor(), 0.01);

    VeskTimeScale::setFactor(1e6);
    // A product past the int range is held at INT_MAX instead of wrapping.
    QCOMPARE(VeskTimeScale::interval(1000000), std::numeric_limits<int>::max());
    // The factor is static, so it is set back to 1 for the tests that run after this one.
    VeskTimeScale::setFactor(1);
}

namespace {
// Watchable through a life of its own, as classes without a QObject are.
struct Plain
{
    // The life that vesk_watch hands to VeskLifeWatch; Plain holds nothing else.
    VeskLife life;
};

// The overload vesk_callOut uses for Plain. It returns a watch on the object's life, or an empty
// watch for null, which never counts as alive.
VeskLifeWatch vesk_watch(const Plain *plain)
{
    return plain ? VeskLifeWatch(plain->life) : VeskLifeWatch();
}
} // namespace

void TestCore::callOutTellsWhetherTheObjectSurvived()
{
    // The first call leaves the object alive and returns true; the second deletes it inside the
    // callback and returns false.
    auto *object = new QObject;
    int calls = 0;
    QVERIFY(vesk_callOut(object, [&] { ++calls; }));
    QVERIFY(!vesk_callOut(object, [&] {
        ++calls;
        delete object;
    }));
    QCOMPARE(calls, 2);

    auto *plain = new Plain;
    QVERIFY(vesk_callOut(plain, [] {}));
    // A copy lives on its own: the original's end is not the copy's, nor the other way.
    auto *copy = new Plain(*plain);
    QVERIFY(!vesk_callOut(copy, [&] { delete copy; }));
    *plain = Plain();
    // After a fresh Plain is assigned over it, the object is still watched and its deletion is
    // still seen.
    QVERIFY(!vesk_callOut(plain, [&] { delete plain; }));

    // Nothing to watch is never alive, so its caller goes no further.
    QVERIFY(!vesk_callOut(static_cast<const QObject *>(nullptr), [&] { ++calls; }));
    QVERIFY(!vesk_callOut(static_cast<const Plain *>(nullptr), [] {}));
    // The callback runs even for a null QObject, as calls reaching 3 shows; only the result is
    // false.
    QCOMPARE(calls, 3);
}

VESK_TEST_MAIN(TestCore)
#include "tst_core.moc"
