#pragma once

#include "veskbusrecorder.h"
#include "veskd.h"
#include "veskprofilefixture.h"

#include <QString>

#include <functional>
#include <memory>

class VeskAccountConnection;
class VeskProtocolPlugin;
class VeskRoster;

// The home-network plug-in set up as the application sets it up, against veskd on a
// loopback port: a loaded profile, the roster, a recorder standing for the GUI plug-in
// ("__VeskPluginGui", with "context_menu_requested" and "chat_window_created"), the
// plug-in pointed at veskd, entered in the plug-in table as "VeskNet", loaded, then
// registered as a protocol. Accounts are made in the profile and on veskd at once.
// An account of the current profile with the home-network plug-in (offline until its presence
// is set), known to the server with the same password.
VeskAccountConnection *vesk_addVeskdAccount(Veskd &server, VeskProtocolPlugin *plugin, const QString &uid,
                                            const QString &password, const QString &resource = QStringLiteral("Vesk"));

class VeskNetFixture
{
public:
    // plugin: a test's own subclass, or null for the process's instance; either is deleted
    // at the end.
    explicit VeskNetFixture(VeskProtocolPlugin *plugin = nullptr, bool withGui = true);
    // The real GUI plug-in's world in place of the recorder: made by realGui inside the
    // profile once the roster exists and before the plug-in registers as a protocol, so
    // the GUI plug-in hears of it as in the application; deleted before anything else.
    // Pass a GuiMaker, not a bare lambda, which would pick the constructor above.
    using GuiWorld = std::shared_ptr<void>;
    using GuiMaker = std::function<GuiWorld(VeskProfileFixture &profile)>;
    VeskNetFixture(VeskProtocolPlugin *plugin, const GuiMaker &realGui);
    ~VeskNetFixture();

    VeskNetFixture(const VeskNetFixture &) = delete;
    VeskNetFixture &operator=(const VeskNetFixture &) = delete;

    Veskd &server() { return m_server; }
    VeskProtocolPlugin *plugin() const { return m_plugin; }
    VeskBusRecorder &gui() { return m_gui; }
    VeskRoster *roster() const { return m_roster; }
    bool loadResult() const { return m_loaded; }

    // An account of the profile (offline until its presence is set) known to veskd with
    // the same password; settings such as "resource" go into the account's form.
    VeskAccountConnection *addAccount(const QString &uid, const QString &password,
                                      const QString &resource = QStringLiteral("Vesk"));
    // Sets the account available, which logs it in.
    void connect(VeskAccountConnection *account);
    void disable(VeskAccountConnection *account);

private:
    void setUp(bool withRecorder);

    VeskProfileFixture m_profile;
    VeskRoster *m_roster;
    VeskBusRecorder m_gui;
    Veskd m_server;
    VeskProtocolPlugin *m_plugin;
    bool m_loaded = false;
    GuiWorld m_realGui;
};
