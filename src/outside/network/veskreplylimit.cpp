#include "veskreplylimit.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace {

const char *const tooLargeProperty = "vesk_reply_too_large";

void abortIfOver(QNetworkReply *reply, qint64 size, qint64 maxBytes)
{
    if (size <= maxBytes || reply->property(tooLargeProperty).toBool())
        return;
    // Marked first: abort() finishes the reply at once.
    reply->setProperty(tooLargeProperty, true);
    reply->abort();
}

} // namespace

namespace VeskReplyLimit {

void limit(QNetworkReply *reply, qint64 maxBytes, QObject *context)
{
    QObject *receiver = context ? context : reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, receiver, [reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            abortIfOver(reply, length.toLongLong(), maxBytes);
    });
    // The total is the announced length as the transfer knows it; -1 when there is none.
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, receiver,
        [reply, maxBytes](qint64 received, qint64 total) { abortIfOver(reply, qMax(received, total), maxBytes); });
    // Progress is reported at most every 100 ms, and last only once the reply has finished:
    // what is held unread is checked on each arrival, so a fast stream stops at the limit.
    QObject::connect(reply, &QNetworkReply::readyRead, receiver,
                     [reply, maxBytes] { abortIfOver(reply, reply->bytesAvailable(), maxBytes); });
}

bool tooLarge(QNetworkReply *reply, qint64 maxBytes)
{
    return reply->property(tooLargeProperty).toBool() || reply->bytesAvailable() > maxBytes;
}

bool readBody(QNetworkReply *reply, qint64 maxBytes, QByteArray *body)
{
    body->clear();
    if (!reply->isOpen() || tooLarge(reply, maxBytes))
        return false;
    *body = reply->read(maxBytes + 1);
    if (body->size() <= maxBytes)
        return true;
    body->clear();
    return false;
}

} // namespace VeskReplyLimit
