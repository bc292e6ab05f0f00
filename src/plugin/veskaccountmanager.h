#pragma once

#include "vesk_plugin_export.h"

#include "veskfield.h"
#include "veskpresence.h"

#include <QList>
#include <QString>

class VeskAccountConnection;
class VeskAccountInfo;
class VeskAccountManagerPrivate;
class VeskProtocol;

// Owns the account connections of the loaded profile and the descriptions of every
// configured account. Accounts are selected by id and protocol name without regard to
// case; every change is announced as a core signal ("account_enabled",
// "account_disabled", "account_removed"). Lists come in no defined order.
class VESK_PLUGIN_EXPORT VeskAccountManager
{
public:
    static VeskAccountManager *getInstance();
    // Leaves the connections and descriptions to their protocols' unregistration.
    ~VeskAccountManager();

    // The loaded connection, else one read from its file when the protocol is registered
    // and the file exists; else null.
    VeskAccountConnection *loadAccount(const QString &id, const QString &protocol);
    // Never loads.
    VeskAccountConnection *getAccount(const QString &id, const QString &protocol);
    bool accountEnabled(const QString &id, const QString &protocol) const;
    QList<VeskAccountConnection *> getAccountsForProtocol(const QString &protocol);
    QList<VeskAccountConnection *> getLoggedInAccountsForProtocol(const QString &protocol);
    // The loaded and enabled connections of every protocol.
    QList<VeskAccountConnection *> getAccounts();
    QList<VeskAccountConnection *> getLoggedInAccounts();
    // An empty protocol name gives the descriptions of every protocol.
    QList<VeskAccountInfo *> getAccountsInfo(const QString &protocol);
    // The descriptions of the accounts that are not loaded.
    QList<VeskAccountInfo *> getDisabledAccountsInfo();
    VeskAccountConnection *getMainAccount() const;

    // Null when the protocol has that account already. The settings stay in memory until
    // the connection next writes its file.
    VeskAccountConnection *createAccount(const QString &alias, const QString &uid, const QString &password,
                                         bool rememberPassword, VeskProtocol *protocol,
                                         const VeskPresence &defaultPresence, const QList<VeskField> &settings);
    void enableAccount(const QString &id, const QString &protocol);
    // Logs a connected account out, announces it and deletes the connection; the
    // description stays.
    void disableAccount(const QString &id, const QString &protocol);
    // Disables the account, forgets its description and deletes its file.
    void removeAccount(const QString &id, const QString &protocol);

private:
    friend class VeskPluginManagerPrivate;

    VeskAccountManager();
    Q_DISABLE_COPY(VeskAccountManager)

    // Reads the account files of a newly registered protocol and enables the enabled ones.
    void readProtocolAccounts(const QString &protocolName);
    // "main_account" ("id@@protocol") when it names a loaded account, else the first
    // "VeskNet" account, else the last enabled one.
    void updateMainAccount();

    VeskAccountManagerPrivate *d;
};
