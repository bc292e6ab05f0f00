/*
 * Starts the crash uploader with the built-in server URL, trusting the system's certificate
 * authorities as roots.
 */
#include "veskfaultcourier.h"

#include <QSslConfiguration>

int main(int argc, char *argv[])
{
    VeskFaultCourierConfig config;
    config.serverUrl = QUrl(QStringLiteral("https://crash.vesk.example/dump/"));
    config.caCertificates = QSslConfiguration::systemCaCertificates();
    return faultCourierMain(argc, argv, config);
}
