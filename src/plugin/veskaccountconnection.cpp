/*
 * Keeps one account's stored settings and presence, and drives its server connection through the
 * account's protocol. A private part holds the state and three timers: a single-shot retry that
 * calls loginAccount again with a growing delay, a single-shot login time-out, and a ping timer
 * made by markLoggedIn. Socket callbacks are passed on to the protocol, each wrapped in
 * vesk_callOut, which gives false once the connection was deleted during the call, so no step
 * after it runs. An unreachable server is told to the protocol at most once per run. A run ends
 * when the presence, password or settings change or when a login lasts.
 */
#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"

#include "veskbuddycontact.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "vesksendticket.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include <limits>

namespace {
// The longest text any stored field may hold.
const int storedTextLength = 32767;

bool isUnavailable(const VeskPresence &presence)
{
    return presence.getFlag() == VeskPresence::Unavailable;
}
} // namespace

// The private part and its timers.

VeskAccountConnectionPrivate::VeskAccountConnectionPrivate(VeskAccountConnection *connection)
    : connection(connection)
    , retryTimer(new QTimer(this))
    , loginTimer(new QTimer(this))
{
    // Single-shot, so each try is armed again by tryReconnect or by a socket callback, and the
    // delay can change between tries.
    retryTimer->setSingleShot(true);
    // Tests run the delays scaled down; a coarse timer could then fire noticeably early.
    retryTimer->setTimerType(Qt::PreciseTimer);
    connect(retryTimer, &QTimer::timeout, this, &VeskAccountConnectionPrivate::tryReconnect);
    loginTimer->setSingleShot(true);
    connect(loginTimer, &QTimer::timeout, this, &VeskAccountConnectionPrivate::loginTimeout);
}

VeskAccountConnectionPrivate::~VeskAccountConnectionPrivate()
{
    // The ping timer has no parent because it is moved to the application's thread, so it is
    // deleted by hand here and in markLoggedOut.
    delete pingTimer;
}

void VeskAccountConnectionPrivate::armRetry()
{
    // The delay goes through VeskTimeScale, so tests can run it shortened.
    retryTimer->start(VeskTimeScale::interval(retryDelay));
}

void VeskAccountConnectionPrivate::armLoginTimeout()
{
    loginTimer->start(VeskTimeScale::interval(loginTimeoutDelay));
}

void VeskAccountConnectionPrivate::markLoggedIn(unsigned int pingSeconds)
{
    loggedIn = true;
    loginTime = QTime::currentTime();
    loginMoment = QDeadlineTimer::current().deadline();
    // The delay and the told flag from before login are kept, so markSessionEnded can bring them
    // back if the session proves short. Then the delay restarts at the after-login value.
    delayBeforeLogin = retryDelay;
    toldBeforeLogin = toldThisRun;
    retryDelay = retryDelayAfterLogin;
    toldThisRun = false;
    loginTimer->stop();
    if (pingSeconds == 0)
        return;
    if (pingTimer) {
        // The old timer is disconnected first, so it cannot call ping in the time before
        // deleteLater takes it.
        pingTimer->disconnect();
        pingTimer->deleteLater();
        pingTimer = nullptr;
    }
    pingTimer = new QTimer;
    connect(pingTimer, &QTimer::timeout, this, &VeskAccountConnectionPrivate::ping);
    // Seconds become milliseconds in 64 bits, then the value is clamped to int. For example,
    // 3,000,000 s is 3,000,000,000 ms, above 2,147,483,647, so the clamp applies.
    const quint64 msec = quint64(pingSeconds) * 1000;
    pingTimer->start(VeskTimeScale::interval(int(qMin<quint64>(msec, std::numeric_limits<int>::max()))));
    // The timer ticks in the main thread's event loop, whatever thread logged in.
    if (QCoreApplication::instance())
        pingTimer->moveToThread(QCoreApplication::instance()->thread());
}

void VeskAccountConnectionPrivate::markLoggedOut()
{
    delete pingTimer;
    pingTimer = nullptr;
    loggedIn = false;
}

