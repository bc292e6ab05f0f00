/*
 * Exercises the peer-to-peer crypto helpers: AES key setup with block and ECB encryption, a CTR
 * cipher whose first five block bytes are a big-endian counter in front of an 11-byte IV,
 * incremental SHA-1, the authorization digest and a base64 encoder and decoder. CTR output is
 * compared with a reference built straight on libcrypto's AES-128-ECB, SHA-1 with
 * QCryptographicHash and base64 with QByteArray::toBase64. The helpers in the anonymous namespace
 * wrap the raw-pointer interfaces so that each slot can work on QByteArray values.
 */
#include "veskp2paes.h"
#include "veskp2pauthorization.h"
#include "veskp2pbase64.h"
#include "veskp2psha1.h"
#include "vesktest.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// The non-const overload goes through data(), so the QByteArray detaches before the callee writes
// into it.
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// Copies only the five counter bytes that counter() points at; the IV part is left out.
QByteArray counterOf(AesCtrCipher &cipher)
{
    return QByteArray(reinterpret_cast<const char *>(cipher.counter()), 5);
}

// The reference: each 16 bytes XORed with libcrypto's AES-128 of the counter block, whose
// first five bytes count up big-endian (the 40-bit counter) in front of the IV bytes.
QByteArray referenceCtr(const QByteArray &key, const QByteArray &block, const QByteArray &data)
{
    // Assembles the five leading bytes big-endian, so a block starting 00000000fe gives 254.
    quint64 counter = 0;
    for (int i = 0; i < 5; ++i)
        counter = counter << 8 | quint8(block.at(i));
    QByteArray out = data;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, bytes(key), nullptr);
    for (int pos = 0; pos < data.size(); pos += 16, ++counter) {
        QByteArray counterBlock = block;
        for (int i = 0; i < 5; ++i)
            counterBlock[i] = char((counter >> (8 * (4 - i))) & 0xff);
        // The buffer has room for two blocks, because EVP_EncryptUpdate may write up to the input
        // length plus one block; only the first 16 bytes are used.
        QByteArray stream(32, '\0');
        int written = 0;
        EVP_EncryptUpdate(ctx, bytes(stream), &written, bytes(counterBlock), 16);
        // A short final block XORs just the bytes that remain, so the output length always equals
        // the input length.
        for (int i = pos; i < qMin(pos + 16, data.size()); ++i)
            out[i] = char(out.at(i) ^ stream.at(i - pos));
    }
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

QByteArray encodeBase64(const QByteArray &in, int lineLength, int capacity = 256)
{
    // Filling with 0x7f makes any byte the encoder did not write stand out in comparisons.
    QByteArray out(capacity, '\x7f');
    const int result = base64Encode(out.data(), capacity, bytes(in), in.size(), lineLength);
    // The encoder's count includes a terminating NUL, as base64() shows with 25 for 24 characters,
    // so one is taken off. The capacity limit keeps output that was cut short at what actually
    // fits.
    out.truncate(qMin(capacity, result - 1));
    return out;
}

QByteArray decodeBase64(const QByteArray &in, int capacity = 256, int *consumed = nullptr)
{
    QByteArray out(capacity, '\0');
    int size = capacity;
    // size goes in as the capacity and comes back as the decoded length; the return value is the
    // number of input characters consumed.
    const int used = base64Decode(in.constData(), in.size(), bytes(out), size);
    if (consumed)
        *consumed = used;
    out.truncate(size);
    return out;
}

} // namespace

class TestP2PCrypto : public QObject
{
    Q_OBJECT

private slots:
    void aesBlock_data();
    void aesBlock();
    void aesKeyLengthRefused();
    void counterCarries();
    void encryptAdvancesCounter();
    void decryptUsesMessageCounter();
    void partUsedBlockContinued();
    void longRunsAcrossCarries();
    void sha1_data();
    void sha1();
    void sha1Corrupted();
    void authorizationDigest();
    void base64();
    void base64Decoding();
};

