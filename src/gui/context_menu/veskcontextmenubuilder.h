#pragma once

#include "vesk_gui_context_menu_export.h"

class QAction;
class QMenu;
class QPoint;
class VeskAction;
class VeskContextMenu;

// Turns a menu model into a QMenu and runs the entry the user chose. Each built action
// carries the address of its entry in its data, so the model must outlive the built menu.
class VESK_GUI_CONTEXT_MENU_EXPORT VeskContextMenuBuilder
{
public:
    // Adds the model's entries to target, after the actions it already has; with a null
    // target, a new parentless QMenu titled with the model's label, owned by the caller.
    static QMenu *build(VeskContextMenu *menu, QMenu *target);

    // Runs the entry behind a chosen action of a menu built from top: with the entry's own
    // arguments, else with top's (also for entries of sub-menus), else with the plug-in
    // action's bound data. False when the action carries no entry.
    static bool runChosen(QAction *chosen, const VeskContextMenu *top);

    // Builds the model, shows it at a global position, runs the chosen entry, then deletes
    // the built menu and the model.
    static void execute(VeskContextMenu *model, const QPoint &globalPos);

    // The entry an action of a built menu stands for; null for separators and foreign actions.
    static VeskAction *entryOf(const QAction *action);

protected:
    static QAction *createAction(VeskAction *action, QMenu *parent);
    static QMenu *createMenu(VeskAction *action, QMenu *parent);

private:
    static void addChildren(const VeskContextMenu *menu, QMenu *parent);
};
