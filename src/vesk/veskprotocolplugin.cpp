// The plug-in object: identity, construction, load and unload, per-connection state.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskavatartransfers.h"
#include "veskemaillauncher.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace {

// Every text of the plug-in is looked up under the one "translation" context.
QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Owners on the bus whose signals load subscribes to.
const QString guiPlugin = QStringLiteral("__VeskPluginGui");
const QString corePlugin = QStringLiteral("__VeskPluginCore");

} // namespace

VeskProtocolPlugin *VeskProtocolPlugin::instance = nullptr;

// Created on first use. The destructor clears instance only when it is this object, so a later
// call builds a fresh plug-in.
VeskProtocolPlugin *VeskProtocolPlugin::getInstance()
{
    if (!instance)
        instance = new VeskProtocolPlugin;
    return instance;
}

// The defaults set here stay until setCustomHostAndPort replaces them.
VeskProtocolPlugin::VeskProtocolPlugin()
    : VeskXmlProtocol(false)
    , m_serverHost(VeskNetDefaults::serverHost())
    , m_serverPort(VeskNetDefaults::serverPort)
{
    addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
    addPresenceType(tr("Chatty", "presence type"), QStringLiteral("chat"), QStringLiteral("chatty.png"), 9);
    addPresenceType(tr("Extended away", "presence type"), QStringLiteral("xa"), QStringLiteral("xa.png"), 3);
    addPresenceType(tr("Do not Disturb", "presence type"), QStringLiteral("dnd"), QStringLiteral("dnd.png"), 2);
    addPresenceType(QStringLiteral("invis.png"), VeskPresence::Invisible);
    addPresenceType(QStringLiteral("unavail.png"), VeskPresence::Unavailable);

    // "none" and "from" share level 0 and the unauthorized icon, "subscribe" is 1, and "both" and
    // "to" share 2.
    addSubscriptionType(tr("No authorization", "subscription type"), QStringLiteral("none"), 0,
                        QStringLiteral("unauthorized.png"));
    addSubscriptionType(tr("No authorization", "subscription  type"), QStringLiteral("from"), 0,
                        QStringLiteral("unauthorized.png"));
    addSubscriptionType(tr("Awaiting authorization", "subscription  type"), QStringLiteral("subscribe"), 1, QString());
    addSubscriptionType(tr("Authorized", "subscription  type"), QStringLiteral("both"), 2, QString());
    addSubscriptionType(tr("Authorized", "subscription  type"), QStringLiteral("to"), 2, QString());

    const QStringList resources = {tr("Vesk", "account resource type"), tr("Home", "account resource type"),
                                   tr("Work", "account resource type"), tr("School", "account resource type")};
    // The same list serves as labels and stored values, with the first entry as the default.
    VeskField resource = VeskField::comboBox(tr("Resource", "account resource name (xmpp)"), QStringLiteral("resource"),
                                             resources, resources, resources.first());
    resource.setReadOnly(false);
    addAccountSettingsField(resource);
    addAccountSettingsField(VeskField::checkBox(tr("Disable roster synchronization with server", "nc"),
                                                QStringLiteral("disable_roster_sync"), false));
    addAccountSettingsField(
        VeskField::checkBox(tr("Check mail for this account", "nc"), QStringLiteral("check_mail"), true));
    setupPubdirFields();
}

VeskProtocolPlugin::~VeskProtocolPlugin()
{
    // Unload runs first. Clearing the queue before deleting the downloads means a download that
    // ends while being deleted finds nothing waiting to start. The table is emptied before
    // qDeleteAll, which works on a copied list, so downloads leaving the table do not change what
    // is being iterated.
    VeskProtocolPlugin::unload();
    // Downloads still waiting have nobody left to tell.
    waitingAvatars.clear();
    const QList<VeskAvatarDownload *> downloads = avatarDownloads.values();
    avatarDownloads.clear();
    qDeleteAll(downloads);
    if (instance == this)
        instance = nullptr;
}

QString VeskProtocolPlugin::name() const
{
    return QStringLiteral("VeskNet");
}