void VeskAccountConnectionPrivate::markSessionEnded()
{
    // A server that ends every session it lets in, with an error or without, would otherwise
    // be asked again at the shortest pause, and the user told again, for ever. A session
    // that lasted was a good one: what follows is a new run from the short pause.
    if (!loggedIn || QDeadlineTimer::current().deadline() - loginMoment >= shortSessionLimit)
        return;
    // Say the delay was 30 before login and was reset to 5 after it. A session shorter than
    // shortSessionLimit brings the delay back to 30 rather than letting the retries start again at
    // 5.
    retryDelay = qMax(retryDelay, delayBeforeLogin);
    toldThisRun = toldThisRun || toldBeforeLogin;
}

void VeskAccountConnectionPrivate::ping()
{
    if (protocol && loggedIn && connection)
        protocol->ping(connection);
}

void VeskAccountConnectionPrivate::tryReconnect()
{
    // Cleared first, so every early return below leaves no retry marked as pending.
    retryPending = false;
    // There is no try when the connection is gone, the user wants to be offline, the socket is
    // already connected, or reconnecting is not allowed, as for an account without a remembered
    // password.
    if (!connection || isUnavailable(wantedPresence) || connection->isConnectedToHost() || !reconnectAllowed)
        return;
    // The delay grows by one step per try while it is below maxRetryDelay.
    if (retryDelay < maxRetryDelay)
        retryDelay += retryDelayStep;
    // false from vesk_callOut means the connection was deleted during the login, so nothing more
    // is done. Without a protocol, the retry is still armed.
    if (protocol && !vesk_callOut(connection, [&] { protocol->loginAccount(connection); }))
        return;
    retryPending = true;
    armRetry();
}

void VeskAccountConnectionPrivate::loginTimeout()
{
    if (!connection || loggedIn)
        return;
    // Kept aside so the disconnect reaches the connection that timed out. When the tell reports
    // the connection deleted, no disconnect is made.
    VeskAccountConnection *dropped = connection;
    if (tellUnreachable(VeskSocket::SocketTimeoutError))
        dropped->disconnectFromHost();
}

void VeskAccountConnectionPrivate::startRun()
{
    toldThisRun = false;
    toldBeforeLogin = false;
}

bool VeskAccountConnectionPrivate::tellUnreachable(VeskSocket::Error error, const QString &server)
{
    // true means nothing was told but the connection is still alive, so callers carry on. That is
    // the answer for an account that is logged in, offline by choice, or without a protocol.
    if (!connection || !protocol || loggedIn || isUnavailable(wantedPresence))
        return true;
    // Copied into locals so the lambda never reads the private part's members once the protocol
    // has had its chance to delete them.
    VeskAccountConnection *told = connection;
    VeskProtocol *teller = protocol;
    return tellOncePerRun([&] { return teller->accountConnectionError(told, error, server); });
}

// Gives false only when the connection was deleted during the tell. The run counts as told only
// when the protocol reports that it showed something.
bool VeskAccountConnectionPrivate::tellOncePerRun(const std::function<bool()> &tell)
{
    // A flapping network fails each retry for another reason: telling each would only pile up.
    if (!connection || toldThisRun)
        return true;
    bool said = false;
    if (!vesk_callOut(connection, [&] { said = tell(); }))
        return false;
    if (said)
        toldThisRun = true;
    return true;
}

// Construction and the stored form.

VeskAccountConnection::VeskAccountConnection(const QString &alias, const QString &uid, const QString &password,
                                             bool rememberPassword, VeskProtocol *protocol,
                                             const VeskPresence &defaultPresence)
    : d(new VeskAccountConnectionPrivate(this))
{
    d->alias = alias;
    d->uid = uid;
    d->password = password;
    d->protocol = protocol;
    d->protocolName = protocol ? protocol->name() : QString();
    d->enabled = true;
    d->restoreLastPresence = false;
    d->restoreLastDescription = false;
    d->rememberPassword = rememberPassword;
    d->loggedIn = false;
    d->defaultPresence = defaultPresence;
    // Missing settings are filled from the protocol's default fields, and the new account is
    // stored at once.
    if (protocol) {
        const QList<VeskField> fields = protocol->getAccountSettings();
        for (const VeskField &field : fields) {
            if (!d->settings.contains(field.getId()))
                d->settings.insert(field.getId(), field);
        }
    }
    writeAccount();
}

