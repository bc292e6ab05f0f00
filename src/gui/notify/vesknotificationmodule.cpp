/*
 * Keeps one process-wide notification module that registers events and delivery methods, builds
 * the rules linking them from each event's rules file or from each method's defaults, and runs
 * those rules when a notification is posted, after dropping a repeat of the same event and title
 * within a configured window. Registration works in either order: a new event is offered to every
 * installed method, and a newly installed method is offered every registered event. The module
 * owns its rules, the registered events, the tray icons and the four built-in methods. Each live
 * rule carries a serial, so a dispatch can skip rules removed or replaced while it runs. A profile
 * change discards every rule and rebuilds them for the new profile.
 */
#include "vesknotificationmodule.h"

#include "veskchatwindownotificationmethod.h"
#include "veskhintnotificationmethod.h"
#include "vesknotification.h"
#include "vesknotificationmethod.h"
#include "vesknotificationrule.h"
#include "vesknotificationrulesfile.h"
#include "vesksoundnotificationmethod.h"
#include "vesktaskbarnotificationmethod.h"

#include "veskconstrange.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktrayicon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcVeskNotify, "vesk.gui.notify")

VeskNotificationModule *VeskNotificationModule::instance = nullptr;

namespace {

// Each call starts a fresh timer, so the result is the milliseconds from the monotonic clock's
// reference point to now. Only differences between two calls carry meaning.
qint64 steadyClock()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

// The time source of the repeat filter in postNotification. setClock replaces it and never leaves
// it null.
VeskNotificationModule::Clock repeatClock = steadyClock;

// The id is the event id passed to registerNotification. Label and description stay untranslated
// here and are translated when init registers them.
struct BuiltInEvent
{
    const char *id;
    const char *label;
    const char *description;
};

// init registers these in this order, which becomes the order of the registered events.
const BuiltInEvent builtInEvents[] = {
    {"message_received", QT_TRANSLATE_NOOP("translation", "Message received"),
     QT_TRANSLATE_NOOP("translation", "When you receive any message")},
    {"message_received_background", QT_TRANSLATE_NOOP("translation", "Message received (Background chat)"),
     QT_TRANSLATE_NOOP("translation", "When you receive a message in a background chat")},
    {"message_received_initial", QT_TRANSLATE_NOOP("translation", "Message received (Initial)"),
     QT_TRANSLATE_NOOP("translation", "When you receive an initial message")},
    {"message_sent", QT_TRANSLATE_NOOP("translation", "Message sent"),
     QT_TRANSLATE_NOOP("translation", "When you sent message")},
    {"alert_received_notify", QT_TRANSLATE_NOOP("translation", "Alert received"),
     QT_TRANSLATE_NOOP("translation", "Alert received")},
    {"alert_sent_notify", QT_TRANSLATE_NOOP("translation", "Alert sent"),
     QT_TRANSLATE_NOOP("translation", "Alert sent")},
    {"email_notify", QT_TRANSLATE_NOOP("translation", "New email"), QT_TRANSLATE_NOOP("translation", "New email")},
    {"info_notify", QT_TRANSLATE_NOOP("translation", "Information message"),
     QT_TRANSLATE_NOOP("translation", "Program information")},
    {"error_notify", QT_TRANSLATE_NOOP("translation", "Error message"),
     QT_TRANSLATE_NOOP("translation", "Program error")},
    {"logged_in", QT_TRANSLATE_NOOP("translation", "Account logged in"),
     QT_TRANSLATE_NOOP("translation", "Account logged in")},
    {"buddy_went_offline", QT_TRANSLATE_NOOP("translation", "Buddy went offline"),
     QT_TRANSLATE_NOOP("translation", "When buddy changes presence to unavailable")},
    {"buddy_connected", QT_TRANSLATE_NOOP("translation", "Buddy connected"),
     QT_TRANSLATE_NOOP("translation", "When buddy changes presence from unavailable")},
    {"buddy_went_away", QT_TRANSLATE_NOOP("translation", "Buddy went away"),
     QT_TRANSLATE_NOOP("translation", "When buddy becomes away")},
    {"buddy_changed_status", QT_TRANSLATE_NOOP("translation", "Buddy changed status"),
     QT_TRANSLATE_NOOP("translation", "When buddy changes status")},
    {"typing_started_notify", QT_TRANSLATE_NOOP("translation", "Typing started"),
     QT_TRANSLATE_NOOP("translation", "When buddy start typing")},
    {"typing_stoped_notify", QT_TRANSLATE_NOOP("translation", "Typing stoped"),
     QT_TRANSLATE_NOOP("translation", "When buddy stop typing")},
    {"conf_message_received", QT_TRANSLATE_NOOP("translation", "Conference message received"),
     QT_TRANSLATE_NOOP("translation", "Conference message received")},
    {"conf_message_bg_received", QT_TRANSLATE_NOOP("translation", "Conference message received (Background)"),
     QT_TRANSLATE_NOOP("translation", "Conference message received (Background)")},
};

// An empty directory makes every rules path empty, so no rules file is then read or written.
QString settingsDir()
{
    return VeskSettingsManager::getInstance()->getSettingsDir();
}

} // namespace

