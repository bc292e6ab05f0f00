#pragma once

#include "veskhttpstub.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// The telephony service's web account panel for tests: the HTTP stub over TLS (the kit's
// "localhost" certificate) answering the balance, account-state and acceptance paths with
// what the test sets, and recording the queries it was sent.
class VeskParlavoxPanel
{
public:
    static const QString creditPath; // "/show_credit.php"
    static const QString activePath; // "/api/is_active.php"
    static const QString acceptPath; // "/api/accept.php"

    VeskParlavoxPanel();

    bool listen();
    // "https://localhost:<port>": the base the softphone is given.
    QUrl base() const;
    // From now on requests of the path get this body (status 200) or this status.
    void answer(const QString &path, const QByteArray &body);
    void fail(const QString &path, int status);

    // The query strings sent to the path, as sent (still percent-encoded), in order.
    QList<QByteArray> rawQueries(const QString &path) const;
    // The same, decoded into their items.
    QList<QUrlQuery> queries(const QString &path) const;
    int count(const QString &path) const { return rawQueries(path).size(); }

    VeskHttpStub &stub() { return m_stub; }

private:
    void set(const QString &path, const VeskHttpStub::Answer &answer);

    VeskHttpStub m_stub;
    // Read in the stub's thread.
    mutable QMutex m_lock;
    QHash<QString, VeskHttpStub::Answer> m_answers;
};