// Reads a stored account. The protocol's fields come first, then the global keys. Presence ids the
// protocol does not know read as Unavailable, and a password that is not remembered is dropped
// along with automatic reconnects.
VeskAccountConnection::VeskAccountConnection(const QString &uid, VeskProtocol *protocol)
    : d(new VeskAccountConnectionPrivate(this))
{
    d->uid = uid;
    d->protocol = protocol;
    d->protocolName = protocol ? protocol->name() : QString();
    d->loggedIn = false;
    // Allowed for now; cleared again below when no password is kept.
    d->reconnectAllowed = true;
    // A file without these keys holds an account that is off and keeps no password.
    d->enabled = false;
    d->rememberPassword = false;
    if (!protocol)
        return;

    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();
    const QList<VeskField> protocolFields =
        store->readAccountProtocolFields(uid, d->protocolName, protocol->getAccountSettings());
    for (const VeskField &field : protocolFields) {
        if (!d->settings.contains(field.getId()))
            d->settings.insert(field.getId(), field);
    }

    const QList<VeskField> globals = store->readAccountGlobals(uid, d->protocolName);
    for (const VeskField &field : globals) {
        const QString id = field.getId();
        if (id == QLatin1String("alias")) {
            d->alias = field.getText();
        } else if (id == QLatin1String("password")) {
            d->password = field.getText();
        } else if (id == QLatin1String("password/remember")) {
            d->rememberPassword = field.isChecked();
        } else if (id == QLatin1String("enabled")) {
            d->enabled = field.isChecked();
        } else if (id == QLatin1String("presence/restore")) {
            d->restoreLastPresence = field.isChecked();
        } else if (id == QLatin1String("presence/restore_desc")) {
            d->restoreLastDescription = field.isChecked();
        } else if (id == QLatin1String("presence/default") || id == QLatin1String("presence/last")) {
            // The first combo id is the presence id and the second its description. Missing
            // entries read empty, and an invalid result falls back to Unavailable.
            const QStringList ids = field.getComboBoxIds();
            VeskPresence presence = protocol->createPresenceWithId(ids.value(0), ids.value(1));
            if (!presence.isValid())
                presence = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
            if (id == QLatin1String("presence/default"))
                d->defaultPresence = presence;
            else
                d->lastPresence = presence;
        } else if (id == QLatin1String("avatar/path")) {
            // An avatar path whose file no longer exists is not kept.
            if (QFileInfo::exists(field.getText()))
                d->avatarPath = field.getText();
        }
    }
    if (!d->rememberPassword) {
        d->reconnectAllowed = false;
        d->password.clear();
    }
}

VeskAccountConnection::~VeskAccountConnection()
{
    // The connection is taken out of the manager's stored presences so that no stale pointer is
    // left there.
    if (VeskPluginManagerPrivate::instance)
        VeskPluginManagerPrivate::instance->storedPresences.remove(this);
    // The private part takes its timers, and with them any pending retry, along.
    d->connection = nullptr;
    delete d;
}

void VeskAccountConnection::writeAccount() const
{
    // Stores the globals and the protocol settings under the account's uid and protocol name.
    VeskSettingsManagerPrivate::getInstance()->writeAccount(d->uid, d->protocolName, getGlobals(),
                                                            getAccountSettings());
}

QList<VeskField> VeskAccountConnection::getGlobals() const
{
    QList<VeskField> fields;
    // The password is written only when it is remembered; otherwise it is stored empty.
    fields << VeskField::lineEdit(QString(), QStringLiteral("alias"), d->alias, storedTextLength)
           << VeskField::passwordEdit(QString(), QStringLiteral("password"),
                                      d->rememberPassword ? d->password : QString(), storedTextLength)
           << VeskField::checkBox(QString(), QStringLiteral("password/remember"), d->rememberPassword)
           << VeskField::checkBox(QString(), QStringLiteral("enabled"), d->enabled)
           << VeskField::checkBox(QString(), QStringLiteral("presence/restore"), d->restoreLastPresence)
           << VeskField::checkBox(QString(), QStringLiteral("presence/restore_desc"), d->restoreLastDescription);
    if (d->wantedPresence.isValid()) {
        fields << VeskField::lineEdit(QString(), QStringLiteral("presence/last/type"), d->lastPresence.getId(),
                                      storedTextLength)
               << VeskField::lineEdit(QString(), QStringLiteral("presence/last/description"),
                                      d->lastPresence.getDescription(), storedTextLength);
    }
    if (d->defaultPresence.isValid()) {
        fields << VeskField::lineEdit(QString(), QStringLiteral("presence/default/type"), d->defaultPresence.getId(),
                                      storedTextLength)
               << VeskField::lineEdit(QString(), QStringLiteral("presence/default/description"),
                                      d->defaultPresence.getDescription(), storedTextLength);
    }
    fields << VeskField::lineEdit(QString(), QStringLiteral("avatar/path"), d->avatarPath, storedTextLength);
    return fields;
}

