/*
 * Builds a window around an editor canvas: a toolbar with one exclusive tool choice, undo, the
 * entries copied from a plugin menu and an optional Properties entry. A click on an entry only
 * queues it. The queued call later hands the plugin action a new copy of the current picture plus
 * arguments, unless the window has been closed in the meantime. The closed flag set in closeEvent
 * is what the queued calls check.
 */
#include "veskeditorgui.h"

#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskeditorcanvas.h"
#include "veskguiutils.h"
#include "veskpluginaction.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

VeskEditorGui::VeskEditorGui(QImage *image, VeskContextMenu *menu, VeskPluginAction *properties)
    : m_menu(menu)
    , m_properties(properties)
{
    setObjectName(QStringLiteral("VeskEditorGui"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Image editor"));
    // The window takes the given picture over: it copies it into the canvas and then deletes it. A
    // null pointer gives an empty picture.
    m_canvas = new VeskEditorCanvas(image ? *image : QImage());
    delete image;

    auto *bar = new QToolBar(this);
    m_tools = new QActionGroup(this);
    const QList<QPair<QString, VeskEditorCanvas::Tool>> tools = {
        {tr("Crop"), VeskEditorCanvas::Crop}, {tr("Pen"), VeskEditorCanvas::Pen}, {tr("Text"), VeskEditorCanvas::Text}};
    for (const auto &tool : tools) {
        QAction *action = bar->addAction(tool.first);
        action->setCheckable(true);
        // Crop starts checked to match the canvas's initial tool.
        action->setChecked(tool.second == VeskEditorCanvas::Crop);
        m_tools->addAction(action);
        const VeskEditorCanvas::Tool kind = tool.second;
        connect(action, &QAction::triggered, m_canvas, [this, kind] { m_canvas->setTool(kind); });
    }
    QAction *undo = bar->addAction(tr("Undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, m_canvas, &VeskEditorCanvas::undo);
    // Undo is enabled only while the canvas still holds a snapshot, checked again after every
    // change or undo.
    connect(m_canvas, &VeskEditorCanvas::changed, undo, [this, undo] { undo->setEnabled(m_canvas->canUndo()); });
    bar->addSeparator();
    if (m_menu)
        addEntries(m_menu, bar);
    if (m_properties && m_properties->isValid()) {
        QAction *action = bar->addAction(tr("Properties"));
        connect(action, &QAction::triggered, this,
                [this] { QTimer::singleShot(0, this, [this] { runProperties(); }); });
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(scroll);
    // Example: a 1920 by 1080 picture gives a 1000 by 760 window; a 100 by 50 one gives 320 by
    // 240.
    resize(qBound(320, m_canvas->width() + 40, 1000), qBound(240, m_canvas->height() + 80, 760));
    VeskGuiUtils::fitWhenShown(this);
}

VeskEditorGui::~VeskEditorGui()
{
    delete m_menu;
    delete m_properties;
}

QImage VeskEditorGui::image() const
{
    return m_canvas->image();
}

void VeskEditorGui::addEntries(VeskContextMenu *menu, QWidget *into)
{
    // This recurses for submenus, so nested menus become nested QMenus that are children of this
    // window.
    for (VeskAction *entry : vesk_constRange(menu->actionList())) {
        if (entry->isSeparator()) {
            into->addAction(new QAction(into));
            // The separator is the action added just before.
            into->actions().constLast()->setSeparator(true);
        } else if (entry->isMenu()) {
            auto *sub = static_cast<VeskContextMenu *>(entry);
            auto *popup = new QMenu(sub->getLabel(), this);
            addEntries(sub, popup);
            into->addAction(popup->menuAction());
        } else {
            auto *action = new QAction(QIcon(entry->getIcon()), entry->getLabel(), into);
            action->setEnabled(entry->isEnabled());
            // The entry pointer is captured, and the entry is looked up again only when the queued
            // call runs.
            connect(action, &QAction::triggered, this, [this, entry] { runLater(entry); });
            into->addAction(action);
        }
    }
}

void VeskEditorGui::runLater(VeskAction *entry)
{
    QTimer::singleShot(0, this, [this, entry] { run(entry); });
}

void VeskEditorGui::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    // The flag is set before the base handling, so calls still queued find the window closed.
    QWidget::closeEvent(event);
}

void VeskEditorGui::run(VeskAction *entry)
{
    VeskPluginAction action = entry->getPluginAction();
    if (m_closed || !action.isValid())
        return;
    // The receiver gets its own heap copy, so later edits in the window do not reach it.
    QList<VeskArg> args {VeskArg(static_cast<void *>(new QImage(m_canvas->image())))};
    const QList<VeskArg> own = entry->getActionData();
    // The entry's own arguments win; the menu's arguments are used only when the entry has none
    // and a menu exists.
    args << (own.isEmpty() && m_menu ? m_menu->getActionData() : own);
    // The receiver may close this window: nothing of it is touched afterwards.
    action(args);
}

void VeskEditorGui::runProperties()
{
    if (m_closed)
        return;
    // The call runs on a local copy, not on the member the destructor deletes.
    VeskPluginAction action = *m_properties;
    QList<VeskArg> args {VeskArg(static_cast<void *>(new QImage(m_canvas->image())))};
    action(args);
}
