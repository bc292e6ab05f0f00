/*
 * Keeps the loaded account connections and the stored account descriptions, both keyed by
 * lowercased protocol name, connections also by lowercased id. readProtocolAccounts fills the
 * descriptions from the account files and loads the enabled accounts through enableAccount and
 * loadAccount. createAccount, enableAccount and disableAccount change the loaded set, emit a core
 * signal and then choose the main account again. Disabling drops only the connection, so the
 * description marks the account as disabled until removeAccount deletes it along with its file.
 */
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"

#include "veskaccountconnection.h"
#include "veskaccountinfo.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

VeskAccountManager *VeskAccountManagerPrivate::amInstance = nullptr;
VeskAccountManagerPrivate *VeskAccountManagerPrivate::ampInstance = nullptr;

namespace {
const QString mainProtocolName = QStringLiteral("VeskNet");

void emitCoreSignal(const QString &name, const QList<VeskArg> &args)
{
    VeskPluginManager::getInstance()->d->emitCoreSignal(name, args);
}
} // namespace

VeskAccountManagerPrivate::VeskAccountManagerPrivate()
    : settingsManager(VeskSettingsManager::getInstance())
{ }

VeskSettingsManager *VeskAccountManagerPrivate::settings()
{
    // Looks the instance up again on every call and refreshes the stored pointer instead of
    // relying on the one taken at construction.
    settingsManager = VeskSettingsManager::getInstance();
    return settingsManager;
}

VeskAccountManager *VeskAccountManager::getInstance()
{
    if (!VeskAccountManagerPrivate::amInstance)
        new VeskAccountManager;
    return VeskAccountManagerPrivate::amInstance;
}

VeskAccountManager::VeskAccountManager()
    : d(new VeskAccountManagerPrivate)
{
    VeskAccountManagerPrivate::amInstance = this;
    VeskAccountManagerPrivate::ampInstance = d;
}

VeskAccountManager::~VeskAccountManager()
{
    // Cleared before d goes, so a later getInstance builds a fresh manager instead of handing back
    // a deleted one.
    VeskAccountManagerPrivate::amInstance = nullptr;
    VeskAccountManagerPrivate::ampInstance = nullptr;
    delete d;
}

VeskAccountConnection *VeskAccountManager::loadAccount(const QString &id, const QString &protocol)
{
    // Loading twice hands back the connection already held, never a second one for the same
    // account.
    if (VeskAccountConnection *loaded = getAccount(id, protocol))
        return loaded;
    VeskProtocol *registered = VeskPluginManager::getInstance()->getProtocolByName(protocol);
    if (!registered)
        return nullptr;
    const QString path = d->settings()->d->accountFilePath(id, registered->name());
    // No connection without a registered protocol and an existing account file; the path uses the
    // protocol's own name, the map keys the names as passed, lowercased: "VeskNet" and "Alice"
    // land under "vesknet" and "alice".
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    auto *connection = new VeskAccountConnection(id, registered);
    d->accounts[protocol.toLower()].insert(id.toLower(), connection);
    return connection;
}

VeskAccountConnection *VeskAccountManager::getAccount(const QString &id, const QString &protocol)
{
    // Both keys are lowercased, so lookups ignore case; value() on a missing protocol yields an
    // empty hash and so nullptr, without inserting anything.
    return d->accounts.value(protocol.toLower()).value(id.toLower());
}

bool VeskAccountManager::accountEnabled(const QString &id, const QString &protocol) const
{
    const VeskAccountConnection *connection = d->accounts.value(protocol.toLower()).value(id.toLower());
    return connection && connection->isEnabled();
}

QList<VeskAccountConnection *> VeskAccountManager::getAccountsForProtocol(const QString &protocol)
{
    return d->accounts.value(protocol.toLower()).values();
}

QList<VeskAccountConnection *> VeskAccountManager::getLoggedInAccountsForProtocol(const QString &protocol)
{
    QList<VeskAccountConnection *> result;
    const QList<VeskAccountConnection *> connections = getAccountsForProtocol(protocol);
    for (VeskAccountConnection *connection : connections) {
        if (connection->isLoggedIn())
            result.append(connection);
    }
    return result;
}

