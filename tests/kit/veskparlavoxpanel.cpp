/*
 * Wraps a TLS HTTP stub. answer and fail store one reply per path, and the stub's handler for that
 * path reads the current reply under the lock on each request. A later call therefore replaces the
 * reply without registering the handler again. rawQueries and queries read the stub's recorded
 * requests for a path back in order.
 */
#include "veskparlavoxpanel.h"
#include "veskconstrange.h"

const QString VeskParlavoxPanel::creditPath = QStringLiteral("/show_credit.php");
const QString VeskParlavoxPanel::activePath = QStringLiteral("/api/is_active.php");
const QString VeskParlavoxPanel::acceptPath = QStringLiteral("/api/accept.php");

VeskParlavoxPanel::VeskParlavoxPanel()
    : m_stub(VeskHttpStub::Tls)
{ }

bool VeskParlavoxPanel::listen()
{
    return m_stub.listen();
}

QUrl VeskParlavoxPanel::base() const
{
    return m_stub.url(QString());
}

void VeskParlavoxPanel::answer(const QString &path, const QByteArray &body)
{
    set(path, VeskHttpStub::Answer::ok(body, "text/plain"));
}

void VeskParlavoxPanel::fail(const QString &path, int status)
{
    set(path, VeskHttpStub::Answer::error(status));
}

void VeskParlavoxPanel::set(const QString &path, const VeskHttpStub::Answer &answer)
{
    // The lock guards m_answers against the handler, which reads it in the stub's thread.
    QMutexLocker locker(&m_lock);
    const bool first = !m_answers.contains(path);
    m_answers.insert(path, answer);
    if (first) {
        m_stub.respond(path, [this, path](const VeskHttpStub::Request &) {
            QMutexLocker locker(&m_lock);
            return m_answers.value(path);
        });
    }
}

QList<QByteArray> VeskParlavoxPanel::rawQueries(const QString &path) const
{
    QList<QByteArray> result;
    for (const VeskHttpStub::Request &request : vesk_constRange(m_stub.requests())) {
        if (request.path != path)
            continue;
        // A target without '?' gives an empty entry, so the result has exactly one entry per
        // request to the path.
        const int mark = request.target.indexOf('?');
        result << (mark < 0 ? QByteArray() : request.target.mid(mark + 1));
    }
    return result;
}

QList<QUrlQuery> VeskParlavoxPanel::queries(const QString &path) const
{
    QList<QUrlQuery> result;
    for (const QByteArray &raw : vesk_constRange(rawQueries(path)))
        result << QUrlQuery(QString::fromLatin1(raw));
    return result;
}
