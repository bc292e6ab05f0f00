/*
 * Serves scripted answers over TLS on loopback from a QTcpServer that the front hands to a
 * VeskServerThread. The front's answer* methods write a plan of delayed segments into a
 * mutex-guarded Shared block. On the first "</s>" of each connection, the worker records the
 * request, copies the plan, writes the segments one timer at a time and queues requestReceived on
 * the front. The getters copy the recorded requests, the raw bytes and the connection count under
 * the same mutex.
 */
#include "veskupdateserver.h"

#include "veskserverthread.h"
#include "vesktestcerts.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {

struct Segment
{
    // The wait before this segment is written, counted from the write of the segment before it, or
    // from the request for the first segment.
    int delayMs;
    QByteArray bytes;
};

struct Shared
{
    // Mutable so the const getters can lock it. It guards every field below, since both the worker
    // thread and the front touch them.
    mutable QMutex mutex;
    QList<Segment> plan;
    QList<QByteArray> requests;
    QByteArray received;
    int connections = 0;
};

class UpdateServerWorker : public QTcpServer
{
public:
    UpdateServerWorker(Shared *shared, VeskUpdateServer *front)
        : m_shared(shared)
        , m_front(front)
    { }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        // A descriptor the socket cannot take is dropped and is not counted as a connection.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        {
            QMutexLocker lock(&m_shared->mutex);
            ++m_shared->connections;
        }
        socket->setLocalCertificate(VeskTestCerts::localhostCertificate());
        socket->setPrivateKey(VeskTestCerts::localhostKey());
        // One buffer per connection, shared by the readyRead handler across calls, so a request
        // split over several reads is matched whole.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            const QByteArray bytes = socket->readAll();
            // Only the read that first brings "</s>" starts an answer. With "...</" and then "s>",
            // the second read completes the marker and starts the answer. Later reads on the same
            // connection are only added to received.
            const bool before = buffer->contains("</s>");
            *buffer += bytes;
            {
                QMutexLocker lock(&m_shared->mutex);
                m_shared->received += bytes;
            }
            if (before || !buffer->contains("</s>"))
                return;
            QList<Segment> plan;
            {
                QMutexLocker lock(&m_shared->mutex);
                // The request is the bytes up to and including "</s>"; the + 4 keeps the marker's
                // four characters.
                m_shared->requests.append(buffer->left(buffer->indexOf("</s>") + 4));
                // The plan is copied, so answer* calls made while an answer is under way change
                // only later answers.
                plan = m_shared->plan;
            }
            // Queued, so the signal is sent from the front's own thread rather than from the
            // worker's.
            QMetaObject::invokeMethod(m_front, "requestReceived", Qt::QueuedConnection);
            answer(socket, plan);
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    void answer(QSslSocket *socket, QList<Segment> plan)
    {
        if (plan.isEmpty())
            return;
        const Segment next = plan.takeFirst();
        // The socket deletes itself on disconnect. A timer that outlives it then writes nothing
        // and ends the plan.
        QPointer<QSslSocket> guard(socket);
        // Each step re-arms a timer with the rest of the plan. An empty rest ends the answer, and
        // the connection stays open and silent.
        QTimer::singleShot(next.delayMs, this, [this, guard, next, plan] {
            if (!guard)
                return;
            guard->write(next.bytes);
            guard->flush();
            answer(guard, plan);
        });
    }

    Shared *m_shared;
    VeskUpdateServer *m_front;
};

} // namespace

class VeskUpdateServerPrivate
{
public:
    Shared shared;
    UpdateServerWorker *worker = nullptr;
    std::unique_ptr<VeskServerThread> thread;
    quint16 port = 0;
};

VeskUpdateServer::VeskUpdateServer(QObject *parent)
    : QObject(parent)
    , d(new VeskUpdateServerPrivate)
{
    d->worker = new UpdateServerWorker(&d->shared, this);
    d->thread.reset(new VeskServerThread(d->worker));
}

VeskUpdateServer::~VeskUpdateServer()
{
    // The thread goes first, before d and its Shared block, which the worker reads, are destroyed.
    d->thread.reset();
}

bool VeskUpdateServer::listen()
{
    bool ok = false;
    d->thread->call([this, &ok] {
        // No port is given, so the system picks a free one, which port() then reports; port()
        // gives 0 until then.
        ok = d->worker->listen(QHostAddress::LocalHost);
        d->port = d->worker->serverPort();
    });
    return ok;
}

quint16 VeskUpdateServer::port() const
{
    return d->port;
}

void VeskUpdateServer::answerWhole(const QByteArray &answer)
{
    answerLate(answer, 0);
}

void VeskUpdateServer::answerInSegments(const QList<QByteArray> &segments, int gapMs)
{
    QMutexLocker lock(&d->shared.mutex);
    d->shared.plan.clear();
    // The first segment has no wait. Three segments with gapMs 150 get waits of 0, 150 and 150, so
    // they are written at about 0, 150 and 300 ms after the request. An empty list of segments
    // means no answer.
    for (const QByteArray &segment : segments)
        d->shared.plan.append({d->shared.plan.isEmpty() ? 0 : gapMs, segment});
}

void VeskUpdateServer::answerLate(const QByteArray &answer, int delayMs)
{
    QMutexLocker lock(&d->shared.mutex);
    // Replaces any earlier plan with a single segment.
    d->shared.plan = {{delayMs, answer}};
}

void VeskUpdateServer::answerNever()
{
    QMutexLocker lock(&d->shared.mutex);
    // An empty plan makes answer() return at once, so requests are still recorded but nothing is
    // written.
    d->shared.plan.clear();
}

QList<QByteArray> VeskUpdateServer::requests() const
{
    QMutexLocker lock(&d->shared.mutex);
    return d->shared.requests;
}

QByteArray VeskUpdateServer::received() const
{
    QMutexLocker lock(&d->shared.mutex);
    return d->shared.received;
}

int VeskUpdateServer::connectionCount() const
{
    QMutexLocker lock(&d->shared.mutex);
    return d->shared.connections;
}
