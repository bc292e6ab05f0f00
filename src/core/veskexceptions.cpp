/*
 * Each public builder translates its message through the "translation" context when the error is
 * built, fills in its arguments, and hands the result to makeError, which prefixes the place and
 * converts it for std::runtime_error.
 */
#include "veskexceptions.h"

#include <QCoreApplication>

namespace {

std::runtime_error makeError(const QString &place, const QString &message)
{
    // runtime_error takes narrow text, so the joined QString is carried as UTF-8 bytes, and what()
    // must be decoded as UTF-8.
    return std::runtime_error((place + QLatin1String(": ") + message).toUtf8().toStdString());
}

} // namespace

std::runtime_error vesk_oom(const QString &place)
{
    return makeError(place, QCoreApplication::translate("translation", "out of memory",
                                                        "throwing out of memory exception"));
}

std::runtime_error vesk_conversion(const QString &place, const QString &from, const QString &to)
{
    // The two-argument arg fills %1 and %2 in one pass, so a "%" inside a type name is not
    // substituted a second time.
    return makeError(place, QCoreApplication::translate("translation", "invalid conversion from %1 to %2",
                                                        "throwing conversion error exception")
                                .arg(from, to));
}

std::runtime_error vesk_unsupported(const QString &place, const QString &type)
{
    // The misspelling is the catalogue's source text; translations key on it.
    return makeError(place, QCoreApplication::translate("translation", "unsuporrted type %1",
                                                        "throwing unsupported type exception")
                                .arg(type));
}

std::runtime_error vesk_invalid_value(const QString &place, int argument, const QString &value)
{
    // The argument index becomes text first so that the same one-pass two-argument form can be
    // used.
    return makeError(place, QCoreApplication::translate("translation", "argument %1 has invalid value: %2",
                                                        "throwing invalid value exception")
                                .arg(QString::number(argument), value));
}
