#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares. The same target source builds into a libFuzzer program
// (make fuzz) and into a replay program that CTest runs over its seed corpus and its
// regression inputs (see fuzz/README.md).

// The application object and a temporary data root of the process's own, made by the first
// call; the program's files go there and never into the user's home.
void vesk_fuzzInit();

// The input as a byte array over the fuzzer's memory, valid for the call only.
inline QByteArray vesk_fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
}

// Writes the input to a new file below the data root and answers its path; every call
// gives a path of its own, so no cache of an earlier input is read back.
QString vesk_fuzzFile(const uint8_t *data, size_t size, const QString &folder = QString());
