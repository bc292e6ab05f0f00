#pragma once

#include <QByteArray>
#include <QString>

// Readers of the SMS gateways' answers. They take any bytes: the answers come from
// outside.

// The Plus gateway's verdict on a sending.
enum class VeskSMSPlusOutcome { Sent, NoSender, LimitReached, Unrecognised };
// Its complaints come first; "OK" counts only as a word of its own ("BOOKING" is none).
VeskSMSPlusOutcome vesk_smsPlusOutcome(const QByteArray &body);

// What the Orange gateway's XML answers carry. A reader changes only the fields whose
// elements it meets, so values of an earlier answer stay.
struct VeskSMSOrangeFields
{
    QString token;
    QString code = QStringLiteral("OK");
    QString inboxGuid;
    int maxLength = 250;
};
// The longest text the Orange gateway takes; a "maxlen" outside 1 to this is ignored.
constexpr int veskSMSOrangeLongestText = 438;
// Reads "token", "maxlen" and "root" elements, by local name, until the end or the first
// error of the XML.
void vesk_readSMSOrangeReply(const QByteArray &body, VeskSMSOrangeFields &fields);

// The Era gateway's result code from the address it redirects to, which ends in
// "X-ERA-error=" and a decimal number; false when it does not.
bool vesk_smsEraResultCode(const QString &target, int *code);
// The report of a code: true with "Message sent" for 0, else false with the failure text.
bool vesk_smsEraResult(int code, QString *text);
