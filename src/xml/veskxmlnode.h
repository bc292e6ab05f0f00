#pragma once

#include "vesk_xml_export.h"
#include "veskxmlscanner.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

class QDebug;

// One DOM element together with the document that owns it. Copies refer to the same
// element, so a change made through one copy shows through all of them; serialising any
// node gives its whole document.
class VESK_XML_EXPORT VeskXmlNode
{
public:
    // An empty name makes a null node with an empty document of its own. With a parent the
    // element becomes the parent's last child, in the parent's document; otherwise it is
    // the root of a fresh document.
    VeskXmlNode(const QString &name = QString(), const QString &namespaceUri = QString(),
                VeskXmlNode *parent = nullptr);
    VeskXmlNode(const VeskXmlNode &other) = default;
    VeskXmlNode &operator=(const VeskXmlNode &other) = default;
    ~VeskXmlNode() = default;

    // Identity of the element, not equal content.
    bool operator==(const VeskXmlNode &other) const;
    bool operator!=(const VeskXmlNode &other) const { return !(*this == other); }

    bool isNull() const;
    bool isRoot() const;

    QString name() const;
    QString prefix() const;
    void setPrefix(const QString &prefix);
    // The element's own namespace, else its own "xmlns" attribute; ancestors are not asked.
    QString namespaceUri() const;

    // Text values are stored with ">" as "%3E" and "<" as "%3C"; reading does not undo it.
    void setAttribute(const QString &name, const QString &value, const QString &namespaceUri = QString());
    void setAttribute(const QString &name, int value, const QString &namespaceUri = QString());
    void setAttribute(const QString &name, unsigned int value, const QString &namespaceUri = QString());
    void setAttribute(const QString &name, double value, const QString &namespaceUri = QString());
    void setAttribute(const QString &name, qint64 value, const QString &namespaceUri = QString());
    // The value stored as given; the serialiser escapes what the markup needs.
    void setAttributeExact(const QString &name, const QString &value, const QString &namespaceUri = QString());
    QString getAttribute(const QString &name, const QString &namespaceUri = QString()) const;
    bool hasAttribute(const QString &name, const QString &namespaceUri = QString()) const;

    // Appends to the last child when that is text, else adds a new text child.
    void insertData(const QString &text);
    // The first text child only; a null string when there is none.
    QString getData() const;
    bool hasData() const;

    VeskXmlNode addChild(const QString &name, const QString &namespaceUri = QString());
    void appendChild(const VeskXmlNode &child);
    bool hasChildNodes() const;
    // One entry per child node; children that are not elements are null nodes.
    QList<VeskXmlNode> getChildNodes() const;
    // Parts separated by "/" name the first child element with that tag; an empty part
    // takes the first child element of any name.
    VeskXmlNode getChild(const QString &path) const;

    // Replaces the content of this node's document (shared with other nodes) and points
    // this node at its first element, whether or not parsing succeeded. Text past one of the
    // limits is refused unparsed: false, and the document is left empty. Encoded text is
    // read in the encoding its byte order mark or its declaration names, else as UTF-8.
    bool setContent(const QByteArray &xml, const VeskXmlLimits &limits = VeskXmlLimits());
    bool setContent(const QString &xml, const VeskXmlLimits &limits = VeskXmlLimits());

    QString toString(int indent = -1) const;
    QByteArray toByteArray(int indent = -1) const;

private:
    VeskXmlNode(const QDomElement &element, const QDomDocument &document);

    QDomElement m_element;
    QDomDocument m_document;
};

VESK_XML_EXPORT QDebug operator<<(QDebug debug, const VeskXmlNode &node);
