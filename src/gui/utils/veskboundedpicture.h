#pragma once

#include "vesk_gui_utils_export.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QIODevice;

// Pictures that came from outside: contacts' avatars, received and downloaded pictures.
// The declared size is read first and a picture above VeskPictureBound's maxPixels is never
// decoded: it reads as no picture (null), with one log line. Where the picture is shown
// smaller than it is, it is scaled down while it is read.
class VESK_GUI_UTILS_EXPORT VeskBoundedPicture
{
public:
    VeskBoundedPicture() = delete;

    // The picture, or null when it is none, declares no size or declares more than
    // maxPixels. A valid `shown` size is the box it is shown in: a larger picture is read
    // already scaled to fill it by `mode` (never scaled up).
    static QImage read(const QString &path, const QSize &shown = QSize(),
                       Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // The same from a device; `format` receives the picture's format name in lower case.
    static QImage read(QIODevice *device, const QSize &shown = QSize(), Qt::AspectRatioMode mode = Qt::KeepAspectRatio,
                       QByteArray *format = nullptr);
    static QImage fromData(const QByteArray &bytes, const QSize &shown = QSize(),
                           Qt::AspectRatioMode mode = Qt::KeepAspectRatio, QByteArray *format = nullptr);
    static QPixmap pixmap(const QString &path, const QSize &shown = QSize(),
                          Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
    // True when the bytes decode as a picture within maxPixels, for a picture that is kept
    // to be shown later; it is decoded small, never whole.
    static bool isShowable(const QByteArray &bytes, QByteArray *format = nullptr);
    // True when the file is a picture that declares a size within maxPixels, for a view
    // that decodes it itself (a page, rich text); only its header is read.
    static bool isWithinBound(const QString &path);

    // A picture made to fit in maxBytes for a server that takes no more: the bytes
    // themselves when they fit (`format` then names what their header tells, if anything),
    // otherwise the picture scaled down step by step and encoded again (in its own format
    // where it can be written, else PNG). Empty when bytes that do not fit are no picture
    // within maxPixels, or no size of it fits.
    static QByteArray fitted(const QByteArray &bytes, qint64 maxBytes, QByteArray *format = nullptr);
};
