#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// The service's registration pages on a loopback port: a minimal HTTP/1.1 responder that
// answers each GET with the next answer queued for its path, else the last one given for
// it, else 404, and closes the connection. The pages themselves are the test's.
class RegistrationPages : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // Stops listening once this answer is sent.
        bool thenRefuse = false;
    };

    RegistrationPages();

    bool listen();
    // Stops listening: later connections are refused.
    void close();
    QUrl url() const;
    void serve(const QString &path, const QByteArray &body, int status = 200, bool thenRefuse = false);

    // The paths asked for, in order.
    QStringList requests;

    // A page of the service with its own markup around the answer.
    static QByteArray page(const QByteArray &inside);
    static QByteArray formPage();
    static QByteArray confirmation(const QByteArray &login, const QByteArray &password);

private:
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, QList<Answer>> m_queued;
    QHash<QString, Answer> m_last;
    quint16 m_port = 0;
};
