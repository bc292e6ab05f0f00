/*
 * Keeps the keyboard keys of registered QShortcut objects, grouped by action name, along with the
 * key each one came with and the key the user chose for the action. Registering a shortcut records
 * its present key as a default and then applies any user key on top of it. Setting a key text
 * changes every live shortcut of the action, and restoreDefaults gives each shortcut back its own
 * recorded key. User keys are read from the global setting in the constructor as two parallel
 * lists, action names and key texts, and writeSettings stores them again only after a setter has
 * set m_changed. Shortcuts are held through QPointer, so an entry whose shortcut was destroyed is
 * skipped or dropped wherever it is met.
 */
#include "veskshortcutsmanager.h"

#include "veskfield.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>

// Created on first use by getInstance. The destructor resets it only while it still points at the
// object being destroyed.
VeskShortcutsManager *VeskShortcutsManager::instance = nullptr;

namespace {

const char *const settingId = "shortcuts";

QKeySequence toKey(const QString &text)
{
    // PortableText uses the English key names, so a stored text reads the same whatever language
    // the interface shows.
    return QKeySequence(text, QKeySequence::PortableText);
}

// "Ctrl+m" and "Ctrl+M" name the same key.
QString normalized(const QString &text)
{
    return toKey(text).toString(QKeySequence::PortableText);
}

} // namespace

VeskShortcutsManager::VeskShortcutsManager()
{
    const VeskField stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), QLatin1String(settingId), {}, {}, QString()));
    const QStringList actions = stored.getComboBoxIds();
    const QStringList keys = stored.getComboBoxLabels();
    // The two stored lists are paired by position. If one list is longer, its extra entries are
    // ignored.
    for (int i = 0; i < actions.size() && i < keys.size(); ++i)
        m_userKeys.insert(actions.at(i), keys.at(i));
}

VeskShortcutsManager::~VeskShortcutsManager()
{
    // Saves before the instance pointer is reset. writeSettings returns at once unless some setter
    // has run since construction.
    writeSettings();
    if (instance == this)
        instance = nullptr;
}

VeskShortcutsManager *VeskShortcutsManager::getInstance()
{
    if (!instance)
        instance = new VeskShortcutsManager;
    return instance;
}

void VeskShortcutsManager::setShortcut(const QString &action, QShortcut *shortcut)
{
    // Set even for a null shortcut, so the next writeSettings stores the keys.
    m_changed = true;
    if (!shortcut)
        return;
    const QString present = shortcut->key().toString(QKeySequence::PortableText);
    QList<Registered> &registered = m_shortcuts[action];
    // Removes dead entries and any earlier registration of this same shortcut, so registering a
    // shortcut twice leaves only one entry for it.
    registered.erase(std::remove_if(registered.begin(), registered.end(),
                                    [shortcut](const Registered &r) { return !r.shortcut || r.shortcut == shortcut; }),
                     registered.end());
    registered.append({shortcut, present});
    // The action's default is the key of the shortcut registered last; each entry also keeps its
    // own default in defaultKey.
    m_defaultKeys.insert(action, present);
    const auto userKey = findUserKey(action);
    if (userKey == m_userKeys.constEnd())
        return;
    const QString key = *userKey;
    const QString storedUnder = userKey.key();
    // A key kept under the translated name moves to the name it is stored under from now on.
    if (storedUnder != action) {
        m_userKeys.remove(storedUnder);
        m_userKeys.insert(action, key);
    }
    // Comparing normalized text skips setKey when the stored text differs only in letter case. For
    // example, a stored "Ctrl+m" against a present "Ctrl+M" leaves the shortcut alone.
    if (normalized(key) != present)
        shortcut->setKey(toKey(key));
}

void VeskShortcutsManager::setShortcut(const QString &action, const QString &key)
{
    m_changed = true;
    const QList<QShortcut *> live = liveShortcuts(action);
    // With no live shortcut the key is not stored at all, so a user key can only be set for an
    // action that some window has registered.
    if (live.isEmpty())
        return;
    for (QShortcut *shortcut : live)
        shortcut->setKey(toKey(key));
    m_userKeys.insert(action, key);
}

QList<QShortcut *> VeskShortcutsManager::liveShortcuts(const QString &action) const
{
    QList<QShortcut *> live;
    // value() yields an empty list for an unknown action, so the result is then empty.
    for (const Registered &registered : m_shortcuts.value(action)) {
        if (registered.shortcut)
            live << registered.shortcut.data();
    }
    return live;
}

QString VeskShortcutsManager::getShortcutForAction(const QString &action) const
{
    // A user key wins over the default. findUserKey also finds a key stored under the action's
    // display name.
    const auto userKey = findUserKey(action);
    if (userKey != m_userKeys.constEnd())
        return *userKey;
    return m_defaultKeys.value(action);
}