QList<VeskAccountConnection *> VeskAccountManager::getAccounts()
{
    QList<VeskAccountConnection *> result;
    for (const auto &protocolAccounts : qAsConst(d->accounts)) {
        for (VeskAccountConnection *connection : protocolAccounts) {
            if (connection->isEnabled())
                result.append(connection);
        }
    }
    return result;
}

QList<VeskAccountConnection *> VeskAccountManager::getLoggedInAccounts()
{
    QList<VeskAccountConnection *> result;
    const QList<VeskAccountConnection *> connections = getAccounts();
    for (VeskAccountConnection *connection : connections) {
        if (connection->isLoggedIn())
            result.append(connection);
    }
    return result;
}

QList<VeskAccountInfo *> VeskAccountManager::getAccountsInfo(const QString &protocol)
{
    if (!protocol.isEmpty())
        return d->infos.value(protocol.toLower());
    QList<VeskAccountInfo *> result;
    for (const QList<VeskAccountInfo *> &protocolInfos : qAsConst(d->infos))
        result.append(protocolInfos);
    return result;
}

QList<VeskAccountInfo *> VeskAccountManager::getDisabledAccountsInfo()
{
    QList<VeskAccountInfo *> result;
    for (auto it = d->infos.cbegin(); it != d->infos.cend(); ++it) {
        // A description counts as disabled when no loaded connection holds its lowercased id under
        // the same protocol key.
        const QHash<QString, VeskAccountConnection *> loaded = d->accounts.value(it.key());
        for (VeskAccountInfo *info : it.value()) {
            if (!loaded.contains(info->getId().toLower()))
                result.append(info);
        }
    }
    return result;
}

VeskAccountConnection *VeskAccountManager::getMainAccount() const
{
    return d->mainAccount;
}

VeskAccountConnection *VeskAccountManager::createAccount(const QString &alias, const QString &uid,
                                                         const QString &password, bool rememberPassword,
                                                         VeskProtocol *protocol, const VeskPresence &defaultPresence,
                                                         const QList<VeskField> &settings)
{
    if (!protocol)
        return nullptr;
    // The protocol's short form of the uid becomes the id used both as the connection key and in
    // the description.
    const QString id = protocol->toShortId(uid);
    const QString key = protocol->name().toLower();
    // An id already loaded is refused; the loop below also refuses one that is only described, so
    // a disabled account blocks a new one too.
    if (d->accounts.value(key).contains(id.toLower()))
        return nullptr;
    // Ids that differ only in case share one account file: a second one would overwrite
    // the first account's stored options.
    const QList<VeskAccountInfo *> described = d->infos.value(key);
    for (const VeskAccountInfo *info : described) {
        if (info->getId().compare(id, Qt::CaseInsensitive) == 0)
            return nullptr;
    }

    // The constructor writes the new account file; setAccountSettings then keeps the given
    // settings in memory without writing the file.
    auto *connection = new VeskAccountConnection(alias, id, password, rememberPassword, protocol, defaultPresence);
    connection->setAccountSettings(settings);
    // Description and connection are added together, so the new account never shows up among the
    // disabled ones.
    d->infos[key].append(new VeskAccountInfo(id, alias, protocol));
    d->accounts[key].insert(id.toLower(), connection);
    emitCoreSignal(QStringLiteral("account_enabled"), {VeskArg(connection)});
    updateMainAccount();
    return connection;
}

void VeskAccountManager::enableAccount(const QString &id, const QString &protocol)
{
    // Nothing happens when the protocol is not registered or the account file is missing; an
    // account already loaded is enabled and announced again.
    VeskAccountConnection *connection = loadAccount(id, protocol);
    if (!connection)
        return;
    connection->setEnabled(true);
    emitCoreSignal(QStringLiteral("account_enabled"), {VeskArg(connection)});
    updateMainAccount();
}

