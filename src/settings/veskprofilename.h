#pragma once

#include <QString>

// Whether a name may become a profile folder inside the profiles folder. Header-only, so
// that programs which link none of the system's libraries (the crash-report uploader)
// apply the same rule.
inline bool vesk_isValidProfileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
