/*
 * Gates first contact from senders the roster does not hold as contacts behind a question. load
 * subscribes the gate to the three event signals of every registered protocol. protocolLoaded does
 * the same for each protocol loaded later. load also reads the admitted keys from the hidden
 * preference. challengeEvent decides on each event: contacts, senders with a resource and admitted
 * keys pass, while a stranger's first event with text is held by hold and answered with the
 * question through answer. While a key is held, its events are blanked, and the first one with
 * text is taken as the reply; heldEvents and heldOrder change together, and loaded is checked
 * after each call out because a call out can unload the plug-in.
 */
#include "veskautoblockerplugin.h"

#include "veskaccountconnection.h"
#include "veskargfit.h"
#include "veskbuddy.h"
#include "veskcallout.h"
#include "veskfield.h"
#include "vesklibrarypin.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcAutoBlocker, "vesk.autoblocker")

const char *const coreId = "__VeskPluginCore";
// Preference ids for the question, the expected answer and the welcome text; the constructor gives
// their defaults and pref reads them as text.
const char *const askId = "ask_message";
const char *const answerId = "answer_message";
const char *const grantId = "grant_message";
// Id of the hidden combo-box preference whose item ids are the admitted keys.
const char *const admittedId = "authorized_buddies";

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

QString label(const char *text)
{
    return translated(text, "nc");
}

QString defaultText(const char *text)
{
    return translated(text, "autoblocker");
}

// Indexed by challengeMessage, challengeAlert and challengeTyping as 0, 1 and 2; the chosen name
// is stored with a held event.
const QStringList &protocolSignals()
{
    static const QStringList names = {QStringLiteral("message_received"), QStringLiteral("alert_received"),
                                      QStringLiteral("typing_notify")};
    return names;
}

} // namespace

VeskAutoBlockerPlugin::VeskAutoBlockerPlugin()
{
    addPluginSettingsField(VeskField::textEdit(
        label("Question"), QString::fromLatin1(askId),
        defaultText("What is the Answer for the Ultimate Question of Life, the Universe, and Everything")));
    addPluginSettingsField(VeskField::textEdit(label("Answer"), QString::fromLatin1(answerId), defaultText("42")));
    addPluginSettingsField(VeskField::textEdit(label("Acceptation"), QString::fromLatin1(grantId),
                                               defaultText("Now you can chat with me")));
    // Hidden, so the admitted keys are stored with the plug-in's preferences without showing on
    // its page.
    VeskField admitted = VeskField::comboBox(QString(), QString::fromLatin1(admittedId), {}, {}, QString());
    admitted.setVisible(false);
    addPluginSettingsField(admitted);
}

VeskAutoBlockerPlugin::~VeskAutoBlockerPlugin() = default;

QString VeskAutoBlockerPlugin::name() const
{
    return QStringLiteral("AutoBlocker");
}

QString VeskAutoBlockerPlugin::friendlyName() const
{
    return translated("Auto Blocker", "friendly plugin name");
}

QString VeskAutoBlockerPlugin::icon(int size) const
{
    return size ? QStringLiteral(":/Blocker_icon_medium.png") : QStringLiteral(":/Blocker_icon.png");
}

QString VeskAutoBlockerPlugin::author() const
{
    return QStringLiteral("VeskTeam");
}

QString VeskAutoBlockerPlugin::description() const
{
    return translated("Blocks spam messages", "blocker");
}

int VeskAutoBlockerPlugin::version() const
{
    return 0x10000;
}

QString VeskAutoBlockerPlugin::web() const
{
    return QStringLiteral("https://www.vesk.example");
}

QString VeskAutoBlockerPlugin::email() const
{
    return QStringLiteral("support@vesk.example");
}

bool VeskAutoBlockerPlugin::load()
{
    // Protocols registered before load are subscribed here; later ones are subscribed through
    // protocolLoaded.
    const QList<VeskProtocol *> protocols = VeskPluginManager::getInstance()->getRegisteredProtocols();
    for (VeskProtocol *protocol : protocols)
        subscribe(protocol->getPluginId());
    // Only this subscription decides load's result, because failures inside subscribe are ignored.
    const bool subscribed = slotConnect(QString::fromLatin1(coreId), QStringLiteral("protocol_loaded"),
                                        static_cast<Slot>(&VeskAutoBlockerPlugin::protocolLoaded));
    // Each admitted key is one combo-box item id, so senders admitted in earlier sessions pass at
    // once.
    authorizedBuddies = getPluginPref(QString::fromLatin1(admittedId)).getComboBoxIds();
    loaded = subscribed;
    return subscribed;
}

void VeskAutoBlockerPlugin::unload()
{
    loaded = false;
    // Admissions are written as they happen (the plug-in manager stores preferences before
    // it unloads); this keeps the stored list when nobody was admitted.
    if (!authorizedBuddies.isEmpty())
        setPluginPref(QString::fromLatin1(admittedId), authorizedBuddies.first(), authorizedBuddies, authorizedBuddies);
    // Held events are dropped, not delivered: a sender still unanswered is held and asked again on
    // their next message after the next load.
    heldEvents.clear();
    heldOrder.clear();
}

void VeskAutoBlockerPlugin::subscribe(const QString &protocolId)
{
    // Failures here are not fatal: that protocol's events simply pass.
    slotConnect(protocolId, QStringLiteral("message_received"),
                static_cast<Slot>(&VeskAutoBlockerPlugin::challengeMessage));
    slotConnect(protocolId, QStringLiteral("alert_received"),
                static_cast<Slot>(&VeskAutoBlockerPlugin::challengeAlert));
    slotConnect(protocolId, QStringLiteral("typing_notify"),
                static_cast<Slot>(&VeskAutoBlockerPlugin::challengeTyping));
}

