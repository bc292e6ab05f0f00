/*
 * Keeps a QDomElement together with the QDomDocument that owns it, so that a tree can be built,
 * read and serialised through small value objects. Every node holds handles to the same shared DOM
 * data. A child made through addChild is placed in its parent's document, and getChild and
 * getChildNodes return nodes on that same document. setContent replaces the document's content
 * under every node that shares it. Text is passed through VeskXmlScanner before the DOM parser
 * sees it, and bytes are decoded here first, so that the limits are checked on exactly what gets
 * parsed.
 */
#include "veskxmlnode.h"

#include <QDebug>
#include <QDomText>
#include <QRegularExpression>
#include <QTextCodec>

namespace {

QDomDocument freshDocument()
{
    // A default QDomDocument has no private part, so copies of it would not share content
    // parsed later; one made from a (null) document type does.
    return QDomDocument(QDomDocumentType());
}

// Percent-encodes the angle brackets, so "a<b>" becomes "a%3Cb%3E". The replacements add only '%',
// digits and letters, so the order of the two passes does not change the result.
QString escapeAngles(QString value)
{
    // Most values hold neither; a replacement costs far more than the search.
    if (value.contains(QLatin1Char('>')))
        value.replace(QLatin1Char('>'), QLatin1String("%3E"));
    if (value.contains(QLatin1Char('<')))
        value.replace(QLatin1Char('<'), QLatin1String("%3C"));
    return value;
}

// Without a namespace URI the element is made the plain way; otherwise it is made through the
// namespace-aware call.
QDomElement createElement(QDomDocument &document, const QString &name, const QString &namespaceUri)
{
    return namespaceUri.isEmpty() ? document.createElement(name) : document.createElementNS(namespaceUri, name);
}

// Shared by every setAttribute overload. The type of the value picks QDomElement's matching
// overload, and an empty URI picks the call that takes no namespace.
template<typename T>
void storeAttribute(QDomElement &element, const QString &name, T value, const QString &namespaceUri)
{
    if (namespaceUri.isEmpty())
        element.setAttribute(name, value);
    else
        element.setAttributeNS(namespaceUri, name, value);
}

// The text of an encoded document, decoded as the DOM parser would, so that the limits are
// checked on exactly what it parses.
QString decodeDocument(const QByteArray &xml)
{
    // A byte order mark decides first. Without one, a declaration at the very start of the data
    // may name the encoding.
    const QTextCodec *codec = QTextCodec::codecForUtfText(xml, nullptr);
    if (!codec && xml.startsWith("<?xml")) {
        static const QRegularExpression encodingPattern(
            QStringLiteral("^<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
        // Only the text up to the first '>' is searched. With no '>' at all, indexOf gives -1 and
        // left(0) gives an empty string, so nothing matches. For example, '<?xml version="1.0"
        // encoding="ISO-8859-2"?>' captures ISO-8859-2.
        const QRegularExpressionMatch match =
            encodingPattern.match(QString::fromLatin1(xml.left(xml.indexOf('>') + 1)));
        if (match.hasMatch())
            codec = QTextCodec::codecForName(match.captured(1).toLatin1());
    }
    // When Qt does not know the named encoding, codec stays null and the text is read as UTF-8.
    return codec ? codec->toUnicode(xml) : QString::fromUtf8(xml);
}

} // namespace

VeskXmlNode::VeskXmlNode(const QString &name, const QString &namespaceUri, VeskXmlNode *parent)
{
    // The null node still gets a document of its own, so setContent on it has a document to fill.
    if (name.isEmpty()) {
        m_document = freshDocument();
        return;
    }
    if (parent) {
        // Copies of a QDomDocument share its data, so the child lives in the parent's tree and is
        // serialised with it.
        m_document = parent->m_document;
        m_element = createElement(m_document, name, namespaceUri);
        parent->m_element.appendChild(m_element);
    } else {
        m_document = freshDocument();
        m_element = createElement(m_document, name, namespaceUri);
        // Without a parent, the element becomes the document element of its new document.
        m_document.appendChild(m_element);
    }
}

VeskXmlNode::VeskXmlNode(const QDomElement &element, const QDomDocument &document)
    : m_element(element)
    , m_document(document)
{ }

bool VeskXmlNode::operator==(const VeskXmlNode &other) const
{
    return m_element == other.m_element;
}

bool VeskXmlNode::isNull() const
{
    return m_element.isNull();
}

bool VeskXmlNode::isRoot() const
{
    // True only for the document element. A null node is never root.
    return !m_element.isNull() && m_element.parentNode().isDocument();
}

QString VeskXmlNode::name() const
{
    return m_element.tagName();
}

QString VeskXmlNode::prefix() const
{
    return m_element.prefix();
}

void VeskXmlNode::setPrefix(const QString &prefix)
{
    m_element.setPrefix(prefix);
}

QString VeskXmlNode::namespaceUri() const
{
    const QString uri = m_element.namespaceURI();
    if (!uri.isEmpty())
        return uri;
    // setContent parses with namespace processing off, which leaves parsed elements without a
    // namespace URI. In that case the element's own xmlns attribute is read instead.
    if (m_element.hasAttribute(QStringLiteral("xmlns")))
        return m_element.attribute(QStringLiteral("xmlns"));
    // Returns an empty but non-null string, unlike QString().
    return QLatin1String("");
}

void VeskXmlNode::setAttribute(const QString &name, const QString &value, const QString &namespaceUri)
{
    // Only this overload escapes the value; setAttributeExact stores the same value unchanged.
    storeAttribute(m_element, name, escapeAngles(value), namespaceUri);
}

void VeskXmlNode::setAttributeExact(const QString &name, const QString &value, const QString &namespaceUri)
{
    storeAttribute(m_element, name, value, namespaceUri);
}

void VeskXmlNode::setAttribute(const QString &name, int value, const QString &namespaceUri)
{
    storeAttribute(m_element, name, value, namespaceUri);
}

void VeskXmlNode::setAttribute(const QString &name, unsigned int value, const QString &namespaceUri)
{
    storeAttribute(m_element, name, value, namespaceUri);
}

void VeskXmlNode::setAttribute(const QString &name, double value, const QString &namespaceUri)
{
    storeAttribute(m_element, name, value, namespaceUri);
}

void VeskXmlNode::setAttribute(const QString &name, qint64 value, const QString &namespaceUri)
{
    // The cast picks QDomElement's qlonglong overload of setAttribute.
    storeAttribute(m_element, name, static_cast<qlonglong>(value), namespaceUri);
}

QString VeskXmlNode::getAttribute(const QString &name, const QString &namespaceUri) const
{
    const QString value =
        namespaceUri.isEmpty() ? m_element.attribute(name) : m_element.attributeNS(namespaceUri, name);
    // A missing attribute reads as an empty, non-null string, the same as an attribute set to
    // empty. Only hasAttribute tells the two apart.
    return value.isNull() ? QLatin1String("") : value;
}

bool VeskXmlNode::hasAttribute(const QString &name, const QString &namespaceUri) const
{
    return namespaceUri.isEmpty() ? m_element.hasAttribute(name) : m_element.hasAttributeNS(namespaceUri, name);
}

void VeskXmlNode::insertData(const QString &text)
{
    // A null node has no element to hold text.
    if (m_element.isNull())
        return;
    QDomNode last = m_element.lastChild();
    // Consecutive insertions merge into one text node: insertData("a") then insertData("b") gives
    // a single child "ab", which getData returns whole. An element added in between starts a
    // second text child, and getData does not read that one.
    if (last.isText())
        last.toText().appendData(text);
    else
        m_element.appendChild(m_document.createTextNode(text));
}

QString VeskXmlNode::getData() const
{
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return child.toText().data();
    }
    return QString();
}

bool VeskXmlNode::hasData() const
{
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return true;
    }
    return false;
}