void TestP2PCrypto::aesBlock_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QByteArray>("cipher");
    QTest::addColumn<int>("roundBytes");
    const QByteArray c1 = hex("69c4e0d86a7b0430d8cdb78070b4c55a");
    const QByteArray c2 = hex("dda97ca4864cdfe06eaf70a0ec0d7191");
    const QByteArray c3 = hex("8ea2b7ca516745bfeafc49904b496089");
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The key length is accepted in bytes or in bits. The expected roundBytes of 160, 192 and 224
    // equal 16 times 10, 12 and 14.
    QTest::newRow("C.1 in bytes") << key.left(16) << 16 << c1 << 160;
    QTest::newRow("C.1 in bits") << key.left(16) << 128 << c1 << 160;
    QTest::newRow("C.2") << key.left(24) << 192 << c2 << 192;
    QTest::newRow("C.3") << key << 32 << c3 << 224;
}

void TestP2PCrypto::aesBlock()
{
    QFETCH(QByteArray, key);
    QFETCH(int, keyLength);
    QFETCH(QByteArray, cipher);
    QFETCH(int, roundBytes);
    AesContext context;
    QCOMPARE(aesSetEncryptKey(bytes(key), keyLength, &context), 0);
    QCOMPARE(context.roundBytes, roundBytes);
    QByteArray block = hex("00112233445566778899aabbccddeeff");
    // Encrypts in place, with input and output on the same buffer.
    QCOMPARE(aesEncryptBlock(bytes(block), bytes(block), &context), 0);
    QCOMPARE(block, cipher);

    QByteArray two = hex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    // Two equal plaintext blocks give two equal ciphertext blocks, since ECB chains nothing
    // between blocks.
    QCOMPARE(aesEcbEncrypt(bytes(two), bytes(two), 32, &context), 0);
    QCOMPARE(two, cipher + cipher);
    QByteArray odd(17, 'x');
    const QByteArray before = odd;
    // 17 is not a multiple of 16, so the call is refused and the buffer must stay unchanged.
    QVERIFY(aesEcbEncrypt(bytes(odd), bytes(odd), 17, &context) != 0);
    QCOMPARE(odd, before);
}

void TestP2PCrypto::aesKeyLengthRefused()
{
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f1011121314151617");
    AesContext context;
    // 20 is valid neither as a byte count nor as a bit count, and 0 is refused as well.
    QVERIFY(aesSetEncryptKey(bytes(key), 20, &context) != 0);
    QVERIFY(aesSetEncryptKey(bytes(key), 0, &context) != 0);
    QByteArray block(16, '\0');
    // A context that never took a key refuses to encrypt.
    QVERIFY(aesEncryptBlock(bytes(block), bytes(block), &context) != 0);

    // A refused key leaves the one set before.
    QCOMPARE(aesSetEncryptKey(bytes(key), 16, &context), 0);
    QVERIFY(aesSetEncryptKey(bytes(key), 20, &context) != 0);
    block = hex("00112233445566778899aabbccddeeff");
    QCOMPARE(aesEncryptBlock(bytes(block), bytes(block), &context), 0);
    QCOMPARE(block, hex("69c4e0d86a7b0430d8cdb78070b4c55a"));

    // A cipher made with a bad key reports failure instead of leaking plain text.
    AesCtrCipher bad(bytes(key), 20, bytes(key));
    QByteArray data(20, 'p');
    // encrypt returns -1 on failure, while the other tests expect 1 on success.
    QCOMPARE(bad.encrypt(bytes(data), bytes(data), data.size()), -1);
}

void TestP2PCrypto::counterCarries()
{
    const QByteArray iv = hex("a1a2a3a4a5a6a7a8a9aaab");
    const QList<QPair<QByteArray, QByteArray>> cases {
        {hex("00000000ff"), hex("0000000100")},
        {hex("ffffffffff"), hex("0000000000")},
        {hex("00000000fe"), hex("00000000ff")},
        {hex("00ffffffff"), hex("0100000000")},
    };
    for (const auto &item : cases) {
        // Five counter bytes plus the 11-byte IV make one 16-byte block; each case checks that the
        // carry runs across bytes and leaves the IV intact.
        QByteArray block = item.first + iv;
        aesCtrIncrement(bytes(block));
        QCOMPARE(block, item.second + iv);
    }
}

