/*
 * Moves the worker into a thread of its own, runs each call() there while the caller waits, and on
 * destruction stops the thread, whose finished signal deletes the worker.
 */
#include "veskserverthread.h"

#include <QMetaObject>

VeskServerThread::VeskServerThread(QObject *worker)
    : m_worker(worker)
{
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

VeskServerThread::~VeskServerThread()
{
    m_thread.quit();
    m_thread.wait();
}

void VeskServerThread::call(const std::function<void()> &f)
{
    QMetaObject::invokeMethod(m_worker, f, Qt::BlockingQueuedConnection);
}
