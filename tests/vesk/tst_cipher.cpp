/*
 * Checks the client's stream cipher against the server-side key recovery and AES stream, and
 * checks the login digest helpers against fixed vectors. A Cipher is keyed once by init, which
 * takes the server's modulus, exponent and vector in hex. init returns the session key encrypted
 * for the server, and VeskdKey::recoverKey turns that back into the 16-byte key. A VeskdAesStream
 * built from the key then plays the server, encrypting when its last argument is true and
 * decrypting when it is false. With that pair the tests check block sizes, padding, buffering of
 * partial blocks and refusal of bad key material. The later slots call the free digest and
 * random-string functions directly.
 */
#include "vesktest.h"

#include "veskcipher.h"
#include "veskd.h"
#include "vesklogindigest.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// The stream cipher against the server side of the kit (veskd's key and AES streams),
// and the login digests against published and fixed vectors.
class TestCipher : public QObject
{
    Q_OBJECT

private slots:
    void encryptLengths();
    void equalWritesDiffer();
    void decryptKeepsPartialBlocks();
    void serverRecoversKeyAndReadsWrites();
    void clientReadsServerStream();
    void initResultAndVector();
    void longVectorUsesFirst32Digits();
    void refusals_data();
    void refusals();
    void unkeyedCipherDoesNothing();
    void streamTextDropsPadding();

    void legacyHash_data();
    void legacyHash();
    void sha1Lengths_data();
    void sha1Lengths();
    void sha1HexLeavesOutputForEmptyText();
    void loginDigest();
    void randomStrings();
};

namespace {

// The server's vector as 32 hex digits, which QByteArray::fromHex turns into the 16 bytes
// VeskdAesStream takes.
QByteArray serverIvHex()
{
    return QByteArray("00112233445566778899AABBCCDDEEFF");
}

} // namespace

// Every write is padded up to the next whole 16-byte block and gains at least one byte, so an
// already aligned write gets a whole extra block: 0 and 15 bytes give 16, 16 gives 32, 33 gives
// 48.
void TestCipher::encryptLengths()
{
    Cipher cipher;
    QVERIFY(!cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex()).isEmpty());
    QCOMPARE(cipher.encrypt(QByteArray()).size(), 16);
    QCOMPARE(cipher.encrypt(QByteArray(15, 'x')).size(), 16);
    QCOMPARE(cipher.encrypt(QByteArray(16, 'x')).size(), 32);
    QCOMPARE(cipher.encrypt(QByteArray(33, 'x')).size(), 48);
}

// Two writes of the same text must not give the same bytes. The cipher's state runs on from one
// write to the next, and serverRecoversKeyAndReadsWrites relies on this when it reads all writes
// back as one stream.
void TestCipher::equalWritesDiffer()
{
    Cipher cipher;
    cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex());
    const QByteArray first = cipher.encrypt("<presence/>");
    const QByteArray second = cipher.encrypt("<presence/>");
    QCOMPARE(first.size(), second.size());
    QVERIFY(first != second);
}

void TestCipher::decryptKeepsPartialBlocks()
{
    Cipher cipher;
    const QByteArray keyHex = cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex());
    const QByteArray key = VeskdKey::recoverKey(keyHex);
    QCOMPARE(key.size(), 16);
    // With true the stream encrypts towards the client, starting from the server vector the cipher
    // was keyed with. It adds no padding, so 32 bytes of text come out as exactly 32.
    VeskdAesStream server(key, QByteArray::fromHex(serverIvHex()), true);
    const QByteArray plain = "0123456789abcdefGHIJKLMNOPQRSTUV";
    const QByteArray wire = server.process(plain);
    QCOMPARE(wire.size(), 32);

    QVERIFY(cipher.decrypt(wire.left(10)).isEmpty()); // under 16: nothing
    QCOMPARE(cipher.decrypt(wire.mid(10, 10)), plain.left(16)); // 20 in all: 16 out, 4 kept
    QCOMPARE(cipher.decrypt(wire.mid(20, 12)), plain.mid(16)); // 12 more: the next 16
}