QString VeskProtocolPlugin::icon(int size) const
{
    const QString theme = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    // Size 0 picks the small icon; any other size picks the large one.
    return theme + (size == 0 ? QStringLiteral("icons/veskico_small.png") : QStringLiteral("icons/veskico.png"));
}

QString VeskProtocolPlugin::author() const
{
    return VeskNetDefaults::makerName();
}

QString VeskProtocolPlugin::description() const
{
    return tr("Plugin provides common polish protocol VeskNet support", "plugin description");
}

int VeskProtocolPlugin::version() const
{
    return 1;
}

QString VeskProtocolPlugin::web() const
{
    return VeskNetDefaults::makerWeb();
}

QString VeskProtocolPlugin::email() const
{
    return VeskNetDefaults::makerEmail();
}

bool VeskProtocolPlugin::load()
{
    // The && chain stops at the first failed connection, so the later ones in it are not attempted
    // and ok is false.
    bool ok = slotConnect(guiPlugin, QStringLiteral("context_menu_requested"),
                          static_cast<Slot>(&VeskProtocolPlugin::rosterContextMenu))
        && slotConnect(guiPlugin, QStringLiteral("chat_window_created"),
                       static_cast<Slot>(&VeskProtocolPlugin::chatWindowCreated))
        && slotConnect(corePlugin, QStringLiteral("account_enabled"),
                       static_cast<Slot>(&VeskProtocolPlugin::accountEnabled));
    // Whatever else failed: a disabled account's connection must never leave a stream
    // behind for a connection made later at its address.
    slotConnect(corePlugin, QStringLiteral("account_disabled"),
                static_cast<Slot>(&VeskProtocolPlugin::accountDisabled));
    signalRegister(QStringLiteral("vesk_sms_received"), {VeskArg::String, VeskArg::String});

    // load may run again. The old launcher is deleted and the handler unset before the new
    // launcher is registered, so the "boorgard" scheme only ever reaches the current launcher's
    // boorgardAction slot.
    delete launcher;
    launcher = new VeskEmailLauncher;
    launcher->plugin = this;
    QDesktopServices::unsetUrlHandler(QStringLiteral("boorgard"));
    QDesktopServices::setUrlHandler(QStringLiteral("boorgard"), launcher, "boorgardAction");

    delete resendTimer;
    // The timer is created but not started here. Its connection uses the launcher as context, so
    // it ends when the launcher is deleted.
    resendTimer = new QTimer;
    QObject::connect(resendTimer, &QTimer::timeout, launcher, &VeskEmailLauncher::checkUndeliveredMessages);
    return ok;
}

void VeskProtocolPlugin::unload()
{
    // The URL handler is removed before the launcher is deleted, so desktop services never hold a
    // deleted receiver.
    if (launcher) {
        QDesktopServices::unsetUrlHandler(QStringLiteral("boorgard"));
        delete launcher;
        launcher = nullptr;
    }
    // The questions' clean-up went with the launcher.
    invitationBoxes.clear();
    delete resendTimer;
    resendTimer = nullptr;
    // Null drops the unconfirmed stanzas of every connection. The two tables own their entries, so
    // each is deleted before the table is cleared.
    forgetUnconfirmed(nullptr);
    qDeleteAll(connections);
    connections.clear();
    qDeleteAll(roomTables);
    roomTables.clear();
}

int VeskProtocolPlugin::protocolFeatures() const
{
    return VeskProtocolFeatures::Conferences | VeskProtocolFeatures::ConferenceEcho | VeskProtocolFeatures::ChatRooms
        | VeskProtocolFeatures::Alerts | VeskProtocolFeatures::PubdirSearch
        | VeskProtocolFeatures::SingleBuddyConference;
}

QString VeskProtocolPlugin::getProtocolUrl()
{
    return QStringLiteral("vesk");
}

unsigned int VeskProtocolPlugin::pingInterval() const
{
    return 30;
}

int VeskProtocolPlugin::maxDescriptionLength()
{
    return 255;
}

