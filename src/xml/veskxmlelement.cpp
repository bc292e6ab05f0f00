/*
 * Implements VeskXmlElement, a light element tree, with two readers. read walks a QXmlStreamReader
 * recursively. readPlain runs VeskPlainXmlReader, a single forward pass over UTF-8 bytes that
 * accepts only a narrow serialised form and declines anything else, so that QXmlStreamReader can
 * take over. The plain reader keeps a stack of open frames, each pointing at the element being
 * filled, or null below the requested depth, and writes straight into VeskXmlElement's private
 * fields as a friend. Short names and values go through a small hash cache, so repeated strings
 * share one QString.
 */
#include "veskxmlelement.h"

#include "veskformat.h"

#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <cstring>

namespace {

// Deeper documents are left to QXmlStreamReader, which has no recursion to bound.
const int maxPlainDepth = 256;
// Duplicates are looked for pairwise: many attributes in one tag go to QXmlStreamReader.
const int maxPlainAttributes = 32;

// Bytes that text and values hold as they are (printable ASCII but "&", "<" and ">").
struct PlainBytes
{
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        // Only 0x20 to 0x7E can be plain; controls and every byte from 0x80 take the slower checks
        // in decode.
        for (int c = 0x20; c < 0x7F; ++c)
            plain[c] = c != '&' && c != '<' && c != '>';
    }
};
constexpr PlainBytes plainBytes;

// Bytes of names: 1 for those that may start one, 2 for those that may only follow.
struct NameBytes
{
    uchar kind[256] = {};
    constexpr NameBytes()
    {
        // Names are ASCII only, and ':' has no kind, so a prefixed name such as a:b declines the
        // document.
        for (int c = 'A'; c <= 'Z'; ++c)
            kind[c] = kind[c - 'A' + 'a'] = 1;
        kind['_'] = 1;
        for (int c = '0'; c <= '9'; ++c)
            kind[c] = 2;
        kind['.'] = kind['-'] = 2;
    }
};
constexpr NameBytes nameBytes;

bool isNameStart(uchar c)
{
    return nameBytes.kind[c] == 1;
}

bool isNameChar(uchar c)
{
    return nameBytes.kind[c] != 0;
}

} // namespace

