#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// What the uploader trusts and waits for: the product's program passes the built-in
// values, the test program the kit's.
struct VeskFaultCourierConfig
{
    // https, or http to this machine only.
    QUrl serverUrl;
    // Certificate authorities the crash server must chain to.
    QList<QSslCertificate> caCertificates;
    int transferTimeout = 60000;
    // Called with each window once it is shown.
    std::function<void(QWidget *)> windowShown;
};

// The process-wide values set before the windows exist.
struct VeskFaultCourierValues
{
    // The argument: the dump's file name without ".dmp".
    QString dumpName;
    // The user's application-data folder followed by "/VeskNet/".
    QString dataFolder;
    // The default profile's settings folder; empty without a usable profile.
    QString settingsFolder;
    VeskFaultCourierConfig config;
};

namespace VeskFaultCourier {
VeskFaultCourierValues &values();
// Whether a dump name may be used: [A-Za-z0-9._-]{1,64} without "..".
bool isValidDumpName(const QString &name);
// The temporary folder, "/", the name and ".dmp".
QString dumpPath(const QString &name);
} // namespace VeskFaultCourier

// The uploader's entry: checks the dump, finds the profile, shows the windows. Returns -1
// for a missing, foreign or unusable dump, else the event loop's exit code.
int faultCourierMain(int argc, char *argv[], const VeskFaultCourierConfig &config);

// Sends the dump, the comment and the filtered globals file; true when the server took them.
bool uploadDump(const QString &comment);
