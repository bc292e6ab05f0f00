// The GUI plug-in's entries of one-to-one chat windows, and quick find in a conversation.

#include "veskguiplugin.h"
#include "veskguipluginhelper.h"

#include "veskaccountconnection.h"
#include "veskaction.h"
#include "veskbuddyfunctions.h"
#include "veskchatbrowser.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskprotocol.h"
#include "veskservice.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "vesktabchatwindowprivate.h"
#include "veskuiloader.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWebPage>

namespace {

QString tr(const char *text, const char *comment)
{
    // Every text is looked up under the single context "translation"; the second argument only
    // tells apart identical source strings.
    return QCoreApplication::translate("translation", text, comment);
}

QString themeIcon(const char *path)
{
    // Joins the current theme directory and the relative path with nothing in between, so the
    // directory value must already end with a separator.
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QLatin1String(path);
}

// The order here is shared by index: findFields, the boxes list in quickFind and the now list in
// quickFindInChat all use position i for the same option.
const char *const findKeys[] = {"highlight_find", "case_sensitive_find", "find_backward_find", "wraps_around_find"};

// Builds the four checkbox fields in findKeys order. values must hold at least four entries,
// because at() is not bounds-checked in release builds. With the all-false default, the list
// serves as the defaults that readGlobalSettings falls back to.
QList<VeskField> findFields(const QList<bool> &values = {false, false, false, false})
{
    QList<VeskField> fields;
    for (int i = 0; i < 4; ++i)
        fields << VeskField::checkBox(QString(), QLatin1String(findKeys[i]), values.at(i));
    return fields;
}

} // namespace

// ---- Tool-bar entries

void VeskGuiPluginHelper::emitChatWindowCreated(VeskChatWindow *window)
{
    // A null window is ignored: neither the plug-in's own entries nor the chat_window_created
    // signal are produced for it.
    if (!window)
        return;
    // The plug-in adds its own tool-bar entries before the signal goes out, so any receiver of
    // chat_window_created already sees them on the window.
    plugin->chatWindowCreated(window);
    // The window travels as an untyped pointer argument, and each receiver has to cast it back to
    // VeskChatWindow.
    plugin->signalEmit(QStringLiteral("chat_window_created"), {VeskArg(static_cast<void *>(window))});
}

void VeskGuiPlugin::chatWindowCreated(VeskChatWindow *window)
{
    // The entries carry no data of their own; each handler checks that its first argument is a
    // pointer to the chat window.
    const QList<VeskArg> none;
    window->addToolbarAction(VeskAction(tr("edit", "chat window edit contact action"), themeIcon("icons/editbuddy.png"),
                                        menuAction(&VeskGuiPlugin::editBuddyActionChatWindow), none),
                             QStringLiteral("menu"), QStringLiteral("edit_buddy"));
    window->addToolbarAction(VeskAction(tr("Search in pubdir", "chat window search in pubdir contact action"),
                                        themeIcon("icons/search.png"),
                                        menuAction(&VeskGuiPlugin::searchInPubdirActionChatWindow), none),
                             QStringLiteral("menu"), QStringLiteral("search"));
    // Adds either "add" or "delete", depending on the buddy type, through the same helper that can
    // be called again when the type changes.
    addDelBuddyActionUpdate(window, window->getBuddy());
    VeskAccountConnection *account = buddyAccount(window->getBuddy());
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    // The alert entry appears only when the buddy's account has a protocol that advertises Alerts.
    // Without an account or a protocol, there is simply no entry.
    if (protocol && (protocol->protocolFeatures() & VeskProtocolFeatures::Alerts))
        window->addToolbarAction(VeskAction(tr("alert", "chat window send alert action"), themeIcon("icons/alert.png"),
                                            menuAction(&VeskGuiPlugin::sendAlertActionChatWindow), none),
                                 QStringLiteral("send"), QStringLiteral("alert"));
    window->addToolbarAction(VeskAction(tr("archive", "chat window open archive action"),
                                        themeIcon("icons/archive.png"),
                                        menuAction(&VeskGuiPlugin::openArchiveChatWindow), none),
                             QStringLiteral("chat"), QStringLiteral("archive"));
    VeskAction find(tr("find", "chat window find action"), themeIcon("icons/search.png"),
                    menuAction(&VeskGuiPlugin::quickFindAction), none);
    // Ctrl+F is set on the find entry itself, so the shortcut runs quickFindAction like a click
    // does.
    find.setShortcut(QStringLiteral("Ctrl+F"));
    window->addToolbarAction(find, QStringLiteral("menu"), QStringLiteral("find"));
    // Qt::UniqueConnection keeps a second call for the same window from connecting twice. A double
    // connection would run addAttachChatWindow twice for each emission.
    QObject::connect(window->d, &VeskChatWindowPrivate::addAttachChatWindow, helper,
                     &VeskGuiPluginHelper::addAttachChatWindow, Qt::UniqueConnection);
    // The protocol's services come last, after the fixed entries.
    updateChatWindowMenus(window);
}