// The XML Char production: tab, newline, carriage return and every code point except the other C0
// controls, surrogates, U+FFFE, U+FFFF and anything past U+10FFFF.
bool vesk_isXmlChar(uint code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Reads the plain form: elements whose start tags hold attributes each after one space, in
// double quotes, with no space before the closing ">" or "/>"; end tags without spaces; names
// of ASCII letters, digits, "_", "." and "-"; text with the five predefined entities and
// character references; elements holding either text or child elements; UTF-8 throughout;
// whitespace after the root. Any other form is declined, never judged.
class VeskPlainXmlReader
{
public:
    // The reader and its string cache keep pointers into utf8, which must outlive the reader.
    explicit VeskPlainXmlReader(const QByteArray &utf8)
        : m_p(utf8.constData())
        , m_end(utf8.constData() + utf8.size())
    { }

    // Text runs go up to the next '<'. End tags pop the frame stack after matching the name byte
    // for byte. Start tags push a frame unless they are self-closing. levels bounds how deep
    // elements are stored; deeper ones are still parsed and checked, but with a null element.
    bool read(VeskXmlElement &root, int levels)
    {
        // A leading BOM or whitespace declines the document here.
        if (m_p == m_end || *m_p != '<')
            return false;
        std::vector<Frame> open;
        bool rootDone = false;
        while (m_p < m_end) {
            if (*m_p != '<') {
                const char *start = m_p;
                m_p = static_cast<const char *>(std::memchr(m_p, '<', m_end - m_p));
                // No '<' is left, so the rest is one run that text() allows only as whitespace
                // after the root.
                if (!m_p)
                    m_p = m_end;
                if (!text(start, m_p, open.empty() ? nullptr : &open.back()))
                    return false;
                continue;
            }
            // Only whitespace may follow the root; a second root fails.
            if (rootDone)
                return false;
            if (m_p + 1 < m_end && m_p[1] == '/') {
                m_p += 2;
                const char *name = m_p;
                // No space is allowed before '>', and an end tag with nothing open fails.
                if (!skipName() || m_p == m_end || *m_p != '>' || open.empty())
                    return false;
                const Frame &top = open.back();
                // A mismatch such as <a></b> fails.
                if (m_p - name != top.nameSize || std::memcmp(name, top.name, top.nameSize) != 0)
                    return false;
                ++m_p;
                open.pop_back();
                rootDone = open.empty();
                continue;
            }
            ++m_p;
            // Past 256 open elements the document is declined.
            if (open.size() >= maxPlainDepth)
                return false;
            // The first start tag fills root itself, with the full levels.
            VeskXmlElement *element = &root;
            int elementLevels = levels;
            if (!open.empty()) {
                Frame &parent = open.back();
                // A child after text fails, just as text() fails text after a child.
                if (parent.hasText)
                    return false;
                parent.hasChildren = true;
                element = nullptr;
                // A parent that is unstored or at depth 0 gets an unstored child, parsed with a
                // null element, just as read() skips such elements.
                if (parent.element && parent.levels > 0) {
                    std::vector<VeskXmlElement> &children = parent.element->m_children;
                    // Lists grow in steps from a few: most elements hold one to a dozen.
                    if (children.empty())
                        children.reserve(4);
                    children.emplace_back();
                    // Growing this vector may move earlier children, but each open frame points
                    // only at an ancestor, whose own parent's vector does not grow while it is
                    // open.
                    element = &parent.element->m_children.back();
                    elementLevels = parent.levels - 1;
                }
            }
            Frame frame;
            frame.element = element;
            frame.levels = elementLevels;
            bool empty = false;
            if (!startTag(frame, empty))
                return false;
            // A self-closing root finishes the document; a self-closing child needs no frame.
            if (empty)
                rootDone = open.empty();
            else
                open.push_back(frame);
        }
        return rootDone && open.empty();
    }

private:
    // One open element: where its content goes (null when unstored), its remaining depth, its name
    // as a pointer into the input for the end-tag check, and whether it has had text or children.
    struct Frame
    {
        VeskXmlElement *element = nullptr;
        int levels = 0;
        const char *name = nullptr;
        int nameSize = 0;
        bool hasText = false;
        bool hasChildren = false;
    };

    // Needs at least one name byte; it leaves m_p on the first byte after the name.
    bool skipName()
    {
        if (m_p == m_end || !isNameStart(static_cast<uchar>(*m_p)))
            return false;
        ++m_p;
        while (m_p < m_end && isNameChar(static_cast<uchar>(*m_p)))
            ++m_p;
        return true;
    }

    // Names and short values repeat (kinds, lengths, protocols, accounts): one string serves
    // them all.
    QString sharedValue(const char *value, int size)
    {
        // Longer values bypass the cache. fromLatin1 is exact because only ASCII reaches here:
        // name bytes are ASCII, and decode passes only plain runs.
        if (size > maxSharedValueSize)
            return QString::fromLatin1(value, size);
        // A quick mix of the length and the first and last bytes: a collision only costs a string.
        quint64 head = 0;
        quint64 tail = 0;
        if (size >= 8) {
            std::memcpy(&head, value, 8);
            std::memcpy(&tail, value + size - 8, 8);
        } else {
            // Under 8 bytes only head is used, zero-filled; from 8 to 16 bytes, head and tail
            // overlap and together cover every byte.
            std::memcpy(&head, value, size_t(size));
        }
        const quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ quint64(size);
        const uint hash = uint(mixed >> 32);
        // A collision overwrites the slot, evicting the previous value.
        SharedValue &slot = m_values[hash % sharedValueSlots];
        // The first and last eight bytes cover values of up to 16 bytes whole.
        if (slot.size == size && slot.head == head && slot.tail == tail
            && (size <= 16 || std::memcmp(slot.bytes + 8, value + 8, size_t(size - 16)) == 0))
            return slot.value;
        // The slot keeps a pointer into the input, so a later match can compare the middle bytes
        // of a value of 17 to 24 bytes.
        slot.bytes = value;
        slot.size = size;
        slot.head = head;
        slot.tail = tail;
        slot.value = QString::fromLatin1(value, size);
        return slot.value;
    }

    // The tag after its "<": name, attributes and ">" or "/>".
    bool startTag(Frame &frame, bool &empty)
    {
        // The element's name is converted now, while frame.name keeps the raw bytes for the
        // end-tag comparison.
        frame.name = m_p;
        if (!skipName())
            return false;
        frame.nameSize = int(m_p - frame.name);
        VeskXmlElement *element = frame.element;
        if (element) {
            element->m_null = false;
            element->m_name = sharedValue(frame.name, frame.nameSize);
        }
        // Attribute names seen so far in this tag, as pointers into the input; a duplicate fails.
        QVarLengthArray<QPair<const char *, int>, 8> names;
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '>' || c == '/') {
                // '/' must be followed directly by '>'; an empty element pushes no frame.
                if (c == '/') {
                    if (m_p + 1 >= m_end || m_p[1] != '>')
                        return false;
                    ++m_p;
                    empty = true;
                }
                ++m_p;
                return true;
            }
            // Exactly one space goes before each attribute: a tab, a newline or a second space
            // declines the tag.
            if (c != ' ')
                return false;
            ++m_p;
            const char *name = m_p;
            if (!skipName())
                return false;
            const int nameSize = int(m_p - name);
            if (names.size() >= maxPlainAttributes)
                return false;
            for (const auto &seen : qAsConst(names)) {
                if (seen.second == nameSize && std::memcmp(seen.first, name, nameSize) == 0)
                    return false;
            }
            names.append({name, nameSize});
            // Only ="value" in double quotes, with no spaces around '='.
            if (m_end - m_p < 2 || m_p[0] != '=' || m_p[1] != '"')
                return false;
            m_p += 2;
            const char *value = m_p;
            // The value ends at the next '"', so a raw '"' never occurs inside it; &quot; is
            // resolved by decode.
            m_p = static_cast<const char *>(std::memchr(m_p, '"', m_end - m_p));
            if (!m_p)
                return false;
            // Unstored elements decode into m_scratch, so a bad value still declines the document.
            QString *decoded = &m_scratch;
            if (element) {
                QVector<VeskXmlElement::Attribute> &attributes = element->m_attributes;
                // Most elements hold a few attributes: one allocation for them.
                if (attributes.isEmpty())
                    attributes.reserve(4);
                // The attribute is appended before its value is decoded; on failure, readPlain
                // resets the whole element anyway.
                attributes.append({sharedValue(name, nameSize), QString()});
                decoded = &attributes.last().value;
            }
            if (!decode(value, m_p, true, *decoded))
                return false;
            ++m_p;
        }
        // The input ended inside the tag.
        return false;
    }

    // A run of text between two tags, or after the root.
    bool text(const char *from, const char *to, Frame *frame)
    {
        // Runs made only of spaces, newlines and tabs are dropped, so indentation never counts as
        // text. A '\r' makes the run non-whitespace, and decode then declines it.
        bool whitespace = true;
        for (const char *q = from; q < to && whitespace; ++q)
            whitespace = *q == ' ' || *q == '\n' || *q == '\t';
        if (whitespace)
            return true;
        // Text beside child elements, or outside the root.
        if (!frame || frame->hasChildren)
            return false;
        // At most one text run can reach an element, since any tag inside would be a child, and a
        // child fails after text; assigning is therefore enough.
        frame->hasText = true;
        if (!frame->element)
            return decode(from, to, false, m_scratch);
        frame->element->m_hasText = true;
        return decode(from, to, false, frame->element->m_text);
    }

    // Text or an attribute value with its references resolved; false for anything the plain
    // form does not hold (raw "\r", raw controls in values, "]]>", other entities...).
    bool decode(const char *from, const char *to, bool attribute, QString &out)
    {
        // The first pass sorts bytes: plain ones are kept as they are, '&' and non-ASCII need the
        // second pass, and the rest decide whether the run is accepted.
        bool plain = true;
        for (const char *q = from; q < to; ++q) {
            const uchar c = static_cast<uchar>(*q);
            if (plainBytes.plain[c])
                continue;
            if (c == '&' || c >= 0x80)
                plain = false;
            else if (c == '<')
                return false;
            else if (c == '>') {
                // Text may hold '>' but not "]]>": "a]]>b" fails, while "a]>b" passes.
                if (q - from >= 2 && q[-1] == ']' && q[-2] == ']')
                    return false;
            } else if (attribute || (c != '\n' && c != '\t')) {
                // Raw tab and newline pass in text only; in attribute values, and for every other
                // control byte, the run is declined.
                return false;
            }
        }
        if (plain) {
            out = sharedValue(from, int(to - from));
            return true;
        }
        // resize(0) keeps the capacity for m_scratch's reuse. Output never has more UTF-16 units
        // than input bytes: a 4-byte UTF-8 sequence gives two, "&amp;" gives one.
        out.resize(0);
        out.reserve(int(to - from));
        for (const char *q = from; q < to;) {
            const uchar c = static_cast<uchar>(*q);
            if (c < 0x80 && c != '&') {
                out.append(QLatin1Char(char(c)));
                ++q;
                continue;
            }
            uint code = 0;
            if (c == '&') {
                if (!reference(q, to, code))
                    return false;
            } else if (!utf8(q, to, code)) {
                return false;
            }
            // Code points above U+FFFF become a surrogate pair: U+1F600 gives D83D DE00.
            if (code >= 0x10000) {
                out.append(QChar(QChar::highSurrogate(code)));
                out.append(QChar(QChar::lowSurrogate(code)));
            } else {
                out.append(QChar(ushort(code)));
            }
        }
        return true;
    }

    // "&...;" at q, moved past.
    static bool reference(const char *&q, const char *to, uint &code)
    {
        // The name runs to the next ';' within this run; "&amp" with no ';' fails.
        const char *semicolon = static_cast<const char *>(std::memchr(q, ';', to - q));
        if (!semicolon)
            return false;
        const QLatin1String name(q + 1, int(semicolon - q - 1));
        q = semicolon + 1;
        if (name == QLatin1String("lt"))
            code = '<';
        else if (name == QLatin1String("gt"))
            code = '>';
        else if (name == QLatin1String("amp"))
            code = '&';
        else if (name == QLatin1String("quot"))
            code = '"';
        else if (name == QLatin1String("apos"))
            code = '\'';
        else
            return characterReference(name, code);
        return true;
    }

    static bool characterReference(QLatin1String name, uint &code)
    {
        // Decimal "#60" or hex "#x3C"; only a lowercase 'x' marks hex, and "#" or "#x" alone
        // fails.
        if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
            return false;
        const bool hex = name.at(1) == QLatin1Char('x');
        const int first = hex ? 2 : 1;
        const int digits = name.size() - first;
        // With at most 8 digits, code fits in 32 bits: 8 hex digits reach at most 0xFFFFFFFF, and
        // anything past U+10FFFF then fails vesk_isXmlChar.
        if (digits < 1 || digits > 8)
            return false;
        code = 0;
        for (int i = first; i < name.size(); ++i) {
            const uchar c = static_cast<uchar>(name.at(i).toLatin1());
            const int digit = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (digit < 0)
                return false;
            code = code * (hex ? 16 : 10) + uint(digit);
        }
        // &#0;, surrogates such as &#xD800; and U+FFFE fail.
        return vesk_isXmlChar(code);
    }

    // One UTF-8 sequence at q, moved past; overlong forms, surrogates and non-characters
    // QXmlStreamReader refuses are declined.
    static bool utf8(const char *&q, const char *to, uint &code)
    {
        const uchar lead = static_cast<uchar>(*q);
        int more = 0;
        // The second byte's range rejects overlong forms (E0 needs A0 or more, F0 needs 90 or
        // more), surrogates (ED at most 9F) and code points past U+10FFFF (F4 at most 8F).
        uchar low = 0x80;
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // C0, C1, F5 to FF and stray continuation bytes fail.
            return false;
        }
        // The lead byte and its `more` continuation bytes must all lie inside the run.
        if (to - q <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const uchar c = static_cast<uchar>(q[i]);
            if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
                return false;
            // E2 82 AC: the lead gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C
            // = 0x20AC.
            code = (code << 6) | (c & 0x3F);
        }
        q += more + 1;
        // The byte ranges already exclude surrogates; this catches U+FFFE and U+FFFF.
        return vesk_isXmlChar(code);
    }

    static const int maxSharedValueSize = 24;
    static const int sharedValueSlots = 128;
    struct SharedValue
    {
        // bytes points into the input. Size -1 marks an unused slot, which no value matches.
        const char *bytes = nullptr;
        int size = -1;
        quint64 head = 0;
        quint64 tail = 0;
        QString value;
    };
    SharedValue m_values[sharedValueSlots];

    const char *m_p;
    const char *m_end;
    QString m_scratch;
};

