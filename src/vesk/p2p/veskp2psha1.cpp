/*
 * Computes SHA-1 through OpenSSL's EVP digest interface while keeping its own 64-bit count of bits
 * fed in. Input that would overflow that count, input after the result, or any failed OpenSSL call
 * marks the object corrupted. Callers reset, feed input, then read the five words, which result
 * caches so that repeated calls give the same answer.
 */
#include "veskp2psha1.h"

#include <openssl/evp.h>

SHA1::SHA1()
    : m_context(EVP_MD_CTX_new())
{
    reset();
}

SHA1::~SHA1()
{
    EVP_MD_CTX_free(m_context);
}

void SHA1::reset()
{
    m_lengthLow = 0;
    m_lengthHigh = 0;
    m_computed = false;
    // A null context from the constructor's allocation also counts as corrupted, so no later call
    // hands it to OpenSSL.
    m_corrupted = !m_context || EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr) != 1;
    for (unsigned &word : m_words)
        word = 0;
}

void SHA1::input(const unsigned char *bytes, unsigned length)
{
    if (length == 0)
        return;
    if (m_computed || m_corrupted) {
        m_corrupted = true;
        return;
    }
    // The bit length in two 32-bit halves; running past 64 bits corrupts.
    const unsigned long long bits = (unsigned long long)length * 8u;
    // Example: with m_lengthLow at 0xfffffff8, 2 bytes add 16 bits, giving 0x100000008; its carry
    // of 1 goes into the high half.
    const unsigned long long low = (unsigned long long)m_lengthLow + (bits & 0xffffffffu);
    const unsigned long long high = (unsigned long long)m_lengthHigh + (bits >> 32) + (low >> 32);
    if (high > 0xffffffffu) {
        m_corrupted = true;
        return;
    }
    m_lengthLow = unsigned(low & 0xffffffffu);
    m_lengthHigh = unsigned(high);
    if (EVP_DigestUpdate(m_context, bytes, length) != 1)
        m_corrupted = true;
}

bool SHA1::result(unsigned *words)
{
    if (m_corrupted)
        return false;
    if (!m_computed) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned size = 0;
        if (EVP_DigestFinal_ex(m_context, digest, &size) != 1 || size != 20) {
            m_corrupted = true;
            return false;
        }
        // Each word packs four digest bytes big-endian, with digest[4*i] as its top byte.
        for (int i = 0; i < 5; ++i)
            m_words[i] = unsigned(digest[4 * i]) << 24 | unsigned(digest[4 * i + 1]) << 16
                | unsigned(digest[4 * i + 2]) << 8 | unsigned(digest[4 * i + 3]);
        m_computed = true;
    }
    for (int i = 0; i < 5; ++i)
        words[i] = m_words[i];
    return true;
}
