#include "veskupdatermain.h"

#include <QSslConfiguration>

namespace {

// The release signing key's public half. Its private half never enters the repository;
// README.md ("Signing update packages") says how packages are signed.
const char releaseKey[] = "-----BEGIN PUBLIC KEY-----\n"
                          "MCowBQYDK2VwAyEATJ0uOTkN60+SK2vWDLSpjd34Gng+1gFAEOVAb+NJGaI=\n"
                          "-----END PUBLIC KEY-----\n";

} // namespace

int main(int argc, char *argv[])
{
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("update.vesknet.pl");
    config.serverPort = 443;
    config.publicKeyPem = QByteArray(releaseKey);
    config.caCertificates = QSslConfiguration::systemCaCertificates();
    return updaterMain(argc, argv, config);
}
