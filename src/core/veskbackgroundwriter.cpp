/*
 * Writes or deletes files on a single worker thread fed from a queue. replace and remove pass
 * through Private::hand, which starts the thread on first use and merges jobs for the same path
 * under the mutex. run swaps the whole queue out, performs the jobs with the mutex released, then
 * wakes waitForDone through settled. The destructor sets ending and joins, and run returns only
 * once the queue is empty, so everything handed over is performed first.
 */
#include "veskbackgroundwriter.h"

#include "veskfilesystem.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The file's new contents; none: the file goes.
using Job = std::pair<QString, std::optional<QByteArray>>;

void perform(const Job &job)
{
    const QString &path = job.first;
    QString error;
    // With bytes the file is written; without bytes it is removed only when it exists, so removing
    // an absent file logs nothing.
    if (job.second) {
        if (!vesk_writeWholeFile(path, *job.second, &error))
            qWarning("%s could not be written: %s", qPrintable(QFileInfo(path).fileName()), qPrintable(error));
    } else if (QFile::exists(path)) {
        QFile file(path);
        if (!file.remove())
            qWarning("%s could not be removed: %s", qPrintable(QFileInfo(path).fileName()),
                     qPrintable(file.errorString()));
    }
}

} // namespace

struct VeskBackgroundWriter::Private
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    std::vector<Job> waiting;
    // True while a swapped-out batch is being written and waiting is already empty; waitForDone
    // needs it so it does not return early.
    bool busy = false;
    // Set by the destructor; run ends on it only once the queue is drained.
    bool ending = false;
    std::thread thread;

    void hand(const QString &path, std::optional<QByteArray> bytes);
    void run();
};

void VeskBackgroundWriter::Private::hand(const QString &path, std::optional<QByteArray> bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Started with the first file: a window that never writes keeps no thread.
    if (!thread.joinable())
        thread = std::thread([this] { run(); });
    // A path already waiting gets the new bytes in its old place, and no wake is needed. A path
    // whose job is being written right now is no longer in waiting, so it is queued again and
    // written afterwards.
    for (Job &job : waiting) {
        if (job.first == path) {
            job.second = std::move(bytes);
            return;
        }
    }
    waiting.emplace_back(path, std::move(bytes));
    wake.notify_one();
}

void VeskBackgroundWriter::Private::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return ending || !waiting.empty(); });
        // The queue is empty here only when ending is set, so the thread exits only after all
        // handed-over jobs are performed.
        if (waiting.empty())
            return;
        std::vector<Job> jobs;
        jobs.swap(waiting);
        busy = true;
        // Unlocked while writing so that hand can queue new jobs without waiting for the disk.
        lock.unlock();
        for (const Job &job : jobs)
            perform(job);
        lock.lock();
        busy = false;
        settled.notify_all();
    }
}

VeskBackgroundWriter::VeskBackgroundWriter()
    : d(new Private)
{ }

VeskBackgroundWriter::~VeskBackgroundWriter()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->ending = true;
    }
    d->wake.notify_one();
    // There is no thread to join when nothing was ever handed over.
    if (d->thread.joinable())
        d->thread.join();
}

void VeskBackgroundWriter::replace(const QString &path, const QByteArray &bytes)
{
    d->hand(path, bytes);
}

void VeskBackgroundWriter::remove(const QString &path)
{
    d->hand(path, std::nullopt);
}

void VeskBackgroundWriter::waitForDone()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // With no thread yet, the queue is empty and busy is false, so this returns at once.
    d->settled.wait(lock, [this] { return d->waiting.empty() && !d->busy; });
}