void TestCipher::serverRecoversKeyAndReadsWrites()
{
    // Writes of 0 to 100 bytes, cut at random, read back on the server's side.
    Cipher cipher;
    // recoverKey undoes init's result as the server would, giving the 16-byte session key.
    const QByteArray key =
        VeskdKey::recoverKey(cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex()));
    QCOMPARE(key.size(), 16);
    // With false the server stream decrypts. Traffic from client to server runs on the client's
    // own random vector, not on the server's.
    VeskdAesStream server(key, QByteArray::fromHex(cipher.localIvHex()), false);

    QByteArray expected, wire;
    for (int n = 0; n <= 100; ++n) {
        QByteArray plain(n, '\0');
        for (char &c : plain)
            c = static_cast<char>(QRandomGenerator::global()->bounded(256));
        const QByteArray encrypted = cipher.encrypt(plain);
        // Worked numbers: n = 16 gives 16 * (1 + 1) = 32, that is 16 padding bytes; n = 20 gives
        // 32 with 12 padding bytes.
        QCOMPARE(encrypted.size(), 16 * (n / 16 + 1));
        const int padding = encrypted.size() - n;
        // Each pad byte holds the pad length. The server stream returns padding unstripped, so the
        // expected text is the write followed by that many copies of the count.
        expected += plain + QByteArray(padding, static_cast<char>(padding));
        wire += encrypted;
    }
    QByteArray decrypted;
    int at = 0;
    while (at < wire.size()) {
        // Pieces of 1 to 39 bytes (the upper bound is exclusive) cut across block edges, so the
        // server stream has to hold partial blocks between calls.
        const int piece = QRandomGenerator::global()->bounded(1, 40);
        decrypted += server.process(wire.mid(at, piece));
        at += piece;
    }
    QCOMPARE(decrypted, expected);
}

void TestCipher::clientReadsServerStream()
{
    Cipher cipher;
    const QByteArray key =
        VeskdKey::recoverKey(cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex()));
    VeskdAesStream server(key, QByteArray::fromHex(serverIvHex()), true);
    QByteArray plain;
    // 64 letters fill exactly four blocks, so the server's output is 64 bytes with nothing left
    // over.
    for (int i = 0; i < 64; ++i)
        plain += static_cast<char>('A' + i % 26);
    const QByteArray wire = server.process(plain);
    QByteArray out;
    // Fed one byte at a time, decrypt returns nothing until a block is complete and then returns
    // 16 bytes; the pieces must add up to the text.
    for (char c : wire)
        out += cipher.decrypt(QByteArray(1, c));
    QCOMPARE(out, plain);
}

void TestCipher::initResultAndVector()
{
    Cipher cipher;
    QVERIFY(!cipher.isKeyed());
    const QByteArray result = cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex());
    QVERIFY(cipher.isKeyed());
    // The result is upper-case hex with an even number of digits, never longer than the modulus
    // and with no leading zero byte.
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(QString::fromLatin1(result)).hasMatch());
    QVERIFY(result.size() <= VeskdKey::modulusHex().size());
    QVERIFY(!result.startsWith("00"));
    // The client's own vector is 32 upper-case digits, that is 16 bytes.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))
                .match(QString::fromLatin1(cipher.localIvHex()))
                .hasMatch());
    // init only keys the cipher. enabled stays false until the caller has the server's go-ahead,
    // as RawClient::login in tst_veskd.cpp does.
    QVERIFY(!cipher.enabled);

    Cipher other;
    other.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex());
    // Vectors are drawn at random for each cipher, so two ciphers must not share one.
    QVERIFY(other.localIvHex() != cipher.localIvHex());
    // A second init on an already keyed cipher returns empty, and recoverKey of empty text is
    // empty.
    QVERIFY(VeskdKey::recoverKey(other.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex())).isEmpty());
}

void TestCipher::longVectorUsesFirst32Digits()
{
    Cipher cipher;
    // Lower case and digits past the 32nd are accepted. Only the first 32 digits make the vector,
    // so decryption must match a server stream built from the plain 32-digit vector.
    const QByteArray ivHex = serverIvHex().toLower() + "DEADBEEF"; // 40 digits, either case
    const QByteArray key = VeskdKey::recoverKey(cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), ivHex));
    VeskdAesStream server(key, QByteArray::fromHex(serverIvHex()), true);
    QCOMPARE(cipher.decrypt(server.process("sixteen bytes!!!")), QByteArray("sixteen bytes!!!"));
}

