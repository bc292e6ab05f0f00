#pragma once

#include "veskupdateinfo.h"

#include <QByteArray>
#include <QUrl>
#include <QVector>

// The update server's answer and the request cut from the main program's query output.
namespace VeskUpdateAnswer {

enum Status { Incomplete, Complete, Invalid };

// Largest answer (and query output) read; more is refused or cut off.
constexpr int maxSize = 1024 * 1024;

// Parses the bytes received so far. Complete fills records with the offered updates, in
// document order, without those whose link may not be used. Incomplete means more bytes
// may still complete the document; Invalid that none can (or that it declares a DTD).
Status parse(const QByteArray &answer, QVector<UpdateInfo> *records);

// The request part of the query output: from the first "<s>" to the last "</s>", both
// included; empty when either marker is missing.
QByteArray cutRequest(const QByteArray &output);

// Whether packages may be fetched from this link: https, or http to a loopback host; the
// link must name a file.
bool linkAllowed(const QUrl &link);

} // namespace VeskUpdateAnswer

// Feeds an answer as it arrives, parsing it again from the start each time.
class VeskUpdateAnswerReader
{
public:
    VeskUpdateAnswer::Status append(const QByteArray &bytes);
    const QVector<UpdateInfo> &records() const { return m_records; }

private:
    QByteArray m_buffer;
    QVector<UpdateInfo> m_records;
    VeskUpdateAnswer::Status m_status = VeskUpdateAnswer::Incomplete;
};
