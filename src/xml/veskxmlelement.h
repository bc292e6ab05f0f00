#pragma once

#include "vesk_xml_export.h"

#include <QString>
#include <QVector>

#include <vector>

class QXmlStreamReader;

// Whether XML allows the character (by its code point) anywhere in a document.
VESK_XML_EXPORT bool vesk_isXmlChar(uint code);

// An element read with its attributes, its text and its child elements, without a document:
// far lighter than VeskXmlNode where a large document is only read. Offers the reading part
// of VeskXmlNode's interface, so that code written for one serves both.
class VESK_XML_EXPORT VeskXmlElement
{
public:
    struct Attribute
    {
        QString name;
        QString value;
        bool operator==(const Attribute &other) const { return name == other.name && value == other.value; }
    };

    VeskXmlElement() = default;

    bool isNull() const { return m_null; }
    const QString &name() const { return m_name; }
    // An empty string for a missing attribute, as VeskXmlNode gives it.
    QString getAttribute(const QString &name) const;
    bool hasAttribute(const QString &name) const;
    // In document order.
    const QVector<Attribute> &attributes() const { return m_attributes; }
    // Text as a document built from a stream keeps it: whitespace-only runs dropped, the runs
    // before the first child element joined; a null string when there is none.
    const QString &getData() const { return m_text; }
    bool hasData() const { return m_hasText; }
    const std::vector<VeskXmlElement> &getChildNodes() const { return m_children; }
    // The first child element of that name, or a null element.
    const VeskXmlElement &getChild(const QString &name) const;

    // Equal content, children included.
    bool operator==(const VeskXmlElement &other) const;
    bool operator!=(const VeskXmlElement &other) const { return !(*this == other); }

    // Reads the element the reader stands on, up to its end tag. Elements more than `levels`
    // below it are skipped, which also bounds the recursion.
    void read(QXmlStreamReader &reader, int levels);

    // Reads a whole UTF-8 document of the plain form that serialised documents take, as
    // read() gives it for the root from a QXmlStreamReader over the same bytes. Anything
    // outside that form (declarations, comments, sections, other entities, mixed content,
    // odd spacing in tags, control characters...) returns false and leaves a null element:
    // such documents, broken ones included, are for QXmlStreamReader to read or refuse.
    bool readPlain(const QByteArray &utf8, int levels);

private:
    friend class VeskPlainXmlReader;

    bool m_null = true;
    bool m_hasText = false;
    QString m_name;
    QVector<Attribute> m_attributes;
    QString m_text;
    std::vector<VeskXmlElement> m_children;
};
