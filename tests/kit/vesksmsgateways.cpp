/*
 * Serves three scripted SMS gateways from one TLS HTTP stub, with the constructor mapping each
 * path to a handler. Every handler and every setter takes m_mutex, so a test can change settings
 * while requests arrive. The stub records each request, and the plus/orange/era request getters
 * filter its list by path. Orange and Era answers set by the test replace all checking for that
 * step or gateway. A Plus answer replaces only the success reply, so a malformed call still gets
 * the 500.
 */
#include "vesksmsgateways.h"

#include <QBuffer>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QUrl>

using Answer = VeskHttpStub::Answer;
using Request = VeskHttpStub::Request;

namespace {
const QString plusPath = QStringLiteral("/bsm/service/SendSmsService");
// The index of each path is the step number that orange() gets.
const QString orangePaths[] = {QStringLiteral("/dev_getads.aspx"), QStringLiteral("/rotate_token.aspx"),
                               QStringLiteral("/dev_sendsms.aspx")};
const QString eraSponsored = QStringLiteral("/msg/api/do/tinker/sponsored");
const QString eraOmnix = QStringLiteral("/msg/api/do/tinker/omnix");

// A serialised remote call: version "3", flags, the string count and that many strings,
// then the payload; every token ends with the separator.
bool isPlusCall(const QByteArray &body)
{
    // The body is cut at each separator; e.g. "3|0|11|" (| for the separator) gives tokens "3",
    // "0", "11".
    const QByteArray separator = VeskSMSGateways::separator();
    QList<QByteArray> parts;
    int from = 0;
    for (int at = body.indexOf(separator); at >= 0; at = body.indexOf(separator, from)) {
        parts.append(body.mid(from, at - from));
        from = at + separator.size();
    }
    // Text after the last separator means the final token was not terminated, so the call is
    // rejected; an empty body passes here but fails the size check.
    if (from != body.size())
        return false;
    if (parts.size() < 3 || parts.at(0) != "3" || parts.at(1) != "0")
        return false;
    bool number = false;
    const int strings = parts.at(2).toInt(&number);
    // Exactly 11 strings are required, and 3 + 11 + 43 = 57 tokens in all.
    return number && strings == 11 && parts.size() == 3 + strings + 43;
}

Answer xml(const QByteArray &body)
{
    // Prefixes the XML declaration and labels the body as UTF-8 XML.
    return Answer::ok("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body, "text/xml; charset=utf-8");
}
} // namespace

VeskSMSGateways::VeskSMSGateways()
    : m_stub(VeskHttpStub::Tls)
    , m_plusAnswer(Answer::ok("//OK[1,[\"Wiadomosc wyslana\"],0,7]", "text/plain; charset=utf-8"))
    , m_inboxGuid(inboxGuid())
{
    m_stub.respond(plusPath, [this](const Request &request) { return plus(request); });
    // Each Orange path captures its own step, 0 to 2.
    for (int step = 0; step < 3; ++step)
        m_stub.respond(orangePaths[step], [this, step](const Request &request) { return orange(step, request); });
    // Both Era kinds share one handler and differ only in path.
    m_stub.respond(eraSponsored, [this](const Request &request) { return era(request); });
    m_stub.respond(eraOmnix, [this](const Request &request) { return era(request); });
}

VeskSMSGateways::~VeskSMSGateways() = default;

bool VeskSMSGateways::listen()
{
    return m_stub.listen();
}

QString VeskSMSGateways::baseAddress() const
{
    // The stub's URL for an empty path is the base address.
    return m_stub.url(QString()).toString();
}

QByteArray VeskSMSGateways::plusCookies()
{
    // plus() compares the Cookie header byte for byte with this string, so the client must send
    // exactly this text.
    return QByteArrayLiteral("A71C0E4B92D36F58E0B47C19D2A85F3E=7_9860415375902; IV_JCT=%2Fbsm");
}

QByteArray VeskSMSGateways::captchaPng()
{
    // A white 120×40 image crossed by two diagonals; only its being a valid PNG matters.
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawLine(0, 0, 119, 39);
    painter.drawLine(0, 39, 119, 0);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void VeskSMSGateways::setPlusAnswer(const Answer &answer)
{
    // Taken because plus() reads this value under the same mutex.
    QMutexLocker lock(&m_mutex);
    m_plusAnswer = answer;
}

void VeskSMSGateways::setOrangeMaxLength(int maxLength)
{
    QMutexLocker lock(&m_mutex);
    m_orangeMaxLength = maxLength;
}

void VeskSMSGateways::setOrangeInboxGuid(const QString &guid)
{
    QMutexLocker lock(&m_mutex);
    m_inboxGuid = guid;
}

void VeskSMSGateways::setOrangeAnswer(int step, const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    // A second call for the same step replaces the first; only keys 0 to 2 are ever looked up.
    m_orangeAnswers.insert(step, answer);
}

void VeskSMSGateways::setEraAccount(const QString &login, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_eraLogin = login;
    m_eraPassword = password;
}

void VeskSMSGateways::setEraCode(int code)
{
    QMutexLocker lock(&m_mutex);
    m_eraCode = code;
}

void VeskSMSGateways::setEraAnswer(const Answer &answer)
{
    QMutexLocker lock(&m_mutex);
    // Stays set for the object's life: from now on every Era request gets m_eraAnswer.
    m_eraScripted = true;
    m_eraAnswer = answer;
}

QList<Request> VeskSMSGateways::requestsUnder(const QStringList &paths) const
{
    QList<Request> result;
    // Copies the stub's whole list and keeps the requests whose path matches exactly, in their
    // original order.
    const QList<Request> all = m_stub.requests();
    for (const Request &request : all) {
        if (paths.contains(request.path))
            result.append(request);
    }
    return result;
}

QList<Request> VeskSMSGateways::plusRequests() const
{
    return requestsUnder({plusPath});
}

QList<Request> VeskSMSGateways::orangeRequests() const
{
    return requestsUnder({orangePaths[0], orangePaths[1], orangePaths[2]});
}

QList<Request> VeskSMSGateways::eraRequests() const
{
    return requestsUnder({eraSponsored, eraOmnix});
}

QByteArray VeskSMSGateways::rawFormValue(const QByteArray &form, const QByteArray &key)
{
    // Without '?' indexOf gives -1 and mid(0) is the whole text, so this serves both a target such
    // as "/x?applid=A&b=c" and a bare form body.
    const int query = form.indexOf('?');
    const QList<QByteArray> pairs = form.mid(query + 1).split('&');
    for (const QByteArray &pair : pairs) {
        // The '=' in the prefix keeps "pass" from matching "password=..."; the first match wins,
        // and a missing key gives an empty value.
        if (pair.startsWith(key + '='))
            return pair.mid(key.size() + 1);
    }
    return QByteArray();
}

QString VeskSMSGateways::formValue(const QByteArray &form, const QByteArray &key)
{
    // fromPercentEncoding only decodes %XX, so a raw "tok+en/1=" and "tok%2Ben%2F1%3D" both yield
    // the token, '+' staying a plus.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(rawFormValue(form, key)));
}

Answer VeskSMSGateways::plus(const Request &request)
{
    QMutexLocker lock(&m_mutex);
    // All four must hold: POST, a text/plain type, exactly the fixed cookies, and a well-formed
    // serialised call.
    const bool wellFormed = request.method == "POST" && request.header("content-type").startsWith("text/plain")
        && request.header("cookie") == plusCookies() && isPlusCall(request.body);
    if (!wellFormed) {
        Answer refused = Answer::ok("//EX[1,[\"IncompatibleRemoteServiceException\"],0,7]");
        refused.status = 500;
        return refused;
    }
    return m_plusAnswer;
}

Answer VeskSMSGateways::orange(int step, const Request &request)
{
    QMutexLocker lock(&m_mutex);
    // A scripted answer for this step skips every check below.
    if (m_orangeAnswers.contains(step))
        return m_orangeAnswers.value(step);
    switch (step) {
    case 0: {
        // A wrong application id still gets HTTP 200, with an error element in place of the token.
        if (formValue(request.target, "applid") != orangeApplicationId())
            return xml("<ads><error value=\"unknown application\"/></ads>");
        QByteArray body = "<ads><token value=\"" + orangeToken().toUtf8() + "\"/>";
        // Only a positive length adds maxlen; 0 or below leaves it out.
        if (m_orangeMaxLength > 0)
            body += "<maxlen value=\"" + QByteArray::number(m_orangeMaxLength) + "\"/>";
        return xml(body + "<ad id=\"1\"/></ads>");
    }
    case 1:
        // The captcha is only served for the token step 0 gave out; anything else is 403.
        if (formValue(request.target, "token") != orangeToken())
            return Answer::error(403);
        return Answer::ok(captchaPng(), "image/png");
    default:
        // A wrong method, content type or token is a 400; only then is the captcha code checked.
        if (request.method != "POST" || !request.header("content-type").startsWith("application/x-www-form-urlencoded")
            || formValue(request.body, "token") != orangeToken())
            return Answer::error(400);
        if (formValue(request.body, "pass") != captchaCode())
            return xml("<root code=\"CAPTCHA\"/>");
        // The id is inboxGuid() unless setOrangeInboxGuid changed it.
        return xml("<root code=\"OK\" inbox-guid=\"" + m_inboxGuid.toUtf8() + "\"/>");
    }
}

Answer VeskSMSGateways::era(const Request &request)
{
    QMutexLocker lock(&m_mutex);
    if (m_eraScripted)
        return m_eraAnswer;
    const QByteArray query = request.target;
    const bool known = formValue(query, "login") == m_eraLogin && formValue(query, "password") == m_eraPassword;
    const QString page = formValue(query, known ? "success" : "failure");
    return Answer::redirect(QUrl(page + QStringLiteral("?X-ERA-error=") + QString::number(known ? m_eraCode : 2)));
}
