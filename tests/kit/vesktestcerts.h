#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// The test kit's certificate fixtures (tests/kit/certs): a CA "Vesk Test CA" and a server
// certificate for "localhost" (no IP address) signed by it, valid 2000 to 2100. No system
// trusts the CA, so a client that does not add it sees the server as untrusted.
namespace VeskTestCerts {
QString path(const QString &fileName);
QSslCertificate caCertificate();
QSslKey caKey();
QSslCertificate localhostCertificate();
QSslKey localhostKey();
} // namespace VeskTestCerts
