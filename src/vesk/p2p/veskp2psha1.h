#pragma once

typedef struct evp_md_ctx_st EVP_MD_CTX;

// SHA-1 giving its five result words. Input after the result, or more than 2^64 bits,
// corrupts the object: input is then ignored and result answers false until reset.
class SHA1
{
public:
    SHA1();
    virtual ~SHA1();
    SHA1(const SHA1 &) = delete;
    SHA1 &operator=(const SHA1 &) = delete;

    void reset();
    void input(const unsigned char *bytes, unsigned length);
    bool result(unsigned *words);

private:
    EVP_MD_CTX *m_context;
    unsigned m_lengthLow = 0;
    unsigned m_lengthHigh = 0;
    bool m_computed = false;
    bool m_corrupted = false;
    unsigned m_words[5] = {};
};
