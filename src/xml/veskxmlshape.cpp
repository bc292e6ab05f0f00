/*
 * Checks a document with QXmlStreamReader before a DOM tree is built from it. The reader goes
 * token by token without building a tree. Both overloads feed readWithin, which tracks nesting
 * depth and, when asked, refuses a document type.
 */
#include "veskxmlshape.h"

#include <QXmlStreamReader>

namespace {

bool readWithin(QXmlStreamReader &reader, int maxDepth, VeskXmlShape::DocumentType documentType)
{
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Depth counts the elements currently open, so the document fails at the first start
            // tag that nests deeper than maxDepth.
            if (++depth > maxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            if (documentType == VeskXmlShape::RefuseDocumentType)
                return false;
            break;
        default:
            break;
        }
    }
    // Also false for malformed or truncated input, which the reader reports as an error.
    return !reader.hasError();
}

} // namespace

namespace VeskXmlShape {

bool isAcceptable(const QByteArray &document, int maxDepth, DocumentType documentType)
{
    QXmlStreamReader reader(document);
    return readWithin(reader, maxDepth, documentType);
}

bool isAcceptable(const QString &document, int maxDepth, DocumentType documentType)
{
    QXmlStreamReader reader(document);
    return readWithin(reader, maxDepth, documentType);
}

} // namespace VeskXmlShape
