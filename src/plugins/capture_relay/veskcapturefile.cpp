/*
 * Writes a picture into a uniquely named file that outlives its QTemporaryFile object, so the path
 * can be returned. On any failure the file is removed and the reason goes to `error`.
 */
#include "veskcapturefile.h"

#include <QImage>
#include <QTemporaryFile>

QString vesk_saveCapture(const QString &folder, const QImage &image, const QString &format, int quality, QString *error)
{
    QTemporaryFile file(folder + QStringLiteral("/imageXXXXXX.") + format);
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = file.errorString();
        return QString();
    }
    // The flush counts toward success, so bytes still buffered that fail to reach the file count
    // as a failed write.
    const bool saved = image.save(&file, format.toLatin1().constData(), quality) && file.flush();
    file.close();
    if (!saved || file.error() != QFileDevice::NoError) {
        *error = saved ? file.errorString() : QStringLiteral("the picture cannot be written as %1").arg(format);
        file.remove();
        return QString();
    }
    return file.fileName();
}
