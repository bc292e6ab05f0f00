// The helper's side of account events, and the automatic presences and clean-up that
// follow the user's idle time.

#include "veskguipluginhelper.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarchivemanager.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguiplugin.h"
#include "veskguiutils.h"
#include "veskidletime.h"
#include "veskloginfailedwindow.h"
#include "vesknotificationmodule.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskstatuswindow.h"
#include "vesktrayicon.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <climits>

namespace {

// Reads a global check box setting with no group; byDefault is what an unset key gives.
bool settingOn(const QString &key, bool byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), key, byDefault))
        .isChecked();
}

// The arguments go to the spin box field in its order, maximum before minimum: a day of the month
// is read with 31, 1, 1.
int settingNumber(const QString &key, int maximum, int minimum, int byDefault)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::spinBox(QString(), key, maximum, minimum, byDefault))
        .getIntValue();
}

// Joins id and protocol with one space, so "a1" and "p" give "a1 p"; accountEnabled and
// accountDisabled build the same key to reach the same icon.
QString trayKey(const QString &id, const QString &protocol)
{
    return id + QLatin1Char(' ') + protocol;
}

// The automatic-presence settings, read together at each tick.
struct AutoPresenceSettings
{
    int awayMinutes = 1;
    int extendedAwayMinutes = 5;
    bool onlyFromAvailable = true;
    bool timeInDescription = true;
    bool overwrite = false;
    QString awayText;
    QString extendedAwayText;
    bool doNotDisturb = false;

    // Reads all eight settings in one call and copies them out by key; the minute values stay
    // within 0..60, and 0 turns that change off.
    static AutoPresenceSettings read()
    {
        const QStringList none;
        const QList<VeskField> fields {
            VeskField::spinBox(QString(), QStringLiteral("change_to_away"), 60, 0, 1),
            VeskField::spinBox(QString(), QStringLiteral("change_to_extended_away"), 60, 0, 5),
            VeskField::checkBox(QString(), QStringLiteral("auto_away_from_avail"), true),
            VeskField::checkBox(QString(), QStringLiteral("time_in_description"), true),
            VeskField::checkBox(QString(), QStringLiteral("overwrite_auto_status"), false),
            VeskField::comboBox(QString(), QStringLiteral("auto_away_description"), none, none, QString()),
            VeskField::comboBox(QString(), QStringLiteral("auto_ext_away_description"), none, none, QString()),
            VeskField::checkBox(QString(), QStringLiteral("auto_dnd_status"), false),
        };
        const QHash<QString, VeskField> read = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings(fields);
        AutoPresenceSettings settings;
        settings.awayMinutes = read.value(QStringLiteral("change_to_away")).getIntValue();
        settings.extendedAwayMinutes = read.value(QStringLiteral("change_to_extended_away")).getIntValue();
        settings.onlyFromAvailable = read.value(QStringLiteral("auto_away_from_avail")).isChecked();
        settings.timeInDescription = read.value(QStringLiteral("time_in_description")).isChecked();
        settings.overwrite = read.value(QStringLiteral("overwrite_auto_status")).isChecked();
        settings.awayText = read.value(QStringLiteral("auto_away_description")).getSelectedId();
        settings.extendedAwayText = read.value(QStringLiteral("auto_ext_away_description")).getSelectedId();
        settings.doNotDisturb = read.value(QStringLiteral("auto_dnd_status")).isChecked();
        return settings;
    }
};

} // namespace

void VeskGuiPluginHelper::accountEnabled(const QString &id, const QString &protocol)
{
    // With one unified tray presence there are no per-account icons, and accounts hidden in the
    // settings get none either.
    if (settingOn(QStringLiteral("tray_unified_presence"), false))
        return;
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount(id, protocol);
    if (!account)
        return;
    if (settingOn(QStringLiteral("hide_account_") + account->getUid() + QLatin1Char('@') + account->getProtocolName(),
                  false))
        return;
    const QString icon = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/")
        + account->getPresence().getIcon();
    // Enabled again: one connection, not two.
    wireTrayIcon(VeskNotificationModule::getInstance()->setTrayIcon(trayKey(id, protocol), QIcon(icon)));
}

void VeskGuiPluginHelper::wireTrayIcon(VeskTrayIcon *tray)
{
    // Without a main window there is nothing to route clicks to; the icon stays unwired until a
    // later call, such as one from updateTray.
    if (!tray || !mainWindow)
        return;
    // Dropping every earlier connection from the icon to the window keeps one connection however
    // often the icon is wired; the string-based connect needs a systrayActivated slot on the
    // window.
    disconnect(tray, nullptr, mainWindow, nullptr);
    connect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), mainWindow,
            SLOT(systrayActivated(QSystemTrayIcon::ActivationReason)));
}

