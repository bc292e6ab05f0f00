#pragma once

#include "vesk_core_export.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// The bound on pictures that come from outside: contacts' avatars, received and downloaded
// pictures. Decoding costs four bytes a pixel whatever the file's size, and a file of a few
// kilobytes may declare a picture of gigabytes, so a picture that declares more than
// maxPixels is never decoded. Only headers are read here: the protocols judge what they
// keep with it, and the views (VeskBoundedPicture) what they decode.
class VESK_CORE_EXPORT VeskPictureBound
{
public:
    VeskPictureBound() = delete;

    static constexpr qint64 maxPixels = 25000000;

    // True when the declared size is valid and above maxPixels; the refusal is logged, once
    // for each file path given (views read the same file at every paint).
    static bool refuses(const QSize &declared, const QString &path = QString());

    // True when the bytes are a picture whose header declares more than maxPixels, for a
    // picture that comes in to be kept (a contact's avatar): such a one is not stored, so
    // that no view shows it, bounded or not. Bytes that declare no size are not judged.
    // A refused picture is remembered for the session under the name it was announced by
    // (its digest, its address), when one is given.
    static bool declaresTooMany(const QByteArray &bytes, const QString &announcedAs = QString());
    // True when a picture announced under this name was refused this session: announced
    // again, it is not fetched again.
    static bool wasRefused(const QString &announcedAs);
};
