// The client with its plug-ins, used the way that leaves their state behind, then taken to
// another profile and quit. On profile "ala" it adds an XMPP and a Gadu-Gadu account with a
// contact each and, from each contact's menu, blocks, unblocks, hides the status from and
// silences it (the protocols' own "block" and "hide" services run); a stranger writes (the
// automatic blocker holds the message and asks), the contact sends a picture link, the spell
// checker checks a word. Two home-network accounts of the profile on veskd, in this program,
// have each other as contacts: one calls the other by video, the other accepts, and the call
// connects between the test camera and the silent sound card; the softphone, started again,
// is given alice's account and asks the kit's account panel for its balance. Then the profile
// changes to "ola", whose plug-ins unload and load again, and the client quits. With
// VESK_PROFILE_COMES_BACK set it also has an XMPP account of "ala" log in on prosody, and after
// the change it comes back to "ala", whose plug-ins load again: it prints "start <what>" for
// what the first profile's plug-ins do before the change, "other softphone user <name>" in
// "ola", "back in ala", "again <what>" for the same once back, and "again call connected" once
// its home-network accounts called each other again.
// It prints "unloaded <plug-in>" in the order of the change's unloads, "profile <name>" once
// the change is done, "call connected" once the call runs on both sides, "softphone user
// <name>" with the softphone's user name once an account is chosen, "softphone balance asked"
// once the panel heard the balance query of that account, and "quit" once the application
// object is gone.
#include "hostsession.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskapplication.h"
#include "veskaudio.h"
#include "veskbusrecorder.h"
#include "veskcallsetup.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskfakeaudiobackend.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesknattestserver.h"
#include "vesknetfixture.h"
#include "veskparlavoxpanel.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprosody.h"
#include "veskprotocol.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksocket.h"
#include "veskspellcheckerplugin.h"
#include "vesktestcerts.h"
#include "vesktestpatternfinder.h"
#include "veskupnp.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {
VeskPlugin *pluginNamed(const QString &name)
{
    for (VeskPlugin *plugin : vesk_constRange(VeskPluginManagerPrivate::instance->pluginsById.values())) {
        if (plugin && plugin->name() == name)
            return plugin;
    }
    return nullptr;
}

// An offline account of the protocol with one contact in the roster; an invalid contact
// without the protocol.
VeskBuddyContact addContact(const QString &protocolName, const QString &uid, const QString &contactId)
{
    VeskProtocol *protocol = VeskPluginManager::getInstance()->getProtocolByName(protocolName);
    if (!protocol)
        return VeskBuddyContact();
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        uid, uid, QString(), true, protocol, offline, protocol->getAccountSettings());
    if (!account)
        return VeskBuddyContact();
    VeskAccountsTab::getInstance()->addAccountEntry(account);
    return VeskRoster::getInstance()->addContact(account, contactId, QString(), offline, QStringLiteral("Znajomi"),
                                                 QString(), VeskSubscriptionType());
}

// Shows the roster view's menu of the contact, as the user does; false when the view does not
// show it.
bool showContactMenu(const VeskBuddy &contact)
{
    VeskGuiPlugin::instance->helper->updateRosterViewNow();
    VeskRosterView *view = VeskRosterView::getInstance();
    view->expandAll();
    view->selectionModel()->clearSelection();
    const QModelIndex index = vesk_rosterIndexOf(view->model(), contact);
    if (!index.isValid())
        return false;
    view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &request);
    return true;
}

// The blocker's submenu in a menu shown; null when it has none.
QMenu *blockerMenu(QMenu *menu, const QString &title)
{
    for (QAction *action : vesk_constRange(menu->actions())) {
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    }
    return nullptr;
}

// Chooses the blocker's entry of that place (blocked, ignored, history, notifications,
// status) in the contact's menu of the roster view, as the user does.
void chooseBlockerEntry(VeskScriptedModals &modals, const VeskBuddy &contact, int entry)
{
    VeskPlugin *blocker = pluginNamed(QStringLiteral("Blocker"));
    if (!blocker)
        return;
    const QString title = blocker->friendlyName();
    modals.enqueueMenu([title, entry](QMenu *menu) -> QAction * {
        QMenu *entries = blockerMenu(menu, title);
        return entries ? entries->actions().value(entry) : nullptr;
    });
    if (!showContactMenu(contact))
        vesk_hostSay(QStringLiteral("not shown ") + VeskBuddyContact(contact).getId());
}

