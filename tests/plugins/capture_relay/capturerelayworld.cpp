/*
 * Builds the world the screen-sender tests run in: a GUI fixture with the account me@host, and a
 * recorder action offered as the test protocol's "picsend" service. The plug-in library is only
 * constructed here; each test loads it. The menu methods right-click the roster view through
 * scripted modals and report the "Send" submenu. The chat-window helpers reach the window's
 * private tool-bar members through VeskChatWindowTestAccess. The destructor tears down in a fixed
 * order and then delivers deferred deletes.
 */
#include "capturerelayworld.h"

#include "veskbuddy.h"
#include "veskbuddyfunctions.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskeditorgui.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesktestaccounts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Reads VeskChatWindow's private members through its d pointer. The static helpers of
// CaptureRelayWorld forward here.
class VeskChatWindowTestAccess
{
public:
    static void trigger(VeskChatWindow *window, const QString &id)
    {
        // When no entry has that id, QVERIFY records a failure and returns from this helper only;
        // the calling test carries on.
        QAction *entry = window->d->m_entries.value(id);
        QVERIFY(entry);
        entry->trigger();
    }
    static QMenu *sendMenu(VeskChatWindow *window) { return window->d->m_sendMenuButton->menu(); }
    static QStringList sendEntries(VeskChatWindow *window)
    {
        QStringList texts;
        // Assumes the send button already has a menu.
        for (const QAction *action : vesk_constRange(window->d->m_sendMenuButton->menu()->actions()))
            texts << action->text();
        return texts;
    }
};

CaptureRelayWorld::CaptureRelayWorld()
{
    world = std::make_unique<VeskGuiFixture>();
    me = world->accounts().add(QStringLiteral("me@host"));
    picsend = std::make_unique<VeskActionRecorder>(QStringLiteral("Picsend"));
    // The picture is read while the service call runs, so each Sent keeps it even after the
    // plug-in later removes the file.
    picsend->reaction = [this](QList<VeskArg> &args) {
        Sent call;
        // A call with any other number of arguments is still recorded, as an empty Sent.
        if (args.size() == 2) {
            call.buddyId = buddyId(args.at(0).toBuddy());
            call.path = args.at(1).toString();
            QImageReader reader(call.path);
            call.format = reader.format();
            call.picture = reader.read();
        }
        sent << call;
    };
    // The recorder's action becomes the protocol's "picsend" service; the plug-in sends through
    // it.
    world->accounts().protocol().addService(VeskService(QStringLiteral("picsend"), QStringLiteral("Picture"), QString(),
                                                        QStringLiteral("Test"), picsend->action()));
    library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_CAPTURE_RELAY_PLUGIN));
}

CaptureRelayWorld::~CaptureRelayWorld()
{
    // Transient windows are closed first. The library is then unloaded before the GUI world it
    // depends on, and the recorder goes last.
    VeskGuiFixture::closeTransientWindows();
    library.reset();
    world.reset();
    picsend.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

VeskBuddyContact CaptureRelayWorld::addContact(const QString &id, const QString &meta)
{
    // The contact is offline, in group "G". The meta string passes through unchanged; the tests
    // give two contacts the same "M" and then find one meta contact.
    return VeskRoster::getInstance()->addContact(
        me, id, id, world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), meta, VeskSubscriptionType());
}

namespace {

// Lists each entry as text, "|off" when disabled, and "|" with the tip when tips show and differ
// from the text. For example, a disabled "Screenshot" with the shown tip "x" gives
// "Screenshot|off|x".
QStringList entryStates(const QMenu *menu)
{
    QStringList states;
    for (const QAction *action : vesk_constRange(menu->actions())) {
        QString state = action->text();
        if (!action->isEnabled())
            state += QLatin1String("|off");
        // An action without a tip of its own answers its text; a menu shows only tips set.
        if (menu->toolTipsVisible() && action->toolTip() != action->text())
            state += QLatin1Char('|') + action->toolTip();
        states << state;
    }
    return states;
}

} // namespace

QStringList CaptureRelayWorld::menu(const VeskBuddy &buddy, const QStringList &path, VeskScriptedModals *answers)
{
    return menu(QList<VeskBuddy> {buddy}, path, answers);
}

QStringList CaptureRelayWorld::sendStates(const QList<VeskBuddy> &buddies)
{
    VeskScriptedModals modals;
    QStringList states;
    // Captures the states of the "Send" submenu of the menu shown and chooses no entry.
    modals.enqueueMenu([&states](QMenu *menu) -> QAction * {
        for (const QAction *action : vesk_constRange(menu->actions())) {
            if (action->menu() && action->text() == QLatin1String("Send"))
                states = entryStates(action->menu());
        }
        return nullptr;
    });
    menu(buddies, QStringList(), &modals);
    return states;
}

QStringList CaptureRelayWorld::sendStates(VeskChatWindow *window)
{
    return entryStates(VeskChatWindowTestAccess::sendMenu(window));
}

QStringList CaptureRelayWorld::menu(const QList<VeskBuddy> &buddies, const QStringList &path,
                                    VeskScriptedModals *answers)
{
    // When no modals are passed, a local set answers the menu and is destroyed on return.
    std::unique_ptr<VeskScriptedModals> own;
    if (!answers) {
        own = std::make_unique<VeskScriptedModals>();
        answers = own.get();
    }
    VeskScriptedModals &modals = *answers;
    // The count of menus seen before the right-click, so exactly one new menu must appear.
    const int shown = modals.seenMenus.size();
    // An empty path dismisses the menu without choosing anything.
    modals.enqueueMenu(path.isEmpty() ? VeskScriptedModals::dismiss() : VeskScriptedModals::pick(path));
    VeskRosterView *view = VeskRosterView::getInstance();
    // Refreshes the view now, so contacts just added have an index.
    world->plugin->helper->updateRosterViewNow();
    view->expandAll();
    view->selectionModel()->clearSelection();
    // Every buddy is selected as a row. One missing buddy makes the whole answer the single line
    // "not in the view".
    for (const VeskBuddy &buddy : buddies) {
        const QModelIndex index = vesk_rosterIndexOf(view->model(), buddy);
        if (!index.isValid())
            return {QStringLiteral("not in the view")};
        view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A mouse context-menu request sent synchronously; the scripted modals answer the menu it
    // opens.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(40, 50));
    QCoreApplication::sendEvent(view, &request);
    if (modals.seenMenus.size() != shown + 1)
        return {QStringLiteral("no menu")};
    QStringList entries;
    for (const QString &text : qAsConst(modals.seenMenus.last().texts)) {
        // The seen texts are paths, so "Send/Screenshot" becomes "Screenshot". Entries outside
        // "Send" are dropped.
        if (text.startsWith(QLatin1String("Send/")))
            entries << text.mid(5);
    }
    return entries;
}

QList<VeskEditorGui *> CaptureRelayWorld::editors()
{
    QList<VeskEditorGui *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *editor = qobject_cast<VeskEditorGui *>(widget))
            found << editor;
    }
    return found;
}

QWidget *CaptureRelayWorld::window(const QString &name)
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool CaptureRelayWorld::choose(VeskEditorGui *editor, const QString &label)
{
    // Triggers the first child action whose text matches.
    for (QAction *action : vesk_constRange(editor->findChildren<QAction *>())) {
        if (action->text() == label) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void CaptureRelayWorld::trigger(VeskChatWindow *window, const QString &id)
{
    VeskChatWindowTestAccess::trigger(window, id);
}

QStringList CaptureRelayWorld::sendEntries(VeskChatWindow *window)
{
    return VeskChatWindowTestAccess::sendEntries(window);
}