void VeskGuiPlugin::addDelBuddyActionUpdate(VeskChatWindow *window, const VeskBuddy &buddy)
{
    // Only Temporary buddies are offered "add"; every other type gets "delete". Both use the name
    // add_del_buddy and the same handler.
    const bool temporary = buddy.getType() == VeskBuddy::Temporary;
    window->addToolbarAction(VeskAction(temporary ? tr("add", "chat window add contact action")
                                                  : tr("delete", "chat window del contact action"),
                                        themeIcon(temporary ? "icons/addbuddy.png" : "icons/delbuddy.png"),
                                        menuAction(&VeskGuiPlugin::addDelBuddyActionChatWindow), {}),
                             QStringLiteral("menu"), QStringLiteral("add_del_buddy"));
}

void VeskGuiPlugin::updateChatWindowMenus(VeskChatWindow *window)
{
    VeskAccountConnection *account = buddyAccount(window->getBuddy());
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    // Without an account or protocol, no service entries are added.
    if (!protocol)
        return;
    for (const VeskService &service : vesk_constRange(protocol->getServices())) {
        // Services with no display text are left out, since their label would be empty.
        if (service.getDisplay().isEmpty())
            continue;
        QString menuName;
        // serviceToAction writes into menuName the tool-bar menu the service belongs to.
        const VeskAction action = serviceToAction(service, menuName);
        // The service id becomes the entry's name on the tool bar.
        window->addToolbarAction(action, menuName, service.getService());
    }
}

void VeskGuiPluginHelper::addAttachChatWindow(VeskChatWindow *window)
{
    // This is the slot for the private window's addAttachChatWindow signal; the entry has no icon.
    if (!window)
        return;
    window->addToolbarAction(
        VeskAction(tr("attach", "attach chat window"), QString(), plugin->menuAction(&VeskGuiPlugin::attachWindow), {}),
        QStringLiteral("menu"), QStringLiteral("attach"));
}

void VeskGuiPlugin::attachWindow(QList<VeskArg> &args)
{
    // The only accepted argument is a non-null pointer in first place, taken to be the chat
    // window.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer || !args.at(0).toPointer())
        return;
    auto *window = static_cast<VeskChatWindow *>(args.at(0).toPointer());
    VeskChatManagerPrivate *manager = VeskChatManagerPrivate::instance;
    // Without a chat manager or tab container, the window is left untouched.
    if (!manager || !manager->tabContainer())
        return;
    // The window is hidden before it is handed to the tab container.
    window->hide();
    manager->tabContainer()->addChatWindow(window);
    // Once the window sits in the tabs, its attach entry is removed so it cannot be attached a
    // second time.
    window->removeToolbarAction(QStringLiteral("attach"));
}

// ---- Quick find

void VeskGuiPlugin::quickFindAction(QList<VeskArg> &args)
{
    // This makes the same argument check as attachWindow, and the pointer is taken to be the chat
    // window.
    if (args.isEmpty() || args.at(0).getType() != VeskArg::Pointer || !args.at(0).toPointer())
        return;
    helper->quickFind(static_cast<VeskChatWindow *>(args.at(0).toPointer()));
}