void useThePlugins(VeskScriptedModals &modals)
{
    const VeskBuddyContact bob =
        addContact(QStringLiteral("XMPP"), QStringLiteral("alice@localhost"), QStringLiteral("bob@localhost"));
    const VeskBuddyContact carl = addContact(QStringLiteral("gadu"), QStringLiteral("12345"), QStringLiteral("54321"));
    for (const VeskBuddyContact &contact : {bob, carl}) {
        if (!contact.isValid())
            continue;
        // Blocked, unblocked, its status hidden, silenced.
        for (const int entry : {0, 0, 4, 3})
            chooseBlockerEntry(modals, contact, entry);
    }
    vesk_hostSay(QStringLiteral("attributes ") + QStringList(bob.getAttribs().keys()).join(QLatin1Char(' ')));

    if (VeskAccountConnection *account = bob.getAccount()) {
        // A stranger's message, which the automatic blocker holds; the contact's picture link.
        const QString protocol = account->getProtocol()->getPluginId();
        for (const QString &from : {QStringLiteral("eve@localhost"), bob.getId()}) {
            VeskPluginManagerPrivate::instance->signalEmit(
                protocol, QStringLiteral("message_received"),
                {VeskArg(account), VeskArg(from), VeskArg(QStringLiteral("Hej http://127.0.0.1:9/kot.png")),
                 VeskArg(QString()), VeskArg(QString()), VeskArg(QString())});
        }
    }
    for (VeskPlugin *plugin : vesk_constRange(VeskPluginManagerPrivate::instance->pluginsById.values())) {
        if (auto *checker = dynamic_cast<VeskSpellCheckerPlugin *>(plugin)) {
            checker->check(QStringLiteral("kot"));
            checker->suggest(QStringLiteral("kott"));
        }
    }
    QCoreApplication::processEvents();
}

// The servers of this program's home network, of the NAT discovery, of the telephony
// service's account panel and of XMPP.
struct Network
{
    Veskd server;
    VeskNatTestServer nat;
    VeskParlavoxPanel panel;
    // Started for the run that comes back to the first profile.
    VeskProsody xmpp;
};