void VeskProtocolPlugin::setCustomHostAndPort(const QString &host, int port)
{
    // An empty host or port -1 keeps the current value of that part.
    if (!host.isEmpty())
        m_serverHost = host;
    if (port != -1)
        m_serverPort = port;
}

void VeskProtocolPlugin::launchMail(VeskAccountConnection *connection, const QString &mail)
{
    // Does nothing before load and after unload.
    if (launcher)
        launcher->launch(connection, mail);
}

void VeskProtocolPlugin::accountEnabled(const QString &, QList<VeskArg> &args)
{
    // The first argument must be the account. Without a launcher the delayed step has no context
    // object, so nothing is done.
    if (args.isEmpty() || !launcher)
        return;
    VeskAccountConnection *connection = args.at(0).toAccount();
    if (!connection)
        return;
    // The roster puts the account's stored contacts back on the same signal, maybe after
    // this receiver: the kept reply is applied once the signal is over, while the account
    // still exists.
    QTimer::singleShot(0, launcher, [this, connection] {
        // With the launcher as context, the call is dropped if unload deletes the launcher first.
        // The list check skips an account removed before the queued call runs.
        if (!lastStorageReply.isNull() && VeskAccountManager::getInstance()->getAccounts().contains(connection))
            parsePrivateXmlStorage(lastStorageReply, connection);
    });
}

void VeskProtocolPlugin::accountDisabled(const QString &, QList<VeskArg> &args)
{
    if (args.isEmpty())
        return;
    // Dropping the state makes every StreamGuard taken on this connection report dead. take of an
    // absent account returns null, and deleting null does nothing.
    dropState(args.at(0).toAccount());
    delete roomTables.take(args.at(0).toAccount());
    // Only a real account is passed on, because null would drop every connection's stanzas.
    if (VeskAccountConnection *connection = args.at(0).toAccount())
        forgetUnconfirmed(connection);
}

VeskNetConnectionState &VeskProtocolPlugin::state(VeskAccountConnection *connection)
{
    // operator[] inserts a null slot for a new connection, which is then filled through the
    // reference.
    VeskNetConnectionState *&entry = connections[connection];
    if (!entry) {
        entry = new VeskNetConnectionState;
        // Serials start at 1 and only grow, so 0 never names live state. If a state with serial 1
        // is dropped and recreated, the new one gets 2 and guards holding 1 stop reporting alive.
        entry->serial = nextSerial++;
    }
    return *entry;
}

void VeskProtocolPlugin::dropState(VeskAccountConnection *connection)
{
    delete connections.take(connection);
}

VeskNetRoomTables &VeskProtocolPlugin::rooms(VeskAccountConnection *connection)
{
    // Created on first use; roomsOf below only looks and returns null when none exists.
    VeskNetRoomTables *&entry = roomTables[connection];
    if (!entry)
        entry = new VeskNetRoomTables;
    return *entry;
}

const VeskNetRoomTables *VeskProtocolPlugin::roomsOf(VeskAccountConnection *connection) const
{
    return roomTables.value(connection);
}

VeskProtocolPlugin::StreamGuard::StreamGuard(const VeskProtocolPlugin *plugin, VeskAccountConnection *connection)
    : plugin(plugin)
    , connection(connection)
    , serial(0)
{
    // Without state at construction the serial stays 0, so alive is false from the start.
    if (const VeskNetConnectionState *entry = plugin->connections.value(connection))
        serial = entry->serial;
}

bool VeskProtocolPlugin::StreamGuard::alive() const
{
    const VeskNetConnectionState *entry = plugin->connections.value(connection);
    return serial != 0 && entry && entry->serial == serial;
}

Cipher *VeskProtocolPlugin::getCipher(VeskAccountConnection *connection) const
{
    const VeskNetConnectionState *entry = connections.value(connection);
    // A cipher that exists but is not enabled yet is reported as none.
    return entry && entry->cipher && entry->cipher->enabled ? entry->cipher.get() : nullptr;
}

VeskLifeWatch vesk_watch(const VeskProtocolPlugin *plugin)
{
    // Null gives a default-constructed watch.
    return plugin ? VeskLifeWatch(plugin->life) : VeskLifeWatch();
}
