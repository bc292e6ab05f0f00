#pragma once

#include "vesk_gui_notification_export.h"

#include "veskarg.h"
#include "veskfield.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMultiHash>
#include <QMultiMap>
#include <QObject>
#include <QString>

class VeskHintNotificationMethod;
class VeskNotification;
class VeskNotificationMethod;
class VeskNotificationRule;
class VeskPluginAction;
class VeskTrayIcon;

// The notification centre, one per process: the registry of events, of methods and of the
// user's rules binding them, the dispatcher of posted notifications (with their repeats
// dropped), and the owner of the main tray icon and of further named tray icons.
//
// The rules belong to the loaded profile and live in its rules files; with no profile
// loaded, rules are made in memory only. When another profile is loaded they are made
// again from that profile's files, else from the defaults.
class VESK_GUI_NOTIFICATION_EXPORT VeskNotificationModule : public QObject
{
    Q_OBJECT

public:
    static VeskNotificationModule *getInstance();
    // The module when one exists; never creates it (the importer edits rules files instead).
    static VeskNotificationModule *existingInstance() { return instance; }
    ~VeskNotificationModule() override;

    // Registers the built-in events.
    void init();

    // An id that cannot be a file name is refused; a second registration is ignored.
    void registerNotification(const QString &id, const QString &label, const QString &icon, const QString &description);
    // The caller keeps ownership. An id already installed, or one that is not an XML
    // element name, is refused.
    void installNotificationMethod(VeskNotificationMethod *method);
    // Leaves the method's rules in place: remove them first.
    void uninstallNotificationMethod(VeskNotificationMethod *method);

    void postNotification(const QString &eventId, const QString &title, const QString &text, const QString &icon,
                          const QString &extra, const VeskPluginAction &action, const QList<VeskArg> &args);

    QList<VeskNotification *> getRegisteredNotifications() const;
    QList<VeskNotificationMethod *> getRegisteredNotificationMethods() const;

    // Rules.
    VeskNotificationRule *addNotificationRule(VeskNotification *event, VeskNotificationMethod *method,
                                              QList<VeskField> &config);
    VeskNotificationRule *addNotificationRule(const QString &eventId, const QString &methodId,
                                              QList<VeskField> &config);
    void removeNotificationRule(VeskNotificationRule *rule);
    void removeNotificationRule(const QString &eventId, const QString &methodId);
    VeskNotificationRule *updateNotificationRule(const QString &eventId, const QString &methodId,
                                                 QList<VeskField> &config);
    VeskNotificationRule *getNotificationRule(const QString &eventId, const QString &methodId);
    QList<VeskNotificationRule *> getNotificationRules() const;

    // Tray icons.
    VeskTrayIcon *getTrayIcon() const;
    VeskTrayIcon *getTrayIcon(const QString &id);
    VeskTrayIcon *setTrayIcon(const QString &id, const QIcon &icon);
    // Hands the icon to the caller; an empty id deletes every named icon and returns null.
    VeskTrayIcon *removeTrayIcon(const QString &id);
    QString getTrayIconId(VeskTrayIcon *icon);
    QList<VeskTrayIcon *> getTrayIcons();

    // The monotonic clock of the repeat filter, in milliseconds; null brings back the
    // steady clock. For tests.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

    // Writes the rules files of the event, or of every event with rules when null.
    void storeNotificationRules(VeskNotification *event);

protected:
    VeskNotificationModule();

    // Reads the event's rules file: entries of the given method only, else of every
    // installed method.
    void setupNotificationRules(VeskNotification *event, VeskNotificationMethod *method);

private slots:
    void profileChanged();

private:
    QString rulesPath(const VeskNotification *event) const;
    void addDefaultRule(VeskNotification *event, VeskNotificationMethod *method);
    VeskNotificationRule *adopt(VeskNotificationRule *rule);
    void deleteRules();

    static VeskNotificationModule *instance;

    VeskTrayIcon *trayIcon = nullptr;
    VeskHintNotificationMethod *hintMethod = nullptr;
    VeskNotificationMethod *soundMethod = nullptr;
    VeskNotificationMethod *chatWindowMethod = nullptr;
    VeskNotificationMethod *taskbarMethod = nullptr;
    QHash<QString, VeskNotificationMethod *> notificationMethods;
    // In the order they were installed, which is the order they are asked for defaults.
    QList<VeskNotificationMethod *> methodOrder;
    QHash<QString, VeskNotification *> notifications;
    QList<VeskNotification *> notificationOrder;
    // The rules of an event, most recently added first.
    QMultiHash<VeskNotification *, VeskNotificationRule *> notificationRules;
    // Every live rule with the number it was made under: a walk over a copy of the rules
    // runs only those still alive and not since replaced at the same address.
    QHash<VeskNotificationRule *, quint64> liveRules;
    quint64 nextRuleSerial = 0;
    quint32 postCounter = 0;
    // The keys posted within the repeat window, with the time of their post; the same keys
    // by that time, oldest first.
    QHash<QString, qint64> recentPosts;
    QMultiMap<qint64, QString> recentPostOrder;
    QHash<QString, VeskTrayIcon *> trayIcons;
};
