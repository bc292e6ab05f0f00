/*
 * Checks a bus argument list against an expected shape before a receiver reads it by position, and
 * logs any mismatch with every held type listed.
 */
#include "veskargfit.h"

#include <QDebug>
#include <QStringList>

bool vesk_argsFit(const char *receiver, const QList<VeskArg> &args, std::initializer_list<VeskArg::Type> types)
{
    // A list shorter than the types fails here, so the loop never runs and never indexes past the
    // end.
    bool fits = args.size() >= int(types.size());
    int index = 0;
    for (auto type = types.begin(); fits && type != types.end(); ++type, ++index) {
        const VeskArg::Type held = args.at(index).getType();
        // For types {String, Undefined}, the list (String, Int) fits and the list (String, None)
        // does not.
        fits = *type == VeskArg::Undefined ? held != VeskArg::None : held == *type;
    }
    if (!fits) {
        QStringList held;
        for (const VeskArg &arg : args)
            held << VeskArg::typeName(arg.getType());
        qDebug().noquote() << receiver
                           << "ignored an argument list that does not fit: (" + held.join(QLatin1String(", "))
                + QLatin1Char(')');
    }
    return fits;
}