QList<VeskField> VeskAccountConnection::getAccountSettings() const
{
    // In the map's key order, not the form's; getAccountSettingsInOrder gives the form's order.
    return d->settings.values();
}

QList<VeskField> VeskAccountConnection::getAccountSettingsInOrder()
{
    QList<VeskField> fields;
    if (!d->protocol)
        return fields;
    const QList<VeskField> form = d->protocol->getAccountSettings();
    for (const VeskField &field : form)
        fields.append(getAccountSetting(field.getId()));
    return fields;
}

VeskField VeskAccountConnection::getAccountSetting(const QString &id)
{
    auto found = d->settings.find(id);
    // An unknown id is inserted as an empty field, so asking for it also adds it.
    if (found == d->settings.end())
        found = d->settings.insert(id, VeskField());
    return found.value();
}

void VeskAccountConnection::setAccountSettings(const QList<VeskField> &settings)
{
    // Changed options make the next failure news of its own.
    d->startRun();
    for (const VeskField &field : settings) {
        // Only ids already present are replaced; unknown ones are ignored, and nothing is written
        // to disk here.
        auto found = d->settings.find(field.getId());
        if (found != d->settings.end())
            found.value() = field;
    }
}

void VeskAccountConnection::setAccountSetting(const QString &id, const VeskField &field)
{
    // Unlike setAccountSettings, this also adds ids not seen before.
    d->settings.insert(id, field);
}

void VeskAccountConnection::setAlias(const QString &alias)
{
    d->alias = alias;
    writeAccount();
}

void VeskAccountConnection::setPassword(const QString &password)
{
    d->password = password;
    // An empty password turns automatic reconnecting off.
    d->reconnectAllowed = !password.isEmpty();
    d->startRun();
    writeAccount();
}

void VeskAccountConnection::setEnabled(bool enabled)
{
    // Nothing is written when the value is unchanged.
    if (d->enabled == enabled)
        return;
    d->enabled = enabled;
    writeAccount();
}

void VeskAccountConnection::setRestoreLastPresence(bool restore)
{
    d->restoreLastPresence = restore;
    writeAccount();
}

void VeskAccountConnection::setRestoreLastDescription(bool restore)
{
    d->restoreLastDescription = restore;
    writeAccount();
}

void VeskAccountConnection::setRememberPassword(bool remember)
{
    d->rememberPassword = remember;
    writeAccount();
}

// Getters.

QString VeskAccountConnection::getProtocolName() const
{
    return d->protocolName;
}

QString VeskAccountConnection::getAlias() const
{
    return d->alias;
}

QString VeskAccountConnection::getUid() const
{
    return d->uid;
}

QString VeskAccountConnection::getUidWithResource() const
{
    // For example, uid "a@b" with resource "home" gives "a@b/home".
    return d->resource.isEmpty() ? d->uid : d->uid + QLatin1Char('/') + d->resource;
}

QString VeskAccountConnection::getPassword() const
{
    return d->password;
}

bool VeskAccountConnection::rememberPassword() const
{
    return d->rememberPassword;
}

QString VeskAccountConnection::getSID() const
{
    return d->sid;
}

void VeskAccountConnection::setSID(const QString &sid)
{
    d->sid = sid;
}

VeskProtocol *VeskAccountConnection::getProtocol() const
{
    return d->protocol;
}

QString VeskAccountConnection::getCurrentAvatarPath() const
{
    return d->avatarPath;
}

QTime VeskAccountConnection::getLoginTime() const
{
    return d->loginTime;
}

bool VeskAccountConnection::isEnabled() const
{
    return d->enabled;
}

bool VeskAccountConnection::isLoggedIn() const
{
    return d->loggedIn;
}

bool VeskAccountConnection::restoreLastPresence() const
{
    return d->restoreLastPresence;
}

bool VeskAccountConnection::restoreLastDescription() const
{
    return d->restoreLastDescription;
}

// Presence.

