/*
 * Sends one statistics report per P2P attempt. report first checks that the attempt's account is
 * still registered, that a statistics address is set and that the main protocol is loaded; if any
 * is missing, nothing is sent. It then writes a "message" stanza to that address whose "r" child
 * carries the account id, service, OS version, report type, method, version, UPnP availability,
 * elapsed seconds, bytes moved and NAT type. Tests can swap in their own OS version text.
 */
#include "veskp2pstatistics.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "veskupnp.h"
#include "veskxmlnode.h"

#include <QDateTime>
#include <QSysInfo>

namespace {

const char mainProtocolName[] = "VeskNet";

QString statisticsAddress()
{
    // The setting is trimmed, so an address of only spaces counts as unset and stops the report.
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("p2p_statistics_address"), QString()))
        .getText()
        .trimmed();
}

} // namespace

VeskP2PStatistics *VeskP2PStatistics::getInstance()
{
    // Holds nothing of a profile (the tests' version source only): the library stays mapped and
    // a new load of the plug-in finds it as the last one left it.
    static VeskP2PStatistics instance;
    return &instance;
}

QString VeskP2PStatistics::osVersionString()
{
    // Example: "5.10.0-21-amd64" splits into "5", "10" and "0-21-amd64", giving "5.10.0". A bare
    // "6" gives "6.0.0", because a missing part counts as 0.
    const QStringList parts = QSysInfo::kernelVersion().split(QLatin1Char('.'));
    const auto number = [&](int i) {
        if (i >= parts.size())
            return 0;
        // "5-amd64" and the like: only the leading digits count.
        QString digits;
        for (const QChar c : parts.at(i)) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        // A part that starts with a non-digit leaves digits empty, and toInt then gives 0.
        return digits.toInt();
    };
    return QStringLiteral("%1.%2.0").arg(number(0)).arg(number(1));
}

void VeskP2PStatistics::setOsVersionSource(std::function<QString()> source)
{
    m_osVersion = std::move(source);
}

void VeskP2PStatistics::report(int type, VeskP2PSingleConnectionInfo *info)
{
    VeskAccountConnection *account = info ? info->account() : nullptr;
    // The pointer is looked up among the current accounts, so an account removed during the
    // attempt is never written through.
    if (!account || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    const QString address = statisticsAddress();
    if (address.isEmpty())
        return;
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(QLatin1String(mainProtocolName));
    if (!protocol)
        return;

    VeskXmlNode message(QStringLiteral("message"), QString(), nullptr);
    message.setAttribute(QStringLiteral("to"), address);
    VeskXmlNode r = message.addChild(QStringLiteral("r"), QString());
    r.setAttribute(QStringLiteral("jid"), account->getUid());
    r.setAttribute(QStringLiteral("plugin"), info->service);
    r.setAttribute(QStringLiteral("os"), m_osVersion ? m_osVersion() : osVersionString());
    r.setAttribute(QStringLiteral("t"), type);
    r.setAttribute(QStringLiteral("m"), info->method);
    r.setAttribute(QStringLiteral("v"), versionString());
    r.setAttribute(QStringLiteral("upnp"), VeskUpnp::getInstance()->upnpAvailable() ? 1 : 0);
    // Shortest general form, at most 6 significant digits (QDom's own double form keeps 17).
    const double seconds = double(QDateTime::currentSecsSinceEpoch() - info->created);
    r.setAttribute(QStringLiteral("time"), QString::number(seconds, 'g', 6));
    r.setAttribute(QStringLiteral("data"), qint64(info->bytesTransferred));
    // "n" carries the NAT type that natTest stored in udpParameter, and stays at its default when
    // no discovery finished.
    r.setAttribute(QStringLiteral("n"), info->udpParameter);
    protocol->writeData(account, message);
}
