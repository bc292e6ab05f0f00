#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

// Everything the updater trusts and waits for, in one place: the product's program passes
// the built-in values, the test program the kit's.
struct VeskUpdaterConfig
{
    QString serverHost;
    quint16 serverPort = 443;
    // Ed25519 public key (PEM) that every package's detached signature must match.
    QByteArray publicKeyPem;
    // Certificate authorities that the update server and the package servers must chain to.
    QList<QSslCertificate> caCertificates;
    int connectTimeout = 30000;
    int answerTimeout = 30000;
    int queryTimeout = 30000;
    int transferTimeout = 30000;
};
