#pragma once

#include "vesk_gui_shortcuts_export.h"

#include <QHash>
#include <QPointer>
#include <QString>

class QShortcut;
class QWidget;

// The keys of the windows' keyboard shortcuts, which the user may change. Windows register
// each QShortcut under an action name (the English one, whatever the language shown); the
// registry gives it the user's key for that name and remembers the key it came with as the
// default. The user's keys live in the global setting "shortcuts". Key texts are QKeySequence
// portable texts ("Ctrl+Shift+R").
//
// The registry owns no shortcut and never touches one that was destroyed.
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
    QHash<QString, QShortcut *> getShortcuts() const;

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

    bool m_changed = false;
    QHash<QString, QPointer<QShortcut>> m_shortcuts;
    QHash<QString, QString> m_userKeys;
    QHash<QString, QString> m_defaultKeys;
};
