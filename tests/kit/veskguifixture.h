#pragma once

#include "veskprofilefixture.h"

#include <QString>

#include <memory>

class VeskFakeTray;
class VeskGuiPlugin;
class VeskStubMainWindow;
class VeskTestAccounts;

// The world the GUI plug-in talks to, made in a profile of its own in the order the
// application makes it: roster, account manager, loaded archive, chat and conference
// managers, the notification module over a fake notification area, roster view,
// accounts tab, search dialog and transfers window; then the plug-in, wired to a stub
// main window. Torn down the other way round; the plug-in goes first.
class VeskGuiFixture
{
public:
    explicit VeskGuiFixture(const QString &profile = QStringLiteral("test"));
    // The same world inside a profile someone else made and loaded, who also owns the
    // roster and the account manager and deletes them after this fixture is gone.
    explicit VeskGuiFixture(VeskProfileFixture &sharedProfile);
    ~VeskGuiFixture();

    VeskGuiFixture(const VeskGuiFixture &) = delete;
    VeskGuiFixture &operator=(const VeskGuiFixture &) = delete;

    // A test protocol with accounts of the profile, made on first use (after the plug-in,
    // so the plug-in hears of the protocol) and removed before the plug-in's world goes.
    VeskTestAccounts &accounts(const QString &protocolName = QStringLiteral("Test"));
    // The program started again on the same profile: the world goes (accounts and all),
    // the managers are made again, the profile is loaded and the world is made anew.
    // Stored accounts come back through accounts().enable.
    void restart();
    // Closes the visible dialogs and notification hints and deletes what closing left
    // for later: hints close themselves only on a timer, so a test takes them with it.
    static void closeTransientWindows();

    std::unique_ptr<VeskProfileFixture> profile;
    std::unique_ptr<VeskFakeTray> tray;
    VeskStubMainWindow *mainWindow = nullptr;
    VeskGuiPlugin *plugin = nullptr;

private:
    void build();
    void build(const QString &dataDir);
    void tearDown();

    std::unique_ptr<VeskTestAccounts> m_accounts;
    bool m_sharedProfile = false;
    QString m_profileName;
};
