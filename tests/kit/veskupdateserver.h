#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class VeskUpdateServerPrivate;

// The update server on loopback, over TLS with the kit's "localhost" certificate. It reads
// a request up to "</s>" and answers with the scripted XML: whole, in segments with pauses
// between them, late, or never. The connection then stays open and silent. It runs in a
// thread of its own, so a client that blocks its thread on the socket is still answered.
class VeskUpdateServer : public QObject
{
    Q_OBJECT

public:
    explicit VeskUpdateServer(QObject *parent = nullptr);
    ~VeskUpdateServer() override;

    bool listen();
    quint16 port() const;

    void answerWhole(const QByteArray &answer);
    // Each segment is written on its own, gapMs after the one before.
    void answerInSegments(const QList<QByteArray> &segments, int gapMs = 150);
    void answerLate(const QByteArray &answer, int delayMs);
    void answerNever();

    // What each connection sent up to and including "</s>", in order of arrival.
    QList<QByteArray> requests() const;
    // Everything received, on all connections.
    QByteArray received() const;
    int connectionCount() const;

signals:
    void requestReceived();

private:
    std::unique_ptr<VeskUpdateServerPrivate> d;
};
