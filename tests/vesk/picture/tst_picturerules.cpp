/*
 * Exercises the picture-transfer rules with Qt Test: reading and checking picture offers from
 * message nodes, splitting peer ids, judging acknowledgement and download byte streams, and
 * storing pictures in the on-disk cache. Each _data method fills a table that the test of the same
 * name runs once per row, fetching its columns. offerNode builds the message node that each offer
 * row feeds to readOffer. The download and cache tests compare against getArrayMd5 of the same
 * bytes they pass in, so that digest links received data to the stored file name.
 */
#include "veskdigest.h"
#include "veskpicturerules.h"
#include "veskxmlnode.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace VeskPictureRules;

class TestPictureRules : public QObject
{
    Q_OBJECT

private slots:
    void offers_data();
    void offers();
    void peerParts();
    void acknowledgements_data();
    void acknowledgements();
    void downloads_data();
    void downloads();
    void cache();
};

namespace {

// Thirty-two lower-case hex digits, the form readOffer accepts for crc; later rows change its case
// or length to show both matter.
const QString goodCrc = QStringLiteral("0123456789abcdef0123456789abcdef");

// Builds a pic message with a fixed sender so offers() can check offer.from; idt defaults to a
// valid id, so most rows vary only crc, ext and size.
VeskXmlNode offerNode(const QString &crc, const QString &ext, const QString &size, const QString &idt = "ABC123")
{
    VeskXmlNode node(QStringLiteral("message"));
    node.setAttribute(QStringLiteral("type"), QStringLiteral("pic"));
    node.setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/home"));
    node.setAttribute(QStringLiteral("idt"), idt);
    node.setAttribute(QStringLiteral("crc"), crc);
    node.setAttribute(QStringLiteral("ext"), ext);
    node.setAttribute(QStringLiteral("size"), size);
    return node;
}

} // namespace

void TestPictureRules::offers_data()
{
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("idt");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("cachedExt");

    // These rows show the ext rules: the accepted value is lower-cased, has at most three
    // dot-separated parts, and has no slash. A part of eleven characters or an empty part, as in
    // ..png, is refused, and a last part like exe after png is refused too.
    QTest::newRow("plain") << goodCrc << "png"
                           << "10240"
                           << "ABC123" << true << "png";
    QTest::newRow("two parts, upper case") << goodCrc << "b.PNG"
                                           << "1"
                                           << "ABC123" << true << "b.png";
    QTest::newRow("three parts") << goodCrc << "a.b.jpeg"
                                 << "0"
                                 << "ABC123" << true << "a.b.jpeg";
    QTest::newRow("four parts") << goodCrc << "a.b.c.gif"
                                << "1"
                                << "ABC123" << false << "";
    QTest::newRow("path in crc") << "../../etc/"
                                 << "/passwd"
                                 << "1"
                                 << "ABC123" << false << "";
    QTest::newRow("slash in ext") << goodCrc << "png/x"
                                  << "1"
                                  << "ABC123" << false << "";
    QTest::newRow("ext ends elsewhere") << goodCrc << "png.exe"
                                        << "1"
                                        << "ABC123" << false << "";
    QTest::newRow("dot-dot ext") << goodCrc << "..png"
                                 << "1"
                                 << "ABC123" << false << "";
    QTest::newRow("long ext part") << goodCrc << "abcdefghijk.png"
                                   << "1"
                                   << "ABC123" << false << "";
    // crc must be exactly 32 characters and lower case. size must be plain decimal digits that fit
    // a signed 64-bit value, so a sign, letters, an empty string or twenty nines fail, while 0 is
    // allowed.
    QTest::newRow("upper-case crc") << goodCrc.toUpper() << "png"
                                    << "1"
                                    << "ABC123" << false << "";
    QTest::newRow("short crc") << goodCrc.left(31) << "png"
                               << "1"
                               << "ABC123" << false << "";
    QTest::newRow("negative size") << goodCrc << "png"
                                   << "-1"
                                   << "ABC123" << false << "";
    QTest::newRow("size not a number") << goodCrc << "png"
                                       << "abc"
                                       << "ABC123" << false << "";
    QTest::newRow("size with sign") << goodCrc << "png"
                                    << "+5"
                                    << "ABC123" << false << "";
    QTest::newRow("size over 64 bits") << goodCrc << "png"
                                       << "99999999999999999999"
                                       << "ABC123" << false << "";
    QTest::newRow("empty size") << goodCrc << "png"
                                << ""
                                << "ABC123" << false << "";
    // idt may be up to 64 characters long and must not be empty.
    QTest::newRow("idt of 64") << goodCrc << "png"
                               << "1" << QString(64, 'A') << true << "png";
    QTest::newRow("idt of 65") << goodCrc << "png"
                               << "1" << QString(65, 'A') << false << "";
    QTest::newRow("no idt") << goodCrc << "png"
                            << "1"
                            << "" << false << "";
}