void VeskGuiPluginHelper::updateTray()
{
    VeskNotificationModule *notifications = VeskNotificationModule::getInstance();
    wireTrayIcon(notifications->getTrayIcon());
    for (VeskTrayIcon *tray : vesk_constRange(notifications->getTrayIcons()))
        wireTrayIcon(tray);
}

void VeskGuiPluginHelper::accountDisabled(const QString &id, const QString &protocol)
{
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon(trayKey(id, protocol));
    // Only the click connection goes; the icon itself is not removed here.
    if (tray && mainWindow) {
        disconnect(tray, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), mainWindow,
                   SLOT(systrayActivated(QSystemTrayIcon::ActivationReason)));
    }
    emit accountPresenceChanged(nullptr);
}

void VeskGuiPluginHelper::loginFailed(VeskAccountConnection *account)
{
    // Created without a parent and not kept: the window deletes itself and its dialog when the
    // dialog finishes.
    auto *window = new VeskLoginFailedWindow(account);
    QWidget *dialog = window->getWindow();
    // The window's own connection to this button closes the dialog; this one also opens the
    // accounts settings.
    if (auto *modify = dialog ? dialog->findChild<QAbstractButton *>(QStringLiteral("LoginFailed_Modify")) : nullptr)
        connect(modify, &QAbstractButton::clicked, this, &VeskGuiPluginHelper::manageAccounts);
    window->show();
}

void VeskGuiPluginHelper::manageAccounts()
{
    emit openSettingsWindowSig(QCoreApplication::translate("translation", "Accounts", "nc"));
}

void VeskGuiPluginHelper::setDescriptionWindow(VeskAccountConnection *account)
{
    // One status window at a time: an open one is hidden and deleted before the new one is made,
    // for another account or the same one.
    if (statusWindow) {
        statusWindow->hide();
        delete statusWindow;
    }
    statusWindow = new VeskStatusWindow;
    connect(statusWindow, &VeskStatusWindow::closed, this, &VeskGuiPluginHelper::statusWindowClosed);
    statusWindow->show(account);
}

void VeskGuiPluginHelper::statusWindowClosed()
{
    // Only forgets the window; after this, the next setDescriptionWindow makes a new one without
    // deleting this one.
    statusWindow = nullptr;
}

