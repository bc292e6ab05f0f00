/*
 * Checks XML against VeskXmlLimits by running a state machine over it one unit at a time, without
 * building anything. scan feeds bytes or UTF-16 units to step, which tracks what kind of markup
 * each unit falls in and counts size, depth, elements, start-tag size and attributes. startTagUnit
 * handles the inside of start tags, and checkEncoding handles the encoding a declaration names.
 * The state and all counts persist between scan calls, so a document may arrive in pieces. The
 * first failure sticks until reset.
 */
#include "veskxmlscanner.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCodec>

namespace {
// Long enough for any real XML declaration.
const int maxDeclarationSize = 512;

QString tr(const char *text)
{
    return QCoreApplication::translate("translation", text);
}

// True when a positive limit is exceeded. With limit 256, a value of 256 passes and 257 fails; a
// limit of zero or less never fails.
bool passes(qint64 value, qint64 limit)
{
    return limit > 0 && value > limit;
}
} // namespace

VeskXmlScanner::VeskXmlScanner(const VeskXmlLimits &limits)
    : m_limits(limits)
{ }

// Keeps the limits and clears every count, the state and the error.
void VeskXmlScanner::reset()
{
    *this = VeskXmlScanner(m_limits);
}

qint64 VeskXmlScanner::scan(const char *data, qint64 size)
{
    // Read as unsigned so that bytes above 0x7f, such as those step tests at the first position,
    // compare by their value.
    return scanUnits(reinterpret_cast<const uchar *>(data), size, true);
}

qint64 VeskXmlScanner::scan(const QChar *data, qint64 size)
{
    return scanUnits(reinterpret_cast<const ushort *>(data), size, false);
}

template<typename Unit> qint64 VeskXmlScanner::scanUnits(const Unit *data, qint64 size, bool encoded)
{
    // Once a limit has been passed, every later piece is refused whole.
    if (isPastLimit())
        return 0;
    for (qint64 i = 0; i < size; ++i) {
        // Returns the index of the failing unit, which is also how many units before it passed.
        if (!step(data[i], encoded))
            return i;
    }
    return size;
}

bool VeskXmlScanner::fail(const char *what)
{
    // isPastLimit tests for a non-empty error, so the failure is remembered.
    m_error = tr(what);
    return false;
}

