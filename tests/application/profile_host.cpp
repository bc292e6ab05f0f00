// The client with its plug-ins, used the way that leaves their state behind, then taken to
// another profile and quit. On profile "ala" it adds an XMPP and a Gadu-Gadu account with a
// contact each and, from each contact's menu, blocks, unblocks, hides the status from and
// silences it (the protocols' own "block" and "hide" services run); a stranger writes (the
// automatic blocker holds the message and asks), the contact sends a picture link, the spell
// checker checks a word. Two home-network accounts of the profile on veskd, in this program,
// have each other as contacts: one calls the other by video, the other accepts, and the call
// connects between the test camera and the silent sound card; the softphone, started again,
// is given alice's account and asks the kit's account panel for its balance. Then the profile
// changes to "ola", whose plug-ins unload and load again, and the client quits.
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
#include "veskprotocol.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskspellcheckerplugin.h"
#include "vesktestcerts.h"
#include "vesktestpatternfinder.h"
#include "veskupnp.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>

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

// Chooses the blocker's entry of that place (blocked, ignored, history, notifications,
// status) in the contact's menu of the roster view, as the user does.
void chooseBlockerEntry(VeskScriptedModals &modals, const VeskBuddy &contact, int entry)
{
    VeskPlugin *blocker = pluginNamed(QStringLiteral("Blocker"));
    if (!blocker)
        return;
    const QString title = blocker->friendlyName();
    modals.enqueueMenu([title, entry](QMenu *menu) -> QAction * {
        for (QAction *action : vesk_constRange(menu->actions())) {
            if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
                return action->menu()->actions().value(entry);
        }
        return nullptr;
    });
    VeskGuiPlugin::instance->helper->updateRosterViewNow();
    VeskRosterView *view = VeskRosterView::getInstance();
    view->expandAll();
    view->selectionModel()->clearSelection();
    const QModelIndex index = vesk_rosterIndexOf(view->model(), contact);
    if (!index.isValid()) {
        vesk_hostSay(QStringLiteral("not shown ") + VeskBuddyContact(contact).getId());
        return;
    }
    view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &request);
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

// The servers of this program's home network, of the NAT discovery and of the telephony
// service's account panel.
struct Network
{
    Veskd server;
    VeskNatTestServer nat;
    VeskParlavoxPanel panel;
};

// alice calls bob by video; bob accepts.
void startACall(Network &network)
{
    VeskAudio::setBackend(new VeskFakeAudioBackend);
    VeskCameraFactory::setFinderFactory([] { return new VeskTestPatternFinder; });
    vesk_useNatTestServer(network.nat);
    VeskProtocolPlugin *net = VeskProtocolPlugin::getInstance();
    net->setCustomHostAndPort(QStringLiteral("127.0.0.1"), network.server.port());
    const QString aliceId = net->toFullId(QStringLiteral("alice"));
    const QString bobId = net->toFullId(QStringLiteral("bob"));
    vesk_makeCallPartners(network.server, aliceId, 15, bobId, 15);
    VeskAccountConnection *alice = vesk_addVeskdAccount(network.server, net, QStringLiteral("alice"), QStringLiteral("secret"));
    VeskAccountConnection *bob = vesk_addVeskdAccount(network.server, net, QStringLiteral("bob"), QStringLiteral("secret"));
    if (!alice || !bob)
        return;
    for (VeskAccountConnection *account : {alice, bob}) {
        VeskAccountsTab::getInstance()->addAccountEntry(account);
        account->setPresence(VeskPresence::Available, QString());
    }
    VeskRoster *roster = VeskRoster::getInstance();
    if (!QTest::qWaitFor(
            [&] {
                return alice->isLoggedIn() && bob->isLoggedIn()
                    && roster->getContactById(bobId, alice).getType() == VeskBuddy::Contact
                    && roster->getContactById(aliceId, bob).getType() == VeskBuddy::Contact;
            },
            60000)) {
        vesk_hostSay(QStringLiteral("call not logged in"));
        return;
    }
    vesk_runChatService(pluginNamed(QStringLiteral("VideoVoip")), "video", roster->getContactById(bobId, alice));
    if (!QTest::qWaitFor([&] { return vesk_chatWindow(aliceId) && vesk_chatWindow(bobId); }, 60000)) {
        vesk_hostSay(QStringLiteral("call not asked"));
        return;
    }
    vesk_pressInChatWindow(vesk_chatWindow(aliceId), "AskForAcceptationAccept");
    // The status line speaks the user's language; the call's controls show once it runs.
    const auto running = [](const QString &peer) {
        QWidget *controls = vesk_chatWindowPart(vesk_chatWindow(peer), "ControlFrame");
        return controls && !controls->isHidden();
    };
    if (QTest::qWaitFor([&] { return running(aliceId) && running(bobId); }, 120000))
        vesk_hostSay(QStringLiteral("call connected"));
    else
        vesk_hostSay(QStringLiteral("call not connected: %1, %2")
                         .arg(vesk_chatStatus(vesk_chatWindow(aliceId)), vesk_chatStatus(vesk_chatWindow(bobId))));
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
    app.switchToProfile(QStringLiteral("ola"));
    QObject::disconnect(unloads);
    vesk_hostSay(QStringLiteral("profile ") + VeskProfileManager::getInstance()->getCurrentProfile());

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
        QTimer::singleShot(0, &app, [&app, &modals, &network] { walk(app, modals, *network); });
        return true;
    });
    vesk_hostSay(QStringLiteral("quit"));
    return code;
}