void VeskGuiPluginHelper::timeout()
{
    // Whole minutes, rounded down: 59,999 ms of idle time still count as 0 minutes.
    const qint64 idleMinutes = VeskIdleTime::current() / 1000 / 60;

    // The daily compaction blocks: it runs only when the user is surely away.
    if (idleMinutes > 15) {
        // Day of the month only: a compaction stored for day 5 blocks others that day, and the
        // first tick on day 6 with over 15 idle minutes runs it again.
        const int today = QDate::currentDate().day();
        VeskArchiveManager *archive = VeskArchiveManager::getInstance();
        if (archive && settingNumber(QStringLiteral("last_compact_day"), 31, 1, 1) != today) {
            archive->compact();
            VeskSettingsManager::getInstance()->writeGlobalSetting(
                VeskField::spinBox(QString(), QStringLiteral("last_compact_day"), 31, 1, today));
        }
    }

    // Read again at each tick, so changed settings apply from the next one.
    const AutoPresenceSettings settings = AutoPresenceSettings::read();
    const VeskLifeWatch alive = vesk_watch(this);
    // Every presence set is a call out: it may take accounts away, or the plug-in itself.
    const auto setOn = [&](VeskAccountConnection *account, const auto &set) {
        const VeskLifeWatch accountAlive = vesk_watch(account);
        if (!accountAlive.isAlive())
            return true;
        set();
        return alive.isAlive();
    };
    // A fresh snapshot for each loop, with a watch per account, so an account deleted by an
    // earlier presence change is skipped, not used.
    const auto loggedIn = [] {
        QList<QPair<VeskAccountConnection *, VeskLifeWatch>> accounts;
        for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getLoggedInAccounts()))
            accounts.append(qMakePair(account, vesk_watch(account)));
        return accounts;
    };

    if (settings.doNotDisturb) {
        if (VeskGuiUtils::isFullScreenMode()) {
            for (const auto &entry : vesk_constRange(loggedIn())) {
                VeskAccountConnection *account = entry.first;
                if (!entry.second.isAlive())
                    continue;
                const VeskPresence presence = account->getPresence();
                // Skipping accounts already in do-not-disturb keeps later full-screen ticks from
                // overwriting the stored original; invisible accounts stay invisible.
                if (presence.getId() == QLatin1String("dnd") || presence.getFlag() == VeskPresence::Invisible)
                    continue;
                dndTable.insert(account, presence);
                if (!setOn(account, [&] { account->setPresence(QStringLiteral("dnd"), presence.getDescription()); }))
                    return;
            }
        } else {
            // The table is copied and emptied before any restore, so each account is restored at
            // most once, even if a call out changes dndTable.
            const QHash<VeskAccountConnection *, VeskPresence> stored = dndTable;
            dndTable.clear();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                VeskAccountConnection *account = it.key();
                const VeskPresence presence = it.value();
                // An account that went offline meanwhile (the user's choice, a login elsewhere
                // that ended it) is logged in only by the user.
                const auto restore = [&] {
                    if (account->getDesiredPresence().getFlag() != VeskPresence::Unavailable)
                        account->setPresence(presence);
                };
                if (!setOn(account, restore))
                    return;
            }
        }
    }

    const QString suffix = settings.timeInDescription
        ? QStringLiteral(" [%1]").arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm dd.MM")))
        : QString();

    if (idleMinutes >= 1) {
        for (const auto &entry : vesk_constRange(loggedIn())) {
            VeskAccountConnection *account = entry.first;
            if (!entry.second.isAlive())
                continue;
            const VeskPresence presence = account->getPresence();
            const int flag = presence.getFlag();
            VeskProtocol *protocol = account->getProtocol();
            const bool held = autoAwayTable.contains(account);
            // With the defaults, 1 and 5, an account goes away at 1 idle minute and to extended
            // away at 5. Once this condition holds, the away branch is not tried for the account,
            // even when it is skipped here.
            if (settings.extendedAwayMinutes >= 1 && idleMinutes >= settings.extendedAwayMinutes && protocol
                && protocol->hasRequiredPresenceType(QStringLiteral("xa"))) {
                // Only available accounts, or away ones that this code made away, move on; an away
                // the user chose stays.
                if (flag != VeskPresence::Available && !(flag == VeskPresence::Away && held))
                    continue;
                // An account made away earlier starts from its original description; an empty one,
                // one equal to the away text, or overwrite gives the extended away text.
                QString text = held ? autoAwayTable.value(account).getDescription() : presence.getDescription();
                if (text.isEmpty() || text == settings.awayText || settings.overwrite)
                    text = settings.extendedAwayText;
                // Straight from available: kept too, so the return restores it.
                if (!held)
                    autoAwayTable.insert(account, presence);
                if (!setOn(account, [&] { account->setPresence(QStringLiteral("xa"), text + suffix); }))
                    return;
            } else if (settings.awayMinutes >= 1 && idleMinutes >= settings.awayMinutes) {
                // With onlyFromAvailable only available accounts go away; otherwise any account
                // but an invisible one, and only once, since a held account is not changed again.
                const bool change = settings.onlyFromAvailable ? flag == VeskPresence::Available
                                                               : flag != VeskPresence::Invisible && !held;
                if (!change)
                    continue;
                QString text = presence.getDescription();
                if (text.isEmpty() || settings.overwrite)
                    text = settings.awayText;
                // The presence before the first automatic change of an idle spell is kept for the
                // return; the extended away step finds it here and stores nothing.
                autoAwayTable.insert(account, presence);
                if (!setOn(account, [&] { account->setPresence(VeskPresence::Away, text + suffix); }))
                    return;
            }
        }
    }

    // Back at the keyboard.
    if (VeskIdleTime::current() / 1000 >= 2 || (settings.awayMinutes < 1 && settings.extendedAwayMinutes < 1))
        return;
    for (const auto &entry : vesk_constRange(loggedIn())) {
        VeskAccountConnection *account = entry.first;
        if (!entry.second.isAlive() || !autoAwayTable.contains(account))
            continue;
        // Taken out in every case, so a presence the user chose meanwhile also ends the hold.
        const VeskPresence stored = autoAwayTable.take(account);
        const VeskPresence presence = account->getPresence();
        // A presence the user chose meanwhile stays.
        if (presence.getFlag() != VeskPresence::Away && presence.getId() != QLatin1String("xa"))
            continue;
        if (!setOn(account, [&] { account->setPresence(stored); }))
            return;
    }
}

void VeskGuiPluginHelper::cleanUnused()
{
    // The chat manager may not exist yet or any more; then nothing is cleaned.
    VeskChatManager *chats = VeskChatManager::instance;
    if (!chats)
        return;
    // Minutes, 30 by default; gap is 64-bit, so gap * 60 * 1000 cannot overflow even at INT_MAX.
    // With 30, a closed window idle for over 1,800,000 ms is removed.
    const qint64 gap = settingNumber(QStringLiteral("conversation_gap"), INT_MAX, 0, 30);
    const QDateTime now = QDateTime::currentDateTime();
    for (VeskChatWindow *window : vesk_constRange(chats->getExistingChatWindows())) {
        if (window->isClosed() && window->getLastActivity().msecsTo(now) > gap * 60 * 1000)
            chats->removeChatWindow(window);
    }
}