void VeskAccountManager::disableAccount(const QString &id, const QString &protocol)
{
    const QString key = protocol.toLower();
    auto protocolAccounts = d->accounts.find(key);
    if (protocolAccounts == d->accounts.end())
        return;
    // Taken out of the map first, so getAccount, getAccounts and updateMainAccount no longer see
    // it while the signal runs.
    VeskAccountConnection *connection = protocolAccounts->take(id.toLower());
    if (!connection)
        return;
    connection->setEnabled(false);
    // A connection still logged in or connected is logged out and handed the disconnect event
    // directly before it is deleted.
    if (connection->isLoggedIn() || connection->isConnectedToHost()) {
        connection->logoutAccount();
        connection->disconnected();
    }
    // Emitted while the connection still exists; it is deleted only after the main account is
    // chosen from the rest, and its description stays, so the account now counts as disabled.
    emitCoreSignal(QStringLiteral("account_disabled"), {VeskArg(connection)});
    updateMainAccount();
    delete connection;
}

void VeskAccountManager::removeAccount(const QString &id, const QString &protocol)
{
    // A loaded account is disabled first, which emits account_disabled before account_removed.
    if (getAccount(id, protocol))
        disableAccount(id, protocol);
    auto protocolInfos = d->infos.find(protocol.toLower());
    if (protocolInfos != d->infos.end()) {
        for (int i = 0; i < protocolInfos->size(); ++i) {
            // The description is matched by its exact id, while the connection lookup above
            // ignores case.
            if (protocolInfos->at(i)->getId() == id) {
                delete protocolInfos->takeAt(i);
                break;
            }
        }
    }
    emitCoreSignal(QStringLiteral("account_removed"), {VeskArg(id), VeskArg(protocol)});
    const QString path = d->settings()->d->accountFilePath(id, protocol);
    if (!path.isEmpty())
        QFile::remove(path);
}

void VeskAccountManager::readProtocolAccounts(const QString &protocolName)
{
    const QString key = protocolName.toLower();
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(key);
    QList<VeskAccountInfo *> read;
    const QString accountsDir = d->settings()->getAccountsDir();
    // Without a loaded profile there is no folder to look in (and an empty path would be
    // the working directory).
    if (!accountsDir.isEmpty()) {
        // Only files ending in "." plus the lowercased protocol name match, case-sensitively,
        // hidden ones included, in name order: for "VeskNet", "x.vesknet" matches and "x.VESKNET"
        // does not.
        const QFileInfoList files = QDir(accountsDir)
                                        .entryInfoList({QStringLiteral("*.") + key},
                                                       QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!VeskSettingsManagerPrivate::checkSettingsFile(file.absoluteFilePath()))
                continue;
            QSettings account(file.absoluteFilePath(), QSettings::IniFormat);
            const bool enabled = account.value(QStringLiteral("enabled"), false).toBool();
            const QString uid = account.value(QStringLiteral("uid")).toString();
            if (uid.isEmpty()) {
                qWarning().noquote() << "VeskAccountManager: account file" << file.fileName() << "names no account";
                continue;
            }
            // Every readable file with a uid gets a description, enabled or not; enableAccount
            // loads the enabled ones while the old descriptions are still in place.
            read.append(new VeskAccountInfo(uid, account.value(QStringLiteral("alias")).toString(), protocol));
            if (enabled)
                enableAccount(uid, key);
        }
    }
    // Nothing else holds the descriptions replaced here: a protocol reads its accounts
    // once per registration.
    qDeleteAll(d->infos.value(key));
    d->infos.insert(key, read);
}

void VeskAccountManager::updateMainAccount()
{
    // The setting holds id and protocol joined by "@@": "alice@@VeskNet" splits into "alice" and
    // "VeskNet".
    const QString stored =
        d->settings()
            ->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("main_account"), QString()))
            .getText();
    const QStringList parts = stored.split(QStringLiteral("@@"));
    d->mainAccount = nullptr;
    // Any other count of parts, such as the one part of an empty setting, or an account that is
    // not loaded, falls through to the search below.
    if (parts.size() == 2) {
        d->mainAccount = getAccount(parts.at(0), parts.at(1));
        if (d->mainAccount)
            return;
    }
    const QList<VeskAccountConnection *> connections = getAccounts();
    // Takes the first enabled connection of the main protocol; without one, the last enabled
    // connection stays, and with none at all the main account stays nullptr.
    for (VeskAccountConnection *connection : connections) {
        d->mainAccount = connection;
        if (connection->getProtocolName() == mainProtocolName)
            break;
    }
}
