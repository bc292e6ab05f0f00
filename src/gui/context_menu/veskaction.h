#pragma once

#include "vesk_gui_context_menu_export.h"

#include "veskarg.h"
#include "veskpluginaction.h"

#include <QList>
#include <QString>

// One entry of a menu model: what the user sees and what runs when it is chosen. Knows
// nothing of the toolkit, so plug-ins without widgets can fill menus. Entries are values;
// the virtual destructor lets a menu delete its children through this base.
class VESK_GUI_CONTEXT_MENU_EXPORT VeskAction
{
public:
    VeskAction();
    VeskAction(const QString &label, const QString &icon, const VeskPluginAction &action, const QList<VeskArg> &args);
    VeskAction(const VeskAction &other) = default;
    VeskAction &operator=(const VeskAction &other) = default;
    virtual ~VeskAction();

    // Same label and same plug-in action; flags, arguments, icon and shortcut do not count.
    bool operator==(const VeskAction &other) const;
    bool operator!=(const VeskAction &other) const { return !(*this == other); }

    bool isMenu() const { return m_isMenu; }
    bool isSeparator() const { return m_isSeparator; }
    bool isEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setChecked(bool checked) { m_checked = checked; }

    QString getLabel() const { return m_label; }
    // A file path or a Qt resource path; may be empty.
    QString getIcon() const { return m_icon; }
    // A key sequence in QKeySequence's text form; may be empty.
    QString getShortcut() const { return m_shortcut; }
    void setLabel(const QString &label) { m_label = label; }
    void setIcon(const QString &icon) { m_icon = icon; }
    void setShortcut(const QString &shortcut) { m_shortcut = shortcut; }
    // Shown over the entry: for a disabled one, why it cannot be chosen. May be empty.
    QString getToolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }

    VeskPluginAction getPluginAction() const { return m_pluginAction; }
    QList<VeskArg> getActionData() const { return m_args; }

protected:
    bool m_isMenu;
    bool m_isSeparator;

private:
    QList<VeskArg> m_args;
    bool m_enabled;
    bool m_checked;
    QString m_label;
    QString m_icon;
    QString m_shortcut;
    QString m_toolTip;
    VeskPluginAction m_pluginAction;
};