void VeskGuiPluginHelper::quickFind(VeskChatWindow *window)
{
    // One quick-find window at a time: an older one would search with these references.
    if (quickFindWindow)
        delete quickFindWindow.data();
    // The target is stored before the form is loaded. If loading fails, the stored target stays
    // set, but with no form quickFindInChat returns early.
    quickFindChat = window->d;
    QWidget *form = VeskUILoader::getInstance()->loadUI(QStringLiteral("QuickFind"));
    // Without a form, nothing is shown or connected.
    if (!form)
        return;
    quickFindWindow = form;
    auto *button = form->findChild<QPushButton *>(QStringLiteral("QuickFind_SearchButton"));
    auto *text = form->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"));
    // Because the form is deleted on close, any way of closing it ends in quickFindClosed, which
    // clears the highlights.
    connect(form, &QObject::destroyed, this, &VeskGuiPluginHelper::quickFindClosed);
    // Closing the conversation's window also closes its find form, so no search runs against a
    // browser that is gone.
    connect(window->d, &QObject::destroyed, form, &QWidget::close);
    // The button and Enter in the text field both run the same search.
    if (button)
        connect(button, &QPushButton::clicked, this, &VeskGuiPluginHelper::quickFindInChat);
    if (text)
        connect(text, &QLineEdit::returnPressed, this, &VeskGuiPluginHelper::quickFindInChat);
    if (button) {
        // F3 is parented to the button, so it dies with the form. Qt::WindowShortcut limits it to
        // the form's window, and clicking the button repeats the search with the current options.
        auto *next = new QShortcut(QKeySequence(Qt::Key_F3), button);
        next->setContext(Qt::WindowShortcut);
        connect(next, &QShortcut::activated, button, &QPushButton::click);
        // The shortcut is also registered with the shortcuts manager under the FindNext name; this
        // step is skipped when there is no manager.
        if (VeskShortcutsManager *shortcuts = VeskShortcutsManager::getInstance())
            shortcuts->setShortcut(VeskShortcutActions::FindNext.storedName(), next);
    }
    // Escape closes the form, which with WA_DeleteOnClose destroys it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, form, &QWidget::close);
    // These are held as QPointer; a checkbox missing from the form stays null and later counts as
    // unchecked.
    quickFindHighlight = form->findChild<QCheckBox *>(QStringLiteral("QuickFind_Highlight"));
    quickFindCase = form->findChild<QCheckBox *>(QStringLiteral("QuickFind_CaseSensitive"));
    quickFindBackward = form->findChild<QCheckBox *>(QStringLiteral("QuickFind_FindBackward"));
    quickFindWrap = form->findChild<QCheckBox *>(QStringLiteral("QuickFind_WrapsAround"));
    // Reads the stored options, with false for any that were never written.
    const QHash<QString, VeskField> stored =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(findFields());
    const QList<QPointer<QCheckBox>> boxes {quickFindHighlight, quickFindCase, quickFindBackward, quickFindWrap};
    // Index i ties findKeys[i] to boxes[i]; a missing box is skipped and keeps the form's own
    // state.
    for (int i = 0; i < 4; ++i) {
        if (boxes.at(i))
            boxes.at(i)->setChecked(stored.value(QLatin1String(findKeys[i])).isChecked());
    }
    // Delete on close is what turns closing into destruction, which nulls quickFindWindow and
    // fires quickFindClosed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

void VeskGuiPluginHelper::findInChat(const QString &text, int flags)
{
    // Does nothing when there is no stored chat or it has no browser. An empty text combined with
    // HighlightAllOccurrences clears the marks.
    if (quickFindChat && quickFindChat->chatBrowser())
        quickFindChat->chatBrowser()->findText(text, QWebPage::FindFlags(flags));
}

void VeskGuiPluginHelper::quickFindInChat()
{
    // Runs only while a form is open; the button and Enter are the only callers connected here.
    if (!quickFindWindow)
        return;
    auto *text = quickFindWindow->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"));
    const QString searched = text ? text->text() : QString();
    // A checkbox that is missing or already deleted counts as unchecked.
    const auto checked = [](const QPointer<QCheckBox> &box) { return box && box->isChecked(); };
    int flags = 0;
    if (checked(quickFindCase))
        flags |= QWebPage::FindCaseSensitively;
    if (checked(quickFindBackward))
        flags |= QWebPage::FindBackward;
    if (checked(quickFindWrap))
        flags |= QWebPage::FindWrapsAroundDocument;
    // With highlighting on, the first call moves to the next match using the direction, case and
    // wrap flags. Then flags becomes HighlightAllOccurrences alone, so the call after the branch
    // marks every match. For example, case and wrap checked gives
    // FindCaseSensitively|FindWrapsAroundDocument first, then HighlightAllOccurrences.
    if (checked(quickFindHighlight)) {
        findInChat(searched, flags);
        flags = QWebPage::HighlightAllOccurrences;
    } else {
        // With highlighting off, earlier marks are cleared first, so the call after the branch
        // only moves the selection.
        findInChat(QString(), QWebPage::HighlightAllOccurrences);
    }
    findInChat(searched, flags);
    // Written only when changed: each write rewrites the settings file and its backup.
    const QList<bool> now {checked(quickFindHighlight), checked(quickFindCase), checked(quickFindBackward),
                           checked(quickFindWrap)};
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    // Re-reads what is stored, so the comparison is against the file and not against the state
    // when the form opened.
    const QHash<QString, VeskField> stored = settings->readGlobalSettings(findFields());
    bool changed = false;
    // For example, stored {false,false,false,false} and now {true,false,false,false} set changed
    // at i = 0; after that, the short-circuit skips further lookups.
    for (int i = 0; i < 4; ++i)
        changed = changed || stored.value(QLatin1String(findKeys[i])).isChecked() != now.at(i);
    if (changed)
        settings->writeGlobalSettings(findFields(now));
}

void VeskGuiPluginHelper::quickFindClosed(QObject *)
{
    // The form's "Find next" goes with its children, after this signal: forget it then.
    QTimer::singleShot(0, this, [] {
        if (VeskShortcutsManager *shortcuts = VeskShortcutsManager::instance)
            shortcuts->releaseShortcuts(nullptr);
    });
    // Clears every highlight in the conversation once the form goes.
    findInChat(QString(), QWebPage::HighlightAllOccurrences);
}