// Created on the first call and kept until something deletes it. The destructor resets the
// pointer, so a later call builds a new module.
VeskNotificationModule *VeskNotificationModule::getInstance()
{
    if (!instance) {
        auto *module = new VeskNotificationModule;
        instance = module;
    }
    return instance;
}

// A null clock falls back to the steady clock, so the filter always has a time source.
void VeskNotificationModule::setClock(Clock newClock)
{
    repeatClock = newClock ? newClock : steadyClock;
}

// The four built-in methods are made and owned here and deleted in the destructor. No event is
// registered yet, so installing them only records them in the order hint, sound, chat window,
// taskbar; their rules come when init registers the events.
VeskNotificationModule::VeskNotificationModule()
{
    trayIcon = new VeskTrayIcon;
    hintMethod = new VeskHintNotificationMethod;
    soundMethod = new VeskSoundNotificationMethod;
    chatWindowMethod = new VeskChatWindowNotificationMethod;
    taskbarMethod = new VeskTaskbarNotificationMethod;

    QString rosterTheme = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir();
    if (rosterTheme.isEmpty()) {
        // No profile has been loaded yet: the built-in roster theme.
        rosterTheme = QStringLiteral(":/") + QLatin1String(VeskSettingsManagerPrivate::builtInThemesFolder)
            + QStringLiteral("roster/");
    }
    trayIcon->setIcon(QIcon(rosterTheme + QStringLiteral("icons/unavail.png")));
    trayIcon->setVisible(true);

    installNotificationMethod(hintMethod);
    installNotificationMethod(soundMethod);
    installNotificationMethod(chatWindowMethod);
    installNotificationMethod(taskbarMethod);

    // The profile manager is looked up only once. If it does not exist when the module is built,
    // later profile changes never rebuild the rules.
    if (VeskProfileManager *profiles = VeskProfileManagerPrivate::instance)
        connect(profiles->d, &VeskProfileManagerPrivate::profileChanged, this, &VeskNotificationModule::profileChanged);
}

// The rules are deleted before the events and methods they point to. Only the four built-in
// methods are deleted; a method installed from outside is left to its caller.
VeskNotificationModule::~VeskNotificationModule()
{
    if (instance == this)
        instance = nullptr;
    delete trayIcon;
    qDeleteAll(trayIcons);
    trayIcons.clear();
    deleteRules();
    qDeleteAll(notifications);
    notifications.clear();
    notificationOrder.clear();
    delete hintMethod;
    delete soundMethod;
    delete chatWindowMethod;
    delete taskbarMethod;
}

// Each label and description is translated once, at registration, under the "translation" context
// that the table's markers use.
void VeskNotificationModule::init()
{
    for (const BuiltInEvent &event : builtInEvents) {
        registerNotification(
            QLatin1String(event.id), QCoreApplication::translate("translation", event.label, "notification event"),
            QString(), QCoreApplication::translate("translation", event.description, "notification event description"));
    }
    // The tray icon shown at construction gets its place on the screen.
    QCoreApplication::processEvents();
    // Lets the hint method place its hints relative to the tray icon once the icon has its
    // on-screen geometry.
    hintMethod->setTrayGeometry(trayIcon->geometry());
}

// Empty when no settings directory is set or the event id is refused as a file name.
QString VeskNotificationModule::rulesPath(const VeskNotification *event) const
{
    return VeskNotificationRulesFile::path(settingsDir(), event->getId());
}

