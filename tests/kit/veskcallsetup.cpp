/*
 * Prepares a two-account call for tests, then finds and drives the chat plug-in's windows. The NAT
 * and roster helpers only write settings or server state, so they must run before the client reads
 * them. The window helpers look up top-level widgets by object names that share one prefix.
 * vesk_chatWindow finds the window; vesk_chatWindowPart, vesk_chatStatus and
 * vesk_pressInChatWindow reach into it, and each turns a null window into null, empty or nothing
 * done.
 */
#include "veskcallsetup.h"

#include "veskbuddy.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskfield.h"
#include "vesknattestserver.h"
#include "veskplugin.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {
// Every chat window and each named part inside it carry object names that begin with this prefix,
// and each part lookup appends the part's name, e.g. Prefix + "Status".
const QString Prefix = QStringLiteral("VideoVoip_Transmission_");

// Stores one global profile setting through the settings manager, wrapped as a line-edit field
// whose first argument is left empty.
void setGlobal(const char *key, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QString::fromLatin1(key), value));
}
} // namespace

void vesk_useNatTestServer(const VeskNatTestServer &nat)
{
    // Both addresses come from the test-server class itself, and only the ports belong to this
    // instance.
    setGlobal("p2p_nat_server1", VeskNatTestServer::firstAddress());
    setGlobal("p2p_nat_server2", VeskNatTestServer::secondAddress());
    setGlobal("p2p_nat_udp_port1", QString::number(nat.firstUdpPort()));
    setGlobal("p2p_nat_udp_port2", QString::number(nat.secondUdpPort()));
    setGlobal("p2p_nat_tcp_port", QString::number(nat.tcpPort()));
}

void vesk_makeCallPartners(Veskd &server, const QString &first, int firstVersion, const QString &second,
                           int secondVersion)
{
    VeskdRosterItem item;
    item.subscription = QStringLiteral("both");
    item.jid = second;
    // One item is reused for both sides: its "both" subscription stays while its jid is swapped,
    // so each account lists the other.
    server.setRoster(first, {item});
    item.jid = first;
    server.setRoster(second, {item});
    server.setClientVersion(second, secondVersion);
    server.setClientVersion(first, firstVersion);
}

void vesk_runChatService(VeskPlugin *chat, const char *service, const VeskBuddy &contact)
{
    // A null plug-in makes this do nothing.
    if (!chat)
        return;
    // Every offered service with a matching name runs, each with the contact as its only argument.
    for (const VeskService &offered : vesk_constRange(chat->getProvidedServices())) {
        if (offered.getService() == QLatin1String(service)) {
            QList<VeskArg> args {VeskArg(contact)};
            offered.getAction()(args);
        }
    }
}

QWidget *vesk_chatWindow(const QString &peer)
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        // Only shown windows with the chat prefix are considered.
        if (!widget->objectName().startsWith(Prefix) || !widget->isVisible())
            continue;
        auto *label = widget->findChild<QLabel *>(Prefix + QStringLiteral("BuddyLabel"));
        // The label text is cut at the first slash, so "a@b/res" is compared as "a@b" against the
        // bare peer id.
        if (label && label->text().section(QLatin1Char('/'), 0, 0) == peer)
            return widget;
    }
    return nullptr;
}

QWidget *vesk_chatWindowPart(QWidget *window, const char *name)
{
    return window ? window->findChild<QWidget *>(Prefix + QString::fromLatin1(name)) : nullptr;
}

QString vesk_chatStatus(QWidget *window)
{
    auto *label = vesk_chatWindowPart<QLabel>(window, "Status");
    return label ? label->text() : QString();
}

void vesk_pressInChatWindow(QWidget *window, const char *button)
{
    if (auto *widget = vesk_chatWindowPart<QPushButton>(window, button))
        widget->click();
}
