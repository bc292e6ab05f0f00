/*
 * Keys one connection's AES-128-CBC cipher and then runs it. init checks the server's hex modulus,
 * exponent and vector, draws a random key and client vector, and encrypts the key by raw modular
 * exponentiation. It then opens two OpenSSL contexts: one encrypts from the client vector, the
 * other decrypts from the server's. encrypt and decrypt keep feeding those same contexts, so each
 * call chains on the last. The destructor frees both contexts and wipes the key. veskStreamText
 * drops the control bytes that remain in decrypted text.
 */
#include "veskcipher.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

const int BlockSize = 16;
// The encrypted key travels in at most 1023 bytes.
const int MaxModulusBits = 8184;
const int MinModulusBits = 1024;

struct BnFree
{
    void operator()(BIGNUM *n) const { BN_free(n); }
};
struct BnCtxFree
{
    void operator()(BN_CTX *c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// An empty string is refused so that BN_hex2bn always gets at least one digit to parse.
bool isHex(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// BN_hex2bn returns the number of digits it read, so zero means failure; the caller then gets a
// null Bn.
Bn hexNumber(const QByteArray &hex)
{
    BIGNUM *n = nullptr;
    if (!BN_hex2bn(&n, hex.constData()))
        return Bn();
    return Bn(n);
}

// Padding is switched off. The cipher never adds or strips padding itself: encrypt pads on its
// own, and decrypt returns raw blocks.
EVP_CIPHER_CTX *newContext(const unsigned char *key, const unsigned char *iv, bool encrypting)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return nullptr;
    if (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encrypting ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

QByteArray update(EVP_CIPHER_CTX *ctx, const QByteArray &in)
{
    if (!ctx || in.isEmpty())
        return QByteArray();
    // With padding off, an update writes only whole blocks and keeps the rest inside the context.
    // For example, 20 bytes give 16 out and hold 4; a later 12 bytes give 16 more. The extra block
    // of room covers the held bytes.
    QByteArray out(in.size() + BlockSize, Qt::Uninitialized);
    int written = 0;
    if (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(in.constData()), in.size())
        != 1)
        return QByteArray();
    out.resize(written);
    return out;
}

} // namespace

Cipher::Cipher() = default;

Cipher::~Cipher()
{
    EVP_CIPHER_CTX_free(encryptor);
    EVP_CIPHER_CTX_free(decryptor);
    OPENSSL_cleanse(key, sizeof key);
}

bool Cipher::refuse(const QString &reason)
{
    error = reason;
    return false;
}

QByteArray Cipher::init(const QByteArray &modulusHex, const QByteArray &exponentHex, const QByteArray &remoteIvHex)
{
    // A second init is refused so the live contexts and their chains stay as they are.
    if (keyed) {
        refuse(QStringLiteral("the cipher is keyed already"));
        return QByteArray();
    }
    if (!isHex(modulusHex) || !isHex(exponentHex)) {
        refuse(QStringLiteral("the server's key is missing or not hexadecimal"));
        return QByteArray();
    }
    // Only hex digits are collected, so separators in the server's vector are skipped. The first
    // 32 digits become the 16-byte vector.
    QByteArray ivDigits;
    for (char c : remoteIvHex) {
        if (isxdigit(static_cast<unsigned char>(c)))
            ivDigits += c;
    }
    if (ivDigits.size() < 2 * BlockSize) {
        refuse(QStringLiteral("the server's vector has fewer than 32 hexadecimal digits"));
        return QByteArray();
    }
    const QByteArray iv = QByteArray::fromHex(ivDigits.left(2 * BlockSize));

    Bn n = hexNumber(modulusHex);
    Bn e = hexNumber(exponentHex);
    if (!n || !e) {
        refuse(QStringLiteral("the server's key cannot be read"));
        return QByteArray();
    }
    const int bits = BN_num_bits(n.get());
    if (!BN_is_odd(n.get()) || bits < MinModulusBits || bits > MaxModulusBits) {
        refuse(QStringLiteral("the server's modulus is even or of a size outside 1024 to 8184 bits"));
        return QByteArray();
    }
    Bn minimum(BN_new());
    if (!minimum || !BN_set_word(minimum.get(), 65537)) {
        refuse(QStringLiteral("out of memory"));
        return QByteArray();
    }
    if (!BN_is_odd(e.get()) || BN_cmp(e.get(), minimum.get()) < 0 || BN_cmp(e.get(), n.get()) >= 0) {
        refuse(QStringLiteral("the server's exponent is even, below 65537 or not below the modulus"));
        return QByteArray();
    }

    // The key material is drawn only after every check on the server's values has passed.
    if (RAND_bytes(localIv, BlockSize) != 1 || RAND_bytes(key, BlockSize) != 1) {
        refuse(QStringLiteral("no random bytes"));
        return QByteArray();
    }
    memcpy(remoteIv, iv.constData(), BlockSize);

    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    // This is raw RSA, c = m^e mod n with no padding, where m is the 16 key bytes read big-endian.
    // m is wiped on the failure path and on the success path.
    Bn m(BN_bin2bn(key, BlockSize, nullptr));
    Bn c(BN_new());
    if (!ctx || !m || !c || BN_mod_exp(c.get(), m.get(), e.get(), n.get(), ctx.get()) != 1) {
        BN_clear(m.get());
        refuse(QStringLiteral("the key could not be encrypted"));
        return QByteArray();
    }
    BN_clear(m.get());
    // The length is BN_num_bytes of c, so leading zero bytes are not sent. The modulus limit keeps
    // the result at most 1023 bytes.
    QByteArray encrypted(BN_num_bytes(c.get()), Qt::Uninitialized);
    BN_bn2bin(c.get(), reinterpret_cast<unsigned char *>(encrypted.data()));

    encryptor = newContext(key, localIv, true);
    decryptor = newContext(key, remoteIv, false);
    if (!encryptor || !decryptor) {
        EVP_CIPHER_CTX_free(encryptor);
        EVP_CIPHER_CTX_free(decryptor);
        encryptor = decryptor = nullptr;
        refuse(QStringLiteral("AES is not available"));
        return QByteArray();
    }
    // keyed is set only once both contexts exist, so encrypt and decrypt return empty until then.
    keyed = true;
    error.clear();
    return encrypted.toHex().toUpper();
}

QByteArray Cipher::localIvHex() const
{
    return QByteArray(reinterpret_cast<const char *>(localIv), BlockSize).toHex().toUpper();
}

QByteArray Cipher::encrypt(const QByteArray &plain)
{
    if (!keyed)
        return QByteArray();
    // PKCS#7 padding always adds 1 to 16 bytes. For example, 5 bytes get 11 bytes of value 0x0b,
    // and 16 bytes get a whole extra block of sixteen 0x10 bytes.
    const int padding = BlockSize - plain.size() % BlockSize;
    return update(encryptor, plain + QByteArray(padding, static_cast<char>(padding)));
}

QByteArray Cipher::decrypt(const QByteArray &cipher)
{
    if (!keyed)
        return QByteArray();
    return update(decryptor, cipher);
}

// Keeps bytes from 0x20 up, plus tab, line feed and carriage return. For example, "ok" followed by
// three 0x03 bytes becomes "ok". The output is never longer than the input, so the buffer is sized
// to the input and trimmed at the end.
QByteArray veskStreamText(const QByteArray &decrypted)
{
    QByteArray out(decrypted.size(), Qt::Uninitialized);
    char *write = out.data();
    for (const char c : decrypted) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
            *write++ = c;
    }
    out.resize(int(write - out.constData()));
    return out;
}
