/*
 * Checks detached Ed25519 signatures over bytes in memory or over a package file that is
 * memory-mapped. Both paths end in verifyBytes, which parses the PEM public key, requires it to be
 * Ed25519 and runs a one-shot EVP_DigestVerify. Any failure to open, size, parse or verify gives
 * false rather than an error.
 */
#include "veskupdatesignature.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// Deleters that free each OpenSSL object on every early return.
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

bool verifyBytes(const unsigned char *data, size_t length, const QByteArray &signature, const QByteArray &publicKeyPem)
{
    if (signature.size() != VeskUpdateSignature::size || publicKeyPem.isEmpty())
        return false;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), publicKeyPem.size()));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key that parses but is not Ed25519, such as RSA or EC, is refused.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // For a zero-length message a valid pointer is passed in place of null; with length 0 its byte
    // is not read.
    static const unsigned char empty = 0;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), length ? data : &empty, length)
        == 1;
}

} // namespace

bool VeskUpdateSignature::verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem)
{
    return verifyBytes(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), signature,
                       publicKeyPem);
}

bool VeskUpdateSignature::verifyFile(const QString &packagePath, const QString &signaturePath,
                                     const QByteArray &publicKeyPem)
{
    QFile signatureFile(signaturePath);
    // A signature file of any size other than 64 bytes is refused before anything is read.
    if (!signatureFile.open(QIODevice::ReadOnly) || signatureFile.size() != size)
        return false;
    const QByteArray signature = signatureFile.readAll();
    QFile package(packagePath);
    // Packages over maxPackageSize (256 MiB) are refused, because the whole file is mapped and
    // verified in one call.
    if (!package.open(QIODevice::ReadOnly) || package.size() > maxPackageSize)
        return false;
    const qint64 length = package.size();
    // An empty package is verified without mapping.
    if (length == 0)
        return verifyBytes(nullptr, 0, signature, publicKeyPem);
    // Ed25519 signs the whole message at once; mapping avoids a second copy of the package.
    const uchar *data = package.map(0, length);
    if (!data)
        return false;
    const bool ok = verifyBytes(data, size_t(length), signature, publicKeyPem);
    package.unmap(const_cast<uchar *>(data));
    return ok;
}