// The first registration of an id wins, and a later one with another label or icon is ignored. A
// rules file, when present, stands for the user's choices: its entries are read for every
// installed method, and no default rule is added even for a method it does not mention. Without a
// file, each method is asked for a default rule after it has seen the event.
void VeskNotificationModule::registerNotification(const QString &id, const QString &label, const QString &icon,
                                                  const QString &description)
{
    if (!VeskNotificationRulesFile::isValidEventId(id)) {
        qCWarning(lcVeskNotify) << "refused notification event id" << id;
        return;
    }
    if (notifications.contains(id))
        return;
    auto *event = new VeskNotification(id, label, icon, description);
    notifications.insert(id, event);
    notificationOrder.append(event);

    const QString path = rulesPath(event);
    const bool fileExists = !path.isEmpty() && QFile::exists(path);
    if (fileExists)
        setupNotificationRules(event, nullptr);

    // A method's registerNotification may uninstall methods or delete the module. The loop
    // therefore runs over a copy of the method list and stops as soon as the module is gone.
    const QPointer<VeskNotificationModule> alive(this);
    const QList<VeskNotificationMethod *> methods = methodOrder;
    for (VeskNotificationMethod *method : methods) {
        if (!methodOrder.contains(method))
            continue;
        method->registerNotification(event);
        if (!alive)
            return;
        // The method's own call may have uninstalled it, so it is checked again before it gets a
        // default rule.
        if (!fileExists && methodOrder.contains(method))
            addDefaultRule(event, method);
    }
}

// The id later becomes an element name in the rules files, so it must be an XML name without a
// prefix. A second method with an already installed id is refused, and the first one stays.
void VeskNotificationModule::installNotificationMethod(VeskNotificationMethod *method)
{
    if (!method)
        return;
    const QString id = method->getId();
    if (!VeskNotificationRulesFile::isValidMethodId(id)) {
        qCWarning(lcVeskNotify) << "refused notification method id" << id;
        return;
    }
    if (notificationMethods.contains(id))
        return;
    notificationMethods.insert(id, method);
    methodOrder.append(method);

    const QPointer<VeskNotificationModule> alive(this);
    method->registerNotifications(notificationOrder);
    // The method may have deleted the module, or been uninstalled or replaced under its id, while
    // it registered the events. In either case it gets no rules.
    if (!alive || notificationMethods.value(id) != method)
        return;
    for (VeskNotification *event : qAsConst(notificationOrder)) {
        const QString path = rulesPath(event);
        if (!path.isEmpty() && QFile::exists(path))
            setupNotificationRules(event, method);
        else
            addDefaultRule(event, method);
    }
}

// Removes whatever object is installed under the method's id and deletes none of them. An id that
// is not installed changes nothing, because take then yields null and the order list never holds
// null.
void VeskNotificationModule::uninstallNotificationMethod(VeskNotificationMethod *method)
{
    if (!method)
        return;
    VeskNotificationMethod *installed = notificationMethods.take(method->getId());
    methodOrder.removeOne(installed);
}

// A default of exactly one field of type None means the method makes no rule for this event.
// Adding a rule also writes the event's rules file.
void VeskNotificationModule::addDefaultRule(VeskNotification *event, VeskNotificationMethod *method)
{
    QList<VeskField> config = method->getDefaultNotificationConfig(event->getId());
    if (VeskNotificationRulesFile::makesRule(config))
        addNotificationRule(event, method, config);
}

// Posts with the same event id and title are dropped while an earlier one is within the repeat
// window. The key is recorded before the event is looked up, so an unknown event id still takes up
// the window.
void VeskNotificationModule::postNotification(const QString &eventId, const QString &title, const QString &text,
                                              const QString &icon, const QString &extra, const VeskPluginAction &action,
                                              const QList<VeskArg> &args)
{
    const QString key = eventId + title;
    // The window is read on every post, so a change to the setting takes effect on the next post.
    const VeskField window = VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::spinBox(QString(), QStringLiteral("duplicated_notifications_time"), 300, 0, 5));
    const qint64 windowSeconds = window.getIntValue();

    const qint64 now = repeatClock();
    // The expired keys are the oldest ones: only they are visited, so a burst of posts costs
    // each post its own expiries, not a walk over every key of the window.
    while (!recentPostOrder.isEmpty() && (now - recentPostOrder.firstKey()) / 1000 > windowSeconds) {
        recentPosts.remove(recentPostOrder.first());
        recentPostOrder.erase(recentPostOrder.begin());
    }
    if (recentPosts.contains(key))
        return;
    recentPosts.insert(key, now);
    // A multi-map, so two keys posted in the same millisecond both stay in the time order.
    recentPostOrder.insert(now, key);
    // A named tray icon is used for placing hints whenever any exists; otherwise the main icon is
    // used.
    hintMethod->setTrayGeometry(trayIcons.isEmpty() ? trayIcon->geometry() : trayIcons.cbegin().value()->geometry());

    VeskNotification *event = notifications.value(eventId);
    if (!event)
        return;

    // A rule run may remove rules, or take the module down: each rule is checked before it runs.
    struct Pending
    {
        VeskNotificationRule *rule;
        quint64 serial;
    };
    // Snapshot of the event's rules, newest first, each with the serial it held at this moment.
    QList<Pending> pending;
    for (VeskNotificationRule *rule : vesk_constRange(notificationRules.values(event)))
        pending.append({rule, liveRules.value(rule)});

    const QPointer<VeskNotificationModule> alive(this);
    const quint32 counter = postCounter;
    for (const Pending &entry : qAsConst(pending)) {
        const auto live = liveRules.constFind(entry.rule);
        // A rule is skipped when it was removed, or when its address now belongs to a newer rule
        // with another serial.
        if (live == liveRules.constEnd() || live.value() != entry.serial)
            continue;
        (*entry.rule)(counter, title, text, icon, extra, action, args);
        if (!alive)
            return;
    }
    // Every rule of one post sees the same counter. It advances only after a post that reached its
    // rules and left the module alive, and wraps after the largest quint32 value.
    ++postCounter;
}

