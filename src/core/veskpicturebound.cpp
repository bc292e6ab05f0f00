#include "veskpicturebound.h"

#include "veskdigest.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(lcVeskPictureBound, "vesk.picture")

namespace {

// Each set is emptied when it is full: a refused file is then logged once more, a refused
// announcement fetched once more.
const int maxLoggedFiles = 256;
const int maxRefusedNames = 4096;

// Names come from outside and may be long: each is kept as a digest of a fixed size.
QString nameKey(const QString &name)
{
    return getArrayMd5(name.toUtf8());
}

struct Remembered
{
    QMutex lock;
    QSet<QString> loggedFiles;
    QSet<QString> refusedNames;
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

bool VeskPictureBound::declaresTooMany(const QByteArray &bytes, const QString &announcedAs)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!refuses(reader.size()))
        return false;
    if (!announcedAs.isEmpty()) {
        Remembered &sets = remembered();
        const QMutexLocker locker(&sets.lock);
        insertBounded(sets.refusedNames, nameKey(announcedAs), maxRefusedNames);
    }
    return true;
}

bool VeskPictureBound::wasRefused(const QString &announcedAs)
{
    if (announcedAs.isEmpty())
        return false;
    Remembered &sets = remembered();
    const QMutexLocker locker(&sets.lock);
    return sets.refusedNames.contains(nameKey(announcedAs));
}