// Linear scan; a missing name gives an empty, non-null string.
QString VeskXmlElement::getAttribute(const QString &name) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    return QLatin1String("");
}

bool VeskXmlElement::hasAttribute(const QString &name) const
{
    for (const Attribute &attribute : m_attributes) {
        if (attribute.name == name)
            return true;
    }
    return false;
}

// A missing name gives a static default element whose isNull() is true, so the reference is always
// valid.
const VeskXmlElement &VeskXmlElement::getChild(const QString &name) const
{
    static const VeskXmlElement none;
    for (const VeskXmlElement &child : m_children) {
        if (child.m_name == name)
            return child;
    }
    return none;
}

// m_hasText is compared too, so an element with no text differs from one with an empty text.
bool VeskXmlElement::operator==(const VeskXmlElement &other) const
{
    return m_null == other.m_null && m_hasText == other.m_hasText && m_name == other.m_name
        && m_attributes == other.m_attributes && m_text == other.m_text && m_children == other.m_children;
}

// levels falls by one per nesting, and at 0 children are skipped whole, so recursion goes at most
// levels + 1 deep.
void VeskXmlElement::read(QXmlStreamReader &reader, int levels)
{
    m_null = false;
    m_name = reader.qualifiedName().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    m_attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute &attribute : attributes)
        m_attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    // Later runs are joined only until the first child element; after that, only a first run is
    // taken: "a<b/>c" keeps "a", while "<b/>c" keeps "c".
    bool textOpen = true;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Nested end tags are consumed by the recursive calls or by skipCurrentElement. A reading
        // error ends the loop through atEnd(), leaving the element partly filled, and the error
        // stays in the reader.
        if (token == QXmlStreamReader::EndElement)
            return;
        if (token == QXmlStreamReader::StartElement) {
            textOpen = false;
            if (levels > 0) {
                m_children.emplace_back();
                m_children.back().read(reader, levels - 1);
            } else {
                reader.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            if (!m_hasText)
                m_text = reader.text().toString();
            else if (textOpen)
                m_text += reader.text();
            m_hasText = true;
        }
    }
}

bool VeskXmlElement::readPlain(const QByteArray &utf8, int levels)
{
    *this = VeskXmlElement();
    // The element is reset before reading so nothing from an earlier read mixes in, and again on
    // failure so that a declined document leaves a null element, not a partial one.
    VeskPlainXmlReader reader(utf8);
    if (reader.read(*this, levels))
        return true;
    *this = VeskXmlElement();
    return false;
}