// alice calls bob by video, both accounts of the home network; bob accepts.
void callBetween(VeskAccountConnection *alice, VeskAccountConnection *bob, const QString &label)
{
    VeskProtocolPlugin *net = VeskProtocolPlugin::getInstance();
    const QString aliceId = net->toFullId(alice->getUid());
    const QString bobId = net->toFullId(bob->getUid());
    for (VeskAccountConnection *account : {alice, bob})
        account->setPresence(VeskPresence::Available, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    if (!QTest::qWaitFor(
            [&] {
                return alice->isLoggedIn() && bob->isLoggedIn()
                    && roster->getContactById(bobId, alice).getType() == VeskBuddy::Contact
                    && roster->getContactById(aliceId, bob).getType() == VeskBuddy::Contact;
            },
            60000)) {
        vesk_hostSay(label + QStringLiteral("call not logged in"));
        return;
    }
    vesk_runChatService(pluginNamed(QStringLiteral("VideoVoip")), "video", roster->getContactById(bobId, alice));
    if (!QTest::qWaitFor([&] { return vesk_chatWindow(aliceId) && vesk_chatWindow(bobId); }, 60000)) {
        vesk_hostSay(label + QStringLiteral("call not asked"));
        return;
    }
    vesk_pressInChatWindow(vesk_chatWindow(aliceId), "AskForAcceptationAccept");
    // The status line speaks the user's language; the call's controls show once it runs.
    const auto running = [](const QString &peer) {
        QWidget *controls = vesk_chatWindowPart(vesk_chatWindow(peer), "ControlFrame");
        return controls && !controls->isHidden();
    };
    if (QTest::qWaitFor([&] { return running(aliceId) && running(bobId); }, 120000))
        vesk_hostSay(label + QStringLiteral("call connected"));
    else
        vesk_hostSay(label
                     + QStringLiteral("call not connected: %1, %2")
                           .arg(vesk_chatStatus(vesk_chatWindow(aliceId)), vesk_chatStatus(vesk_chatWindow(bobId))));
}

// The home network on this program's veskd, the NAT discovery on its test servers.
void useTheTestNetwork(Network &network)
{
    vesk_useNatTestServer(network.nat);
    VeskProtocolPlugin::getInstance()->setCustomHostAndPort(QStringLiteral("127.0.0.1"), network.server.port());
}

// alice calls bob by video; bob accepts.
void startACall(Network &network)
{
    VeskAudio::setBackend(new VeskFakeAudioBackend);
    VeskCameraFactory::setFinderFactory([] { return new VeskTestPatternFinder; });
    useTheTestNetwork(network);
    VeskProtocolPlugin *net = VeskProtocolPlugin::getInstance();
    const QString aliceId = net->toFullId(QStringLiteral("alice"));
    const QString bobId = net->toFullId(QStringLiteral("bob"));
    vesk_makeCallPartners(network.server, aliceId, 15, bobId, 15);
    VeskAccountConnection *alice = vesk_addVeskdAccount(network.server, net, QStringLiteral("alice"), QStringLiteral("secret"));
    VeskAccountConnection *bob = vesk_addVeskdAccount(network.server, net, QStringLiteral("bob"), QStringLiteral("secret"));
    if (!alice || !bob)
        return;
    for (VeskAccountConnection *account : {alice, bob})
        VeskAccountsTab::getInstance()->addAccountEntry(account);
    callBetween(alice, bob, QString());
}

// The softphone, started again now that the profile has home-network accounts, is given
// alice's account to telephone with, as its settings page does.
void chooseSoftphoneAccount(VeskParlavoxPanel &panel)
{
    // The panel's certificate is signed by the kit's CA.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(ssl.caCertificates() << VeskTestCerts::caCertificate());
    QSslConfiguration::setDefaultConfiguration(ssl);
    panel.answer(VeskParlavoxPanel::creditPath, "1205");
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_panel_url"), panel.base().toString()));
    for (_VeskPluginData *data : vesk_constRange(VeskPluginManager::getInstance()->getPlugins())) {
        if (data->name != QLatin1String("Parlavox"))
            continue;
        VeskPluginManagerPrivate::instance->pluginUnload(data, false);
        VeskPluginManagerPrivate::instance->pluginLoadWithDeps(data);
    }
    VeskPlugin *softphone = pluginNamed(QStringLiteral("Parlavox"));
    if (!softphone)
        return;
    QList<VeskField> prefs = softphone->getPluginPrefs();
    for (VeskField &pref : prefs) {
        if (pref.getId() == QLatin1String("accountname"))
            VeskArg::setFieldValue(pref, VeskArg(QStringLiteral("alice")));
    }
    softphone->setPluginPrefs(prefs);
    vesk_hostSay(QStringLiteral("softphone user ") + softphone->getPluginPref(QStringLiteral("username")).getText());
    // The account's balance is asked for with the chosen account.
    const auto askedForAlice = [&panel] {
        for (const QUrlQuery &query : vesk_constRange(panel.queries(VeskParlavoxPanel::creditPath))) {
            if (query.queryItemValue(QStringLiteral("user_name")) == QLatin1String("alice"))
                return true;
        }
        return false;
    };
    if (QTest::qWaitFor(askedForAlice, 60000))
        vesk_hostSay(QStringLiteral("softphone balance asked"));
}

// Set for the run that comes back to the first profile after the change.
bool comesBack()
{
    return qEnvironmentVariableIsSet("VESK_PROFILE_COMES_BACK");
}

VeskAccountConnection *accountOf(const QString &protocolName, const QString &uid)
{
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        if (account->getProtocolName() == protocolName && account->getUid() == uid)
            return account;
    }
    return nullptr;
}

// The XMPP account of the profile, pointed at this program's prosody, logs in.
bool xmppLogsIn(const VeskProsody &server)
{
    VeskAccountConnection *alice = accountOf(QStringLiteral("XMPP"), QStringLiteral("alice@localhost"));
    if (!alice)
        return false;
    for (VeskField field : vesk_constRange(alice->getAccountSettings())) {
        if (field.getId() == QLatin1String("host"))
            field.setText(QStringLiteral("127.0.0.1"));
        else if (field.getId() == QLatin1String("port"))
            field.setIntValue(server.port());
        else
            continue;
        alice->setAccountSetting(field.getId(), field);
    }
    alice->setPassword(QStringLiteral("secret"));
    alice->setPresence(VeskPresence::Available, QString());
    return QTest::qWaitFor([alice] { return alice->isLoggedIn(); }, 30000);
}

