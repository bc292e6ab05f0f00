#include "veskurlhandler.h"

#include <QProcess>

namespace {

// A system default may be a quoted program path; there is no shell here to take the quotes off.
QString unquoted(const QString &program)
{
    const QString trimmed = program.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) && trimmed.endsWith(QLatin1Char('"')))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

} // namespace

VeskUrlHandler::VeskUrlHandler(QObject *parent, const QString &program)
    : QObject(parent)
    , m_program(program)
{ }

void VeskUrlHandler::openProgram(const QUrl &url)
{
    // The link is one argument of its own: no shell sees it. A program that does not start
    // is not reported.
    QProcess::startDetached(unquoted(m_program), {url.toString()}, QString());
}
