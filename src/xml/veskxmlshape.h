#pragma once

#include "vesk_xml_export.h"

class QByteArray;
class QString;

// Whether a small document from a file is well-formed and nested no deeper than maxDepth,
// checked before a tree is built from it. A document type is refused where it is not
// wanted: its entities are a way to make a small file large.
namespace VeskXmlShape {

enum DocumentType { RefuseDocumentType, AllowDocumentType };

VESK_XML_EXPORT bool isAcceptable(const QByteArray &document, int maxDepth,
                                  DocumentType documentType = RefuseDocumentType);
VESK_XML_EXPORT bool isAcceptable(const QString &document, int maxDepth,
                                  DocumentType documentType = RefuseDocumentType);

} // namespace VeskXmlShape
