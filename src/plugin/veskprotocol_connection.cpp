// The parts of the protocol base that act on an account connection besides announcing.
#include "veskprotocol.h"

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskpluginaction.h"
#include "veskprotocol_p.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// Every string is looked up in the single "translation" context, and the second argument is the
// translator's comment, so the same text can carry different comments.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}
} // namespace

// Passing -1 reads all the raw data the connection has ready in one go and hands it to the
// two-argument overload; a null connection does nothing.
void VeskProtocol::socketReadyRead(VeskAccountConnection *connection)
{
    if (connection)
        socketReadyRead(connection, connection->readRawData(-1));
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const VeskXmlNode &node)
{
    if (connection)
        connection->writeData(node);
    // "xml_protocol_node_sent" is emitted after the write, and it is emitted even when the
    // connection is null.
    xmlNodeSent(connection, node);
}

void VeskProtocol::writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length)
{
    if (connection)
        connection->writeData(data, length);
}

void VeskProtocol::accountResourceChanged(VeskAccountConnection *connection, const QString &resource)
{
    // The resource is stored before the announcement, so receivers that read it back from the
    // connection already see the new value.
    if (connection)
        connection->d->resource = resource;
    signalEmit(QStringLiteral("account_resource_changed"), {VeskArg(connection), VeskArg(resource)});
}

// A receiver of the announcement may delete the connection (by disabling its account):
// it is used afterwards only while it is alive.
void VeskProtocol::accountLoggedIn(VeskAccountConnection *connection)
{
    // The logged-in state, with the protocol's ping interval, is recorded before receivers hear of
    // the login.
    if (connection)
        connection->d->markLoggedIn(pingInterval());
    // vesk_callOut returns false once the connection is gone, and then nothing further touches it.
    if (!vesk_callOut(connection, [&] { signalEmit(QStringLiteral("account_logged_in"), {VeskArg(connection)}); }))
        return;
    const QString avatar = connection->getCurrentAvatarPath();
    // An avatar is requested only when the connection has no current avatar path, or when the path
    // names no existing file.
    if (avatar.isEmpty() || !QFileInfo::exists(avatar))
        getAccountAvatar(connection);
}

void VeskProtocol::accountLoggedOut(VeskAccountConnection *connection)
{
    // The logged-out state is set first, so that both "account_presence_changed" and then
    // "account_logged_out" see the account as offline.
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

// Returns true only for the four handled error kinds, after posting a notification; any other
// error returns false and posts nothing. For example, HostNotFoundError with an empty server posts
// "uid: the server <peerName> could not be reached: no server has this name."
bool VeskProtocol::accountConnectionError(VeskAccountConnection *connection, VeskSocket::Error error,
                                          const QString &server)
{
    if (!connection)
        return false;
    QString reason;
    switch (error) {
    case VeskSocket::HostNotFoundError:
        reason = translated("no server has this name", "connection error");
        break;
    case VeskSocket::ConnectionRefusedError:
        reason = translated("the server refused the connection", "connection error");
        break;
    case VeskSocket::SocketTimeoutError:
        reason = translated("the server did not answer in time", "connection error");
        break;
    case VeskSocket::NetworkError:
        reason = translated("the network is not reachable", "connection error");
        break;
    default:
        return false;
    }
    // %1 is the account uid, %2 is the given server or else the peer name, and %3 is the reason
    // chosen above.
    postNotification(QStringLiteral("error_notify"), translated("Connection error", "connection error"),
                     translated("%1: the server %2 could not be reached: %3.", "connection error")
                         .arg(connection->getUid(), server.isEmpty() ? connection->peerName() : server, reason),
                     icon(1), QString(), VeskPluginAction(), {});
    return true;
}

bool VeskProtocol::accountServerUnreachable(VeskAccountConnection *connection, const QString &server,
                                            VeskSocket::Error error)
{
    // A null connection counts as handled (true); otherwise the private part decides from the
    // error and the server.
    return !connection || connection->d->tellUnreachable(error, server);
}

bool VeskProtocol::accountSessionRefused(VeskAccountConnection *connection, const QString &reason)
{
    if (!connection)
        return false;
    // The session is marked ended before anything else, whatever follows.
    connection->d->markSessionEnded();
    // When the user wants to be unavailable, the refusal is expected: it returns true and posts no
    // notification.
    if (connection->getDesiredPresence().getFlag() == VeskPresence::Unavailable)
        return true;
    // The private part decides whether the notification lambda runs; when it does run, the lambda
    // reports true.
    return connection->d->tellOncePerRun([&] {
        postNotification(QStringLiteral("error_notify"), translated("Connection error", "connection error"),
                         translated("%1: the server %2 ended the connection: %3.", "connection error")
                             .arg(connection->getUid(), connection->peerName(), reason),
                         icon(1), QString(), VeskPluginAction(), {});
        return true;
    });
}

void VeskProtocol::accountEndedForGood(VeskAccountConnection *connection, const QString &reason)
{
    if (!connection)
        return;
    // The reason is kept on the connection, and the only announcement is a presence change.
    connection->d->endReason = reason;
    accountPresenceChanged(connection);
}

void VeskProtocol::accountAvatarSet(VeskAccountConnection *connection, const QString &path)
{
    // As with a received avatar, the path is stored before the signal, so receivers can read it
    // from the connection.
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