void TestP2PCrypto::encryptAdvancesCounter()
{
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = hex("f0f1f2f3f4f5f6f7f8f9fa");
    AesCtrCipher cipher(bytes(key), 16, bytes(iv));
    QCOMPARE(counterOf(cipher), hex("0000000000"));

    QByteArray one("A");
    QCOMPARE(cipher.encrypt(bytes(one), bytes(one), 1), 1);
    QCOMPARE(one, referenceCtr(key, hex("0000000000") + iv, "A"));
    // A single byte still uses up one whole counter value.
    QCOMPARE(counterOf(cipher), hex("0000000001"));

    const QByteArray plain = "seventeen bytes!!";
    QByteArray out(plain.size(), '\0');
    // Seventeen bytes take two blocks, from counter 1 to 3. No keystream left over from the
    // previous call is reused.
    QCOMPARE(cipher.encrypt(bytes(plain), bytes(out), plain.size()), 1);
    QCOMPARE(out, referenceCtr(key, hex("0000000001") + iv, plain));
    QCOMPARE(counterOf(cipher), hex("0000000003"));

    // 1 KiB in one call: 64 blocks.
    QByteArray large(1024, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i);
    QByteArray encrypted(large.size(), '\0');
    QCOMPARE(cipher.encrypt(bytes(large), bytes(encrypted), large.size()), 1);
    QCOMPARE(encrypted, referenceCtr(key, hex("0000000003") + iv, large));
    // Counter 3 plus 64 blocks gives 67, which is 0x43.
    QCOMPARE(counterOf(cipher), hex("0000000043"));
}

void TestP2PCrypto::decryptUsesMessageCounter()
{
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray iv = hex("0102030405060708090a0b");
    AesCtrCipher sender(bytes(key), 128, bytes(iv));
    AesCtrCipher receiver(bytes(key), 128, bytes(iv));
    QByteArray skip(50, 's');
    // Fifty bytes take four blocks, so the sender's counter ends at 4.
    sender.encrypt(bytes(skip), bytes(skip), skip.size());
    // Seven bytes move the receiver only to 1, out of step with the sender.
    receiver.encrypt(bytes(skip), bytes(skip), 7); // a different state of its own

    // Taken before the sender encrypts, so this is the counter the message starts at.
    const QByteArray counter = counterOf(sender);
    const QByteArray plain = "the message, thirty-one bytes.";
    QByteArray message(plain.size(), '\0');
    QCOMPARE(sender.encrypt(bytes(plain), bytes(message), plain.size()), 1);
    QByteArray decrypted(plain.size(), '\0');
    QCOMPARE(receiver.decrypt(bytes(message), bytes(decrypted), message.size(), bytes(counter)), 1);
    QCOMPARE(decrypted, plain);
    // Once more with the same counter: the same result, whatever the state has become.
    QCOMPARE(receiver.decrypt(bytes(message), bytes(decrypted), message.size(), bytes(counter)), 1);
    QCOMPARE(decrypted, plain);
}