QList<VeskNotification *> VeskNotificationModule::getRegisteredNotifications() const
{
    // Events in registration order; the list is returned by value.
    return notificationOrder;
}

QList<VeskNotificationMethod *> VeskNotificationModule::getRegisteredNotificationMethods() const
{
    // Methods in installation order; the list is returned by value.
    return methodOrder;
}

// Takes ownership of the rule. Serials start at 1 and never repeat within the module, which is
// what lets postNotification tell a new rule apart from a deleted one at the same address.
VeskNotificationRule *VeskNotificationModule::adopt(VeskNotificationRule *rule)
{
    notificationRules.insert(rule->getNotification(), rule);
    liveRules.insert(rule, ++nextRuleSerial);
    return rule;
}

VeskNotificationRule *VeskNotificationModule::addNotificationRule(VeskNotification *event,
                                                                  VeskNotificationMethod *method,
                                                                  QList<VeskField> &config)
{
    if (!event || !method)
        return nullptr;
    // The rule keeps only the config fields whose ids the method defines, and starts the others
    // from the method's own fields.
    VeskNotificationRule *rule = adopt(new VeskNotificationRule(event, method, config));
    // The event's rules file is written on every add, so the change survives a restart while a
    // profile is loaded.
    storeNotificationRules(event);
    return rule;
}

// Null when either id is not registered or installed.
VeskNotificationRule *VeskNotificationModule::addNotificationRule(const QString &eventId, const QString &methodId,
                                                                  QList<VeskField> &config)
{
    VeskNotification *event = notifications.value(eventId);
    VeskNotificationMethod *method = notificationMethods.value(methodId);
    if (!event || !method)
        return nullptr;
    return addNotificationRule(event, method, config);
}

void VeskNotificationModule::removeNotificationRule(VeskNotificationRule *rule)
{
    // Pointers the module does not track as live are ignored.
    if (!rule || !liveRules.contains(rule))
        return;
    VeskNotification *event = rule->getNotification();
    // The rule is unlinked before the file is written, so the file no longer lists it. Removing an
    // event's last rule still writes an empty rules file, which later keeps that event from
    // getting default rules.
    notificationRules.remove(event, rule);
    liveRules.remove(rule);
    storeNotificationRules(event);
    delete rule;
}

// Only the newest rule of that event and method is removed.
void VeskNotificationModule::removeNotificationRule(const QString &eventId, const QString &methodId)
{
    if (VeskNotificationRule *rule = getNotificationRule(eventId, methodId))
        removeNotificationRule(rule);
}

VeskNotificationRule *VeskNotificationModule::updateNotificationRule(const QString &eventId, const QString &methodId,
                                                                     QList<VeskField> &config)
{
    VeskNotificationRule *rule = getNotificationRule(eventId, methodId);
    if (!rule)
        return addNotificationRule(eventId, methodId, config);
    rule->setConfig(config);
    // Rewrites the rules file of every event that has rules, not only the one updated.
    storeNotificationRules(nullptr);
    return rule;
}

VeskNotificationRule *VeskNotificationModule::getNotificationRule(const QString &eventId, const QString &methodId)
{
    VeskNotification *event = notifications.value(eventId);
    VeskNotificationMethod *method = notificationMethods.value(methodId);
    if (!event || !method)
        return nullptr;
    // Rules are visited newest first, so the newest rule for the method is returned.
    for (VeskNotificationRule *rule : vesk_constRange(notificationRules.values(event))) {
        if (rule->getMethod() == method)
            return rule;
    }
    return nullptr;
}

