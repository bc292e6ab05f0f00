/*
 * Builds and sends a multipart/form-data POST for crash reports. vesk_readOwnFile opens without
 * following links and checks type, owner and size on the opened descriptor before reading.
 * buildMultipartBody appends the form fields and one file part to a body. sendMultipartPost checks
 * names and the URL, then rebuilds the body with fresh random boundaries until the boundary occurs
 * only as separators. It posts with TLS tied to the configured roots, no redirects and a bounded
 * answer, waiting in a local event loop.
 */
#include "veskmultipartpost.h"

#include "veskfaultcourier.h"

#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bound on the server's answer (a report id).
constexpr qint64 MaxAnswerSize = 64 * 1024;

bool isAllowedName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        // Names become quoted Content-Disposition values, so control characters, non-ASCII
        // characters and '"' are refused.
        if (c.unicode() < 32 || c.unicode() > 127 || c == QLatin1Char('"'))
            return false;
    }
    return true;
}

// The path as the server sees it: the user's home folder stays on this machine.
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    // With home "/home/al", "/home/al/core.dmp" is shown as "~/core.dmp" and "/home/alex" is left
    // alone; a home of "/" is never replaced.
    if (home.size() > 1 && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

bool vesk_readOwnFile(const QString &path, QByteArray *bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW fails on a symlink at the last component; O_NONBLOCK keeps the open from hanging
    // on a FIFO, which the checks below then refuse.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    // Checking the descriptor, not the path, means the file checked is the one read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
        && info.st_size <= veskMaxReportFile;
    QByteArray data;
    if (ok) {
        data.resize(int(info.st_size));
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
            // Interrupted reads are retried; end of file or an error ends the loop.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // A file that shrank after fstat gives a short read and fails.
        ok = done == data.size();
    }
    ::close(fd);
    // The caller's buffer is touched only on success.
    if (ok)
        *bytes = data;
    return ok;
}

QString vesk_multipartBoundary()
{
    const quint32 first = QRandomGenerator::system()->generate();
    const quint32 second = QRandomGenerator::system()->generate();
    // 27 dashes and 16 uppercase hex digits from two system-random words, 43 characters in all.
    return QString(27, QLatin1Char('-')) + QString::asprintf("%08X%08X", first, second);
}

bool vesk_isReportUrlAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

bool buildMultipartBody(const VeskMultipartParameters &parameters, const QString &file, const QString &partName,
                        const QString &boundary, QByteArray *body,
                        const std::function<QByteArray(const QByteArray &)> &filter)
{
    // An empty path fails here, which makes the second file optional for the caller.
    if (file.isEmpty() || partName.isEmpty())
        return false;
    for (const auto &parameter : parameters) {
        if (!isAllowedName(parameter.first))
            return false;
    }
    QByteArray content;
    // An empty file is refused like an unreadable one.
    if (!vesk_readOwnFile(file, &content) || content.isEmpty())
        return false;
    // The filter runs before the part is built, so the filtered bytes are what is sent.
    if (filter)
        content = filter(content);
    const QByteArray dashes = "--" + boundary.toUtf8() + "\r\n";
    QByteArray part;
    for (const auto &parameter : parameters) {
        part += dashes + "Content-Disposition: form-data; name=\"" + parameter.first.toUtf8() + "\"\r\n\r\n"
            + parameter.second.toUtf8() + "\r\n";
    }
    part += dashes + "Content-Disposition: form-data; name=\"" + partName.toUtf8() + "\"; filename=\""
        + shownPath(file).toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
    // The part is appended, so successive calls stack parts into one body.
    body->append(part);
    return true;
}

bool sendMultipartPost(const QUrl &url, const VeskMultipartParameters &parameters, const QString &file1,
                       const QString &part1, const QString &file2, const QString &part2, QString *response, int *status,
                       const std::function<QByteArray(const QByteArray &)> &filter2)
{
    // Status stays 0 when no request is made.
    if (status)
        *status = 0;
    for (const auto &parameter : parameters) {
        if (!isAllowedName(parameter.first))
            return false;
    }
    // Host and path are also limited to 255 characters each.
    if (!vesk_isReportUrlAllowed(url) || url.host().size() > 255 || url.path().size() > 255)
        return false;

    QString boundary;
    QByteArray body;
    // The boundary must not occur inside the parts it separates.
    for (int attempt = 0; attempt < 16; ++attempt) {
        boundary = vesk_multipartBoundary();
        body.clear();
        // The first file is required; its failure aborts the send.
        if (!buildMultipartBody(parameters, file1, part1, boundary, &body))
            return false;
        int parts = 1 + parameters.size();
        // A failure on the second file leaves it out instead of failing.
        if (buildMultipartBody({}, file2, part2, boundary, &body, filter2))
            ++parts;
        body += "--" + boundary.toUtf8() + "--\r\n";
        // Example: three fields plus two files make 5 separators, and the closing "--boundary--"
        // makes 6, so any other count means the boundary also occurs in content.
        if (body.count(boundary.toUtf8()) == parts + 1)
            break;
        boundary.clear();
    }
    if (boundary.isEmpty())
        return false;

    const VeskFaultCourierConfig &config = VeskFaultCourier::values().config;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Breakpad/1.0 (Linux)"));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray(QByteArray("multipart/form-data; boundary=") + boundary.toUtf8()));
    request.setTransferTimeout(config.transferTimeout);
    // A redirect is returned as it is rather than followed, and its non-200 status fails the send.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default roots, so the server must chain to a configured certificate.
        tls.setCaCertificates(config.caCertificates);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::SecureProtocols);
        request.setSslConfiguration(tls);
    }

    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    // Connected before checking isFinished, so a reply that finishes in between still ends the
    // loop.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The answer is a short report id; a server that sends more is not one we talk to.
    // This program links none of the system's libraries, so the bound is kept here.
    bool answerTooLarge = false;
    // No readyRead follows finished, awaited here.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &answerTooLarge] {  // clazy:exclude=lambda-in-connect
        // The reply's buffered answer is read only after finishing, so bytesAvailable is the whole
        // answer so far; past 64 KiB the abort ends the reply with an error and the loop returns.
        if (reply->bytesAvailable() > MaxAnswerSize) {
            answerTooLarge = true;
            reply->abort();
        }
    });
    // A reply that already finished would never signal again, and exec would hang.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status)
        *status = code;
    bool ok = !answerTooLarge && reply->error() == QNetworkReply::NoError && code == 200;
    if (ok) {
        const QByteArray answer = reply->readAll();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // When the server declares a Content-Length, it must equal the bytes received.
        ok = !length.isValid() || length.toLongLong() == answer.size();
        if (ok && response)
            *response = QString::fromUtf8(answer);
    }
    reply->deleteLater();
    return ok;
}