void TestP2PCrypto::partUsedBlockContinued()
{
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f");
    QByteArray data(41, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(3 * i);
    const QByteArray start = hex("00000000fe") + hex("0102030405060708090a0b");

    AesContext context;
    QCOMPARE(aesSetEncryptKey(bytes(key), 16, &context), 0);
    QByteArray block = start;
    QByteArray whole(data.size(), '\0');
    // aesCtrCrypt advances block in place through the aesCtrIncrement callback; starting at fe,
    // the blocks use counters fe, ff and then 100.
    QCOMPARE(aesCtrCrypt(bytes(data), bytes(whole), size_t(data.size()), bytes(block), aesCtrIncrement, &context), 0);
    QCOMPARE(whole, referenceCtr(key, start, data));

    // Clears the leftover keystream position so this run starts on a fresh block like the first.
    aesResetMode(&context);
    block = start;
    QByteArray pieces(data.size(), '\0');
    const int cuts[] = {5, 20, 3, 13};
    int pos = 0;
    // The cuts add up to 41. Each call goes on inside the partly used block left by the one
    // before, which is why the result must equal the single pass.
    for (int cut : cuts) {
        QCOMPARE(
            aesCtrCrypt(bytes(data) + pos, bytes(pieces) + pos, size_t(cut), bytes(block), aesCtrIncrement, &context),
            0);
        pos += cut;
    }
    QCOMPARE(pieces, whole);
    // 41 bytes: two whole blocks used, the third in part; the counter stays on it.
    QCOMPARE(block.left(5), hex("0000000100"));
    // 41 is 2 times 16 plus 9, so nine bytes of the third block are used.
    QCOMPARE(int(context.position), 9);
}

void TestP2PCrypto::longRunsAcrossCarries()
{
    // More blocks than one batch of keystream, carrying through the counter bytes and
    // wrapping the whole counter.
    const QByteArray key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = hex("0102030405060708090a0b");
    // 5000 bytes need 313 blocks.
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 13);
    AesContext context;
    QCOMPARE(aesSetEncryptKey(bytes(key), 16, &context), 0);
    // f0 carries into the fifth counter byte after 16 blocks, fff0 carries through two bytes, and
    // ffffffff80 wraps the whole counter after 128 blocks.
    for (const char *start : {"00000000f0", "000000fff0", "ffffffff80"}) {
        QByteArray block = hex(start) + iv;
        const QByteArray begin = block;
        QByteArray out(data.size(), '\0');
        aesResetMode(&context);
        QCOMPARE(aesCtrCrypt(bytes(data), bytes(out), size_t(data.size()), bytes(block), aesCtrIncrement, &context),
                 0);
        QCOMPARE(out, referenceCtr(key, begin, data));
        // No carry or wrap may spill into the IV bytes.
        QCOMPARE(block.mid(5), iv);
    }
}

void TestP2PCrypto::sha1_data()
{
    QTest::addColumn<int>("length");
    // The lengths straddle SHA-1 padding: up to 55 bytes the length field fits in the last 64-byte
    // block, while 56 to 63 need one more.
    for (int length : {0, 3, 55, 56, 63, 64, 65, 200})
        QTest::newRow(qPrintable(QString::number(length))) << length;
}

