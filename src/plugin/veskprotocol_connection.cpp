// The parts of the protocol base that act on an account connection besides announcing.
#include "veskprotocol.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskprotocol_p.h"
#include "veskxmlnode.h"

#include <QFileInfo>

void VeskProtocol::socketReadyRead(VeskAccountConnection *connection)
{
    if (connection)
        socketReadyRead(connection, connection->readRawData(-1));
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    if (connection)
        connection->writeData(node);
    xmlNodeSent(connection, node);
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length)
{
    if (connection)
        connection->writeData(data, length);
}

void VeskProtocol::accountResourceChanged(VeskAccountConnection *connection, const QString &resource)
{
    if (connection)
        connection->d->resource = resource;
    signalEmit(QStringLiteral("account_resource_changed"), {VeskArg(connection), VeskArg(resource)});
}

// A receiver of the announcement may delete the connection (by disabling its account):
// it is used afterwards only while it is alive.
void VeskProtocol::accountLoggedIn(VeskAccountConnection *connection)
{
    if (connection)
        connection->d->markLoggedIn(pingInterval());
    if (!vesk_callOut(connection, [&] { signalEmit(QStringLiteral("account_logged_in"), {VeskArg(connection)}); }))
        return;
    const QString avatar = connection->getCurrentAvatarPath();
    if (avatar.isEmpty() || !QFileInfo::exists(avatar))
        getAccountAvatar(connection);
}

void VeskProtocol::accountLoggedOut(VeskAccountConnection *connection)
{
    if (connection)
        connection->d->markLoggedOut();
    accountPresenceChanged(connection);
    signalEmit(QStringLiteral("account_logged_out"), {VeskArg(connection)});
}

void VeskProtocol::accountAuthorizationError(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // No retry by itself until the user gives a new password.
    if (vesk_callOut(connection,
                     [&] { signalEmit(QStringLiteral("account_authorization_error"), {VeskArg(connection)}); }))
        connection->d->reconnectAllowed = false;
}

void VeskProtocol::accountAvatarSet(VeskAccountConnection *connection, const QString &path)
{
    if (connection)
        connection->d->avatarPath = path;
    signalEmit(QStringLiteral("account_avatar_set"), {VeskArg(connection)});
}

void VeskProtocol::accountAvatarReceived(VeskAccountConnection *connection, const QString &path)
{
    if (connection)
        connection->d->avatarPath = path;
    signalEmit(QStringLiteral("account_avatar_received"), {VeskArg(connection)});
}
