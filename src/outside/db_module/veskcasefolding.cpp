#include "veskcasefolding.h"

#include <QChar>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace VeskDatabase {

namespace {

// The folds of the Basic Multilingual Plane, looked up for every character a search reads
// (no character of it folds to one beyond it), and the characters that share a fold.
struct FoldTables
{
    std::vector<quint16> basic;
    QHash<uint, QVector<uint>> shared; // by fold, the fold first
};

const FoldTables &foldTables()
{
    static const FoldTables tables = [] {
        FoldTables made;
        made.basic.resize(0x10000);
        for (uint code = 0; code <= QChar::LastValidCodePoint; ++code) {
            const uint folded = QChar::toCaseFolded(code);
            if (code < 0x10000)
                made.basic[code] = quint16(folded);
            if (folded == code)
                continue;
            QVector<uint> &members = made.shared[folded];
            if (members.isEmpty())
                members.append(folded);
            members.append(code);
        }
        return made;
    }();
    return tables;
}

inline uint foldWith(const quint16 *basic, uint code)
{
    return code < 0x10000 ? basic[code] : QChar::toCaseFolded(code);
}

// The code point of the well-formed UTF-8 sequence at text (shortest form, no surrogate,
// at most U+10FFFF) and its length in bytes; length 0 when the bytes there are none.
inline uint readWellFormed(const unsigned char *text, const unsigned char *end, int *length)
{
    const unsigned char lead = text[0];
    const int bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    *length = 0;
    if (bytes == 0 || lead >= 0xF5 || end - text < bytes)
        return 0;
    uint code = lead & (0x7F >> bytes);
    for (int k = 1; k < bytes; ++k) {
        if ((text[k] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (text[k] & 0x3F);
    }
    static const uint shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[bytes] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return 0;
    *length = bytes;
    return code;
}

// Writes the code point as UTF-8; the bytes written.
int putUtf8(unsigned char *out, uint code)
{
    if (code < 0x80) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | code >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | code >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | code >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

// casefold(text): the text folded. Bytes that are no UTF-8 stay as they are.
void caseFold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = sqlite3_value_text(arguments[0]);
    const int size = sqlite3_value_bytes(arguments[0]);
    // ASCII folds to ASCII, and no other character of two bytes or more takes more than
    // four: twice the size always holds the result.
    auto *out = text ? static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(size) * 2 + 1)) : nullptr;
    if (!out) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const quint16 *basic = foldTables().basic.data();
    const unsigned char *end = text + size;
    int length = 0;
    for (const unsigned char *at = text; at < end;) {
        int bytes = 0;
        const uint code = *at < 0x80 ? *at : readWellFormed(at, end, &bytes);
        if (*at < 0x80) {
            out[length++] = static_cast<unsigned char>(foldWith(basic, code));
            ++at;
        } else if (bytes == 0) {
            out[length++] = *at++;
        } else {
            length += putUtf8(out + length, foldWith(basic, code));
            at += bytes;
        }
    }
    sqlite3_result_text64(context, reinterpret_cast<const char *>(out), sqlite3_uint64(length), sqlite3_free,
                          SQLITE_UTF8);
}

// What LIKE reads, one character at a time, from the result of casefold() on a text,
// taken from the unfolded text itself. LIKE (sqlite3Utf8Read) reads a byte from 0xC0 on
// together with every continuation byte after it, and a continuation byte on its own as
// itself, and reads the impossible values as U+FFFD; casefold() folds well-formed
// sequences only and copies every other byte. The text ends at its NUL, as for LIKE.
class FoldedReader
{
public:
    FoldedReader(const unsigned char *text, const unsigned char *end, const quint16 *basic)
        : m_at(text)
        , m_end(end)
        , m_basic(basic)
    { }

    const unsigned char *position() const { return m_at; }
    void moveTo(const unsigned char *at) { m_at = at; }
    bool atEnd() const { return m_at == m_end || *m_at == 0; }

