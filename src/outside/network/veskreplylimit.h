#pragma once

#include "vesk_network_export.h"

#include <QtGlobal>

class QByteArray;
class QNetworkReply;
class QObject;

// A bound on the body of an HTTP reply, so that an answer from outside cannot fill memory.
// A limited reply is aborted as soon as it announces (Content-Length) or brings more than
// its limit, and is marked: that tells the cut-off from the reply's other failures.
namespace VeskReplyLimit {

// Watches the reply while context lives (the reply itself when null).
VESK_NETWORK_EXPORT void limit(QNetworkReply *reply, qint64 maxBytes, QObject *context = nullptr);
// Whether the reply was cut off for its size, or holds more than maxBytes unread.
VESK_NETWORK_EXPORT bool tooLarge(QNetworkReply *reply, qint64 maxBytes);
// The whole body of a finished reply; false, with body empty, when it is too large or the
// reply is closed.
VESK_NETWORK_EXPORT bool readBody(QNetworkReply *reply, qint64 maxBytes, QByteArray *body);

} // namespace VeskReplyLimit
