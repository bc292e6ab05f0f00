#pragma once

#include "vesk_gui_widgets_export.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

// The profile's trusted server certificates, in its settings folder under "certificates":
// "<md5>.der" holds exactly the DER bytes of one certificate, named by the 32 lower-case
// hexadecimal digits of their MD5 digest. Beside it "<md5>.hosts" lists the servers the
// certificate was accepted for, one a line: the host name, a blank, and the digest of the
// certificate that server itself presented. A certificate is trusted only for those hosts.
class VESK_GUI_WIDGETS_EXPORT VeskCertificateStore
{
public:
    // Empty when no profile is loaded.
    static QString folder();
    static QString fileName(const QSslCertificate &certificate);

    // Stores every certificate of the chain (the server's own first) as trusted for host.
    // False when something could not be written; nothing at all is written without a profile.
    static bool store(const QString &host, const QList<QSslCertificate> &chain);
    // Trusts for this run every stored chain for the host it was accepted for, and returns
    // how many such chains there were. Unreadable files, and certificates without a host,
    // add nothing.
    static int trustStoredCertificates();
};
