// The check of settings files for values that only damage or tampering can have put there.
#include "vesksettingsmanager_p.h"

#include "veskformat.h"
#include "veskprivatefiles.h"

#include <QFile>
#include <QMetaType>

#include <cstring>

namespace {

// The kinds of value that the settings store writes in the stored form of a QVariant (or
// that Qt itself writes so for a plain value); nothing of a GUI type.
bool isStoredType(quint32 type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// Whether one list element of a value, unescaped, is a stored variant of a kind not
// written here.
bool isForeignVariant(QByteArray element)
{
    element = element.trimmed();
    static const QByteArray variant("@Variant(");
    if (!element.startsWith(variant))
        return false;
    if (element.size() < variant.size() + 4)
        return true;
    const auto byte = [&](int i) { return quint32(uchar(element.at(variant.size() + i))); };
    // Text that is not ASCII may read as other bytes to QSettings: not a kind written here.
    if ((byte(0) | byte(1) | byte(2) | byte(3)) & 0x80)
        return true;
    const quint32 type = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (!isStoredType(type))
        return true;
    // Qt's reader allocates what a text, byte array or list announces before reading it:
    // an announcement longer than the bytes that follow is damage.
    // QSettings streams values in the Qt 4.0 format: the type, then the value (no null flag).
    const QByteArray payload = element.mid(variant.size() + 4);
    int at = 0;
    const auto fits = [&](quint32 size) { return size <= quint32(payload.size() - at); };
    const auto u32 = [&](quint32 *out) {
        if (!fits(4))
            return false;
        *out = quint32(uchar(payload.at(at))) << 24 | quint32(uchar(payload.at(at + 1))) << 16
            | quint32(uchar(payload.at(at + 2))) << 8 | quint32(uchar(payload.at(at + 3)));
        at += 4;
        return true;
    };
    const auto block = [&] {
        quint32 size = 0;
        if (!u32(&size))
            return false;
        if (size == 0xffffffffu)
            return true;
        if (!fits(size))
            return false;
        at += int(size);
        return true;
    };
    switch (type) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return !block();
    case QMetaType::QStringList: {
        quint32 count = 0;
        if (!u32(&count) || !fits(count) || count > quint32(payload.size()) / 4)
            return true;
        for (quint32 i = 0; i < count; ++i) {
            if (!block())
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The value of one line unescaped as the INI reader of QSettings does, element by element.
bool holdsForeignVariant(const QByteArray &value)
{
    QByteArray element;
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            if (isForeignVariant(element))
                return true;
            element.clear();
        } else if (c != '\\' || i + 1 >= value.size()) {
            element += c;
        } else {
            const char escaped = value.at(++i);
            static const char plain[] = "abfnrtv\"?'\\";
            static const char meant[] = "\a\b\f\n\r\t\v\"?'\\";
            const char *found = escaped ? std::strchr(plain, escaped) : nullptr;
            if (found) {
                element += meant[found - plain];
            } else if (escaped == 'x') {
                // An escape without digits gives nothing; a character past Latin-1 reads as "?".
                bool digits = false;
                quint64 code = 0;
                while (i + 1 < value.size() && hexDigitValue(uchar(value.at(i + 1))) >= 0) {
                    code = qMin<quint64>((code << 4) + uint(hexDigitValue(uchar(value.at(++i)))), 0x10000);
                    digits = true;
                }
                if (digits)
                    element += code > 0xff ? '?' : char(code);
            } else if (escaped >= '0' && escaped <= '7') {
                quint64 code = quint64(escaped - '0');
                while (i + 1 < value.size() && value.at(i + 1) >= '0' && value.at(i + 1) <= '7')
                    code = qMin<quint64>((code << 3) + uint(value.at(++i) - '0'), 0x10000);
                element += code > 0xff ? '?' : char(code);
            }
            // Any other escaped character, a line break included, is dropped.
        }
    }
    return isForeignVariant(element);
}

} // namespace

bool VeskSettingsManagerPrivate::checkSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray content = file.readAll();
    file.close();
    // Lines, where a backslash before a line break carries the line on.
    bool foreign = false;
    int start = 0;
    for (int i = 0; i <= content.size() && !foreign; ++i) {
        if (i < content.size() && content.at(i) == '\\') {
            ++i;
            continue;
        }
        if (i < content.size() && content.at(i) != '\n' && content.at(i) != '\r')
            continue;
        const QByteArray line = content.mid(start, i - start).trimmed();
        start = i + 1;
        const int equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('[') && !line.startsWith(';') && !line.startsWith('#'))
            foreign = holdsForeignVariant(line.mid(equals + 1));
    }
    if (!foreign)
        return true;
    // QSettings would make any kind of object of such a value, and the readers of some
    // crash on damaged data. The file is kept aside for the user, and reading starts over.
    const QString aside = path + QStringLiteral(".damaged");
    qCWarning(lcVeskSettings) << path << "holds values this program never writes: it is damaged, moved to" << aside;
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        QFile::remove(path);
    return false;
}
