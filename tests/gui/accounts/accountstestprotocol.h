#pragma once

#include "veskaccountconnection.h"
#include "veskaccountconnection_p.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskbusrecorder.h"
#include "veskfield.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

// A protocol with the standard presences, two predefined configurations ("Facebook" and
// "Office", which names a login), a "host" and a "port" account setting and a directory
// form of a nick and a city. It registers itself and unregisters when it goes.
class AccountsTestProtocol : public VeskTestProtocol
{
public:
    explicit AccountsTestProtocol(const QString &name = QStringLiteral("Conf"))
        : VeskTestProtocol(name)
    {
        addStandardTypes();
        addAccountSettingsField(VeskField::lineEdit(QStringLiteral("Host"), QStringLiteral("host"), QString()));
        addAccountSettingsField(
            VeskField::lineEdit(QStringLiteral("Port"), QStringLiteral("port"), QStringLiteral("5222")));
        addPubdirAccountField(VeskField::lineEdit(QStringLiteral("Nick"), QStringLiteral("nick"), QString()));
        addPubdirAccountField(
            VeskField::lineEdit(QStringLiteral("City"), QStringLiteral("city"), QStringLiteral("Nowhere")));
        enterTable();
        VeskPluginManager::getInstance()->d->protocolRegister(this);
    }

    ~AccountsTestProtocol() override
    {
        if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance) {
            if (manager->protocols.value(name().toLower()) == this)
                manager->protocolUnregister(this);
        }
    }

    QStringList predefinedConfigurations() override { return {QStringLiteral("Facebook"), QStringLiteral("Office")}; }

    QList<VeskField> predefinedConfiguration(const QString &name) override
    {
        if (name == QLatin1String("Office"))
            return {VeskField::lineEdit(QString(), QStringLiteral("host"), QStringLiteral("office.example")),
                    VeskField::lineEdit(QString(), QStringLiteral("login"), QStringLiteral("office.user"))};
        if (name == QLatin1String("Facebook"))
            return {VeskField::lineEdit(QString(), QStringLiteral("host"), QStringLiteral("chat.facebook.example"))};
        return {};
    }

    void setAccountAvatar(VeskAccountConnection *, const QString &path) override
    {
        calls << QStringLiteral("setAccountAvatar:") + path;
    }

    VeskAccountConnection *add(const QString &uid, const QString &password = QString())
    {
        return VeskAccountManager::getInstance()->createAccount(
            uid, uid, password, !password.isEmpty(), this, createPresenceWithFlag(VeskPresence::Available, QString()),
            {});
    }

    static void markLoggedIn(VeskAccountConnection *account)
    {
        VeskAccountConnectionPrivate::get(account)->markLoggedIn(0);
    }
};

// A loaded profile with the protocols "Test" (of the test kit) and "Conf"; the accounts
// tab, when a test made it, goes first.
struct AccountsWorld
{
    AccountsWorld()
        : profile(std::make_unique<VeskProfileFixture>())
        , accounts(std::make_unique<VeskTestAccounts>())
        , conf(std::make_unique<AccountsTestProtocol>())
    { }

    ~AccountsWorld() { reset(); }

    void reset()
    {
        delete VeskAccountsTab::instance;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        conf.reset();
        accounts.reset();
        profile.reset();
    }

    VeskTestProtocol &test() { return accounts->protocol(); }

    std::unique_ptr<VeskProfileFixture> profile;
    std::unique_ptr<VeskTestAccounts> accounts;
    std::unique_ptr<AccountsTestProtocol> conf;
};

// A bus recorder entered in the plug-in table, as a receiver must be.
class Listener : public VeskBusRecorder
{
public:
    explicit Listener(const QString &name = QStringLiteral("Listener"))
        : VeskBusRecorder(name)
    {
        enterTable();
    }
    ~Listener() override { leaveTable(); }
};
