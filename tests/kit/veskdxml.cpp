/*
 * Gives the test server a small element tree (name, ordered attribute pairs, text, children) with
 * lookup, building, XML writing and parsing. VeskdStreamReader turns an incoming byte stream into
 * events: the stream root, each complete top-level stanza, the end of the stream, or the need for
 * more data. VeskdText converts user text to and from a form-style percent code over ISO 8859-2
 * bytes.
 */
#include "veskconstrange.h"
#include "veskd_p.h"

#include <QTextCodec>

namespace {

// Escapes &, < and > everywhere and double quotes only in attribute values, e.g. a"b stays as it
// is in text but becomes a&quot;b in an attribute.
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            if (attribute) {
                out += QLatin1String("&quot;");
                break;
            }
            Q_FALLTHROUGH();
        default:
            out += c;
        }
    }
    return out;
}

// Writes an element with no text and no children as self-closing; otherwise the text is written
// before all children, so text placed between children is not kept where it was.
void serialise(const VeskdElement &e, QString &out)
{
    out += QLatin1Char('<') + e.name;
    for (const auto &a : e.attributes)
        out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + escaped(a.second, true) + QLatin1Char('"');
    if (e.text.isEmpty() && e.children.isEmpty()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>') + escaped(e.text, false);
    for (const VeskdElement &c : e.children)
        serialise(c, out);
    out += QLatin1String("</") + e.name + QLatin1Char('>');
}

VeskdElement fromReader(const QXmlStreamReader &reader)
{
    VeskdElement e;
    e.name = reader.qualifiedName().toString();
    for (const QXmlStreamAttribute &a : vesk_constRange(reader.attributes()))
        e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
    // Namespace declarations come after the ordinary attributes, as "xmlns" or "xmlns:prefix"
    // pairs.
    for (const QXmlStreamNamespaceDeclaration &ns : vesk_constRange(reader.namespaceDeclarations())) {
        const QString key = ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QLatin1String("xmlns:") + ns.prefix();
        e.attributes.append({key, ns.namespaceUri().toString()});
    }
    return e;
}

} // namespace

bool VeskdElement::hasAttribute(const QString &key) const
{
    for (const auto &a : attributes) {
        if (a.first == key)
            return true;
    }
    return false;
}

QString VeskdElement::attribute(const QString &key) const
{
    for (const auto &a : attributes) {
        if (a.first == key)
            return a.second;
    }
    return QString();
}

// Replaces the first attribute with this key or appends a new one at the end; callers that need an
// attribute first prepend it themselves.
VeskdElement &VeskdElement::setAttribute(const QString &key, const QString &value)
{
    for (auto &a : attributes) {
        if (a.first == key) {
            a.second = value;
            return *this;
        }
    }
    attributes.append({key, value});
    return *this;
}

void VeskdElement::removeAttribute(const QString &key)
{
    // Removes every attribute with this key, walking backwards so removal does not skip entries.
    for (int i = attributes.size() - 1; i >= 0; --i) {
        if (attributes.at(i).first == key)
            attributes.remove(i);
    }
}

// Returns a copy of the first child with this name, or an empty element when there is none.
VeskdElement VeskdElement::child(const QString &childName) const
{
    for (const VeskdElement &c : children) {
        if (c.name == childName)
            return c;
    }
    return VeskdElement();
}

VeskdElement &VeskdElement::append(const VeskdElement &element)
{
    children.append(element);
    return *this;
}

QByteArray VeskdElement::toXml() const
{
    QString out;
    serialise(*this, out);
    return out.toUtf8();
}

VeskdElement VeskdElement::make(const QString &name, const QVector<QPair<QString, QString>> &attributes,
                                const QString &text)
{
    VeskdElement e;
    e.name = name;
    e.attributes = attributes;
    e.text = text;
    return e;
}

// Wraps the bytes in a root element so the stream reader can be reused; only the first top-level
// element is returned, and incomplete or bad XML gives an empty element.
VeskdElement VeskdElement::parse(const QByteArray &xml)
{
    VeskdStreamReader reader;
    reader.addData("<x>" + xml + "</x>");
    VeskdStreamReader::Event event = reader.next();
    if (event != VeskdStreamReader::Root)
        return VeskdElement();
    event = reader.next();
    return event == VeskdStreamReader::Stanza ? reader.element : VeskdElement();
}

VeskdStreamReader::VeskdStreamReader()
{
    reader.setNamespaceProcessing(false);
}

void VeskdStreamReader::addData(const QByteArray &bytes)
{
    reader.addData(bytes);
}

// Reads until it has an event to report. The first start tag is the stream root, kept in element
// with its attributes; deeper elements are stacked in open until their end tag. An end tag with
// nothing open closes the root, and a premature end returns NeedMore so the caller can add data
// and call again.
VeskdStreamReader::Event VeskdStreamReader::next()
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!rootOpen) {
                rootOpen = true;
                element = fromReader(reader);
                return Root;
            }
            open.append(fromReader(reader));
            break;
        case QXmlStreamReader::Characters:
            // Text outside any stanza is dropped, and text split across child elements is joined
            // into the enclosing element.
            if (!open.isEmpty())
                open.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (open.isEmpty()) {
                rootOpen = false;
                return End;
            }
            element = open.takeLast();
            if (open.isEmpty())
                return Stanza;
            open.last().children.append(element);
            break;
        default:
            break;
        }
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return Error;
    return NeedMore;
}

namespace VeskdText {

// Encodes text as ISO 8859-2 bytes, or Latin-1 when that codec is unavailable, and writes space as
// '+', keeps ASCII letters, digits and . - _, and writes every other byte as %XX in upper-case
// hex, e.g. "a b&c" becomes "a+b%26c".
QString encode(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("ISO 8859-2");
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLatin1();
    QString out;
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The c < 0x80 check keeps bytes above ASCII escaped even where the locale treats them as
        // letters.
        if (c == ' ')
            out += QLatin1Char('+');
        else if (isalnum(c) && c < 0x80)
            out += QLatin1Char(ch);
        else if (c == '.' || c == '-' || c == '_')
            out += QLatin1Char(ch);
        else
            out += QLatin1Char('%') + QLatin1Char(hex[c >> 4]) + QLatin1Char(hex[c & 15]);
    }
    return out;
}

// Reverses encode: '+' gives a space and % followed by two ASCII hex digits gives one byte, so
// "a+b%26c" gives back "a b&c". A % without two hex digits after it is kept as is, and characters
// above 0xFF become '?'.
QString decode(const QString &coded)
{
    QByteArray bytes;
    for (int i = 0; i < coded.size(); ++i) {
        const QChar c = coded.at(i);
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%') && i + 2 < coded.size() && isxdigit(coded.at(i + 1).toLatin1())
                   && isxdigit(coded.at(i + 2).toLatin1()) && coded.at(i + 1).unicode() < 0x80
                   && coded.at(i + 2).unicode() < 0x80) {
            bytes += static_cast<char>(coded.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
        }
    }
    QTextCodec *codec = QTextCodec::codecForName("ISO 8859-2");
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

} // namespace VeskdText
