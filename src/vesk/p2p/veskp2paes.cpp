/*
 * Implements AES counter mode on top of libcrypto's ECB cipher. aesSetEncryptKey loads a key into
 * an AesContext. aesCtrCrypt builds counter blocks, encrypts them in batches of up to 256 through
 * aesEcbEncrypt and XORs the keystream into the data. AesCtrCipher keeps one 16-byte block made of
 * a 5-byte big-endian counter and 11 IV bytes. run() resets the partial-block position on every
 * call, so each message starts on a fresh block and uses its last block whole. decrypt first
 * overwrites the counter bytes, so the object's counter then follows the message it last
 * processed.
 */
#include "veskp2paes.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Keystream blocks made per call into libcrypto.
constexpr size_t batchBlocks = 256;

// XORs eight bytes at a time through memcpy, which sidesteps unaligned loads, then finishes the
// last length % 8 bytes one by one; in may be the same buffer as out.
void xorBytes(const unsigned char *in, const unsigned char *stream, unsigned char *out, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 a;
        quint64 b;
        memcpy(&a, in + i, 8);
        memcpy(&b, stream + i, 8);
        a ^= b;
        memcpy(out + i, &a, 8);
    }
    for (; i < length; ++i)
        out[i] = in[i] ^ stream[i];
}

} // namespace

AesContext::~AesContext()
{
    EVP_CIPHER_CTX_free(cipher); // wipes the key schedule
}

int aesSetEncryptKey(const unsigned char *key, int keyLength, AesContext *context)
{
    const EVP_CIPHER *kind = nullptr;
    int rounds = 0;
    switch (keyLength) {
    case 16:
    // Both the byte count and the bit count are accepted, so 16 and 128 select the same cipher.
    case 128:
        kind = EVP_aes_128_ecb();
        rounds = 10;
        break;
    case 24:
    case 192:
        kind = EVP_aes_192_ecb();
        rounds = 12;
        break;
    case 32:
    case 256:
        kind = EVP_aes_256_ecb();
        rounds = 14;
        break;
    default:
        return -1;
    }
    // The key length is checked before the pointers, so a bad length and a null key both give -1
    // and leave the context as it was.
    if (!key || !context)
        return -1;
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    if (!cipher)
        return -1;
    // ECB without padding makes each 16-byte input give exactly 16 output bytes, which
    // aesEcbEncrypt checks through written.
    if (EVP_EncryptInit_ex(cipher, kind, nullptr, key, nullptr) != 1 || EVP_CIPHER_CTX_set_padding(cipher, 0) != 1) {
        EVP_CIPHER_CTX_free(cipher);
        return -1;
    }
    // The old cipher is freed only after the new one is ready, so a failed call keeps the previous
    // key usable.
    EVP_CIPHER_CTX_free(context->cipher);
    context->cipher = cipher;
    context->roundBytes = rounds * 16;
    context->position = 0;
    return 0;
}

int aesEcbEncrypt(const unsigned char *in, unsigned char *out, size_t length, AesContext *context)
{
    // The INT_MAX limit is needed because EVP_EncryptUpdate takes its length as an int.
    if (!context || !context->cipher || length % 16 != 0 || length > size_t(INT_MAX))
        return -1;
    if (length == 0)
        return 0;
    int written = 0;
    if (EVP_EncryptUpdate(context->cipher, out, &written, in, int(length)) != 1 || size_t(written) != length)
        return -1;
    return 0;
}

int aesEncryptBlock(const unsigned char *in, unsigned char *out, AesContext *context)
{
    return aesEcbEncrypt(in, out, 16, context);
}

void aesResetMode(AesContext *context)
{
    if (context)
        context->position = 0;
}

void aesCtrIncrement(unsigned char *counterBlock)
{
    // The carry runs from the last counter byte (index 4) towards byte 0; for example, 00 00 00 00
    // FF becomes 00 00 00 01 00.
    for (int i = AesCtrCipher::counterLength - 1; i >= 0; --i) {
        if (++counterBlock[i] != 0)
            break;
    }
}

