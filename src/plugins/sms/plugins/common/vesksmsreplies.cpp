/*
 * Reads the gateways' answers. Plain-text answers of one gateway map to an outcome, and another
 * gateway's XML fills a fields structure. A third gateway's result code is taken from a
 * redirection target and turned into translated text, true only when the message was sent.
 */
#include "vesksmsreplies.h"

#include "vesksmsgateway.h"

#include <QXmlStreamReader>

namespace {
bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool containsWord(const QByteArray &body, const QByteArray &word)
{
    // Every occurrence is tried: "OK" in "status: OK." counts, but in "TOKEN" it does not.
    for (int at = body.indexOf(word); at >= 0; at = body.indexOf(word, at + 1)) {
        const int end = at + word.size();
        if ((at == 0 || !isWordCharacter(body.at(at - 1))) && (end == body.size() || !isWordCharacter(body.at(end))))
            return true;
    }
    return false;
}

// A code longer than this is some number above 10 all the same.
const int longestCode = 9;
} // namespace

VeskSMSPlusOutcome vesk_smsPlusOutcome(const QByteArray &body)
{
    // Failure phrases are tested before "OK", so an answer that holds both counts as a failure.
    if (body.contains("nie podano nadawcy"))
        return VeskSMSPlusOutcome::NoSender;
    if (body.contains("przekroczenia limit"))
        return VeskSMSPlusOutcome::LimitReached;
    if (containsWord(body, "OK"))
        return VeskSMSPlusOutcome::Sent;
    return VeskSMSPlusOutcome::Unrecognised;
}

void vesk_readSMSOrangeReply(const QByteArray &body, VeskSMSOrangeFields &fields)
{
    QXmlStreamReader reader(body);
    // atEnd also turns true on an XML error, so reading stops there and keeps what was read before
    // it; a repeated element overwrites earlier values.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        const QXmlStreamAttributes attributes = reader.attributes();
        if (name == QLatin1String("token")) {
            fields.token = attributes.value(QLatin1String("value")).toString();
        } else if (name == QLatin1String("maxlen")) {
            bool number = false;
            const int length = attributes.value(QLatin1String("value")).toInt(&number);
            // A value that is not a number or lies outside 1 to veskSMSOrangeLongestText leaves
            // maxLength as it was.
            if (number && length >= 1 && length <= veskSMSOrangeLongestText)
                fields.maxLength = length;
        } else if (name == QLatin1String("root")) {
            // Missing attributes give empty strings.
            fields.code = attributes.value(QLatin1String("code")).toString();
            fields.inboxGuid = attributes.value(QLatin1String("inbox-guid")).toString();
        }
    }
}

bool vesk_smsEraResultCode(const QString &target, int *code)
{
    static const QString marker = QStringLiteral("X-ERA-error=");
    const int at = target.indexOf(marker);
    if (at < 0)
        return false;
    // The digits run to the end of the target: "…X-ERA-error=-3" gives -3, while any character
    // after the digits makes it fail.
    QStringRef digits = target.midRef(at + marker.size());
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits = digits.mid(1);
    if (digits.isEmpty())
        return false;
    for (const QChar c : qAsConst(digits)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Nine digits always fit in an int; longer codes become 1000000000 or -1, which both fall
    // outside the table.
    if (digits.size() > longestCode) {
        *code = negative ? -1 : 1000000000;
        return true;
    }
    *code = digits.toInt() * (negative ? -1 : 1);
    return true;
}

bool vesk_smsEraResult(int code, QString *text)
{
    static const char *const failures[] = {nullptr,           "System failure",         "Authorization error",
                                           "Account blocked", "Unknown error",          "Syntax error",
                                           "Unknown error",   "Messages limit reached", "Invalid receiver",
                                           "Message to long", "Tokens failure"};
    if (code == 0) {
        *text = VeskSMSGateway::tr("Message sent");
        return true;
    }
    // Codes 1 to 10 name a failure, for example 7 gives "Messages limit reached"; negative and
    // larger codes give "Unknown error".
    const bool known = code > 0 && code < int(sizeof(failures) / sizeof(failures[0]));
    *text = VeskSMSGateway::tr(known ? failures[code] : "Unknown error");
    return false;
}
