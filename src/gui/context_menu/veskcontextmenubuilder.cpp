#include "veskcontextmenubuilder.h"

#include "veskcontextmenu.h"

#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QPixmapCache>
#include <QPoint>
#include <QVariant>

QMenu *VeskContextMenuBuilder::build(VeskContextMenu *menu, QMenu *target)
{
    if (!menu)
        return target;
    if (!target)
        target = new QMenu(menu->getLabel());
    // Only the tips entries were given show; none shows the entry's text again.
    target->setToolTipsVisible(true);

    const QString iconPath = menu->getIcon();
    if (!iconPath.isEmpty()) {
        // The top-level icon is the one shown again and again (the accounts menu, the tray),
        // so it is cached; a failed load is cached too and not retried.
        QPixmap pixmap;
        if (!QPixmapCache::find(iconPath, &pixmap)) {
            pixmap.load(iconPath);
            QPixmapCache::insert(iconPath, pixmap);
        }
        if (!pixmap.isNull())
            target->setIcon(QIcon(pixmap));
    }

    addChildren(menu, target);
    return target;
}

void VeskContextMenuBuilder::addChildren(const VeskContextMenu *menu, QMenu *parent)
{
    const QList<VeskAction *> children = menu->actionList();
    for (VeskAction *child : children) {
        if (child->isMenu())
            createMenu(child, parent);
        else
            createAction(child, parent);
    }
}

QMenu *VeskContextMenuBuilder::createMenu(VeskAction *action, QMenu *parent)
{
    if (!action->isMenu())
        return nullptr;
    // A sub-menu cannot be chosen itself: the node's flags, shortcut and action stay unused.
    QMenu *submenu = parent->addMenu(action->getLabel());
    submenu->setToolTipsVisible(true);
    const QString iconPath = action->getIcon();
    if (!iconPath.isEmpty() && QFile::exists(iconPath))
        submenu->setIcon(QIcon(iconPath));
    // A plain copy of a menu node keeps the menu flag but has no children to add.
    if (auto *node = dynamic_cast<VeskContextMenu *>(action))
        addChildren(node, submenu);
    return submenu;
}

QAction *VeskContextMenuBuilder::createAction(VeskAction *action, QMenu *parent)
{
    QAction *result = nullptr;
    if (action->isSeparator()) {
        result = parent->addSeparator();
    } else if (!action->isMenu()) {
        result = parent->addAction(action->getLabel());
        result->setData(QVariant::fromValue<void *>(action));
        result->setEnabled(action->isEnabled());
        const QString iconPath = action->getIcon();
        if (!iconPath.isEmpty() && QFile::exists(iconPath))
            result->setIcon(QIcon(iconPath));
        result->setShortcut(QKeySequence(action->getShortcut()));
        result->setToolTip(action->getToolTip());
    } else {
        return nullptr;
    }
    if (action->isChecked()) {
        result->setCheckable(true);
        result->setChecked(true);
    }
    return result;
}

VeskAction *VeskContextMenuBuilder::entryOf(const QAction *action)
{
    if (!action || action->isSeparator())
        return nullptr;
    const QVariant data = action->data();
    if (data.userType() != QMetaType::VoidStar)
        return nullptr;
    return static_cast<VeskAction *>(data.value<void *>());
}

bool VeskContextMenuBuilder::runChosen(QAction *chosen, const VeskContextMenu *top)
{
    VeskAction *entry = entryOf(chosen);
    if (!entry)
        return false;
    QList<VeskArg> args = entry->getActionData();
    if (args.isEmpty() && top)
        args = top->getActionData();
    entry->getPluginAction()(args);
    return true;
}

void VeskContextMenuBuilder::execute(VeskContextMenu *model, const QPoint &globalPos)
{
    if (!model)
        return;
    QMenu *menu = build(model, nullptr);
    runChosen(menu->exec(globalPos), model);
    delete menu;
    delete model;
}