int aesCtrCrypt(const unsigned char *in, unsigned char *out, size_t length, unsigned char *counterBlock,
                void (*increment)(unsigned char *counterBlock), AesContext *context)
{
    if (!context || !context->cipher || !increment)
        return -1;
    size_t done = 0;
    unsigned char stream[batchBlocks * 16];
    // position counts the keystream bytes of the current block that are already used; the block is
    // encrypted again from the unchanged counter to continue it.
    if (context->position != 0 && length > 0) {
        // The rest of the block a previous call began.
        if (aesEncryptBlock(counterBlock, stream, context) != 0)
            return -1;
        while (context->position < 16 && done < length) {
            out[done] = in[done] ^ stream[context->position];
            ++done;
            ++context->position;
        }
        if (context->position == 16) {
            increment(counterBlock);
            context->position = 0;
        }
    }
    unsigned char counters[batchBlocks * 16];
    size_t tailsWritten = 0;
    while (length - done >= 16) {
        const size_t blocks = std::min(batchBlocks, (length - done) / 16);
        // Comparing the function pointer picks the fast path only for the stock increment; any
        // other increment is called once per block.
        if (increment == aesCtrIncrement) {
            // Our own counter: the 40-bit value counted in a register; the IV tails of the
            // batch are written once per call, later batches only rewrite the counters.
            quint64 value = 0;
            for (int i = 0; i < AesCtrCipher::counterLength; ++i)
                value = value << 8 | counterBlock[i];
            for (size_t b = tailsWritten; b < blocks; ++b)
                memcpy(counters + b * 16 + AesCtrCipher::counterLength, counterBlock + AesCtrCipher::counterLength,
                       16 - AesCtrCipher::counterLength);
            tailsWritten = std::max(tailsWritten, blocks);
            // Example: counter 00 00 00 01 FE and 3 blocks give counters 0x1FE, 0x1FF and 0x200.
            // value ends at 0x201 and is written back, so the next batch or call starts there.
            for (size_t b = 0; b < blocks; ++b, ++value) {
                unsigned char *block = counters + b * 16;
                block[0] = static_cast<unsigned char>(value >> 32);
                qToBigEndian(quint32(value), block + 1);
            }
            counterBlock[0] = static_cast<unsigned char>(value >> 32);
            qToBigEndian(quint32(value), counterBlock + 1);
        } else {
            for (size_t b = 0; b < blocks; ++b) {
                memcpy(counters + b * 16, counterBlock, 16);
                increment(counterBlock);
            }
        }
        if (aesEcbEncrypt(counters, stream, blocks * 16, context) != 0)
            return -1;
        xorBytes(in + done, stream, out + done, blocks * 16);
        done += blocks * 16;
    }
    // A trailing partial block uses the counter without advancing it and records in position how
    // many of its bytes were used.
    if (done < length) {
        if (aesEncryptBlock(counterBlock, stream, context) != 0)
            return -1;
        const size_t rest = length - done;
        for (size_t i = 0; i < rest; ++i)
            out[done + i] = in[done + i] ^ stream[i];
        context->position = static_cast<unsigned char>(rest);
    }
    return 0;
}

// The counter starts at zero and the IV fills bytes 5 to 15; the result of setting the key is not
// checked here.
AesCtrCipher::AesCtrCipher(const unsigned char *key, int keyLength, const unsigned char *iv)
{
    memset(m_counterBlock, 0, counterLength);
    memcpy(m_counterBlock + counterLength, iv, ivLength);
    aesSetEncryptKey(key, keyLength, &m_context); // a bad key shows as failing calls
}

AesCtrCipher::~AesCtrCipher()
{
    OPENSSL_cleanse(m_counterBlock, sizeof m_counterBlock);
}

int AesCtrCipher::run(const unsigned char *in, unsigned char *out, int length)
{
    if (length < 0)
        return -1;
    // Drops any partial block left by an earlier call; with the padding below, every call ends on
    // a block boundary anyway.
    aesResetMode(&m_context);
    // Rounds up to whole blocks: 20 bytes give 32, so the counter advances by 2.
    const size_t padded = (size_t(length) + 15) / 16 * 16;
    if (padded == size_t(length))
        return aesCtrCrypt(in, out, padded, m_counterBlock, aesCtrIncrement, &m_context) == 0 ? 1 : -1;
    // The last block is worked on whole; the bytes past the end are thrown away.
    std::vector<unsigned char> buffer(padded, 0);
    memcpy(buffer.data(), in, size_t(length));
    const int result = aesCtrCrypt(buffer.data(), buffer.data(), padded, m_counterBlock, aesCtrIncrement, &m_context);
    if (result == 0)
        memcpy(out, buffer.data(), size_t(length));
    // The padded copy is wiped before the vector frees it.
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return result == 0 ? 1 : -1;
}

int AesCtrCipher::encrypt(const unsigned char *in, unsigned char *out, int length)
{
    return run(in, out, length);
}

// Only the 5 counter bytes come from the message; the 11 IV bytes stay this object's own.
int AesCtrCipher::decrypt(const unsigned char *in, unsigned char *out, int length, const unsigned char *counter)
{
    memcpy(m_counterBlock, counter, counterLength);
    return run(in, out, length);
}
