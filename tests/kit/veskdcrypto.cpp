/*
 * Serves the stream's encryption for the test server. An RSA key is read once from the test
 * certificates; its modulus and exponent are given out as hex, and it unwraps a 16-byte session
 * key sent by the client. AES-128-CBC streams keep their chaining state across calls. A login
 * digest hashes the session id together with a password scramble.
 */
#include "veskconstrange.h"
#include "veskd.h"
#include "vesktestcerts.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

// The kit's key, read once for the process.
EVP_PKEY *streamKey()
{
    // The static lambda runs once per process; a missing or unparsable key aborts the process.
    static EVP_PKEY *key = [] {
        QFile file(VeskTestCerts::path(QStringLiteral("veskd.key")));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("veskd: cannot read %s", qPrintable(file.fileName()));
        const QByteArray pem = file.readAll();
        BIO *bio = BIO_new_mem_buf(pem.constData(), pem.size());
        EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (!k)
            qFatal("veskd: the stream key does not parse");
        return k;
    }();
    return key;
}

QByteArray keyParameter(const char *name)
{
    BIGNUM *n = nullptr;
    if (!EVP_PKEY_get_bn_param(streamKey(), name, &n))
        return QByteArray();
    // BN_bn2hex gives uppercase hex with no leading zeros; a missing parameter gives an empty
    // array.
    char *hex = BN_bn2hex(n);
    const QByteArray out(hex);
    OPENSSL_free(hex);
    BN_free(n);
    return out;
}

} // namespace

namespace VeskdKey {

QByteArray modulusHex()
{
    return keyParameter(OSSL_PKEY_PARAM_RSA_N);
}

QByteArray exponentHex()
{
    return keyParameter(OSSL_PKEY_PARAM_RSA_E);
}

QByteArray recoverKey(const QByteArray &encryptedHex)
{
    const int size = EVP_PKEY_get_size(streamKey());
    // Raw RSA with no padding. Shorter input is left-padded with zeros to the key size, so 126
    // bytes for a 128-byte key get two zero bytes in front. Empty or longer input is refused.
    QByteArray in = QByteArray::fromHex(encryptedHex);
    if (in.isEmpty() || in.size() > size)
        return QByteArray();
    in.prepend(QByteArray(size - in.size(), '\0'));
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(streamKey(), nullptr);
    QByteArray out(size, '\0');
    size_t outSize = out.size();
    const bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1
        && EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &outSize,
                            reinterpret_cast<const unsigned char *>(in.constData()), in.size())
            == 1;
    EVP_PKEY_CTX_free(ctx);
    // The decrypted block must fill the whole key size.
    if (!ok || outSize != static_cast<size_t>(size))
        return QByteArray();
    // The key is a 128-bit number: everything in front of it must be zero.
    if (out.left(size - 16).count('\0') != size - 16)
        return QByteArray();
    return out.right(16);
}

} // namespace VeskdKey

VeskdAesStream::VeskdAesStream(const QByteArray &key, const QByteArray &iv, bool encrypting)
{
    // With a wrong key or IV size, ctx stays null, so isValid is false and process returns an
    // empty array.
    if (key.size() != 16 || iv.size() != 16)
        return;
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    if (EVP_CipherInit_ex(c, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                          reinterpret_cast<const unsigned char *>(iv.constData()), encrypting ? 1 : 0)
            != 1
        || EVP_CIPHER_CTX_set_padding(c, 0) != 1) {
        EVP_CIPHER_CTX_free(c);
        return;
    }
    ctx = c;
}

VeskdAesStream::~VeskdAesStream()
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX *>(ctx));
}

bool VeskdAesStream::isValid() const
{
    return ctx != nullptr;
}

QByteArray VeskdAesStream::process(const QByteArray &data)
{
    if (!ctx || data.isEmpty())
        return QByteArray();
    // One block more than the input, because bytes held back from an earlier call, short of a full
    // block, may now complete one.
    QByteArray out(data.size() + 16, '\0');
    int written = 0;
    if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX *>(ctx), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(data.constData()), data.size())
        != 1)
        return QByteArray();
    out.resize(written);
    return out;
}

// Takes the first 24 characters of the session id followed by the scramble's 16 hex digits and
// hashes them with SHA-1 into 40 lowercase hex digits. A 10-character session id, for example,
// leaves room for 14 scramble digits.
QString veskdLoginDigest(const QString &password, const QString &sessionId)
{
    // The old password scramble: blanks and tabs skipped, bytes taken as signed.
    quint32 nr = 1345345333u, nr2 = 0x12345671u, add = 7;
    for (char ch : vesk_constRange(password.toLatin1())) {
        if (ch == ' ' || ch == '\t')
            continue;
        // The byte is sign-extended, so 0xE9 becomes 0xFFFFFFE9.
        const quint32 v = static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(ch)));
        nr ^= (((nr & 63) + add) * v) + (nr << 8);
        nr2 += (nr2 << 8) ^ nr;
        add += v;
    }
    // Each half has its top bit cleared and is written as 8 hex digits, zero-padded.
    const QString scramble = QStringLiteral("%1%2")
                                 .arg(nr & 0x7FFFFFFFu, 8, 16, QLatin1Char('0'))
                                 .arg(nr2 & 0x7FFFFFFFu, 8, 16, QLatin1Char('0'));
    const QByteArray joined = QString(sessionId + scramble).left(24).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha1).toHex());
}