void VeskAutoBlockerPlugin::protocolLoaded(const QString &, QList<VeskArg> &args)
{
    // The second argument carries the protocol that was just loaded.
    if (!vesk_argsFit("VeskAutoBlockerPlugin::protocolLoaded", args, {VeskArg::String, VeskArg::Plugin}))
        return;
    if (VeskPlugin *protocol = args.at(1).toPlugin())
        subscribe(protocol->getPluginId());
}

void VeskAutoBlockerPlugin::challengeMessage(const QString &, QList<VeskArg> &args)
{
    challengeEvent(protocolSignals().at(0), args);
}

void VeskAutoBlockerPlugin::challengeAlert(const QString &, QList<VeskArg> &args)
{
    challengeEvent(protocolSignals().at(1), args);
}

void VeskAutoBlockerPlugin::challengeTyping(const QString &, QList<VeskArg> &args)
{
    challengeEvent(protocolSignals().at(2), args);
}

QString VeskAutoBlockerPlugin::pref(const QString &id) const
{
    return getPluginPref(id).getText();
}

void VeskAutoBlockerPlugin::challengeEvent(const QString &signal, QList<VeskArg> &args)
{
    // Events that arrive while unloaded, or whose first two arguments are not an account and a
    // sender id, pass untouched.
    if (!loaded || !vesk_argsFit("VeskAutoBlockerPlugin::challengeEvent", args, {VeskArg::Account, VeskArg::String}))
        return;
    // Another receiver has already taken the event off the bus.
    if (VeskHeldMessage::isBlanked(args))
        return;
    VeskAccountConnection *account = args.at(0).toAccount();
    const QString sender = args.at(1).toString();
    // A sender id with a slash (a resource) is never gated.
    if (!account || sender.contains(QLatin1Char('/')))
        return;
    // The text is the third argument only when it is a string; typing notices and other events
    // without one give the empty text.
    const QString text = args.size() > 2 && args.at(2).getType() == VeskArg::String ? args.at(2).toString() : QString();
    const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(sender, account);
    // Senders the roster holds as contacts always pass.
    if (buddy.getType() == VeskBuddy::Contact)
        return;
    // Keys are per sender, own account and protocol: sender bob on account uid 7 of protocol p
    // gives "bob.7.p", so an admission on one account does not admit on another.
    const QString key = sender + QLatin1Char('.') + account->getUid() + QLatin1Char('.') + account->getProtocolName();

    // While the key is held, every event of the sender is blanked, and only an event with text
    // counts as a reply.
    if (heldEvents.contains(key)) {
        VeskHeldMessage::blank(args);
        if (text.isEmpty())
            return;
        // The held event is taken before the reply is checked: a wrong reply discards it, and the
        // sender's next message is held and the question asked again.
        const VeskHeldMessage held = heldEvents.take(key);
        heldOrder.removeOne(key);
        // Exactly the answer: letter case and blanks count.
        if (text != pref(QString::fromLatin1(answerId)))
            return;
        // Admitted and stored before the welcome is sent.
        admit(key);
        if (!answer(account, sender, QString::fromLatin1(grantId)))
            return;
        // The held account may be gone; the answering one stands for the same pair. An
        // alert is not delivered again.
        VeskLibraryPin::holdUntilIdle(this);
        if (held.isMessage())
            held.deliver(held.text(), account);
        return;
    }
    if (authorizedBuddies.contains(key))
        return;
    // A stranger's first event without text is blanked, and nothing is held or asked; the question
    // waits for an event with text.
    if (text.isEmpty()) {
        VeskHeldMessage::blank(args);
        return;
    }
    hold(key, signal, args);
    answer(account, sender, QString::fromLatin1(askId));
}

void VeskAutoBlockerPlugin::hold(const QString &key, const QString &signal, QList<VeskArg> &args)
{
    // hold is only reached for keys not held, so heldOrder has each key once; at MaxHeldEvents
    // keys the front one is evicted first, keeping at most 1000.
    if (heldOrder.size() >= MaxHeldEvents) {
        const QString oldest = heldOrder.takeFirst();
        heldEvents.remove(oldest);
        qCWarning(lcAutoBlocker) << "too many senders asked at once; the oldest held message is dropped";
    }
    heldEvents.insert(key, VeskHeldMessage::hold(signal, args));
    heldOrder.append(key);
}

void VeskAutoBlockerPlugin::admit(const QString &key)
{
    // A key admitted again is not stored twice, but the preference is still written.
    if (!authorizedBuddies.contains(key))
        authorizedBuddies.append(key);
    // Stored now: the plug-in manager saves preferences before unload runs.
    setPluginPref(QString::fromLatin1(admittedId), authorizedBuddies.first(), authorizedBuddies, authorizedBuddies);
}

bool VeskAutoBlockerPlugin::answer(VeskAccountConnection *account, const QString &sender, const QString &preference)
{
    // Without the account's protocol nothing is sent, and false makes the caller stop.
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol)
        return false;
    // Keeps the library mapped while the protocol's send runs code that may unload the plug-in.
    VeskLibraryPin::holdUntilIdle(this);
    const QString text = pref(preference);
    // vesk_callOut reports whether the account survived the send, and loaded whether the plug-in
    // did; either ending gives false.
    const bool accountLives =
        vesk_callOut(account, [&] { protocol->sendMessage(account, sender, text, QString(), QString()); });
    return accountLives && loaded;
}
