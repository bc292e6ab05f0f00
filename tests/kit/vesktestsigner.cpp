/*
 * Holds an OpenSSL Ed25519 key behind a void pointer, so the header needs no OpenSSL include. The
 * constructor makes the key pair, and publicKeyPem exports its public half as PEM through a memory
 * BIO. sign makes a raw detached signature, and signFile writes that signature beside the file. A
 * failure in key generation, signing or file access ends the process with qFatal.
 */
#include "vesktestsigner.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

VeskTestSigner::VeskTestSigner()
    : m_key(nullptr)
{
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1)
        qFatal("cannot make an Ed25519 key pair");
    // The context is freed only on success; on failure qFatal has already ended the process.
    EVP_PKEY_CTX_free(context);
    m_key = key;
}

VeskTestSigner::~VeskTestSigner()
{
    EVP_PKEY_free(static_cast<EVP_PKEY *>(m_key));
}

QByteArray VeskTestSigner::publicKeyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY *>(m_key));
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied with their length
    // before BIO_free releases them.
    const QByteArray pem(data, int(length));
    BIO_free(bio);
    return pem;
}

QByteArray VeskTestSigner::sign(const QByteArray &data) const
{
    // An Ed25519 signature is 64 bytes, so the buffer is sized in advance and length is not used
    // to trim it.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // For empty data a pointer to this static byte is passed with length 0, so OpenSSL always
    // receives a non-null input pointer.
    static const unsigned char empty = 0;
    // Ed25519 signs without a separate digest, so the digest is null and the whole message is
    // signed in one EVP_DigestSign call.
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(m_key)) != 1
        || EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                          data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size()))
            != 1)
        qFatal("cannot sign");
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray VeskTestSigner::signFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray signature = sign(file.readAll());
    QFile out(path + QStringLiteral(".sig"));
    // A short write counts as failure, so either the .sig file holds the whole signature or the
    // test stops.
    if (!out.open(QIODevice::WriteOnly) || out.write(signature) != signature.size())
        qFatal("cannot write %s.sig", qPrintable(path));
    return signature;
}
