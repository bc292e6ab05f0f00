#pragma once

#include "vesk_xml_export.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

// Limits on one XML document (or one stanza of a stream), so that text from outside cannot
// make a parser recurse, allocate or compute without bound. Zero or less: no limit.
struct VeskXmlLimits
{
    // In characters for text, in bytes for encoded data.
    qint64 maxSize = -1;
    int maxDepth = 256;
    int maxStartTagSize = 64 * 1024;
    int maxAttributes = 256;
    int maxElements = 100000;
};

// Follows the markup of a document piece by piece, ahead of the real parser, and stops it
// at the first character that passes a limit, before any parser has spent time or memory
// on it. A document type with declarations of its own is refused too: its entities would
// expand past every limit. Encoded data must use an encoding in which markup is ASCII
// (UTF-8, the ISO-8859 family...); others are refused, as the markup cannot be followed.
class VESK_XML_EXPORT VeskXmlScanner
{
public:
    explicit VeskXmlScanner(const VeskXmlLimits &limits = VeskXmlLimits());

    // How much of the piece stays within the limits: all of it, or what comes before the
    // first unit past one. Once past a limit, nothing is.
    qint64 scan(const char *data, qint64 size);
    qint64 scan(const QChar *data, qint64 size);

    bool isPastLimit() const { return !m_error.isEmpty(); }
    // Which limit was passed; empty while none.
    QString errorString() const { return m_error; }
    // Starts over with a new document.
    void reset();

private:
    enum State {
        Text,
        Open,
        StartTag,
        StartTagQuoted,
        EndTag,
        Instruction,
        Bang,
        Comment,
        CData,
        DocumentType,
        DocumentTypeQuoted,
        Declaration
    };

    template<typename Unit> qint64 scanUnits(const Unit *data, qint64 size, bool encoded);
    bool step(ushort c, bool encoded);
    bool startTagUnit(ushort c, ushort last);
    bool fail(const char *what);
    bool checkEncoding(const QString &declaration);

    VeskXmlLimits m_limits;
    State m_state = Text;
    qint64 m_size = 0;
    int m_depth = 0;
    int m_elements = 0;
    int m_tagSize = 0;
    int m_attributes = 0;
    ushort m_quote = 0;
    // The last two units, for the terminators of comments, sections and instructions.
    ushort m_last = 0;
    ushort m_beforeLast = 0;
    // What follows "<!" until it tells a comment, a section or a document type.
    QString m_bang;
    // The XML declaration of encoded data, to check the encoding it names.
    QString m_declaration;
    bool m_inDeclaration = false;
    QString m_error;
};