VeskXmlNode VeskXmlNode::addChild(const QString &name, const QString &namespaceUri)
{
    // The constructor appends the new element to this node's element, in this node's document.
    return VeskXmlNode(name, namespaceUri, this);
}

void VeskXmlNode::appendChild(const VeskXmlNode &child)
{
    // Nothing happens when either element is null. QDomNode::appendChild moves a child that
    // already has a parent.
    if (child.isNull() || m_element.isNull())
        return;
    m_element.appendChild(child.m_element);
}

bool VeskXmlNode::hasChildNodes() const
{
    return m_element.hasChildNodes();
}

QList<VeskXmlNode> VeskXmlNode::getChildNodes() const
{
    QList<VeskXmlNode> children;
    // toElement() of a text or comment child is a null element. Those entries become null nodes,
    // which keeps the list aligned one-to-one with the children.
    for (QDomNode child = m_element.firstChild(); !child.isNull(); child = child.nextSibling())
        children.append(VeskXmlNode(child.toElement(), m_document));
    return children;
}

VeskXmlNode VeskXmlNode::getChild(const QString &path) const
{
    QDomElement current = m_element;
    // Empty parts are kept. The path "" takes the first child element, and "a//b" takes a, then
    // its first child element of any name, then b within that.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        current = part.isEmpty() ? current.firstChildElement() : current.firstChildElement(part);
        // The first missing step ends the walk with a null node that still shares this document.
        if (current.isNull())
            return VeskXmlNode(QDomElement(), m_document);
    }
    return VeskXmlNode(current, m_document);
}

bool VeskXmlNode::setContent(const QByteArray &xml, const VeskXmlLimits &limits)
{
    // Oversize bytes are refused before decoding. setContent(QString()) empties the document and
    // nulls this node, as happens for text the scanner stops.
    if (limits.maxSize > 0 && xml.size() > limits.maxSize) {
        setContent(QString());
        return false;
    }
    // The limits are checked again on the decoded text, where maxSize counts characters rather
    // than bytes.
    return setContent(decodeDocument(xml), limits);
}

// The DOM parser recurses once per level and checks duplicate attributes in quadratic
// time: only text within the limits reaches it.
bool VeskXmlNode::setContent(const QString &xml, const VeskXmlLimits &limits)
{
    // A fresh scanner is made on each call, so no counts carry over from an earlier document.
    VeskXmlScanner scanner(limits);
    // scan returns how many characters stay within the limits, so only the full length means no
    // limit was passed.
    const bool within = scanner.scan(xml.constData(), xml.size()) == xml.size();
    // Refused text is replaced by an empty string, and parsing that fails and clears the document,
    // so no tree from the refused text remains.
    const bool parsed = m_document.setContent(within ? xml : QString(), false);
    // Updated even when parsing fails, in which case documentElement() is null; this keeps the
    // node from pointing into content that was replaced.
    m_element = m_document.documentElement();
    return within && parsed;
}

QString VeskXmlNode::toString(int indent) const
{
    // Serialises the whole document, whatever element this node holds.
    return m_document.toString(indent);
}

QByteArray VeskXmlNode::toByteArray(int indent) const
{
    return m_document.toByteArray(indent);
}

QDebug operator<<(QDebug debug, const VeskXmlNode &node)
{
    // Writes the whole document as bytes, indented by four spaces.
    debug << node.toByteArray(4);
    return debug;
}
