/*
 * Parses the update server's XML answer into update records and checks the links they give. A
 * buffer is first scanned whole with a stream reader, which decides Incomplete, Complete or
 * Invalid and rejects any DTD. Only a complete document is then built as a DOM to read each
 * "request" element. VeskUpdateAnswerReader collects the bytes as they arrive and parses the whole
 * buffer again after each chunk, until the status is no longer Incomplete.
 */
#include "veskupdateanswer.h"

#include <QDomDocument>
#include <QHostAddress>
#include <QXmlStreamReader>
#include <QtDebug>

namespace {

VeskUpdateAnswer::Status checkDocument(const QByteArray &answer)
{
    QXmlStreamReader reader(answer);
    while (!reader.atEnd()) {
        // Any DTD makes the answer Invalid at once, before a DOM parser could expand its entities.
        if (reader.readNext() == QXmlStreamReader::DTD)
            return VeskUpdateAnswer::Invalid;
    }
    if (!reader.hasError())
        return VeskUpdateAnswer::Complete;
    // Only a document that simply stops early can still be completed by more bytes; every other
    // error is final.
    return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError ? VeskUpdateAnswer::Incomplete
                                                                           : VeskUpdateAnswer::Invalid;
}

QByteArray childText(const QDomElement &request, const QString &name)
{
    return request.firstChildElement(name).text().toUtf8();
}

} // namespace

VeskUpdateAnswer::Status VeskUpdateAnswer::parse(const QByteArray &answer, QVector<UpdateInfo> *records)
{
    records->clear();
    // The size is checked before any parsing, so an oversized answer costs no XML work.
    if (answer.size() > maxSize)
        return Invalid;
    const Status status = checkDocument(answer);
    if (status != Complete)
        return status;

    // The document is known to be well-formed and free of a DTD, so no entity is expanded.
    QXmlStreamReader reader(answer);
    QDomDocument document;
    // Namespace processing is off, so element and attribute names are matched as written.
    if (!document.setContent(&reader, false))
        return Invalid;
    const QDomNodeList requests = document.elementsByTagName(QStringLiteral("request"));
    for (int i = 0; i < requests.count(); ++i) {
        const QDomElement request = requests.item(i).toElement();
        // A request holding a "latest", "noSuchUpdate" or "noSuchComponent" child offers nothing
        // and yields no record.
        if (!request.namedItem(QStringLiteral("latest")).isNull()
            || !request.namedItem(QStringLiteral("noSuchUpdate")).isNull()
            || !request.namedItem(QStringLiteral("noSuchComponent")).isNull())
            continue;
        UpdateInfo info;
        info.project = request.attribute(QStringLiteral("project")).toUtf8();
        info.name = request.attribute(QStringLiteral("name")).toUtf8();
        info.type = request.attribute(QStringLiteral("type")).toUtf8();
        info.version = childText(request, QStringLiteral("version"));
        info.description = childText(request, QStringLiteral("description"));
        info.copyrights = childText(request, QStringLiteral("copyrights"));
        info.webpage = childText(request, QStringLiteral("webpage"));
        info.email = childText(request, QStringLiteral("email"));
        info.changelog = childText(request, QStringLiteral("changelog"));
        info.link = childText(request, QStringLiteral("link"));
        info.author = childText(request, QStringLiteral("author"));
        // Only the exact text "true" marks an update critical; "True" or "1" do not.
        info.critical = childText(request, QStringLiteral("critical")) == "true";
        bool ok = false;
        // A missing or non-decimal timestamp becomes 0.
        const quint32 timestamp = childText(request, QStringLiteral("timestamp")).toUInt(&ok, 10);
        info.timestamp = ok ? timestamp : 0;
        // StrictMode makes a malformed link invalid, and linkAllowed then rejects it.
        if (!linkAllowed(QUrl(QString::fromUtf8(info.link), QUrl::StrictMode))) {
            qWarning("update %s dropped: its package link may not be used", info.name.constData());
            continue;
        }
        records->append(info);
    }
    return Complete;
}

QByteArray VeskUpdateAnswer::cutRequest(const QByteArray &output)
{
    // The first "<s>" and the last "</s>" are used, so nested or repeated markers stay inside the
    // result.
    const int start = output.indexOf("<s>");
    const int end = output.lastIndexOf("</s>");
    if (start < 0 || end < 0)
        return QByteArray();
    const int from = start + 3;
    // For "x<s>a</s>y", start is 1, from is 4 and end is 5, giving mid(4, 1) = "a" and so
    // "<s>a</s>". For "</s><s>", end is 0, not past from, so the result is "<s></s>".
    return "<s>" + (end > from ? output.mid(from, end - from) : QByteArray()) + "</s>";
}

bool VeskUpdateAnswer::linkAllowed(const QUrl &link)
{
    if (!link.isValid() || link.host().isEmpty() || link.fileName().isEmpty())
        return false;
    if (link.scheme() == QLatin1String("https"))
        return true;
    if (link.scheme() != QLatin1String("http"))
        return false;
    const QString host = link.host();
    // Only the literal "localhost" is accepted by name. Any other host must be a loopback IP
    // address written out, because no name is resolved here.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

VeskUpdateAnswer::Status VeskUpdateAnswerReader::append(const QByteArray &bytes)
{
    // Once Complete or Invalid, the status is final and later bytes are ignored.
    if (m_status != VeskUpdateAnswer::Incomplete)
        return m_status;
    // The sum is widened to qint64 so that adding a large chunk cannot overflow.
    if (m_buffer.size() + qint64(bytes.size()) > VeskUpdateAnswer::maxSize)
        return m_status = VeskUpdateAnswer::Invalid;
    m_buffer += bytes;
    // parse clears m_records first, so the records always belong to the latest parse of the whole
    // buffer.
    return m_status = VeskUpdateAnswer::parse(m_buffer, &m_records);
}
