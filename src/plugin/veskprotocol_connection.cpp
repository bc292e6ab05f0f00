// The parts of the protocol base that act on an account connection besides announcing.
//
// Each marked "Connection state" step belongs to the account connection's own fields and
// operations (its socket, logged-in flag, login time, retry delay, ping timer, resource,
// avatar path and reconnect permission); it is filled in together with that class.
#include "veskprotocol.h"

#include "veskprotocol_p.h"
#include "veskxmlnode.h"

void VeskProtocol::socketReadyRead(VeskAccountConnection *connection)
{
    // Connection state: pass everything the socket received (readRawData(-1)) to
    // socketReadyRead(connection, data).
    Q_UNUSED(connection)
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    // Connection state: write the node through the connection's node writeData first.
    xmlNodeSent(connection, node);
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length)
{
    // Connection state: the connection's byte writeData(data, length).
    Q_UNUSED(connection)
    Q_UNUSED(data)
    Q_UNUSED(length)
}

void VeskProtocol::accountResourceChanged(VeskAccountConnection *connection, const QString &resource)
{
    // Connection state: store the resource in the connection first.
    signalEmit(QStringLiteral("account_resource_changed"), {VeskArg(connection), VeskArg(resource)});
}

void VeskProtocol::accountLoggedIn(VeskAccountConnection *connection)
{
    // Connection state: logged in, login time now, retry delay 2500 ms; when pingInterval()
    // is not 0 a fresh ping timer replaces the old one.
    signalEmit(QStringLiteral("account_logged_in"), {VeskArg(connection)});
    // Connection state: fetch the avatar (getAccountAvatar) when the connection's avatar
    // file is unset or missing.
}

void VeskProtocol::accountLoggedOut(VeskAccountConnection *connection)
{
    // Connection state: delete the ping timer and clear the logged-in flag first.
    accountPresenceChanged(connection);
    signalEmit(QStringLiteral("account_logged_out"), {VeskArg(connection)});
}

void VeskProtocol::accountAuthorizationError(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    signalEmit(QStringLiteral("account_authorization_error"), {VeskArg(connection)});
    // Connection state: no automatic retry after this until a new password is set.
}

void VeskProtocol::accountAvatarSet(VeskAccountConnection *connection, const QString &path)
{
    // Connection state: the path becomes the connection's current avatar path first.
    Q_UNUSED(path)
    signalEmit(QStringLiteral("account_avatar_set"), {VeskArg(connection)});
}

void VeskProtocol::accountAvatarReceived(VeskAccountConnection *connection, const QString &path)
{
    // Connection state: the path becomes the connection's current avatar path first.
    Q_UNUSED(path)
    signalEmit(QStringLiteral("account_avatar_received"), {VeskArg(connection)});
}
