#pragma once

#include "vesktestprotocol.h"

#include <QString>

class VeskAccountConnection;

// A test protocol entered in the plug-in manager and registered, with accounts made
// through the account manager as a profile's accounts are: each new account is announced
// with "account_enabled", each disabled one with "account_disabled". Needs a loaded profile
// (VeskProfileFixture). Going away, it unregisters the protocol, which disables the
// accounts left, and (the last of several) deletes the account manager, which holds on to
// the settings manager.
class VeskTestAccounts
{
public:
    // With xml set the protocol counts as an XML protocol (see VeskTestProtocol).
    explicit VeskTestAccounts(const QString &protocolName = QStringLiteral("Test"), bool xml = false);
    ~VeskTestAccounts();

    VeskTestAccounts(const VeskTestAccounts &) = delete;
    VeskTestAccounts &operator=(const VeskTestAccounts &) = delete;

    VeskTestProtocol &protocol() { return m_protocol; }
    // An empty password keeps the account from logging in by itself.
    VeskAccountConnection *add(const QString &uid, const QString &password = QString());
    // The connection is deleted afterwards.
    void disable(VeskAccountConnection *account);
    // Enables a disabled account again, read from its file; null when there is none.
    VeskAccountConnection *enable(const QString &uid);
    // Names the main account for the accounts added or disabled from now on.
    void setMainAccount(const QString &uid);

private:
    VeskTestProtocol m_protocol;
};
