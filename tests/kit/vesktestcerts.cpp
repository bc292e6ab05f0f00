/*
 * Loads the certificate and key fixtures from the directory given at build time as
 * VESK_TEST_CERTS_DIR. Each accessor reads one PEM file through readFixture, which stops the test
 * process with qFatal when the file cannot be opened. A missing fixture therefore never turns into
 * an empty certificate or key.
 */
#include "vesktestcerts.h"

#include <QFile>

namespace {
QByteArray readFixture(const QString &fileName)
{
    QFile file(VeskTestCerts::path(fileName));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing certificate fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}
} // namespace

QString VeskTestCerts::path(const QString &fileName)
{
    // VESK_TEST_CERTS_DIR must be a string literal, since it is joined to "/" by literal
    // concatenation; "ca.pem" becomes "<dir>/ca.pem".
    return QStringLiteral(VESK_TEST_CERTS_DIR "/") + fileName;
}

QSslCertificate VeskTestCerts::caCertificate()
{
    return QSslCertificate(readFixture(QStringLiteral("ca.pem")), QSsl::Pem);
}

QSslKey VeskTestCerts::caKey()
{
    return QSslKey(readFixture(QStringLiteral("ca.key")), QSsl::Rsa, QSsl::Pem);
}

QSslCertificate VeskTestCerts::localhostCertificate()
{
    return QSslCertificate(readFixture(QStringLiteral("localhost.pem")), QSsl::Pem);
}

QSslKey VeskTestCerts::localhostKey()
{
    return QSslKey(readFixture(QStringLiteral("localhost.key")), QSsl::Rsa, QSsl::Pem);
}
