#pragma once

#include <QObject>
#include <QThread>

#include <functional>

// Runs a kit server's worker in a thread of its own, so the server keeps answering while
// the code under test blocks its thread on a socket or a process. The worker is deleted
// in its thread when this object goes.
class VeskServerThread
{
public:
    explicit VeskServerThread(QObject *worker);
    ~VeskServerThread();

    VeskServerThread(const VeskServerThread &) = delete;
    VeskServerThread &operator=(const VeskServerThread &) = delete;

    // Runs f in the worker's thread and waits for it.
    void call(const std::function<void()> &f);

private:
    QThread m_thread;
    QObject *m_worker;
};