void TestCipher::refusals_data()
{
    QTest::addColumn<QByteArray>("modulus");
    QTest::addColumn<QByteArray>("exponent");
    QTest::addColumn<QByteArray>("iv");
    const QByteArray n = VeskdKey::modulusHex();
    const QByteArray e = VeskdKey::exponentHex();
    const QByteArray iv = serverIvHex();
    // Setting the last hex digit to 0 makes the modulus even.
    QByteArray evenModulus = n;
    evenModulus[evenModulus.size() - 1] = '0';
    const QByteArray small = "7" + QByteArray(254, '0') + "1"; // odd, 1023 bits
    const QByteArray huge = "1" + QByteArray(2047, '0') + "1"; // 8189 bits
    QTest::newRow("empty modulus") << QByteArray() << e << iv;
    QTest::newRow("empty exponent") << n << QByteArray() << iv;
    QTest::newRow("modulus not hex") << QByteArray(n).replace(4, 1, "G") << e << iv;
    QTest::newRow("exponent not hex") << n << QByteArray("1 0001") << iv;
    QTest::newRow("even modulus") << evenModulus << e << iv;
    QTest::newRow("modulus under 1024 bits") << small << e << iv;
    QTest::newRow("modulus over 8184 bits") << huge << e << iv;
    QTest::newRow("even exponent") << n << QByteArray("10002") << iv;
    QTest::newRow("exponent 3") << n << QByteArray("3") << iv;
    // An exponent equal to the modulus breaks the rule that the exponent lies below it.
    QTest::newRow("exponent not below modulus") << n << n << iv;
    // 31 digits cannot make 16 bytes.
    QTest::newRow("short vector") << n << e << iv.left(31);
    QTest::newRow("no vector") << n << e << QByteArray();
}

// Every refused input must leave the cipher unkeyed with a reason in errorString, and encrypt must
// then return nothing.
void TestCipher::refusals()
{
    QFETCH(QByteArray, modulus);
    QFETCH(QByteArray, exponent);
    QFETCH(QByteArray, iv);
    Cipher cipher;
    QVERIFY(cipher.init(modulus, exponent, iv).isEmpty());
    QVERIFY(!cipher.isKeyed());
    QVERIFY(!cipher.errorString().isEmpty());
    QVERIFY(cipher.encrypt("x").isEmpty());
}

// Before init both directions return empty rather than passing the text through.
void TestCipher::unkeyedCipherDoesNothing()
{
    Cipher cipher;
    QVERIFY(cipher.encrypt("abc").isEmpty());
    QVERIFY(cipher.decrypt(QByteArray(32, 'a')).isEmpty());
    QVERIFY(!cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex()).isEmpty());
    // Keyed once per cipher: a second key exchange needs a new cipher.
    QVERIFY(cipher.init(VeskdKey::modulusHex(), VeskdKey::exponentHex(), serverIvHex()).isEmpty());
    QVERIFY(cipher.isKeyed());
}

// Bytes below 0x20 are dropped, except tab, line feed and carriage return, which keep their order.
// 0x7F and bytes above ASCII are kept, so UTF-8 passes through. A whole block of 0x10 bytes, the
// padding of a block-sized write, reduces to nothing.
void TestCipher::streamTextDropsPadding()
{
    QByteArray padded = "<a>\tx\r\n</a>";
    // Appends every control byte from 0x00 to 0x1F; of these only 0x09, 0x0A and 0x0D may survive,
    // giving "\t\n\r" in the expected text.
    for (int b = 0; b < 0x20; ++b)
        padded += char(b);
    padded += "<b/> \x7F\xC4\x85";
    QCOMPARE(veskStreamText(padded), QByteArray("<a>\tx\r\n</a>\t\n\r<b/> \x7F\xC4\x85"));
    QCOMPARE(veskStreamText(QByteArray(16, '\x10')), QByteArray());
}