// Markup that the parsers would read in another unit width (UTF-16, UTF-32 or an EBCDIC
// code page) cannot be followed byte by byte.
bool VeskXmlScanner::checkEncoding(const QString &declaration)
{
    static const QRegularExpression encodingPattern(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encodingPattern.match(declaration);
    // With no encoding named, there is nothing to check.
    if (!match.hasMatch())
        return true;
    const QTextCodec *codec = QTextCodec::codecForName(match.captured(1).toLatin1());
    // An encoding the parsers do not know ends the document there.
    if (!codec)
        return true;
    static const QString markup = QStringLiteral("<>/?!='\"[]-& \t\r\nxmlns:abcdefghijklopqrstuvwyz0123456789");
    // The markup characters are encoded with the codec and compared with their Latin-1 bytes. Any
    // difference means the codec does not write them as single ASCII bytes, so the markup cannot
    // be followed byte by byte.
    return codec->fromUnicode(markup) == markup.toLatin1() || fail("Unsupported encoding");
}

bool VeskXmlScanner::startTagUnit(ushort c, ushort last)
{
    // Counts every unit of the tag. step starts the count at 1 for the '<', so after "<a" the size
    // is 2.
    if (passes(++m_tagSize, m_limits.maxStartTagSize))
        return fail("Start tag too large");
    // Inside a quoted value only the matching quote matters, so a '=' or '>' within it neither
    // counts nor ends the tag. In <a x="1>2">, only the last '>' closes the tag.
    if (m_state == StartTagQuoted) {
        if (c == m_quote)
            m_state = StartTag;
    } else if (c == '"' || c == '\'') {
        m_quote = c;
        m_state = StartTagQuoted;
    } else if (c == '=') {
        if (passes(++m_attributes, m_limits.maxAttributes))
            return fail("Too many attributes");
    } else if (c == '>') {
        // A '/' just before '>' closes an empty element, so the depth counted at its start is
        // given back.
        if (last == '/')
            --m_depth;
        m_state = Text;
    }
    return true;
}

bool VeskXmlScanner::step(ushort c, bool encoded)
{
    // maxSize counts units: bytes for encoded data and UTF-16 units for text.
    if (passes(++m_size, m_limits.maxSize))
        return fail("Document too large");
    // A byte order mark of UTF-16 or UTF-32, or markup in them.
    if (encoded && m_size == 1 && (c == 0x00 || c == 0xfe || c == 0xff))
        return fail("Unsupported encoding");
    // The two previous units are read before the shift, so the cases below compare c with what
    // came before it.
    const ushort beforeLast = m_beforeLast;
    const ushort last = m_last;
    m_beforeLast = m_last;
    m_last = c;

    switch (m_state) {
    case Text:
        if (c == '<')
            m_state = Open;
        return true;
    case Open:
        if (c == '/') {
            m_state = EndTag;
        } else if (c == '?') {
            m_state = Instruction;
            // An instruction before the root may be the declaration of the encoding.
            m_inDeclaration = encoded && m_elements == 0;
            m_declaration.clear();
        } else if (c == '!') {
            m_state = Bang;
            m_bang.clear();
        } else {
            // Any other unit after '<' starts an element, and that first unit already belongs to
            // the start tag.
            if (passes(++m_elements, m_limits.maxElements))
                return fail("Too many elements");
            if (passes(++m_depth, m_limits.maxDepth))
                return fail("Nested too deep");
            m_state = StartTag;
            m_tagSize = 1;
            m_attributes = 0;
            return startTagUnit(c, last);
        }
        return true;
    case StartTag:
    case StartTagQuoted:
        return startTagUnit(c, last);
    case EndTag:
        if (c == '>') {
            // qMax keeps the depth from going negative on an end tag that has no matching start.
            m_depth = qMax(0, m_depth - 1);
            m_state = Text;
        }
        return true;
    case Instruction:
        if (m_inDeclaration) {
            // The declaration is kept up to maxDeclarationSize units. Past that, a declaration
            // starting with "xml" is refused, and any other instruction simply stops being
            // collected.
            if (m_declaration.size() < maxDeclarationSize)
                m_declaration.append(QChar(c));
            else if (m_declaration.startsWith(QLatin1String("xml")))
                return fail("Declaration too large");
            else
                m_inDeclaration = false;
        }
        // An instruction ends at "?>", and only then is the collected declaration checked.
        if (last == '?' && c == '>') {
            m_state = Text;
            if (m_inDeclaration) {
                m_inDeclaration = false;
                return checkEncoding(m_declaration);
            }
        }
        return true;
    case Bang:
        // m_bang grows until it equals one of the three openers. While it is still a prefix of
        // one, the state stays Bang; once it can match none, everything up to the next '>' is
        // skipped.
        m_bang.append(QChar(c));
        if (m_bang == QLatin1String("--")) {
            m_state = Comment;
            // Clearing the last units keeps the opener's own characters from ending it. After
            // "<!--" both are '-', so a following '>' would otherwise close the comment at once.
            m_last = m_beforeLast = 0;
        } else if (m_bang == QLatin1String("[CDATA[")) {
            m_state = CData;
            m_last = m_beforeLast = 0;
        } else if (m_bang == QLatin1String("DOCTYPE")) {
            m_state = DocumentType;
        } else if (!QStringLiteral("--").startsWith(m_bang) && !QStringLiteral("[CDATA[").startsWith(m_bang)
                   && !QStringLiteral("DOCTYPE").startsWith(m_bang)) {
            // Not markup of a document; the parser stops at it.
            m_state = Declaration;
        }
        return true;
    case Comment:
        if (c == '>' && last == '-' && beforeLast == '-')
            m_state = Text;
        return true;
    case CData:
        if (c == '>' && last == ']' && beforeLast == ']')
            m_state = Text;
        return true;
    case DocumentType:
        // The internal subset is refused at its opening bracket, before any declaration inside it
        // is read.
        if (c == '[')
            return fail("Document type with declarations");
        // Quoted identifiers are skipped whole, so a '[' or '>' inside them is not taken as
        // markup.
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = DocumentTypeQuoted;
        } else if (c == '>') {
            m_state = Text;
        }
        return true;
    case DocumentTypeQuoted:
        if (c == m_quote)
            m_state = DocumentType;
        return true;
    case Declaration:
        if (c == '>')
            m_state = Text;
        return true;
    }
    return true;
}