void TestP2PCrypto::sha1()
{
    QFETCH(int, length);
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char('a' + i % 26);
    SHA1 sha;
    // Fed in two calls: the length counts across them.
    sha.input(bytes(data), unsigned(length / 2));
    sha.input(bytes(data) + length / 2, unsigned(length - length / 2));
    unsigned words[5];
    QVERIFY(sha.result(words));
    QByteArray digest;
    // Each word is printed as eight hex digits, most significant first, so the string matches
    // QCryptographicHash's hex.
    for (unsigned word : words)
        digest += QByteArray::number(word, 16).rightJustified(8, '0');
    QCOMPARE(digest, QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    // At length 3 the data is "abc", so a fixed digest is checked as well.
    if (length == 3)
        QCOMPARE(digest, QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void TestP2PCrypto::sha1Corrupted()
{
    SHA1 sha;
    sha.input(reinterpret_cast<const unsigned char *>("abc"), 3);
    unsigned words[5];
    // result may be called more than once; the second call must give the same digest.
    QVERIFY(sha.result(words));
    unsigned again[5];
    QVERIFY(sha.result(again));
    QCOMPARE(again[4], words[4]);
    sha.input(reinterpret_cast<const unsigned char *>("d"), 1);
    // Input after a result puts the object in a failed state until reset().
    QVERIFY(!sha.result(again));
    sha.reset();
    sha.input(reinterpret_cast<const unsigned char *>("abc"), 3);
    QVERIFY(sha.result(again));
    QCOMPARE(again[0], 0xa9993e36u);
}

void TestP2PCrypto::authorizationDigest()
{
    // The words of SHA-1 written least significant byte first.
    const auto expected = [](const QByteArray &text) {
        // Each 4-byte word of the standard digest is reversed, for example 363e99a9 for the word
        // a9993e36.
        const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
        QByteArray swapped;
        for (int i = 0; i < 20; i += 4)
            for (int k = 3; k >= 0; --k)
                swapped += digest[i + k];
        return swapped;
    };
    // The hashed text is the number as eight uppercase hex digits, then the id, then the number
    // string: 1234 becomes 000004D2bob1234.
    QCOMPARE(veskP2PAuthorizationDigest(1234, "bob", "1234"), expected("000004D2bob1234"));
    // -5 appears in two's complement as FFFFFFFB, and the id is hashed as single Latin-1 bytes.
    QCOMPARE(veskP2PAuthorizationDigest(-5, QString::fromUtf8("zoë"), "-5"), expected("FFFFFFFBzo\xeb-5"));
    QCOMPARE(expected("abc"), hex("363e99a96a81064771253eba6cc250789dd8d09c"));
}

void TestP2PCrypto::base64()
{
    const QByteArray key = hex("00112233445566778899aabbccddeeff");
    const QByteArray iv = hex("0102030405060708090a0b");
    QByteArray out(64, '\x7f');
    // 16 bytes encode to 24 characters ending in "==", plus a NUL, for a count of 25.
    QCOMPARE(base64Encode(out.data(), out.size(), bytes(key), 16, 0), 25);
    QCOMPARE(out.left(25), key.toBase64() + '\0');
    QVERIFY(out.left(24).endsWith("=="));
    // 11 bytes encode to 16 characters with one '='.
    QCOMPARE(encodeBase64(iv, 0), iv.toBase64());
    QCOMPARE(encodeBase64(iv, 0).size(), 16);
    QCOMPARE(encodeBase64(iv, 0).count('='), 1);

    // Line feeds after every group of the line length rounded up to four characters.
    QCOMPARE(encodeBase64("ABCDEF", 3), QByteArray("QUJD\nREVG\n"));
    // A line length of 8 puts a feed after the first eight characters; the last group of four is
    // not a full line, so no feed follows it.
    QCOMPARE(encodeBase64("ABCDEFG", 8), QByteArray("QUJDREVG\nRw=="));

    // Output past the capacity is dropped; the count still tells the whole length.
    QByteArray small(10, '\x7f');
    // Ten bytes of capacity take ten characters and no NUL.
    QCOMPARE(base64Encode(small.data(), 10, bytes(key), 16, 0), 25);
    QCOMPARE(small, key.toBase64().left(10));
}

void TestP2PCrypto::base64Decoding()
{
    const QByteArray key = hex("00112233445566778899aabbccddeeff");
    const QByteArray plain = key.toBase64();
    int consumed = 0;
    QCOMPARE(decodeBase64(plain, 256, &consumed), key);
    QCOMPARE(consumed, plain.size());

    QByteArray broken = plain;
    // The line feed, the CR LF pair and the two non-base64 bytes are all skipped.
    broken.insert(4, "\n").insert(10, "\r\n").insert(15, "\xc3\xa9");
    QCOMPARE(decodeBase64(broken), key);
    QCOMPARE(decodeBase64(plain.left(22)), key); // without its padding

    // Final groups of two and three characters.
    QCOMPARE(decodeBase64("QQ"), QByteArray("A"));
    QCOMPARE(decodeBase64("QUI"), QByteArray("AB"));
    // A lone character cannot form a byte, so nothing is decoded.
    QCOMPARE(decodeBase64("Q"), QByteArray());

    // A NUL ends the text; the capacity ends the output.
    QCOMPARE(decodeBase64(QByteArray("QUJD\0REVG", 9), 256, &consumed), QByteArray("ABC"));
    // Consumption stops at the NUL, after four characters.
    QCOMPARE(consumed, 4);
    // A capacity of 4 stops the output after four bytes, even though more input remains.
    QCOMPARE(decodeBase64("QUJDREVG", 4), QByteArray("ABCD"));
}

VESK_TEST_MAIN(TestP2PCrypto)
#include "tst_p2pcrypto.moc"