// The entries of the blocker's submenu in the contact's menu of the roster view.
QStringList blockerEntries(VeskScriptedModals &modals, const VeskBuddy &contact)
{
    VeskPlugin *blocker = pluginNamed(QStringLiteral("Blocker"));
    if (!blocker)
        return {};
    const QString title = blocker->friendlyName();
    auto entries = std::make_shared<QStringList>();
    modals.enqueueMenu([title, entries](QMenu *menu) -> QAction * {
        if (QMenu *submenu = blockerMenu(menu, title)) {
            for (QAction *entry : vesk_constRange(submenu->actions()))
                *entries << entry->text();
        }
        return nullptr;
    });
    if (!showContactMenu(contact))
        return {};
    return *entries;
}

// The senders a later receiver of the XMPP protocol's messages hears when a stranger and the
// contact write, "nobody" for a message without one: the automatic blocker holds the
// stranger's message and hides who sent it.
QStringList sendersHeard(VeskAccountConnection *account)
{
    const QString protocol = account->getProtocol()->getPluginId();
    VeskBusRecorder later(QStringLiteral("later"));
    later.enterTable();
    const auto leave = qScopeGuard([&later] { later.leaveTable(); });
    if (!later.connectTo(protocol, QStringLiteral("message_received")))
        return {QStringLiteral("nothing: not connected")};
    for (const QString &from : {QStringLiteral("trent@localhost"), QStringLiteral("bob@localhost")}) {
        VeskPluginManagerPrivate::instance->signalEmit(protocol, QStringLiteral("message_received"),
                                                       {VeskArg(account), VeskArg(from),
                                                        VeskArg(QStringLiteral("Cześć")), VeskArg(QString()),
                                                        VeskArg(QString()), VeskArg(QString())});
    }
    QStringList senders;
    for (const VeskBusRecorder::Call &call : qAsConst(*later.log)) {
        const QString sender = call.args.value(1).toString();
        senders << (sender.isEmpty() ? QStringLiteral("nobody") : sender);
    }
    return senders;
}

// The spell checker's answers for a word and a misspelt one, with its suggestions for that.
QString spelling()
{
    for (VeskPlugin *plugin : vesk_constRange(VeskPluginManagerPrivate::instance->pluginsById.values())) {
        if (auto *checker = dynamic_cast<VeskSpellCheckerPlugin *>(plugin)) {
            return QStringLiteral("kot %1 kott %2: %3")
                .arg(checker->check(QStringLiteral("kot")))
                .arg(checker->check(QStringLiteral("kott")))
                .arg(checker->suggest(QStringLiteral("kott")).join(QLatin1Char(',')));
        }
    }
    return QStringLiteral("no checker");
}

// Opens the history window from the main window's menu: the number of conversations it
// lists, -1 without the window.
int historyConversations(QWidget *main)
{
    const QWidgetList before = QApplication::topLevelWidgets();
    if (QAction *history = main->findChild<QAction *>(QStringLiteral("MainWindow_ActionChatArchive")))
        history->trigger();
    QCoreApplication::processEvents();
    int conversations = -1;
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *results = window->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList"));
        if (results && !before.contains(window)) {
            conversations = results->topLevelItemCount();
            window->close();
        }
    }
    QCoreApplication::processEvents();
    return conversations;
}

// What the first profile's plug-ins do, each line headed by when: its XMPP account logs in,
// the blocker's lists mark the contact, the automatic blocker holds a stranger, the spell
// checker checks, the history window lists the conversations and the softphone has its
// account.
void tryTheFirstProfile(QWidget *main, VeskScriptedModals &modals, Network &network, const QString &when)
{
    const QString label = when + QLatin1Char(' ');
    if (xmppLogsIn(network.xmpp))
        vesk_hostSay(label + QStringLiteral("xmpp logged in"));
    VeskAccountConnection *alice = accountOf(QStringLiteral("XMPP"), QStringLiteral("alice@localhost"));
    if (!alice)
        return;
    const VeskBuddy bob = VeskRoster::getInstance()->getContactById(QStringLiteral("bob@localhost"), alice);
    vesk_hostSay(label + QStringLiteral("blocker ") + blockerEntries(modals, bob).join(QLatin1Char('|')));
    vesk_hostSay(label + QStringLiteral("heard ") + sendersHeard(alice).join(QLatin1Char(' ')));
    vesk_hostSay(label + QStringLiteral("spelling ") + spelling());
    if (historyConversations(main) > 0)
        vesk_hostSay(label + QStringLiteral("history"));
    if (VeskPlugin *softphone = pluginNamed(QStringLiteral("Parlavox")))
        vesk_hostSay(label + QStringLiteral("softphone user ")
                     + softphone->getPluginPref(QStringLiteral("username")).getText());
}

