#pragma once

#include <QtGlobal>

#include <cstddef>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// The AES encryption key and the position inside the current keystream block of the
// counter mode. The key schedule lives in libcrypto and is wiped when the context goes.
struct AesContext
{
    AesContext() = default;
    ~AesContext();
    AesContext(const AesContext &) = delete;
    AesContext &operator=(const AesContext &) = delete;

    EVP_CIPHER_CTX *cipher = nullptr;
    int roundBytes = 0; // rounds times 16: 160, 192 or 224
    unsigned char position = 0;
};

// Key length in bytes or bits: 16/128, 24/192, 32/256. Anything else returns non-zero and
// sets nothing. 0 on success.
int aesSetEncryptKey(const unsigned char *key, int keyLength, AesContext *context);
// One 16-byte block; in and out may be the same buffer. 0 on success.
int aesEncryptBlock(const unsigned char *in, unsigned char *out, AesContext *context);
// A length that is not a multiple of 16 returns non-zero and encrypts nothing.
int aesEcbEncrypt(const unsigned char *in, unsigned char *out, size_t length, AesContext *context);
void aesResetMode(AesContext *context);
// XORs length bytes with the keystream of the successive counter blocks. A block used in
// part keeps the counter where it is and is continued by the next call. 0 on success.
int aesCtrCrypt(const unsigned char *in, unsigned char *out, size_t length, unsigned char *counterBlock,
                void (*increment)(unsigned char *counterBlock), AesContext *context);
// Adds 1 to the 5-byte big-endian counter at the front of the block; a carry out of byte
// 0 is lost and the IV bytes after it are not touched.
void aesCtrIncrement(unsigned char *counterBlock);

// One direction of an encrypted P2P channel: AES in counter mode whose block is a 5-byte
// counter followed by 11 IV bytes. Every message carries the counter it started from.
class AesCtrCipher
{
public:
    static constexpr int counterLength = 5;
    static constexpr int ivLength = 11;

    AesCtrCipher(const unsigned char *key, int keyLength, const unsigned char *iv);
    ~AesCtrCipher();
    AesCtrCipher(const AesCtrCipher &) = delete;
    AesCtrCipher &operator=(const AesCtrCipher &) = delete;

    // The counter the next encrypt starts from.
    unsigned char *counter() { return m_counterBlock; }
    // Advances the counter by one per started block. 1, or -1 on failure.
    int encrypt(const unsigned char *in, unsigned char *out, int length);
    // Starts from the given counter, whatever this object's own was. 1, or -1 on failure.
    int decrypt(const unsigned char *in, unsigned char *out, int length, const unsigned char *counter);

private:
    int run(const unsigned char *in, unsigned char *out, int length);

    unsigned char m_counterBlock[16];
    AesContext m_context;
};