    // The next character, or 0 at the end.
    uint next()
    {
        if (atEnd())
            return 0;
        const unsigned char lead = *m_at;
        if (lead < 0x80) {
            ++m_at;
            return lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead;
        }
        int bytes = 0;
        const uint code = readWellFormed(m_at, m_end, &bytes);
        uint read = 0;
        if (bytes) {
            m_at += bytes;
            read = foldWith(m_basic, code);
            // Folded to ASCII: the continuation bytes after it are characters of their own.
            if (read < 0x80)
                return read;
        } else {
            ++m_at;
            if (lead < 0xC0)
                return lead;
            static const unsigned char leadBits[64] = {
                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
                0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
            };
            read = leadBits[lead - 0xC0];
        }
        while (m_at != m_end && (*m_at & 0xC0) == 0x80)
            read = (read << 6) + (*m_at++ & 0x3F);
        if (read < 0x80 || (read & 0xFFFFF800) == 0xD800 || (read & 0xFFFFFFFE) == 0xFFFE)
            read = 0xFFFD;
        return read;
    }

private:
    const unsigned char *m_at;
    const unsigned char *m_end;
    const quint16 *m_basic;
};

// A pattern of foldedlike(), read once per statement.
struct FoldedPattern
{
    std::vector<uint> characters;
    // Per ASCII character: the bytes that can start a text character read as it (the
    // letter in either case, the lead bytes of the other characters that fold to it).
    QHash<uint, QByteArray> startBytes;
    bool tooLong = false;
};

FoldedPattern *readPattern(sqlite3_context *context, sqlite3_value *value)
{
    auto pattern = std::make_unique<FoldedPattern>();
    const auto *text = sqlite3_value_text(value);
    if (!text)
        return nullptr;
    const int size = sqlite3_value_bytes(value);
    const FoldTables &tables = foldTables();
    const unsigned char *end = text + size;
    // LIKE refuses a pattern longer than the limit: so does this, measured as casefold()
    // writes it.
    qint64 foldedBytes = 0;
    unsigned char scratch[4];
    for (const unsigned char *at = text; at < end;) {
        int bytes = 0;
        const uint code = *at < 0x80 ? *at : readWellFormed(at, end, &bytes);
        foldedBytes += *at < 0x80 || bytes == 0 ? 1 : putUtf8(scratch, foldWith(tables.basic.data(), code));
        at += bytes ? bytes : 1;
    }
    pattern->tooLong =
        foldedBytes > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    FoldedReader reader(text, end, tables.basic.data());
    for (uint c = reader.next(); c != 0; c = reader.next()) {
        pattern->characters.push_back(c);
        if (c >= 0x80 || pattern->startBytes.contains(c))
            continue;
        QByteArray starts(1, char(c));
        if (c >= 'a' && c <= 'z')
            starts += char(c - ('a' - 'A'));
        const QVector<uint> variants = tables.shared.value(c);
        for (const uint other : variants) {
            if (other >= 0x80) {
                putUtf8(scratch, other);
                starts += char(scratch[0]);
            }
        }
        pattern->startBytes.insert(c, starts);
    }
    return pattern.release();
}

enum class Comparison { Match, NoMatch, NoMatchAfterWildcard };

// SQLite's LIKE (patternCompare, without an escape character) over the folded texts: "%"
// any characters, "_" one. When the characters after a "%" occur nowhere in the rest of
// the text, no other way through the pattern can match either, which keeps the work
// proportional to the text times the pattern.
Comparison compare(const FoldedPattern &pattern, std::size_t first, FoldedReader text)
{
    const std::vector<uint> &characters = pattern.characters;
    for (std::size_t i = first; i < characters.size(); ++i) {
        uint c = characters[i];
        if (c == '%') {
            for (++i; i < characters.size() && (characters[i] == '%' || characters[i] == '_'); ++i) {
                if (characters[i] == '_' && text.next() == 0)
                    return Comparison::NoMatchAfterWildcard;
            }
            if (i == characters.size())
                return Comparison::Match;
            c = characters[i];
            // An ASCII character: the bytes that cannot start it are passed over at once.
            const QByteArray starts = c < 0x80 ? pattern.startBytes.value(c) : QByteArray();
            for (;;) {
                if (!starts.isEmpty()) {
                    const auto *at = text.position();
                    at += std::strcspn(reinterpret_cast<const char *>(at), starts.constData());
                    text.moveTo(at);
                }
                const uint read = text.next();
                if (read == 0)
                    return Comparison::NoMatchAfterWildcard;
                if (read != c)
                    continue;
                const Comparison rest = compare(pattern, i + 1, text);
                if (rest != Comparison::NoMatch)
                    return rest;
            }
        }
        const uint read = text.next();
        if (read == c || (c == '_' && read != 0))
            continue;
        return Comparison::NoMatch;
    }
    return text.atEnd() ? Comparison::Match : Comparison::NoMatch;
}

void foldedLike(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto *pattern = static_cast<FoldedPattern *>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<FoldedPattern> made;
    if (!pattern) {
        made.reset(readPattern(context, arguments[0]));
        pattern = made.get();
    }
    const auto *text = sqlite3_value_text(arguments[1]);
    if (!pattern || (!text && sqlite3_value_type(arguments[1]) != SQLITE_NULL)) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // In LIKE's order: a pattern too long fails even beside a NULL text.
    if (pattern->tooLong) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    } else if (!text) {
        sqlite3_result_null(context);
    } else {
        const FoldedReader reader(text, text + sqlite3_value_bytes(arguments[1]), foldTables().basic.data());
        sqlite3_result_int(context, compare(*pattern, 0, reader) == Comparison::Match);
    }
    // Kept for the statement's next rows; SQLite may drop it at once, so it is handed over last.
    if (made)
        sqlite3_set_auxdata(context, 0, made.release(), [](void *data) { delete static_cast<FoldedPattern *>(data); });
}

} // namespace

uint VeskCaseFolding::fold(uint code)
{
    return foldWith(foldTables().basic.data(), code);
}

QVector<uint> VeskCaseFolding::variants(uint code)
{
    const QVector<uint> members = foldTables().shared.value(fold(code));
    return members.isEmpty() ? QVector<uint> {code} : members;
}

QVector<uint> VeskCaseFolding::charactersWithVariants()
{
    QVector<uint> characters;
    for (const QVector<uint> &members : foldTables().shared)
        characters += members;
    std::sort(characters.begin(), characters.end());
    return characters;
}

bool VeskCaseFolding::install(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(db, "casefold", 1, flags, nullptr, caseFold, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "foldedlike", 2, flags, nullptr, foldedLike, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace VeskDatabase
