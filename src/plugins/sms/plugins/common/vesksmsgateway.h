#pragma once

#include "veskfield.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

// The rules every SMS gateway request follows: a transfer time-out, no redirection
// followed, a bounded answer, certificate errors fatal (nothing ignores them), and one
// wording of failures.
namespace VeskSMSGateway {
// Before VeskTimeScale.
constexpr int transferTimeoutMs = 30000;
constexpr qint64 maximumBodySize = 1 << 20;

QNetworkRequest request(const QUrl &url);
// Aborts the reply once its answer announces or grows beyond maximumBodySize.
void limitBody(QNetworkReply *reply);
// The whole answer; empty when it was cut off for its size.
QByteArray readBody(QNetworkReply *reply);
// What went wrong with a finished reply at the transport: its error, an answer too large or
// an HTTP status other than 200; empty when it arrived well.
QString transportFailure(QNetworkReply *reply);

// A base address setting without blanks and trailing slashes.
QString baseAddress(const QString &setting);

// The failure text "Error sending text message", with ": " and the detail when there is one.
QString failureText(const QString &detail);
// A text of the "translation" context with the comment "nc".
QString tr(const char *text);

// A preference that configures the gateway: kept with the plug-in's settings, shown nowhere.
VeskField hidden(VeskField field);

// The maker's identity, the same for the three operators.
QString makerName();
QString makerWeb();
QString makerEmail();
} // namespace VeskSMSGateway
