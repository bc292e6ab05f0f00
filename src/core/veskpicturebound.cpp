#include "veskpicturebound.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(lcVeskPictureBound, "vesk.picture")

namespace {

// The set is emptied when it is full: a refused file is then logged once more.
const int maxLoggedFiles = 256;

struct Remembered
{
    QMutex lock;
    QSet<QString> loggedFiles;
};

// Never destroyed: a picture may be judged while statics go at exit.
Remembered &remembered()
{
    static auto *sets = new Remembered;
    return *sets;
}

template<typename T> void insertBounded(QSet<T> &set, const T &value, int most)
{
    if (set.size() >= most)
        set.clear();
    set.insert(value);
}

} // namespace

bool VeskPictureBound::refuses(const QSize &declared, const QString &path)
{
    if (!declared.isValid() || qint64(declared.width()) * declared.height() <= maxPixels)
        return false;
    if (!path.isEmpty()) {
        Remembered &sets = remembered();
        const QMutexLocker locker(&sets.lock);
        if (sets.loggedFiles.contains(path))
            return true;
        insertBounded(sets.loggedFiles, path, maxLoggedFiles);
    }
    qCWarning(lcVeskPictureBound) << "picture refused: it declares" << declared.width() << "x" << declared.height()
                                  << "pixels";
    return true;
}

bool VeskPictureBound::declaresTooMany(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return refuses(reader.size());
}
