/*
 * Sorts URLs and host names for the link rules: whether a link is http or https with a host,
 * whether a host is loopback or local or private in any written form, and whether a link may carry
 * secrets.
 */
#include "veskweblink.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>

namespace VeskWebLink {

bool isWebLink(const QUrl &url)
{
    // The scheme is lowercased so that "HTTPS" or "Http" also count.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isPrivateHost(const QString &host)
{
    // The name is normalised first. Brackets come off an IPv6 literal, and trailing dots come off
    // a fully qualified name, so "localhost." is read as "localhost".
    QString name = host.trimmed().toLower();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // An empty host also counts as private.
    if (name.isEmpty() || isLoopbackHost(name) || name.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address(name);
    if (address.isNull()) {
        // The resolver also reads short and numeric forms of IPv4 addresses.
        in_addr parsed {};
        // inet_aton accepts short and numeric forms, so "127.1" becomes 127.0.0.1. It returns
        // network byte order, which ntohl turns into the host order QHostAddress expects.
        if (inet_aton(name.toLatin1().constData(), &parsed))
            address = QHostAddress(ntohl(parsed.s_addr));
    }
    if (address.isNull())
        return !name.contains(QLatin1Char('.'));
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (address.protocol() == QAbstractSocket::IPv4Protocol || mapped)
        address = QHostAddress(v4);
    if (address.isLoopback() || address.isMulticast() || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6))
        return true;
    // Built once, on first use.
    static const QList<QPair<QHostAddress, int>> ranges = {
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
    };
    for (const auto &range : ranges) {
        if (address.isInSubnet(range))
            return true;
    }
    return false;
}

bool mayCarrySecrets(const QUrl &url)
{
    if (!isWebLink(url))
        return false;
    // Beyond being a web link, it needs https, or plain http to a loopback host such as
    // "localhost".
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 || isLoopbackHost(url.host());
}

} // namespace VeskWebLink
