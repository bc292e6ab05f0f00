#pragma once

#include "vesk_gui_context_menu_export.h"

#include "veskaction.h"

#include <QList>
#include <QString>

// A menu node: an entry whose children are entries, separators and sub-menus. The menu owns
// every child in its list and deletes them with itself. Its argument list is the context of
// the whole menu (the contacts it is shown for, say); receivers recognise a menu by its id.
// Children know nothing of their parent.
class VESK_GUI_CONTEXT_MENU_EXPORT VeskContextMenu : public VeskAction
{
public:
    VeskContextMenu(const QString &id, const QString &label, const QString &icon, const QList<VeskArg> &args);
    ~VeskContextMenu() override;

    QString getId() const { return m_id; }

    // A new entry appended and owned by the menu; duplicates are not looked for.
    VeskAction *addAction(const QString &label, const QString &icon, const VeskPluginAction &action,
                          const QList<VeskArg> &args);
    // Appends and takes ownership, unless the pointer is already a child.
    void addAction(VeskAction *action);
    void addMenu(VeskContextMenu *menu);
    void addSeparator();

    // Index -1 or not below the count appends; 0 to count - 1 inserts before that child;
    // below -1 inserts nothing, and the returned entry is then the caller's.
    VeskAction *insertAction(int index, const QString &label, const QString &icon, const VeskPluginAction &action,
                             const QList<VeskArg> &args);
    void insertAction(int index, VeskAction *action);
    void insertMenu(int index, VeskContextMenu *menu);
    void insertSeparator(int index);

    // Takes the entry out without deleting it: the caller owns it again.
    void removeAction(VeskAction *action);
    // Null for an index outside 0 to count - 1.
    VeskAction *removeAction(int index);

    bool containsAction(VeskAction *action) const;
    // The first direct child that is a menu with that id; deeper levels are not searched.
    VeskContextMenu *getSubmenu(const QString &id) const;
    QList<VeskAction *> actionList() const { return m_children; }
    int actionsCount() const { return m_children.size(); }
    bool isEmpty() const { return m_children.isEmpty(); }

private:
    Q_DISABLE_COPY(VeskContextMenu)

    // Places the entry by the index rule; false when the rule inserts nothing.
    bool place(int index, VeskAction *action);

    QList<VeskAction *> m_children;
    QString m_id;
};
