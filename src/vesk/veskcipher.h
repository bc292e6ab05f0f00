#pragma once

#include "vesk_protocol_plugin_export.h"

#include <QByteArray>
#include <QString>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The stream cipher of one connection of the home network: an AES-128 key and the
// client's vector drawn at random, the key sent under the server's raw RSA key, then
// AES-128-CBC both ways with the chain running on across writes and reads.
class VESK_PROTOCOL_PLUGIN_EXPORT Cipher
{
public:
    Cipher();
    ~Cipher();
    Cipher(const Cipher &) = delete;
    Cipher &operator=(const Cipher &) = delete;

    // Keys the cipher from the server's modulus, public exponent and vector (hex) and
    // returns the encrypted key as upper-case hex. Values a sound key cannot have are
    // refused: the result is empty, the cipher stays unkeyed and errorString says why.
    QByteArray init(const QByteArray &modulusHex, const QByteArray &exponentHex, const QByteArray &remoteIvHex);
    bool isKeyed() const { return keyed; }
    QString errorString() const { return error; }

    QByteArray localIvHex() const;

    // One write: PKCS#7-padded to whole blocks, chained on the previous write.
    QByteArray encrypt(const QByteArray &plain);
    // The plain text of every block the bytes received so far complete; a trailing
    // partial block waits for the next call. No padding is removed.
    QByteArray decrypt(const QByteArray &cipher);

    // Set by the protocol once the server has accepted the key.
    bool enabled = false;

private:
    bool refuse(const QString &reason);

    unsigned char key[16] = {};
    unsigned char localIv[16] = {};
    unsigned char remoteIv[16] = {};
    EVP_CIPHER_CTX *encryptor = nullptr;
    EVP_CIPHER_CTX *decryptor = nullptr;
    bool keyed = false;
    QString error;
};

// The text of a decrypted stream: the bytes below 0x20 other than tab, line feed and
// carriage return are the server's block padding (no text of the stream carries them).
VESK_PROTOCOL_PLUGIN_EXPORT QByteArray veskStreamText(const QByteArray &decrypted);
