#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddytemporary.h"
#include "veskbusrecorder.h"
#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskroster.h"
#include "veskservice.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>

#include <memory>

class VeskChatWindowTestAccess
{
public:
    static VeskChatWindowPrivate *d(VeskChatWindow *window) { return window->d; }
    static QString entryText(VeskChatWindow *window, const QString &id)
    {
        QAction *entry = window->d->m_entries.value(id);
        return entry ? entry->text() : QString();
    }
    static QStringList entryIds(VeskChatWindow *window) { return window->d->m_entries.keys(); }
};
using Access = VeskChatWindowTestAccess;

namespace {

QWidget *quickFindWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("QuickFind") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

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

private:
    VeskChatWindow *openChat(const QString &id);

    std::unique_ptr<VeskGuiFixture> m_world;
    VeskAccountConnection *m_account = nullptr;
    // Goes after the world, which still speaks to its receivers when it ends.
    std::unique_ptr<VeskBusRecorder> m_subscriber;
};

void TestGuiChatTools::init()
{
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
    m_world->accounts().protocol().features = 0x5F;
}

void TestGuiChatTools::cleanup()
{
    if (QWidget *form = quickFindWindow())
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_world.reset();
    if (m_subscriber)
        m_subscriber->leaveTable();
    m_subscriber.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskChatWindow *TestGuiChatTools::openChat(const QString &id)
{
    const VeskBuddyContact contact = VeskRoster::getInstance()->addContact(
        m_account, id, id, m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
        QStringLiteral("G"), QString(), VeskSubscriptionType());
    return VeskChatManager::getInstance()->createChatWindow(contact);
}

void TestGuiChatTools::entriesOfANewWindow()
{
    // A subscriber of "chat_window_created" finds the plug-in's own entries in place.
    m_subscriber = std::make_unique<VeskBusRecorder>(QStringLiteral("Subscriber"));
    VeskBusRecorder &subscriber = *m_subscriber;
    subscriber.enterTable();
    QVERIFY(subscriber.connectTo(QStringLiteral("__VeskPluginGui"), QStringLiteral("chat_window_created")));
    QStringList seenThen;
    subscriber.reaction = [&seenThen](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        seenThen = Access::entryIds(static_cast<VeskChatWindow *>(args.at(0).toPointer()));
    };
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    subscriber.reaction = nullptr;
    seenThen.sort();
    QCOMPARE(seenThen,
             (QStringList {QStringLiteral("add_del_buddy"), QStringLiteral("alert"), QStringLiteral("archive"),
                           QStringLiteral("edit_buddy"), QStringLiteral("find"), QStringLiteral("search")}));
    QCOMPARE(Access::entryText(window, QStringLiteral("edit_buddy")), QStringLiteral("edit"));
    QCOMPARE(Access::entryText(window, QStringLiteral("search")), QStringLiteral("Search in pubdir"));
    QCOMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("delete"));
    QCOMPARE(Access::entryText(window, QStringLiteral("alert")), QStringLiteral("alert"));
    QCOMPARE(Access::entryText(window, QStringLiteral("archive")), QStringLiteral("archive"));
    QCOMPARE(Access::entryText(window, QStringLiteral("find")), QStringLiteral("find"));

    // Detached, the window offers "attach"; choosing it puts it back and drops the entry.
    emit Access::d(window)->addAttachChatWindow(window);
    QCOMPARE(Access::entryText(window, QStringLiteral("attach")), QStringLiteral("attach"));
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->attachWindow(args);
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("attach")));
}

void TestGuiChatTools::noAlertWithoutTheFeature()
{
    m_world->accounts().protocol().features = 0x01;
    VeskChatWindow *window = openChat(QStringLiteral("a@host"));
    QVERIFY(!Access::entryIds(window).contains(QStringLiteral("alert")));
    QVERIFY(Access::entryIds(window).contains(QStringLiteral("archive")));
}

void TestGuiChatTools::addDeleteFollowsTheRoster()
{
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
    QTRY_COMPARE(Access::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("delete"));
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
    m_world->accounts().protocol().addService(VeskService(QStringLiteral("video"), QStringLiteral("Video"), QString(),
                                                          QStringLiteral("Test"), VeskPluginAction()));
    m_world->plugin->updateChatWindowMenus(first);
    m_world->plugin->updateChatWindowMenus(second);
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
    QTRY_VERIFY(browser->page()->mainFrame()->toPlainText().contains(QStringLiteral("Foo foo FOO")));

    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    m_world->plugin->quickFindAction(args);
    QWidget *form = quickFindWindow();
    QVERIFY(form);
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
    QVERIFY(stored.value(QStringLiteral("case_sensitive_find")).isChecked());
    QVERIFY(!stored.value(QStringLiteral("highlight_find")).isChecked());
    QPointer<QWidget> older(form);
    m_world->plugin->quickFindAction(args);
    QVERIFY(!older); // one window at a time
    form = quickFindWindow();
    QVERIFY(form);
    QVERIFY(form->findChild<QCheckBox *>(QStringLiteral("QuickFind_CaseSensitive"))->isChecked());
    QVERIFY(VeskShortcutsManager::getInstance()->getShortcuts().value(QStringLiteral("Find next")));

    // Escape closes it; its "Find next" is forgotten.
    QPointer<QWidget> closing(form);
    form->activateWindow();
    form->close();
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
    VeskChatManager::getInstance()->removeChatWindow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!form);
    // A search of the stale form's slot reaches nothing.
    m_world->plugin->helper->quickFindInChat();
}

QTEST_MAIN(TestGuiChatTools)
#include "tst_guichattools.moc"
