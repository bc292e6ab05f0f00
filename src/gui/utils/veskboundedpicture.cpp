/*
 * Reads pictures from outside through QImageReader, so the declared size is checked against
 * VeskPictureBound before any pixel is decoded. read, fromData, pixmap and isShowable all end in
 * readFrom, which refuses oversize pictures and can ask the reader to decode straight at a smaller
 * size. isWithinBound stops after the header. fitted re-encodes at shrinking sizes until the bytes
 * fit a limit.
 */
#include "veskboundedpicture.h"

#include "veskpicturebound.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVeskPicture, "vesk.gui.picture")

namespace {

// The smallest edge a picture is scaled down to when it must fit in a number of bytes.
const int minFittedEdge = 16;
// Pictures only checked are read scaled down to this edge.
const int checkedEdge = 64;
QImage readFrom(QImageReader &reader, const QString &path, const QSize &shown, Qt::AspectRatioMode mode,
                QByteArray *format)
{
    // The size comes from the header before read(), so a refused picture is never decoded. The
    // format is taken first, so the caller learns it even for a refused picture.
    const QSize size = reader.size();
    if (format)
        *format = reader.format().toLower();
    if (!size.isValid() || VeskPictureBound::refuses(size, path))
        return QImage();
    if (shown.isValid() && !shown.isEmpty()) {
        const QSize target = size.scaled(shown, mode);
        // The picture is scaled only when the target is smaller in both edges. A 4000x3000 picture
        // in a 400x400 box with KeepAspectRatio reads as 400x300. A 300x200 picture gives 400x267,
        // which is larger, so it is read whole and never enlarged.
        if (target.width() < size.width() && target.height() < size.height() && !target.isEmpty())
            reader.setScaledSize(target);
    }
    return reader.read();
}

} // namespace

QImage VeskBoundedPicture::read(const QString &path, const QSize &shown, Qt::AspectRatioMode mode)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    return readFrom(reader, path, shown, mode, nullptr);
}

QImage VeskBoundedPicture::read(QIODevice *device, const QSize &shown, Qt::AspectRatioMode mode, QByteArray *format)
{
    QImageReader reader(device);
    return readFrom(reader, QString(), shown, mode, format);
}

QImage VeskBoundedPicture::fromData(const QByteArray &bytes, const QSize &shown, Qt::AspectRatioMode mode,
                                    QByteArray *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, shown, mode, format);
}

QPixmap VeskBoundedPicture::pixmap(const QString &path, const QSize &shown, Qt::AspectRatioMode mode)
{
    return QPixmap::fromImage(read(path, shown, mode));
}

bool VeskBoundedPicture::isShowable(const QByteArray &bytes, QByteArray *format)
{
    // Decoding into a 64-pixel box proves the data decodes without the cost of the full picture.
    return !fromData(bytes, QSize(checkedEdge, checkedEdge), Qt::KeepAspectRatio, format).isNull();
}

bool VeskBoundedPicture::isWithinBound(const QString &path)
{
    if (path.isEmpty())
        return false;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || VeskPictureBound::refuses(size, path))
        return false;
    // canRead only checks that a handler for the format exists; no pixels are decoded.
    return reader.canRead();
}

QByteArray VeskBoundedPicture::fitted(const QByteArray &bytes, qint64 maxBytes, QByteArray *format)
{
    // Bytes already within the limit are returned without being decoded. The format then comes
    // from the header alone and is empty when the header is not recognised.
    if (bytes.size() <= maxBytes) {
        if (format) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            *format = QImageReader::imageFormat(&buffer).toLower();
        }
        return bytes;
    }
    QByteArray own;
    // The picture is decoded at full size, after the same pixel bound check.
    QImage image = fromData(bytes, QSize(), Qt::KeepAspectRatio, &own);
    if (image.isNull())
        return QByteArray();
    const QByteArray written = QImageWriter::supportedImageFormats().contains(own) ? own : QByteArrayLiteral("png");
    // Each step keeps three quarters of the edges, about half the pixels.
    for (;;) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, written.constData()))
            break;
        if (encoded.size() <= maxBytes) {
            if (format)
                *format = written;
            return encoded;
        }
        // Example: 1000x800 becomes 750x600, then 563x450, with rounding. The loop ends when
        // either edge would drop below 16, or when saving fails.
        const QSize smaller = image.size() * 3 / 4;
        if (smaller.width() < minFittedEdge || smaller.height() < minFittedEdge)
            break;
        // Each step scales the previous result, and both edges shrink by the same factor, so the
        // ratio holds up to rounding.
        image = image.scaled(smaller, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    qCWarning(lcVeskPicture) << "picture not sent: no size of it fits in" << maxBytes << "bytes";
    return QByteArray();
}
