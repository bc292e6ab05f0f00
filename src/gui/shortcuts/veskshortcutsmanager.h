#pragma once

#include "vesk_gui_shortcuts_export.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class QShortcut;
class QWidget;

// The keys of the windows' keyboard shortcuts, which the user may change. Windows register
// each QShortcut under an action name (the English one, whatever the language shown); the
// registry gives it the user's key for that name and remembers the key it came with as the
// default. The user's keys live in the global setting "shortcuts". Key texts are QKeySequence
// portable texts ("Ctrl+Shift+R").
//
// Every window of a kind registers its own shortcut under the same name; a key the user
// chooses reaches all of them. The registry owns no shortcut and never touches one that was
// destroyed.
class VESK_GUI_SHORTCUTS_EXPORT VeskShortcutsManager
{
public:
    static VeskShortcutsManager *getInstance();
    // Saves the user's keys; made by getInstance, deleted by the application at shutdown.
    ~VeskShortcutsManager();

    VeskShortcutsManager(const VeskShortcutsManager &) = delete;
    VeskShortcutsManager &operator=(const VeskShortcutsManager &) = delete;

    // Registers a window's shortcut, which must not be null.
    void setShortcut(const QString &action, QShortcut *shortcut);
    // The user's key for an action; ignored unless a live shortcut is registered under it.
    void setShortcut(const QString &action, const QString &key);

    // The user's key, else the default, else empty.
    QString getShortcutForAction(const QString &action) const;
    // An action the user gave this key; default keys are not searched.
    QString getActionForShortcut(const QString &key) const;
    QString getDefault(const QString &action) const;
    // One live shortcut per action, the one registered last.
    QHash<QString, QShortcut *> getShortcuts() const;
    // The names, as lists show them, of the live shortcuts in the shortcut's window that
    // share its key (itself included), sorted: what a press of an ambiguous key would run.
    QStringList namesSharingKey(const QShortcut *shortcut) const;

    // The name of an action as lists show it to the user.
    static QString displayName(const QString &action);

    void restoreDefaults();
    // Forgets the shortcuts of a window that is going away; their keys stay.
    void releaseShortcuts(QWidget *widget);
    void writeSettings();

    static VeskShortcutsManager *instance;

private:
    VeskShortcutsManager();

    QHash<QString, QString>::const_iterator findUserKey(const QString &action) const;
    QList<QShortcut *> liveShortcuts(const QString &action) const;

    struct Registered
    {
        QPointer<QShortcut> shortcut;
        // The key it came with, which restoreDefaults gives back to it.
        QString defaultKey;
    };

    bool m_changed = false;
    QHash<QString, QList<Registered>> m_shortcuts;
    QHash<QString, QString> m_userKeys;
    QHash<QString, QString> m_defaultKeys;
};