void TestPictureRules::offers()
{
    QFETCH(QString, crc);
    QFETCH(QString, ext);
    QFETCH(QString, size);
    QFETCH(QString, idt);
    QFETCH(bool, accepted);
    QFETCH(QString, cachedExt);

    Offer offer;
    QString why;
    QCOMPARE(readOffer(offerNode(crc, ext, size, idt), &offer, &why), accepted);
    // why is filled exactly when the offer is refused, so an empty reason must go with acceptance.
    QCOMPARE(why.isEmpty(), accepted);
    if (accepted) {
        QCOMPARE(offer.ext, cachedExt);
        // The stored size must equal the string parsed as a 64-bit integer.
        QCOMPARE(offer.size, size.toLongLong());
        QCOMPARE(offer.from, QStringLiteral("alice@vesk.example/home"));
    }
}

void TestPictureRules::peerParts()
{
    // bareId keeps what comes before the first slash. resourceOf gives the text between the first
    // and second slash, or an empty string when that text is blank or there is no slash.
    QCOMPARE(bareId("a@x/r/s"), QStringLiteral("a@x"));
    QCOMPARE(resourceOf("a@x/r/s"), QStringLiteral("r"));
    QCOMPARE(resourceOf("a@x//s"), QString());
    QCOMPARE(resourceOf("a@x"), QString());
    QCOMPARE(cacheFolder("/c/VeskNet/"), QStringLiteral("/c/VeskNet/images/"));
    // The expected length is the picture size plus its decimal digit count plus 15 header bytes:
    // 10240 has five digits, giving 10260, and 0 has one, giving 16.
    QCOMPARE(downloadLength(10240), qint64(10240 + 5 + 15));
    QCOMPARE(downloadLength(0), qint64(1 + 15));
}

void TestPictureRules::acknowledgements_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("state");

    // A reply is Partial while the bytes so far could still become the accepted one, including no
    // bytes at all. More than 64 bytes is TooLong, and up to 64 bytes that cannot match is Wrong.
    QTest::newRow("whole") << QByteArray("<pic err=0 />") << int(Acknowledgement::Accepted);
    QTest::newRow("first half") << QByteArray("<pic e") << int(Acknowledgement::Partial);
    QTest::newRow("nothing yet") << QByteArray() << int(Acknowledgement::Partial);
    QTest::newRow("error") << QByteArray("<pic err=1 />") << int(Acknowledgement::Wrong);
    QTest::newRow("trailing byte") << QByteArray("<pic err=0 />x") << int(Acknowledgement::Wrong);
    QTest::newRow("64 bytes") << QByteArray(64, 'x') << int(Acknowledgement::Wrong);
    QTest::newRow("65 bytes") << QByteArray(65, 'x') << int(Acknowledgement::TooLong);
}

void TestPictureRules::acknowledgements()
{
    QFETCH(QByteArray, received);
    QFETCH(int, state);
    QCOMPARE(int(acknowledgementState(received)), state);
}