QList<VeskNotificationRule *> VeskNotificationModule::getNotificationRules() const
{
    return notificationRules.values();
}

// Reads the file itself rather than trusting a caller's check. An unreadable or malformed file is
// logged and gives no rules; it also gives no defaults, because callers add defaults only when the
// file is absent.
void VeskNotificationModule::setupNotificationRules(VeskNotification *event, VeskNotificationMethod *method)
{
    if (!event)
        return;
    const QString path = rulesPath(event);
    if (path.isEmpty() || !QFile::exists(path))
        return;
    QList<VeskNotificationRulesFile::Element> elements;
    QString error;
    if (!VeskNotificationRulesFile::read(path, &elements, &error)) {
        qCWarning(lcVeskNotify).noquote() << "ignoring the rules file" << path << "-" << error;
        return;
    }
    for (const VeskNotificationRulesFile::Element &element : qAsConst(elements)) {
        VeskNotificationMethod *owner = method;
        // With a method given, entries naming another id are skipped. Without one, the owner is
        // looked up by the entry's name, and entries of methods not installed are skipped. Two
        // entries for one method make two rules.
        if (owner ? owner->getId() != element.name : !(owner = notificationMethods.value(element.name)))
            continue;
        // An empty entry holds no rule.
        if (!element.hasChildren)
            continue;
        adopt(new VeskNotificationRule(
            event, owner, VeskNotificationRulesFile::configOf(element, owner->getNotificationsConfigFields())));
    }
}

// Rules are copied by value, newest first, into the event's file. With null, only events that
// currently have rules are written, so an event whose last rule is gone keeps its old file.
void VeskNotificationModule::storeNotificationRules(VeskNotification *event)
{
    const QString dir = settingsDir();
    if (dir.isEmpty())
        return;
    // Writing stops silently when no profile directory is set.
    const QList<VeskNotification *> events = event ? QList<VeskNotification *> {event} : notificationRules.uniqueKeys();
    for (VeskNotification *target : events) {
        QList<VeskNotificationRule> rules;
        for (const VeskNotificationRule *rule : vesk_constRange(notificationRules.values(target)))
            rules.append(*rule);
        QString error;
        const QString path = VeskNotificationRulesFile::path(dir, target->getId());
        if (!VeskNotificationRulesFile::write(path, rules, &error))
            qCWarning(lcVeskNotify).noquote() << "could not write the rules file" << path << "-" << error;
    }
}

// Rebuilds every event's rules for the newly loaded profile. Events without a file in it get each
// method's default rule, which in turn writes that file.
void VeskNotificationModule::profileChanged()
{
    deleteRules();
    for (VeskNotification *event : qAsConst(notificationOrder)) {
        const QString path = rulesPath(event);
        if (!path.isEmpty() && QFile::exists(path)) {
            setupNotificationRules(event, nullptr);
            continue;
        }
        for (VeskNotificationMethod *method : qAsConst(methodOrder))
            addDefaultRule(event, method);
    }
}

// Every adopted rule is in liveRules, so deleting its keys frees each rule exactly once before
// both maps are emptied.
void VeskNotificationModule::deleteRules()
{
    qDeleteAll(liveRules.keys());
    liveRules.clear();
    notificationRules.clear();
}

VeskTrayIcon *VeskNotificationModule::getTrayIcon() const
{
    return trayIcon;
}

VeskTrayIcon *VeskNotificationModule::getTrayIcon(const QString &id)
{
    return trayIcons.value(id);
}

// An existing icon with this id only gets the new image. A new one is owned by the module and
// shown at once.
VeskTrayIcon *VeskNotificationModule::setTrayIcon(const QString &id, const QIcon &icon)
{
    if (VeskTrayIcon *existing = trayIcons.value(id)) {
        existing->setIcon(icon);
        return existing;
    }
    auto *created = new VeskTrayIcon;
    trayIcons.insert(id, created);
    created->setIcon(icon);
    created->setVisible(true);
    return created;
}

// The returned icon is no longer owned by the module and is null when the id is unknown.
VeskTrayIcon *VeskNotificationModule::removeTrayIcon(const QString &id)
{
    if (id.isEmpty()) {
        qDeleteAll(trayIcons);
        trayIcons.clear();
        return nullptr;
    }
    return trayIcons.take(id);
}

// A linear search over the named icons. It returns an empty string for the main icon or any icon
// not held here.
QString VeskNotificationModule::getTrayIconId(VeskTrayIcon *icon)
{
    return trayIcons.key(icon);
}

QList<VeskTrayIcon *> VeskNotificationModule::getTrayIcons()
{
    return trayIcons.values();
}