// Back in the first profile, whose plug-ins load again: they work as they did at start, and
// its home-network accounts call each other again.
void comeBack(VeskApplication &app, VeskScriptedModals &modals, Network &network)
{
    if (VeskPlugin *softphone = pluginNamed(QStringLiteral("Parlavox")))
        vesk_hostSay(QStringLiteral("other softphone user ")
                     + softphone->getPluginPref(QStringLiteral("username")).getText());
    app.switchToProfile(QStringLiteral("ala"));
    vesk_hostSay(QStringLiteral("back in ") + VeskProfileManager::getInstance()->getCurrentProfile());
    QWidget *main = app.mainWindowWidget();
    vesk_hostShowMainWindowAlone(main);
    tryTheFirstProfile(main, modals, network, QStringLiteral("again"));
    useTheTestNetwork(network);
    VeskAccountConnection *alice = accountOf(QStringLiteral("VeskNet"), QStringLiteral("alice"));
    VeskAccountConnection *bob = accountOf(QStringLiteral("VeskNet"), QStringLiteral("bob"));
    if (alice && bob)
        callBetween(alice, bob, QStringLiteral("again "));
}

// alice and bob on prosody, each in the other's roster.
bool startXmppServer(VeskProsody &server)
{
    VeskSocket::trustCertificates(QStringLiteral("localhost"), {VeskTestCerts::localhostCertificate()});
    return server.addUser(QStringLiteral("alice"), QStringLiteral("secret"))
        && server.addUser(QStringLiteral("bob"), QStringLiteral("secret"))
        && server.addRosterItem(QStringLiteral("alice"), QStringLiteral("bob@localhost"), QStringLiteral("both"))
        && server.addRosterItem(QStringLiteral("bob"), QStringLiteral("alice@localhost"), QStringLiteral("both"))
        && server.start();
}

void walk(VeskApplication &app, VeskScriptedModals &modals, Network &network)
{
    QWidget *main = app.mainWindowWidget();
    vesk_hostShowMainWindowAlone(main);
    QCoreApplication::processEvents();
    // Every plug-in of the program, those a new profile leaves off too.
    QStringList loaded;
    for (_VeskPluginData *data : vesk_constRange(VeskPluginManager::getInstance()->getPlugins())) {
        if (data->loaded || VeskPluginManagerPrivate::instance->pluginLoadWithDeps(data))
            loaded << data->name;
    }
    loaded.sort();
    vesk_hostSay(QStringLiteral("loaded ") + loaded.join(QLatin1Char(' ')));
    useThePlugins(modals);
    startACall(network);
    chooseSoftphoneAccount(network.panel);

    const QMetaObject::Connection unloads =
        QObject::connect(VeskPluginManagerPrivate::instance, &VeskPluginManagerPrivate::pluginUnloaded,
                         [](_VeskPluginData *data) { vesk_hostSay(QStringLiteral("unloaded ") + data->name); });
    if (comesBack())
        tryTheFirstProfile(main, modals, network, QStringLiteral("start"));
    app.switchToProfile(QStringLiteral("ola"));
    QObject::disconnect(unloads);
    vesk_hostSay(QStringLiteral("profile ") + VeskProfileManager::getInstance()->getCurrentProfile());
    if (comesBack()) {
        comeBack(app, modals, network);
        main = app.mainWindowWidget();
    }

    vesk_hostQuitFromMainWindow(main, modals);
}
} // namespace

int main(int argc, char *argv[])
{
    // No router search leaves this machine.
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
    VeskScriptedModals modals;
    std::unique_ptr<Network> network;
    const int code = VeskApplication::runProgram(argc, argv, [&modals, &network](VeskApplication &app) {
        if (!app.initApp())
            return false;
        network = std::make_unique<Network>();
        // The servers go while the program's loop still runs their sockets.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&network] { network.reset(); });
        if (!network->server.listen() || !network->nat.start() || !network->panel.listen())
            return false;
        if (comesBack() && !startXmppServer(network->xmpp))
            return false;
        QTimer::singleShot(0, &app, [&app, &modals, &network] { walk(app, modals, *network); });
        return true;
    });
    vesk_hostSay(QStringLiteral("quit"));
    return code;
}