void TestPictureRules::downloads_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("good");

    const QByteArray picture(1000, 'p');
    const QByteArray header("<pic size=\"1000\" />");
    // Ties the header to downloadLength: fifteen fixed bytes plus the four digits of 1000.
    QCOMPARE(header.size(), 15 + 4);
    // The received bytes must be the header followed by exactly size bytes whose digest matches
    // crc; short, long or different content all fail.
    QTest::newRow("exact") << header + picture << qint64(1000) << true;
    QTest::newRow("one byte short") << header + picture.left(999) << qint64(1000) << false;
    QTest::newRow("one byte too many") << header + picture + 'x' << qint64(1000) << false;
    QTest::newRow("other bytes") << header + QByteArray(1000, 'q') << qint64(1000) << false;
    QTest::newRow("empty picture") << QByteArray("<pic size=\"0\" />") << qint64(0) << false;
    // A size one above HardLimit is refused.
    QTest::newRow("above the limit") << QByteArray() << HardLimit + 1 << false;
}

void TestPictureRules::downloads()
{
    QFETCH(QByteArray, received);
    QFETCH(qint64, size);
    QFETCH(bool, good);

    // Every row is checked against the digest of 1000 'p' bytes, so only a row carrying those
    // exact bytes can pass.
    const QString crc = getArrayMd5(QByteArray(1000, 'p'));
    QByteArray picture;
    QString why;
    QCOMPARE(pictureFromDownload(received, size, crc, &picture, &why), good);
    // On failure the output picture stays empty.
    QCOMPARE(picture, good ? QByteArray(1000, 'p') : QByteArray());
    QCOMPARE(why.isEmpty(), good);
}

void TestPictureRules::cache()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = cacheFolder(root.path() + "/VeskNet/");
    const QByteArray picture("\x89PNG picture bytes");
    QString path;
    QString why;
    // With the fourth argument false the file is written. Its name is the digest of the bytes plus
    // the lower-cased extension, here ending in .b.png.
    QVERIFY2(storePicture(folder, picture, "b.PNG", false, &path, &why), qPrintable(why));
    QCOMPARE(path, folder + getArrayMd5(picture) + ".b.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
    file.close();

    // holdsPicture reports whether the file at path has content whose digest equals the given crc.
    QVERIFY(holdsPicture(path, getArrayMd5(picture)));

    // A kept copy that holds the picture stays (its time is not touched); one cut short,
    // as a crash may leave it, is written again.
    const QDateTime written = QDateTime::currentDateTime().addDays(-1);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    // With true, an existing file whose content already matches is kept untouched, so its
    // modification time stays one day back.
    QVERIFY(storePicture(folder, picture, "b.png", true, &path, &why));
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(picture.left(5));
    file.close();
    QVERIFY(!holdsPicture(path, getArrayMd5(picture)));
    // The same call with true writes again a copy whose content no longer matches, here the
    // five-byte cut.
    QVERIFY(storePicture(folder, picture, "b.png", true, &path, &why));
    QVERIFY(holdsPicture(path, getArrayMd5(picture)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("other");
    file.close();
    // With false the file is written again even though one exists, replacing the wrong content.
    QVERIFY(storePicture(folder, picture, "b.png", false, &path, &why));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
    file.close();
    // A file that does not exist does not hold the picture.
    QVERIFY(!holdsPicture(folder + "missing.png", getArrayMd5(picture)));

    // No extension can lead out of the folder.
    QVERIFY(!storePicture(folder, picture, "/../../x.png", false, &path, &why));
    QVERIFY(!why.isEmpty());
    // Only the one stored picture remains, so the refused extension wrote nothing, not even a
    // hidden file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A failed write reports the failure: the folder is a file.
    QFile blocker(root.path() + "/blocked");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The images folder cannot be made under a path that is a regular file, so storePicture must
    // return false.
    QVERIFY(!storePicture(root.path() + "/blocked/images/", picture, "png", false, &path, &why));
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPictureRules)
#include "tst_picturerules.moc"
