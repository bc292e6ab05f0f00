#include "veskfuzz.h"

#include "veskdataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace {
std::unique_ptr<VeskDataRoot> root;  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
int argumentCount = 1;
char programName[] = "vesk_fuzz";
char *arguments[] = {programName, nullptr};
} // namespace

void vesk_fuzzInit()
{
    if (root)
        return;
    root = std::make_unique<VeskDataRoot>();
    // Never deleted: the targets' singletons live on to the end of the process, and some
    // of them would outlive the application object.
    new QCoreApplication(argumentCount, arguments);
}

QString vesk_fuzzFile(const uint8_t *data, size_t size, const QString &folder)
{
    static quint64 counter = 0;
    vesk_fuzzInit();
    const QString dir = folder.isEmpty() ? root->path() : folder;
    QDir().mkpath(dir);
    const QString path = QStringLiteral("%1/fuzz-%2").arg(dir).arg(++counter);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}