QString VeskShortcutsManager::getActionForShortcut(const QString &key) const
{
    const QString wanted = normalized(key);
    if (wanted.isEmpty())
        return QString();
    // Hash order is unspecified, so when two actions share a user key, either one may be returned.
    for (auto it = m_userKeys.constBegin(); it != m_userKeys.constEnd(); ++it) {
        if (normalized(it.value()) == wanted)
            return it.key();
    }
    return QString();
}

QHash<QString, QString>::const_iterator VeskShortcutsManager::findUserKey(const QString &action) const
{
    const auto userKey = m_userKeys.constFind(action);
    if (userKey != m_userKeys.constEnd())
        return userKey;
    // Earlier versions stored some keys under the translated name.
    const QString translated = displayName(action);
    // Example: if nothing is stored under an action's own name and displayName gives a different
    // text, the lookup is repeated under that text. An action without a translation gives itself
    // back, so only one lookup is made.
    return translated != action ? m_userKeys.constFind(translated) : m_userKeys.constEnd();
}

QString VeskShortcutsManager::displayName(const QString &action)
{
    // The program's own actions have translations; a plug-in entry's name is made of
    // translated texts already.
    for (const VeskShortcutAction *known : VeskShortcutActions::All) {
        // Matches the untranslated source text and translates it in the "translation" context.
        if (action == QLatin1String(known->name.source))
            return QCoreApplication::translate("translation", known->name.source, known->name.comment);
    }
    return action;
}

QString VeskShortcutsManager::getDefault(const QString &action) const
{
    return m_defaultKeys.value(action);
}

QHash<QString, QShortcut *> VeskShortcutsManager::getShortcuts() const
{
    QHash<QString, QShortcut *> result;
    for (auto it = m_shortcuts.constBegin(); it != m_shortcuts.constEnd(); ++it) {
        const QList<QShortcut *> live = liveShortcuts(it.key());
        if (!live.isEmpty())
            result.insert(it.key(), live.last());
    }
    return result;
}

QStringList VeskShortcutsManager::namesSharingKey(const QShortcut *shortcut) const
{
    QStringList names;
    // Gives an empty list for a null shortcut, an empty key, or a shortcut without a parent
    // widget, since there is then no window to compare against.
    if (!shortcut || shortcut->key().isEmpty() || !shortcut->parentWidget())
        return names;
    const QWidget *window = shortcut->parentWidget()->window();
    for (auto it = m_shortcuts.constBegin(); it != m_shortcuts.constEnd(); ++it) {
        for (const Registered &registered : it.value()) {
            const QShortcut *other = registered.shortcut;
            // Only those Qt weighs against each other: live on the same window now.
            if (other && other->key() == shortcut->key() && other->isEnabled() && other->parentWidget()
                && other->parentWidget()->window() == window && other->parentWidget()->isVisible()) {
                // The break names each action once, even when several of its shortcuts match.
                names << displayName(it.key());
                break;
            }
        }
    }
    names.sort();
    return names;
}

void VeskShortcutsManager::restoreDefaults()
{
    m_changed = true;
    // Each shortcut gets back the key it was registered with, not the action-wide default.
    for (const QList<Registered> &registered : qAsConst(m_shortcuts)) {
        for (const Registered &one : registered) {
            if (one.shortcut)
                one.shortcut->setKey(toKey(one.defaultKey));
        }
    }
    m_userKeys.clear();
    // Written at once, so the stored lists become empty.
    writeSettings();
}

void VeskShortcutsManager::releaseShortcuts(QWidget *widget)
{
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end();) {
        QList<Registered> &registered = it.value();
        // Drops dead entries and those parented to the widget. An action left without shortcuts is
        // removed from m_shortcuts, while m_defaultKeys and m_userKeys keep their entries, so
        // getDefault still answers for it.
        registered.erase(std::remove_if(registered.begin(), registered.end(),
                                        [widget](const Registered &r) {
                                            return !r.shortcut || r.shortcut->parentWidget() == widget;
                                        }),
                         registered.end());
        if (registered.isEmpty())
            it = m_shortcuts.erase(it);
        else
            ++it;
    }
}

void VeskShortcutsManager::writeSettings()
{
    if (!m_changed)
        return;
    QStringList actions;
    QStringList keys;
    // Names and keys go into two lists in the same iteration order; the constructor pairs them
    // again by position.
    for (auto it = m_userKeys.constBegin(); it != m_userKeys.constEnd(); ++it) {
        actions << it.key();
        keys << it.value();
    }
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), QLatin1String(settingId), actions, keys, QString()));
}