void TestCipher::legacyHash_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray("") << QByteArray("5030573512345671");
    QTest::newRow("password") << QByteArray("password") << QByteArray("5da89583249aee74");
    // Blanks and tabs are skipped before hashing, so these two spellings give the same hash as
    // "password".
    QTest::newRow("blank skipped") << QByteArray("pass word") << QByteArray("5da89583249aee74");
    QTest::newRow("tab skipped") << QByteArray("pass\tword") << QByteArray("5da89583249aee74");
    // Bytes above 0x7F enter the hash as signed char values.
    QTest::newRow("high bytes signed") << QByteArray("\xE9\x74\xE9") << QByteArray("18d3227446c96c8b");
}

void TestCipher::legacyHash()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, expected);
    // Sixteen hex digits plus the terminating NUL, which QByteArray(out) needs to find the end.
    char out[17];
    legacyPasswordHash(password.constData(), out);
    QCOMPARE(QByteArray(out), expected);
    // The published function reads bytes unsigned; ours differs only there.
    if (password.startsWith('\xE9'))
        QVERIFY(QByteArray(out) != QByteArray("5d4c6c7408632e8b"));
}

// 55, 56 and 64 bytes sit at the edges of SHA-1 padding. 55 is the longest input whose 0x80 marker
// and 8-byte length still fit in its single 64-byte block; 56 spills into a second block; 64 fills
// a block exactly.
void TestCipher::sha1Lengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("55") << 55 << QByteArray("c1c8bbdc22796e28c0e15163d20899b65621d65a");
    QTest::newRow("56") << 56 << QByteArray("c2db330f6083854c99d4b5bfb6e8f29f201be699");
    QTest::newRow("64") << 64 << QByteArray("0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

void TestCipher::sha1Lengths()
{
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    const QByteArray data(length, 'a');
    unsigned char digest[20];
    sha1Digest(reinterpret_cast<const unsigned char *>(data.constData()), length, digest);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 20).toHex(), expected);
    char hex[41];
    // The hex form takes NUL-terminated text and writes 40 digits and a NUL. It must agree with
    // the binary digest turned into hex.
    sha1HexDigest(data.constData(), hex);
    QCOMPARE(QByteArray(hex), expected);
}

// Null and empty text must leave all 41 bytes untouched; the 'z' fill shows that not even a
// terminator is written.
void TestCipher::sha1HexLeavesOutputForEmptyText()
{
    char out[41];
    memset(out, 'z', sizeof out);
    sha1HexDigest(nullptr, out);
    sha1HexDigest("", out);
    QCOMPARE(QByteArray(out, sizeof out), QByteArray(41, 'z'));
}

// The fixed vector pins the client digest for one password and one session id.
void TestCipher::loginDigest()
{
    QCOMPARE(veskLoginDigest(QStringLiteral("secret"), QStringLiteral("ABCD1234")),
             QStringLiteral("1649a6fb8720cb76129cc4bb6c0d01f3e69ca926"));
    // The kit's server computes it on its own; both must agree.
    QCOMPARE(veskdLoginDigest(QStringLiteral("secret"), QStringLiteral("ABCD1234")),
             veskLoginDigest(QStringLiteral("secret"), QStringLiteral("ABCD1234")));
    // Blanks in the password are skipped before digesting.
    QCOMPARE(veskLoginDigest(QStringLiteral("se cret"), QStringLiteral("ABCD1234")),
             veskLoginDigest(QStringLiteral("secret"), QStringLiteral("ABCD1234")));
    // Outside Latin-1 a character counts as "?".
    QCOMPARE(veskLoginDigest(QString::fromUtf8("z\xC4\x85"), QStringLiteral("S")),
             veskLoginDigest(QStringLiteral("z?"), QStringLiteral("S")));
}

// Each id has six characters drawn from digits and capital letters. Among 200 draws at most 9
// repeats are allowed, which leaves room for chance collisions. Zero and negative lengths give an
// empty string.
void TestCipher::randomStrings()
{
    const QRegularExpression pattern(QStringLiteral("^[0-9A-Z]{6}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = randomAlnumString(6);
        QVERIFY2(pattern.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    QVERIFY(seen.size() > 190);
    QCOMPARE(randomAlnumString(0), QString());
    QCOMPARE(randomAlnumString(-1), QString());
}

VESK_TEST_MAIN(TestCipher)
#include "tst_cipher.moc"
