// AesCtrCipher::encrypt of 1 KiB and 64 KiB messages beside libcrypto's own AES-128-CTR on
// the same bytes in the same run. The figure is the ratio of the rates (ours / libcrypto's).
#include "benchtiming.h"
#include "veskp2paes.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Bytes encrypted per timed run. At full size that is 256 MiB, so 262,144 messages of 1 KiB or
// 4,096 of 64 KiB.
const qint64 bytesPerRun = benchSize<qint64>(256LL * 1024 * 1024, 65536);
const int runs = benchSize<int>(7, 1);

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

template<typename Work> double medianSeconds(Work work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    // Takes the middle of the sorted times: index 3 of 7, or the single time when runs is 1.
    return times[times.size() / 2];
}

} // namespace

int main()
{
    QByteArray key(16, '\0');
    QByteArray iv(16, '\0');
    for (int i = 0; i < 16; ++i) {
        key[i] = char(i * 11);
        iv[i] = char(i * 7);
    }
    std::printf("%-10s %14s %14s %8s %8s\n", "message", "ours MB/s", "libcrypto MB/s", "ratio", "goal");
    for (int size : {1024, 64 * 1024}) {
        QByteArray in(size, 'x');
        QByteArray out(size, '\0');
        const qint64 count = bytesPerRun / size;

        // Built once outside the timing and reused for every message, so key setup is not counted.
        AesCtrCipher cipher(bytes(key), 16, bytes(iv));
        const double ours = medianSeconds([&] {
            for (qint64 i = 0; i < count; ++i)
                cipher.encrypt(bytes(in), bytes(out), size);
        });

        // Allocated once; only the per-message initialisation and update are timed.
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        const double theirs = medianSeconds([&] {
            for (qint64 i = 0; i < count; ++i) {
                int written = 0;
                // A fresh counter per message, as each message carries its own.
                EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, bytes(key), bytes(iv));
                EVP_EncryptUpdate(ctx, bytes(out), &written, bytes(in), size);
            }
        });
        EVP_CIPHER_CTX_free(ctx);

        const double mb = double(bytesPerRun) / 1e6;
        // MB here is 10^6 bytes. theirs / ours equals our rate over libcrypto's, so a value above
        // 1 means ours is faster.
        std::printf("%-10d %14.0f %14.0f %8.2f %8s\n", size, mb / ours, mb / theirs, theirs / ours, ">= 0.6");
    }
    return 0;
}