VeskPresence VeskAccountConnection::getPresence() const
{
    if (!d->protocol)
        return VeskPresence();
    if (d->loggedIn)
        return d->wantedPresence;
    // While not logged in, the account reports Unavailable but keeps the description it wants.
    return d->protocol->createPresenceWithFlag(VeskPresence::Unavailable, d->wantedPresence.getDescription());
}

VeskPresence VeskAccountConnection::getDesiredPresence() const
{
    return d->wantedPresence;
}

VeskPresence VeskAccountConnection::getDefaultPresence() const
{
    return d->defaultPresence;
}

VeskPresence VeskAccountConnection::getLastPresence() const
{
    // With no last presence, the default one is used.
    return d->lastPresence.isValid() ? d->lastPresence : d->defaultPresence;
}

VeskPresence VeskAccountConnection::getNeededPresence() const
{
    if (d->restoreLastPresence)
        return getLastPresence();
    if (d->restoreLastDescription && d->protocol)
        return d->protocol->createPresenceWithId(d->defaultPresence.getId(), getLastPresence().getDescription());
    return d->defaultPresence;
}

QString VeskAccountConnection::getEndReason() const
{
    return d->endReason;
}

void VeskAccountConnection::setPresence(const VeskPresence &presence)
{
    // Setting the current presence again does nothing, not even a login attempt.
    if (!d->protocol || presence == d->wantedPresence)
        return;
    // Going online forgets why the last session ended.
    if (!isUnavailable(presence))
        d->endReason.clear();
    const VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
    // While the manager is quitting, the last presence is left as it was, so the presence from
    // before the quit is the one kept.
    if (!manager || !manager->quitting)
        d->lastPresence = presence;
    d->wantedPresence = presence;
    // A presence set ends a run of failed logins: the next one is told afresh.
    d->startRun();
    // When logged in, the protocol changes the presence. Otherwise an online presence starts a
    // login with a retry behind it, while Unavailable is only recorded.
    if (d->loggedIn) {
        d->protocol->changePresence(this, d->wantedPresence);
    } else if (!isUnavailable(presence)) {
        // The protocol hears of the change before the login. If the connection was deleted
        // meanwhile, no login follows.
        if (!vesk_callOut(this, [&] { d->protocol->accountPresenceChanged(this); }))
            return;
        if (vesk_callOut(this, [&] { d->protocol->loginAccount(this); }))
            d->armRetry();
    }
}

void VeskAccountConnection::setPresence(VeskPresence::Flag flag, const QString &description)
{
    if (!d->protocol || flag == VeskPresence::Extra)
        return;
    setPresence(d->protocol->createPresenceWithFlag(flag, description));
}

void VeskAccountConnection::setPresence(const QString &id, const QString &description)
{
    if (!d->protocol)
        return;
    setPresence(d->protocol->createPresenceWithId(id, description));
}

void VeskAccountConnection::setDefaultPresence(const VeskPresence &presence)
{
    // A presence the protocol rejects is neither kept nor stored.
    if (!d->protocol || !d->protocol->checkPresence(presence))
        return;
    d->defaultPresence = presence;
    writeAccount();
}

void VeskAccountConnection::logoutAccount()
{
    if (!d->protocol)
        return;
    const VeskPresence before = d->wantedPresence;
    setPresence(VeskPresence::Unavailable, QString());
    // setPresence overwrote the last presence with Unavailable. Putting the earlier one back means
    // restoreLastPresence brings back the presence from before the logout.
    d->lastPresence = before;
}

// Forwarders.

void VeskAccountConnection::sendMessage(const QString &to, const QString &text, const QString &resource,
                                        const QString &extra)
{
    if (d->protocol)
        d->protocol->sendMessage(this, to, text, resource, extra);
}

void VeskAccountConnection::sendConferenceMessage(const QString &room, const QString &text,
                                                  const QList<VeskTextFormat> &formats)
{
    if (d->protocol)
        d->protocol->sendConferenceMessage(this, room, text, formats);
}

void VeskAccountConnection::sendPrivateConferenceMessage(const QString &room, const QString &nick, const QString &text,
                                                         const QList<VeskTextFormat> &formats)
{
    if (d->protocol)
        d->protocol->sendPrivateConferenceMessage(this, room, nick, text, formats);
}

void VeskAccountConnection::getPubdirInfo()
{
    if (d->protocol)
        d->protocol->getAccountPubdirInfo(this);
}

