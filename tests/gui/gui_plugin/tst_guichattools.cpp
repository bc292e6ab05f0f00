/*
 * Tests, with Qt Test, the tools the GUI plug-in adds to chat windows: the menu entries built for
 * a new window and kept in step with the roster, services and plug-ins; the quick-find window with
 * its search, highlighting, keys and stored options; and keyboard shortcuts in tabbed and detached
 * windows. init builds a fresh VeskGuiFixture with one account before each test, and cleanup
 * closes any quick-find window, flushes deferred deletes and tears the fixture down again.
 * openChat adds a roster contact and asks the chat manager for its window. Window internals are
 * read through the access class below, which goes straight to the window's private part d. Tests
 * that restart the fixture enable the same account again, so settings stored before the restart
 * are read back after it.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskcataloguewatch.h"
#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskservice.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "veskshortcutstab.h"
#include "vesktabchatwindowprivate.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktextedit.h"
#include "vesktimescale.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebFrame>
#include <QWebPage>

#include <memory>

// Reads the chat window's private part directly, so tests can look at entries by id, at the three
// menus, the tab container and the input without going through the user interface.
class VeskChatWindowTestAccess
{
public:
    static VeskChatWindowPrivate *d(VeskChatWindow *window) { return window->d; }
    static QString entryText(VeskChatWindow *window, const QString &id)
    {
        // value() gives nullptr for an unknown id, so entryText returns an empty string for a
        // missing entry instead of failing.
        QAction *entry = window->d->m_entries.value(id);
        return entry ? entry->text() : QString();
    }
    // Callers that compare the whole list sort it first; the others only use contains() or size().
    static QStringList entryIds(VeskChatWindow *window) { return window->d->m_entries.keys(); }
    static QAction *entry(VeskChatWindow *window, const QString &id) { return window->d->m_entries.value(id); }
    static VeskTabChatWindowPrivate *container(VeskChatWindow *window) { return window->d->m_tabContainer; }
    static QWidget *input(VeskChatWindow *window) { return window->d->m_input; }
    static QList<QMenu *> menus(VeskChatWindow *window)
    {
        // Send, chat and menu menus, in that order; keysShownFromTheFirstOpening opens them in
        // this order.
        return {window->d->m_sendMenu, window->d->m_chatMenu, window->d->m_menuMenu};
    }
    // The entries of the window's three menus, in menu order.
    static QList<QAction *> menuEntries(VeskChatWindow *window)
    {
        return window->d->m_sendMenu->actions() + window->d->m_chatMenu->actions() + window->d->m_menuMenu->actions();
    }
};
using Access = VeskChatWindowTestAccess;

// What a menu shows for an entry: its text, and after a tab the key it shows beside it.
struct MenuAccess : QMenu
{
    // Deriving from QMenu gives access to the protected initStyleOption; calling it through the
    // member pointer on any QMenu fills the option the style would draw the entry with, without
    // painting anything.
    static QStyleOptionMenuItem shown(QMenu *menu, QAction *entry)
    {
        QStyleOptionMenuItem option;
        (menu->*(&MenuAccess::initStyleOption))(&option, entry);
        return option;
    }
};

namespace {

// Only a visible top-level named "QuickFind" counts, so a form that has been closed but not yet
// deleted is not returned; nullptr when there is none.
QWidget *quickFindWindow()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("QuickFind") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// findChild returns nullptr for an unknown name, and callers dereference the result at once, so
// the name must match the form's object name exactly.
QCheckBox *box(QWidget *form, const char *name)
{
    return form->findChild<QCheckBox *>(QLatin1String(name));
}

// Searches the text as the user does: typed, then the button.
void search(QWidget *form, const QString &text)
{
    // The text is set directly rather than typed, so no key events reach the form; only the button
    // click starts the search.
    form->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"))->setText(text);
    form->findChild<QPushButton *>(QStringLiteral("QuickFind_SearchButton"))->click();
}

// How many separate stretches of the rendered conversation carry the find marking (the
// yellow or orange of a text-search match). The selection, painted over a marking in the
// palette's colour, is taken away first.
int markedStretches(VeskChatBrowser *browser)
{
    QWebPage *page = browser->page();
    // An empty search with no flags drops only the selection, so the marks of a highlighting
    // search stay and can be counted.
    page->findText(QString());
    // A fixed 480x60 viewport keeps the result independent of window size; with the 40px word
    // spacing of findInFoos the three words fall apart horizontally.
    page->setViewportSize(QSize(480, 60));
    QImage image(page->viewportSize(), QImage::Format_ARGB32);
    // White background, so areas the frame does not paint can never pass the colour test below.
    image.fill(Qt::white);
    QPainter painter(&image);
    page->mainFrame()->render(&painter);
    painter.end();
    int stretches = 0;
    bool inStretch = false;
    // Scans column by column. A column is marked if any pixel in it has red above 200, green above
    // 100 and blue below 120: yellow (255,255,0) and orange (255,165,0) pass, while white fails on
    // blue and black text fails on red. Each change from an unmarked to a marked column starts a
    // new stretch, so "Foo foo FOO" with all three words marked gives 3.
    for (int x = 0; x < image.width(); ++x) {
        bool marked = false;
        for (int y = 0; y < image.height() && !marked; ++y) {
            const QColor colour = image.pixelColor(x, y);
            marked = colour.red() > 200 && colour.green() > 100 && colour.blue() < 120;
        }
        if (marked && !inStretch)
            ++stretches;
        inStretch = marked;
    }
    return stretches;
}

// Reads the four find options from the global settings, each defaulting to unchecked, keyed by
// their ids.
QHash<QString, VeskField> storedFindOptions()
{
    QList<VeskField> fields;
    for (const char *key : {"highlight_find", "case_sensitive_find", "find_backward_find", "wraps_around_find"})
        fields << VeskField::checkBox(QString(), QLatin1String(key), false);
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(fields);
}

} // namespace

// Qt Test runs each private slot in turn with init before and cleanup after it;
// findKeyInTabsAndAlone_data feeds four rows to findKeyInTabsAndAlone, so that test runs four
// times.
class TestGuiChatTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesOfANewWindow();
    void noAlertWithoutTheFeature();
    void addDeleteFollowsTheRoster();
    void servicesOfALaterPlugin();
    void quickFindSelectsAndRemembers();
    void quickFindOutlivesNoChat();
    void quickFindHighlights();
    void quickFindKeys();
    void quickFindOptionsAfterRestart();
    void pluginLoadedWithTwoWindows();
    void attachAfterARealDetach();
    void findKeyInTabsAndAlone_data();
    void findKeyInTabsAndAlone();
    void everyShownKeyRunsItsEntry();
    void keyChangedInTheList();
    void keysShownFromTheFirstOpening();
    void sharedKeySaysSo();

private:
    // The chat shown as the user sees it, with the input (or the view) focused in its
    // active window: a tab, or a window of its own.
    QWidget *focusChat(VeskChatWindow *window, bool detached, bool inView);
    // Adds an unavailable contact in group "G", named by its id, and returns the chat window the
    // manager creates for it.
    VeskChatWindow *openChat(const QString &id);
    // A chat holding "Foo foo FOO" and a quick-find window for it.
    QWidget *findInFoos(VeskChatWindow *&window, VeskChatBrowser *&browser);

    // Rebuilt for every test, so no windows, roster entries or settings carry over from one test
    // to the next.
    std::unique_ptr<VeskGuiFixture> m_world;
    // Owned by the fixture; tests that restart the world must fetch it again.
    VeskAccountConnection *m_account = nullptr;
    // Goes after the world, which still speaks to its receivers when it ends.
    std::unique_ptr<VeskBusRecorder> m_subscriber;
};

void TestGuiChatTools::init()
{
    // Set for each test and set back to 1 in cleanup, so the factor does not leak into anything
    // run after this class.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    // Read when a window builds its entries; noAlertWithoutTheFeature narrows it to 0x01, after
    // which the window has no "alert" entry.
    m_world->accounts().protocol().features = 0x5F;
}

void TestGuiChatTools::cleanup()
{
    // Closed first, so the form is not left holding a chat window that the fixture is about to
    // destroy.
    if (QWidget *form = quickFindWindow())
        form->close();
    // Deletes objects scheduled with deleteLater while the fixture they reference still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_world.reset();
    // Leaves the bus table before the recorder is destroyed.
    if (m_subscriber)
        m_subscriber->leaveTable();
    m_subscriber.reset();
    // A second flush for what tearing down the fixture and the recorder scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskChatWindow *TestGuiChatTools::openChat(const QString &id)
{
    const VeskBuddyContact contact = VeskRoster::getInstance()->addContact(
        m_account, id, id, m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    // The window comes back attached to the tab container; attachAfterARealDetach relies on that.
    return VeskChatManager::getInstance()->createChatWindow(contact);
}

void TestGuiChatTools::entriesOfANewWindow()
{
    // A subscriber of "chat_window_created" finds the plug-in's own entries in place.
    m_subscriber = std::make_unique<VeskBusRecorder>(QStringLiteral("Subscriber"));
    // The recorder is a member rather than a local, so it outlives the fixture as the field's
    // comment requires.
    VeskBusRecorder &subscriber = *m_subscriber;
    subscriber.enterTable();
    QVERIFY(subscriber.connectTo(QStringLiteral("__VeskPluginGui"), QStringLiteral("chat_window_created")));
    QStringList seenThen;
    // Runs while createChatWindow emits "chat_window_created", so seenThen holds the entries that
    // existed at that moment, not those added afterwards.
    subscriber.reaction = [&seenThen](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        seenThen = Access::entryIds(static_cast<VeskChatWindow *>(args.at(0).toPointer()));
    };
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    // Cleared before seenThen goes out of scope, because the lambda holds a reference to it and
    // the recorder outlives this test.
    subscriber.reaction = nullptr;
    // Sorted because the entry ids come back in no order the test relies on.
    seenThen.sort();
    QCOMPARE(seenThen,
             (QStringList {QStringLiteral("add_del_buddy"), QStringLiteral("alert"), QStringLiteral("archive"),
                           QStringLiteral("edit_buddy"), QStringLiteral("find"), QStringLiteral("search")}));
    QCOMPARE(Access::entryText(window, QStringLiteral("edit_buddy")), QStringLiteral("edit"));
    QCOMPARE(Access::entryText(window, QStringLiteral("search")), QStringLiteral("Search in pubdir"));
    // "delete" because this contact is on the roster; for a temporary contact the same entry reads
    // "add".
    QCOMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("delete"));
    QCOMPARE(Access::entryText(window, QStringLiteral("alert")), QStringLiteral("alert"));
    QCOMPARE(Access::entryText(window, QStringLiteral("archive")), QStringLiteral("archive"));
    QCOMPARE(Access::entryText(window, QStringLiteral("find")), QStringLiteral("find"));

    // Detached, the window offers "attach"; choosing it puts it back and drops the entry.
    emit Access::d(window)->addAttachChatWindow(window);
    QCOMPARE(Access::entryText(window, QStringLiteral("attach")), QStringLiteral("attach"));
    // The plug-in's handlers take their arguments as a list of VeskArg, with the window pointer
    // first.
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->attachWindow(args);
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("attach")));
}

void TestGuiChatTools::noAlertWithoutTheFeature()
{
    // Must be set before openChat, since the entries are built when the window is created.
    m_world->accounts().protocol().features = 0x01;
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("alert")));
    QVERIFY(Access::entryIds(window).contains(QStringLiteral("archive")));
}

void TestGuiChatTools::addDeleteFollowsTheRoster()
{
    // A temporary contact, so the add/delete entry starts as "add".
    const VeskBuddy eve = VeskRoster::getInstance()->addTemporaryContact(
        m_account, QStringLiteral("eve@host"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(eve);
    QCOMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("add"));
    const int entries = Access::entryIds(window).size();

    const VeskBuddyContact contact = VeskRoster::getInstance()->addContact(
        m_account, QStringLiteral("eve@host"), QStringLiteral("Eve"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    // The roster change may reach the window later, so QTRY_COMPARE retries until it shows or the
    // timeout ends the test.
    QTRY_COMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("delete"));
    // The entry's text changes in place; the number of entries stays the same.
    QCOMPARE(Access::entryIds(window).size(), entries);

    VeskRoster::getInstance()->removeContact(contact);
    QTRY_COMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("add"));
    QCOMPARE(Access::entryIds(window).size(), entries);
}

void TestGuiChatTools::servicesOfALaterPlugin()
{
    VeskChatWindow *first = openChat(QStringLiteral("a@host"));
    VeskChatWindow *second = openChat(QStringLiteral("b@host"));
    const int before = Access::entryIds(first).size();
    // The service arrives after both windows exist, so only the menu updates below can bring it
    // in.
    m_world->accounts().protocol().addService(VeskService(QStringLiteral("video"), QStringLiteral("Video"), QString(),
                                                          QStringLiteral("Test"), VeskPluginAction()));
    m_world->plugin->updateChatWindowMenus(first);
    m_world->plugin->updateChatWindowMenus(second);
    // Updating the first window a second time must not add a second "video" entry, which the size
    // check below proves.
    m_world->plugin->updateChatWindowMenus(first);
    QCOMPARE(Access::entryText(first, QStringLiteral("video")), QStringLiteral("Video"));
    QCOMPARE(Access::entryText(second, QStringLiteral("video")), QStringLiteral("Video"));
    QCOMPARE(Access::entryIds(first).size(), before + 1);
}

void TestGuiChatTools::quickFindSelectsAndRemembers()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    VeskChatBrowser *browser = Access::d(window)->chatBrowser();
    browser->setHtml(QStringLiteral("<p>Foo foo FOO</p>"));
    // The page content is not guaranteed to be there straight after setHtml, so the test waits
    // until the frame's text holds it before searching.
    QTRY_VERIFY(browser->page()->mainFrame()->toPlainText().contains(QStringLiteral("Foo foo FOO")));

    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    QWidget *form = quickFindWindow();
    QVERIFY(form);
    // A new form starts with an empty search text.
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"))->text(), QString());
    form->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"))->setText(QStringLiteral("foo"));
    form->findChild<QCheckBox *>(QStringLiteral("QuickFind_CaseSensitive"))->setChecked(true);
    form->findChild<QPushButton *>(QStringLiteral("QuickFind_SearchButton"))->click();
    // Case-sensitive: the second word, not the first.
    QCOMPARE(browser->selectedText().trimmed(), QStringLiteral("foo"));

    // Stored, and back in the next window.
    const QHash<QString, VeskField> stored = VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(
        {VeskField::checkBox(QString(), QStringLiteral("case_sensitive_find"), false),
         VeskField::checkBox(QString(), QStringLiteral("highlight_find"), false)});
    // Written by the search just done: case sensitivity on and highlighting still off.
    QVERIFY(stored.value(QStringLiteral("case_sensitive_find")).isChecked());
    QVERIFY(!stored.value(QStringLiteral("highlight_find")).isChecked());
    // QPointer turns null once the widget is deleted, which shows whether the second call did away
    // with the first form.
    QPointer<QWidget> older(form);
    m_world->plugin->quickFindAction(args);
    QVERIFY(!older); // one window at a time
    form = quickFindWindow();
    QVERIFY(form);
    QVERIFY(form->findChild<QCheckBox *>(QStringLiteral("QuickFind_CaseSensitive"))->isChecked());
    // "Find next" is registered for as long as a form is open.
    QVERIFY(VeskShortcutsManager::getInstance()->getShortcuts().value(QStringLiteral("Find next")));

    // Escape closes it; its "Find next" is forgotten.
    QPointer<QWidget> closing(form);
    form->activateWindow();
    form->close();
    // Deletion after close is deferred, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(!closing);
    QTRY_VERIFY(!VeskShortcutsManager::getInstance()->getShortcuts().contains(QStringLiteral("Find next")));
}

void TestGuiChatTools::quickFindOutlivesNoChat()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    QPointer<QWidget> form(quickFindWindow());
    QVERIFY(form);
    // Removing the chat window must also remove its quick-find form once the deferred deletes have
    // been run.
    VeskChatManager::getInstance()->removeChatWindow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!form);
    // A search of the stale form's slot reaches nothing.
    m_world->plugin->helper->quickFindInChat();
}

QWidget *TestGuiChatTools::findInFoos(VeskChatWindow *&window, VeskChatBrowser *&browser)
{
    window = openChat(QStringLiteral("a@host"));
    browser = Access::d(window)->chatBrowser();
    // The 40px word spacing keeps the three words far enough apart for markedStretches to count
    // each one separately.
    browser->setHtml(QStringLiteral("<p style=\"word-spacing: 40px\">Foo foo FOO</p>"));
    // On timeout qWaitFor returns false and nullptr is returned, so the caller's QVERIFY(form)
    // fails with a clear reason.
    if (!QTest::qWaitFor(
            [browser] { return browser->page()->mainFrame()->toPlainText().contains(QStringLiteral("Foo foo FOO")); }))
        return nullptr;
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    return quickFindWindow();
}

void TestGuiChatTools::quickFindHighlights()
{
    VeskChatWindow *window = nullptr;
    VeskChatBrowser *browser = nullptr;
    QWidget *form = findInFoos(window, browser);
    QVERIFY(form);
    // Nothing is marked before any search.
    QCOMPARE(markedStretches(browser), 0);

    // Without highlighting: the next match is selected, whatever its case, and nothing marked.
    search(form, QStringLiteral("foo"));
    // Not case-sensitive, so the first word in the text matches.
    QCOMPARE(browser->selectedText().trimmed(), QStringLiteral("Foo"));
    QCOMPARE(markedStretches(browser), 0);

    // With it: every occurrence, also when the case must match.
    box(form, "QuickFind_Highlight")->setChecked(true);
    search(form, QStringLiteral("foo"));
    // One stretch for each of the three words.
    QCOMPARE(markedStretches(browser), 3);
    box(form, "QuickFind_CaseSensitive")->setChecked(true);
    search(form, QStringLiteral("foo"));
    QCOMPARE(markedStretches(browser), 3);

    // Switched off again, the marks go with the next search.
    box(form, "QuickFind_Highlight")->setChecked(false);
    search(form, QStringLiteral("foo"));
    // The search without highlighting removes the old marks as well as selecting.
    QCOMPARE(markedStretches(browser), 0);

    // Closing takes the marks away.
    box(form, "QuickFind_Highlight")->setChecked(true);
    search(form, QStringLiteral("foo"));
    QCOMPARE(markedStretches(browser), 3);
    QPointer<QWidget> closing(form);
    form->close();
    QTRY_VERIFY(!closing);
    // Closing clears the marks even though no further search was run.
    QCOMPARE(markedStretches(browser), 0);
}

void TestGuiChatTools::quickFindKeys()
{
    VeskChatWindow *window = nullptr;
    VeskChatBrowser *browser = nullptr;
    QWidget *form = findInFoos(window, browser);
    QVERIFY(form);
    // The form has to be the active window for its key handling to see the clicks below.
    QApplication::setActiveWindow(form);
    QTRY_COMPARE(QApplication::activeWindow(), form);
    // Return in the text box searches; F3 searches again from the match found.
    QLineEdit *text = form->findChild<QLineEdit *>(QStringLiteral("QuickFind_Text"));
    text->setText(QStringLiteral("foo"));
    // Return starts the first search; it is not case-sensitive, so "Foo" is selected first.
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(browser->selectedText().trimmed(), QStringLiteral("Foo"));
    // Each F3 continues from the current match: "foo" next, then "FOO".
    QTest::keyClick(text, Qt::Key_F3);
    QCOMPARE(browser->selectedText().trimmed(), QStringLiteral("foo"));
    QTest::keyClick(text, Qt::Key_F3);
    QCOMPARE(browser->selectedText().trimmed(), QStringLiteral("FOO"));

    // Escape closes it.
    QPointer<QWidget> closing(form);
    QTest::keyClick(text, Qt::Key_Escape);
    QTRY_VERIFY(!closing);
}

void TestGuiChatTools::quickFindOptionsAfterRestart()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    QWidget *form = quickFindWindow();
    QVERIFY(form);
    QStringList written;
    // The connection lives only as long as context, which is destroyed when the test ends.
    QObject context;
    // Records the id of every field written, so the test can see which settings a search stores.
    const QMetaObject::Connection watch = QObject::connect(VeskSettingsManagerPrivate::settingsMgrPrivInstance,
                                                           &VeskSettingsManagerPrivate::settingsChanged, &context,
                                                           [&written](const QList<VeskField> &fields) { // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
                                                               for (const VeskField &field : fields)
                                                                   written << field.getId();
                                                           });
    // Also disconnects explicitly at scope exit, whatever way the test leaves.
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    box(form, "QuickFind_Highlight")->setChecked(true);
    box(form, "QuickFind_WrapsAround")->setChecked(true);
    search(form, QStringLiteral("x"));
    // filter keeps only ids containing "_find", so geometry or other writes do not count; the
    // first search stores all four find options, the unchanged ones too.
    QCOMPARE(written.filter(QStringLiteral("_find")).size(), 4);
    QVERIFY(storedFindOptions().value(QStringLiteral("highlight_find")).isChecked());

    // The same options again: the settings file is not written.
    written.clear();
    search(form, QStringLiteral("y"));
    // Unchanged options produce no write at all.
    QCOMPARE(written.filter(QStringLiteral("_find")), QStringList());
    // Changed but never searched with: not stored.
    box(form, "QuickFind_FindBackward")->setChecked(true);
    QPointer<QWidget> closing(form);
    form->close();
    QTRY_VERIFY(!closing);
    // The window's own geometry is stored on closing; the options are not.
    QCOMPARE(written.filter(QStringLiteral("_find")), QStringList());

    // Restarts the fixture; the account is enabled again rather than added, and m_account is
    // replaced because the old pointer belongs to the previous run.
    m_world->restart();
    m_account = m_world->accounts().enable(QStringLiteral("me@host"));
    QVERIFY(m_account);
    window = openChat(QStringLiteral("b@host"));
    args = {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    form = quickFindWindow();
    QVERIFY(form);
    // Highlight and wrap-around were stored by the search; case sensitivity was never set, and
    // find-backward was never searched with.
    QVERIFY(box(form, "QuickFind_Highlight")->isChecked());
    QVERIFY(!box(form, "QuickFind_CaseSensitive")->isChecked());
    QVERIFY(!box(form, "QuickFind_FindBackward")->isChecked());
    QVERIFY(box(form, "QuickFind_WrapsAround")->isChecked());
}

void TestGuiChatTools::pluginLoadedWithTwoWindows()
{
    VeskChatWindow *first = openChat(QStringLiteral("a@host"));
    VeskChatWindow *second = openChat(QStringLiteral("b@host"));
    const int before = Access::entryIds(first).size();
    // A plug-in that brings a service to the protocol, loaded while both chats are open.
    m_world->accounts().protocol().addService(VeskService(QStringLiteral("video"), QStringLiteral("Video"), QString(),
                                                          QStringLiteral("Test"), VeskPluginAction()));
    // Arguments for the core "plugin_loaded" signal: the plug-in name, its services and a string
    // list, both lists empty here.
    const QList<VeskArg> loaded {VeskArg(QStringLiteral("Later")), VeskArg(QList<VeskService>()),
                                 VeskArg(QStringList())};
    // Emitted the way the plug-in manager does; in response the GUI plug-in rebuilds the menus of
    // both open windows.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("plugin_loaded"), loaded);
    QCOMPARE(Access::entryText(first, QStringLiteral("video")), QStringLiteral("Video"));
    QCOMPARE(Access::entryText(second, QStringLiteral("video")), QStringLiteral("Video"));
    // Another plug-in loaded later refreshes the entry, it does not add a second.
    VeskPluginManagerPrivate::instance->emitCoreSignal(QStringLiteral("plugin_loaded"), loaded);
    QCOMPARE(Access::entryIds(first).size(), before + 1);
    QCOMPARE(Access::entryIds(second).size(), before + 1);
}

void TestGuiChatTools::attachAfterARealDetach()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    VeskTabChatWindowPrivate *tabs = Access::container(window);
    QVERIFY(tabs);
    QVERIFY(tabs->chatWindows().contains(window));
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("attach")));

    // A real detach takes the window out of the tab list and gives it an "attach" entry.
    tabs->detachChatWindow(window);
    QVERIFY(!tabs->chatWindows().contains(window));
    QAction *attach = Access::entry(window, QStringLiteral("attach"));
    QVERIFY(attach);
    QCOMPARE(attach->text(), QStringLiteral("attach"));

    // Chosen in the window: back among the tabs, and the entry goes.
    attach->trigger();
    QTRY_VERIFY(tabs->chatWindows().contains(window));
    QCOMPARE(Access::container(window), tabs);
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("attach")));
    // Back in the tabs, the window's own top-level is hidden again.
    QVERIFY(!Access::d(window)->isVisible());
}

QWidget *TestGuiChatTools::focusChat(VeskChatWindow *window, bool detached, bool inView)
{
    // By default the window's own widget is the one to expose and activate.
    QWidget *top = Access::d(window);
    // A tabbed chat is either detached into a window of its own, or shown as the current tab, in
    // which case the tab container becomes the window to activate.
    if (VeskTabChatWindowPrivate *tabs = Access::container(window)) {
        if (detached) {
            tabs->detachChatWindow(window);
        } else {
            window->show();
            tabs->setCurrentTab(window);
            top = tabs;
        }
    } else if (!detached) {
        return nullptr;
    }
    // Each wait returns nullptr on failure, so the caller's QVERIFY stops the test before keys go
    // to the wrong widget.
    if (!QTest::qWaitForWindowExposed(top))
        return nullptr;
    QApplication::setActiveWindow(top);
    if (!QTest::qWaitForWindowActive(top))
        return nullptr;
    // The chat browser for the view case, otherwise the input field.
    QWidget *target = inView ? static_cast<QWidget *>(Access::d(window)->chatBrowser()) : Access::input(window);
    target->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([target] { return QApplication::focusWidget() == target; }))
        return nullptr;
    return target;
}

void TestGuiChatTools::findKeyInTabsAndAlone_data()
{
    // Four rows cover a tab and a window of its own, each with focus in the input and in the view.
    QTest::addColumn<bool>("detached");
    QTest::addColumn<bool>("inView");
    QTest::newRow("tab, input") << false << false;
    QTest::newRow("tab, view") << false << true;
    QTest::newRow("own window, input") << true << false;
    QTest::newRow("own window, view") << true << true;
}

void TestGuiChatTools::findKeyInTabsAndAlone()
{
    QFETCH(bool, detached);
    QFETCH(bool, inView);
    // A second tab, so the key must reach the chat shown and no other.
    openChat(QStringLiteral("b@host"))->show();
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    QWidget *focused = focusChat(window, detached, inView);
    QVERIFY(focused);
    QVERIFY(!quickFindWindow());

    // Ctrl+F is the key the find entry has by default, as keysShownFromTheFirstOpening shows.
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(quickFindWindow());
    // It searches the chat the key was pressed in.
    Access::d(window)->chatBrowser()->setHtml(QStringLiteral("<p>needle</p>"));
    QTRY_VERIFY(
        Access::d(window)->chatBrowser()->page()->mainFrame()->toPlainText().contains(QStringLiteral("needle")));
    search(quickFindWindow(), QStringLiteral("needle"));
    QCOMPARE(Access::d(window)->chatBrowser()->selectedText().trimmed(), QStringLiteral("needle"));
}

void TestGuiChatTools::everyShownKeyRunsItsEntry()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    // Another plug-in's entries with keys, in the other two menus.
    VeskAction send(QStringLiteral("Poke"), QString(), VeskPluginAction(), {});
    send.setShortcut(QStringLiteral("Ctrl+Shift+P"));
    // Adds a plug-in entry to the window's menu with the given id, under the entry id given last.
    window->addToolbarAction(send, QStringLiteral("send"), QStringLiteral("poke"));
    VeskAction chat(QStringLiteral("Snap"), QString(), VeskPluginAction(), {});
    chat.setShortcut(QStringLiteral("F7"));
    window->addToolbarAction(chat, QStringLiteral("chat"), QStringLiteral("snap"));

    // First as a tab, then detached; after the detached round the window is attached again at the
    // end of the loop.
    for (const bool detached : {false, true}) {
        QWidget *focused = focusChat(window, detached, false);
        QVERIFY(focused);
        QStringList pressed;
        for (QAction *entry : vesk_constRange(Access::menuEntries(window))) {
            const QKeySequence key = entry->shortcut();
            if (key.isEmpty())
                continue;
            // PortableText gives names such as "Ctrl+Shift+P", which do not depend on the locale.
            pressed << key.toString(QKeySequence::PortableText);
            QSignalSpy ran(entry, &QAction::triggered);
            QWidget *target = QApplication::focusWidget();
            QVERIFY2(target, qPrintable(entry->text()));
            // key[0] is the first chord; the mask splits it into key and modifiers, so
            // Ctrl+Shift+P becomes Qt::Key_P with Ctrl and Shift held.
            QTest::keyClick(target, Qt::Key(key[0] & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key[0] & Qt::KeyboardModifierMask));
            // Exactly one trigger: the key reached its own entry, and only once.
            QVERIFY2(ran.count() == 1, qPrintable(entry->text()));
            // The find entry opens a quick-find form, which takes focus; it is closed and the chat
            // focused again before the next key is pressed.
            if (QWidget *form = quickFindWindow()) {
                QPointer<QWidget> closing(form);
                form->close();
                QTRY_VERIFY(!closing);
                QVERIFY(focusChat(window, detached, false));
            }
        }
        pressed.sort();
        // Only these three entries in the three menus have a key.
        QCOMPARE(pressed,
                 (QStringList {QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+Shift+P"), QStringLiteral("F7")}));
        // The tab round goes on to the detached round; only after the detached round is the window
        // attached again.
        if (!detached)
            continue;
        QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
        m_world->plugin->attachWindow(args);
    }
}

void TestGuiChatTools::keyChangedInTheList()
{
    // Two chats: the key the user picks reaches the one opened first too.
    VeskChatWindow *first = openChat(QStringLiteral("a@host"));
    VeskChatWindow *second = openChat(QStringLiteral("b@host"));
    second->show();
    // Chosen as the user does: pressed in the entry's row of the list, then saved.
    {
        VeskShortcutsTab list;
        auto *tree = list.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        QVERIFY(tree);
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            // Rows are labelled "menu->entry (context)"; this picks the row of the find entry.
            if (tree->topLevelItem(i)->text(0).contains(QStringLiteral("->find (")))
                row = tree->topLevelItem(i);
        }
        QVERIFY(row);
        // Column 3 holds the field that reads the new key.
        auto *field = qobject_cast<QLineEdit *>(tree->itemWidget(row, 3));
        QVERIFY(field);
        // The whole combination in one press, as a key field reads it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
        QApplication::sendEvent(field, &press);
        // Column 1 shows the key now assigned.
        QCOMPARE(row->text(1), QStringLiteral("Ctrl+K"));
        list.save();
    }

    QWidget *focused = focusChat(first, false, false);
    QVERIFY(focused);
    // The press runs the entry at once, so nothing shown now means nothing at all.
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!quickFindWindow());
    // Ctrl+K runs the find entry in the first chat, which was open before the key was changed.
    QTest::keyClick(focused, Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(quickFindWindow());

    // The menu shows the key that works.
    QAction *find = Access::entry(first, QStringLiteral("find"));
    QMenu *shown = nullptr;
    for (QWidget *widget : vesk_constRange(find->associatedWidgets()))
        shown = shown ? shown : qobject_cast<QMenu *>(widget);
    QVERIFY(shown);
    // Opened so that the menu is actually on screen when its entry's key is checked.
    shown->popup(QPoint(0, 0));
    QCOMPARE(find->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+K"));
    shown->hide();
}

// In a client just started, in Polish, each menu of the chat window shows every entry's key
// the first time it opens, as it does once the user has changed some key.
void TestGuiChatTools::keysShownFromTheFirstOpening()
{
    // Loaded for the rest of the test, so the restarted client runs in Polish.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    // Started again: the keys manager too, with what the last run stored.
    delete VeskShortcutsManager::instance;
    m_world->restart();
    m_account = m_world->accounts().enable(QStringLiteral("me@host"));
    QVERIFY(m_account);
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    window->show();
    QStringList shown;
    for (QMenu *menu : vesk_constRange(Access::menus(window))) {
        // Opened by its button, as a click does: the style draws a key only in the room the
        // menu's layout kept for keys, so a layout made before the key came would hide it.
        auto *button = qobject_cast<QToolButton *>(menu->parentWidget());
        QVERIFY(button);
        QSignalSpy opened(menu, &QMenu::aboutToShow);
        bool seen = false;
        // showMenu blocks while the menu is open, so this zero-delay timer fires with the menu on
        // screen, reads what each entry would draw and closes the menu, which lets showMenu
        // return.
        QTimer::singleShot(0, menu, [&] {
            seen = menu->isVisible();
            for (QAction *entry : vesk_constRange(menu->actions())) {
                const QStyleOptionMenuItem option = MenuAccess::shown(menu, entry);
                // The style option separates an entry's text from its key with a tab; entries with
                // no tab have no key and are skipped.
                const int tab = option.text.indexOf(QLatin1Char('\t'));
                if (tab < 0)
                    continue;
                // room is the width set aside for keys minus the width of this key; when it is
                // negative the key would be cut off, so the entry is marked and the comparison
                // below fails, showing why.
                const int room = option.tabWidth - menu->fontMetrics().horizontalAdvance(option.text.mid(tab + 1));
                shown << option.text + (room < 0 ? QStringLiteral(" (no room)") : QString());
            }
            menu->close();
        });
        button->showMenu();
        // Each menu opened exactly once.
        QCOMPARE(opened.count(), 1);
        QVERIFY(seen);
    }
    // Across all three menus only the find entry shows a key, and that key is Ctrl+F.
    QCOMPARE(shown, QStringList {Access::entry(window, QStringLiteral("find"))->text() + QStringLiteral("\tCtrl+F")});
}

void TestGuiChatTools::sharedKeySaysSo()
{
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    VeskAction other(QStringLiteral("Freeze"), QString(), VeskPluginAction(), {});
    other.setShortcut(QStringLiteral("Ctrl+F"));
    // Freeze gets Ctrl+F, the key the find entry already has, so the key is now shared.
    window->addToolbarAction(other, QStringLiteral("chat"), QStringLiteral("freeze"));
    // Watches Freeze, which must never run while the key is shared.
    QSignalSpy frozen(Access::entry(window, QStringLiteral("freeze")), &QAction::triggered);
    VeskChatBrowser *browser = Access::d(window)->chatBrowser();

    for (const bool detached : {false, true}) {
        QWidget *focused = focusChat(window, detached, false);
        QVERIFY(focused);
        // Counts the conflict warnings shown in the conversation.
        const auto told = [browser] {
            return browser->page()->mainFrame()->toPlainText().count(QStringLiteral("given to more than one action"));
        };
        const int before = told();
        // Qt hands an ambiguous key to each sharer in turn: every press is told.
        QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
        // Each press adds exactly one warning.
        QTRY_COMPARE(told(), before + 1);
        QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(told(), before + 2);
        const QString text = browser->page()->mainFrame()->toPlainText();
        // The warning names both entries sharing the key, in the form "menu->entry (context)".
        QVERIFY2(text.contains(QStringLiteral("More->find (chat window)"))
                     && text.contains(QStringLiteral("Chat->Freeze (chat window)")),
                 qPrintable(text));
        // Neither entry ran: no quick-find form, and no trigger of Freeze.
        QVERIFY(!quickFindWindow());
        QCOMPARE(frozen.count(), 0);
    }

    // Said in Polish to a user who reads Polish.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    VeskChatWindow *polishChat = openChat(QStringLiteral("p@host"));
    // The same action is added to a new window while the Polish catalogue is loaded.
    polishChat->addToolbarAction(other, QStringLiteral("chat"), QStringLiteral("freeze"));
    QWidget *focused = focusChat(polishChat, false, false);
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    VeskChatBrowser *polishBrowser = Access::d(polishChat)->chatBrowser();
    // The warning appears in the catalogue's translation, and on failure the whole text of the
    // conversation is printed.
    QTRY_VERIFY2(polishBrowser->page()->mainFrame()->toPlainText().contains(
                     QStringLiteral("jest przypisany do więcej niż jednej czynności")),
                 qPrintable(polishBrowser->page()->mainFrame()->toPlainText()));
}

// QTEST_MAIN creates the application object that the widget and web page tests need, then runs
// every test slot.
QTEST_MAIN(TestGuiChatTools)
#include "tst_guichattools.moc"