void VeskAccountConnection::setAvatar(const QString &path)
{
    if (d->protocol)
        d->protocol->setAccountAvatar(this, path);
}

void VeskAccountConnection::getAvatar()
{
    if (d->protocol)
        d->protocol->getAccountAvatar(this);
}

void VeskAccountConnection::removeAvatar()
{
    if (d->protocol)
        d->protocol->removeAccountAvatar(this);
}

void VeskAccountConnection::addContact(const VeskBuddyContact &contact)
{
    // Only contacts that belong to this account are passed on.
    if (d->protocol && contact.getAccount() == this)
        d->protocol->addContact(contact);
}

// Socket callbacks. The protocol, and the receivers of the signals it emits, may delete
// the connection from inside a call made here (by disabling the account, say): the
// state is checked to be alive after each such call.

void VeskAccountConnection::writeData(const QByteArray &data, qint64 length)
{
    VeskSocket::writeData(data, length);
}

void VeskAccountConnection::connected()
{
    if (!d->protocol)
        return;
    // The login time-out is considered only after the protocol has handled the new connection and
    // the connection is still alive.
    if (!vesk_callOut(this, [&] { d->protocol->socketConnected(this); }))
        return;
    d->loggedIn = false;
    // The protocol may have dropped the connection already; a time-out left behind would
    // cut the next attempt short.
    if (isConnectedToHost())
        d->armLoginTimeout();
}

void VeskAccountConnection::disconnected()
{
    if (!d->protocol)
        return;
    // Read before the protocol's calls, which may change the wanted presence.
    const bool wantedOnline = !isUnavailable(d->wantedPresence);
    // The time-out belonged to the connection that just ended; left running it would cut
    // the next attempt short.
    d->loginTimer->stop();
    if (wantedOnline)
        d->markSessionEnded();
    // A disabled account gets no retry.
    if (!vesk_callOut(this, [&] { d->protocol->accountLoggedOut(this); }) || !d->enabled)
        return;
    d->loggedIn = false;
    // A retry is armed only when the user wants to be online and none is pending yet.
    if (!vesk_callOut(this, [&] { d->protocol->socketDisconnected(this); }) || !wantedOnline || d->retryPending)
        return;
    d->retryPending = true;
    d->armRetry();
}

void VeskAccountConnection::error(VeskSocket::Error socketError)
{
    if (!d->protocol)
        return;
    // A connection the server closed reports the error before its end: the retry armed
    // here already counts the session.
    if (!isUnavailable(d->wantedPresence))
        d->markSessionEnded();
    // false from tellUnreachable means the connection was deleted. At most one retry is pending at
    // a time.
    if (!vesk_callOut(this, [&] { d->protocol->socketError(this, socketError); }) || !d->tellUnreachable(socketError)
        || d->retryPending || isUnavailable(d->wantedPresence))
        return;
    d->retryPending = true;
    d->armRetry();
}

void VeskAccountConnection::peerVerifyError(const QList<VeskSocket::SslError> &errors)
{
    if (d->protocol)
        d->protocol->peerVerifyError(this, errors);
}

void VeskAccountConnection::connectionEncrypted()
{
    if (d->protocol)
        d->protocol->accountConnectionEncrypted(this);
}

void VeskAccountConnection::readyRead()
{
    // What arrives is no part of a send under way, even in an event loop run inside one.
    const VeskSendTicket::Scope noSend(0);
    if (d->protocol)
        d->protocol->socketReadyRead(this);
}

VeskLifeWatch vesk_watch(const VeskAccountConnection *connection)
{
    // The private part goes with the connection, at once.
    return VeskLifeWatch(connection ? connection->d : nullptr);
}

QDebug operator<<(QDebug debug, const VeskAccountConnection *connection)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote();
    // A null connection prints "NULL".
    if (!connection) {
        debug << "NULL";
        return debug;
    }
    debug << "VeskAccountConnection (\n\t" << static_cast<const void *>(connection) << "\n\t\""
          << connection->getProtocolName() << "\"\n\t" << connection->getUid() << "\n\t" << connection->getAlias()
          << "\n\tlogged in: " << (connection->isLoggedIn() ? "Yes" : "No") << "\n\t\""
          << connection->getPresence().getId() << "\"\n\t" << connection->getDesiredPresence().getId() << "\n)";
    return debug;
}
