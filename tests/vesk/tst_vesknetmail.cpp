/*
 * Tests the plug-in's mail launcher, its resend walk and several handlers for other traffic, each
 * against a fresh VeskNetWorld with an HTTP stub and veskd. The mail tests first register link
 * templates so launches reach the stub. A LinkCatcher stands in for the browser for http and https
 * links, and the internal-mail setting chooses between opening the browser and emitting
 * open_mail_sig for the client's own view. Results are read from three places: the stub's request
 * list, the signals the world records, and the stanzas veskd received on the world's connection.
 * The cleanup slot closes any message box a test left open.
 */
#include "vesktest.h"

#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskemaillauncher.h"
#include "veskfield.h"
#include "vesknetworld.h"
#include "veskroster.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>

using Answer = VeskHttpStub::Answer;

// Creates and deletes chat windows as the chat manager does.
class VeskChatWindowTestAccess
{
public:
    // Reaches the window's private data so the test can create windows as the chat manager does
    // and inspect the entries plug-ins add to them.
    static VeskChatWindow *create(const VeskBuddy &buddy) { return new VeskChatWindow(buddy); }
    static void destroy(VeskChatWindow *window) { delete window; }
    static bool hasEntry(VeskChatWindow *window, const QString &id) { return window->d->m_entries.contains(id); }
    static VeskAction entry(VeskChatWindow *window, const QString &id)
    {
        // Maps the entry id to its key in m_entries and then to the action; an unknown id yields
        // default-constructed values.
        return window->d->m_entryActions.value(window->d->m_entries.value(id));
    }
};

// Stands for the desktop's browser: takes the web links the client opens.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    LinkCatcher()
    {
        // While the catcher lives, QDesktopServices::openUrl hands http and https links to open()
        // instead of a browser; the destructor removes both handlers so later tests are
        // unaffected.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~LinkCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    // Every link handed over, in the order it was opened.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestVeskNetMail : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void browserMode();
    void ownView();
    void silentServer();
    void logoutBeforeLaunch();
    void robotAnswers();
    void resendWalk();
    void versionAnswer();
    void rosterMenu();
    void chatWindowEntry();

private:
    static void mailLinks(VeskNetWorld &world);
    static void useInternalMail(bool internal);
    static QStringList subscribeRequests(VeskNetWorld &world);
    // The launcher's error box on screen, if any.
    static QMessageBox *errorBox();
};

// Matched by its exact text, so any other message box is ignored.
QMessageBox *TestVeskNetMail::errorBox()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->text() == QLatin1String("Error launching webmail."))
            return box;
    }
    return nullptr;
}

void TestVeskNetMail::cleanup()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
    }
    flushDeletes();
}

// The default "base" points at /mail and serves the client's own view; the "web-mail" base points
// at /web and is the one the browser mode logs into, as the tests below show. The login, compose
// and logout paths are shared, and ^to^ in the compose path is replaced by the target's address.
void TestVeskNetMail::mailLinks(VeskNetWorld &world)
{
    world.link(QStringLiteral("base"), world.http.url(QStringLiteral("/mail")).toString());
    world.link(QStringLiteral("login"), QStringLiteral("/login"));
    world.link(QStringLiteral("compose"), QStringLiteral("/compose?to=^to^"));
    world.link(QStringLiteral("logout"), QStringLiteral("/logout"));
    world.link(QStringLiteral("base"), world.http.url(QStringLiteral("/web")).toString(), QStringLiteral("web-mail"));
}

void TestVeskNetMail::useInternalMail(bool internal)
{
    // Written only when the settings singleton exists; the value is global, so ownView sets it
    // back to false before it ends.
    if (VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance())
        settings->writeGlobalSetting(
            VeskField::radioButton(QString(), QStringLiteral("internal_mail_program"), internal));
}

// Addresses of every subscribe presence veskd received on the world's connection, in arrival
// order.
QStringList TestVeskNetMail::subscribeRequests(VeskNetWorld &world)
{
    QStringList to;
    for (const VeskdElement &presence :
         vesk_constRange(world.server().received(QStringLiteral("presence"), world.connection()))) {
        if (presence.attribute(QStringLiteral("type")) == QLatin1String("subscribe"))
            to << presence.attribute(QStringLiteral("to"));
    }
    return to;
}

void TestVeskNetMail::browserMode()
{
    VeskNetWorld world;
    mailLinks(world);
    QVERIFY(world.online());
    LinkCatcher browser;
    VeskEmailLauncher *launcher = world.plugin->emailLauncher();
    // Delayed by 100 ms so the launcher is still waiting when the second launch below arrives.
    Answer login = Answer::ok("welcome", "text/html").withHeader("Set-Cookie", "ssid=X; path=/");
    login.delayMs = 100;
    world.http.queue(QStringLiteral("/web/login"), login);

    // A second launch while the first waits is dropped.
    world.plugin->launchMail(world.alice, QStringLiteral("?a=1"));
    // Dropped while the first launch is busy, so only one login request is counted below.
    world.plugin->launchMail(world.alice, QStringLiteral("?b=2"));
    QVERIFY(launcher->isBusy());
    QTRY_COMPARE(browser.opened.size(), 1);
    QVERIFY(!launcher->isBusy());
    // The cookie value X becomes the sid parameter and the target's leading '?' becomes '&':
    // "?a=1" gives ".../web/login?sid=X&a=1".
    QCOMPARE(browser.opened.first().toString(),
             world.http.url(QStringLiteral("/web/login")).toString() + QStringLiteral("?sid=X&a=1"));
    QCOMPARE(world.http.requestCount(), 1);
    const VeskHttpStub::Request request = world.http.requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    // The login is a POST carrying the account's name and password as form fields.
    QCOMPARE(request.body, QByteArray("username=alice&password=secret"));
    const QList<VeskBusRecorder::Call> opened = world.calls(QStringLiteral("open_mail_sig"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().args.at(0).toAccount(), world.alice);
    // In browser mode the open signal still fires once, with an empty second argument.
    QVERIFY(opened.first().args.at(1).toString().isEmpty());

    // A target with "mailto:" is only appended in the browser.
    world.plugin->launchMail(world.alice, QStringLiteral("mailto:x@y"));
    QTRY_COMPARE(browser.opened.size(), 2);
    // No '&' is put in: "mailto:x@y" follows the sid directly, giving "?sid=Xmailto:x@y"; the URL
    // is decoded first so plain text is compared.
    QCOMPARE(QUrl::fromPercentEncoding(browser.opened.last().toEncoded()),
             world.http.url(QStringLiteral("/web/login")).toString() + QStringLiteral("?sid=Xmailto:x@y"));

    // The logout carries the login's cookies.
    world.http.queue(QStringLiteral("/web/logout"), Answer::ok("bye"));
    // The _logout_ target sends a request to the logout path instead of opening anything.
    world.plugin->launchMail(world.alice, QStringLiteral("_logout_"));
    QTRY_COMPARE(world.requestsTo(QStringLiteral("/web/logout")).size(), 1);
    // Only the name=value part of the Set-Cookie header is sent back; its path attribute is
    // dropped.
    QCOMPARE(world.requestsTo(QStringLiteral("/web/logout")).constFirst().header("Cookie"), QByteArray("ssid=X"));
    QTRY_VERIFY(!launcher->isBusy());

    // Without the cookie the service's base opens instead of the mailbox.
    world.http.clearAnswers();
    world.http.queue(QStringLiteral("/web/login"), Answer::ok("no session"));
    world.plugin->launchMail(world.alice, QString());
    QTRY_COMPARE(browser.opened.size(), 3);
    QCOMPARE(browser.opened.last(), world.http.url(QStringLiteral("/web")));
}

void TestVeskNetMail::ownView()
{
    VeskNetWorld world;
    mailLinks(world);
    QVERIFY(world.online());
    // In own-view mode the launcher emits open_mail_sig with the address and cookie and opens
    // nothing in the browser.
    useInternalMail(true);
    LinkCatcher browser;
    world.http.queue(QStringLiteral("/mail/login"), Answer::ok("welcome").withHeader("Set-Cookie", "ssid=X; path=/"));
    world.plugin->launchMail(world.alice, QStringLiteral("mailto:x@y"));
    QTRY_COMPARE(world.calls(QStringLiteral("open_mail_sig")).size(), 1);
    VeskBusRecorder::Call opened = world.calls(QStringLiteral("open_mail_sig")).constLast();
    QCOMPARE(opened.args.at(1).toString(),
             world.http.url(QStringLiteral("/mail")).toString() + QStringLiteral("/compose?to=x%40y"));
    // The third argument is the whole Set-Cookie header, path included, unlike the Cookie sent on
    // logout.
    QCOMPARE(opened.args.at(2).toByteArray(), QByteArray("ssid=X; path=/"));

    // A target starting with '/' is appended to the base as it is.
    world.plugin->launchMail(world.alice, QStringLiteral("/inbox?f=1"));
    QTRY_COMPARE(world.calls(QStringLiteral("open_mail_sig")).size(), 2);
    opened = world.calls(QStringLiteral("open_mail_sig")).constLast();
    QCOMPARE(opened.args.at(1).toString(),
             world.http.url(QStringLiteral("/mail")).toString() + QStringLiteral("/inbox?f=1"));
    QVERIFY(browser.opened.isEmpty());
    // Each launch logs in again, so two launches make two login requests.
    QCOMPARE(world.requestsTo(QStringLiteral("/mail/login")).size(), 2);
    useInternalMail(false);
}

// A server that never answers frees the launcher once the transfer time runs out.
void TestVeskNetMail::silentServer()
{
    VeskNetWorld world;
    mailLinks(world);
    QVERIFY(world.online());
    // Scales the launcher's transfer time down to a hundredth so the timeout falls within
    // QTRY_VERIFY's wait.
    VeskTimeScale::setFactor(0.01);
    // Answer::none leaves the request unanswered, so only the timeout ends the launch.
    world.http.queue(QStringLiteral("/web/login"), Answer::none());
    world.plugin->launchMail(world.alice, QString());
    QVERIFY(world.plugin->emailLauncher()->isBusy());
    QTRY_VERIFY(!world.plugin->emailLauncher()->isBusy());
    QMessageBox *box = errorBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Error launching webmail."));
    QCOMPARE(box->windowTitle(), QStringLiteral("Vesk"));
    // A failed launch emits no open signal.
    QVERIFY(world.calls(QStringLiteral("open_mail_sig")).isEmpty());
}

// Nothing to end before any login: no request goes out; links to other hosts get no
// password.
void TestVeskNetMail::logoutBeforeLaunch()
{
    VeskNetWorld world;
    mailLinks(world);
    // Replaces the web-mail base with a host other than the stub's.
    world.link(QStringLiteral("base"), QStringLiteral("http://mail.vesk.example/"), QStringLiteral("web-mail"));
    QVERIFY(world.online());
    LinkCatcher browser;
    // Logout before any login neither starts a request nor shows an error.
    world.plugin->launchMail(world.alice, QStringLiteral("_logout_"));
    QVERIFY(!world.plugin->emailLauncher()->isBusy());
    QVERIFY(!errorBox());
    // The launch fails at once, without going busy, and shows the error box.
    world.plugin->launchMail(world.alice, QString());
    QVERIFY(!world.plugin->emailLauncher()->isBusy());
    QVERIFY(errorBox());
    QCOMPARE(world.http.requestCount(), 0);
    QVERIFY(browser.opened.isEmpty());
}

void TestVeskNetMail::robotAnswers()
{
    VeskNetWorld world;
    QVERIFY(world.online());
    // openUrl must succeed for every boorgard link; what each one causes is read back from the
    // messages veskd received.
    for (const QString &host : {QStringLiteral("skip"), QStringLiteral("save"), QStringLiteral("remove")})
        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("boorgard://%1/alice").arg(host))));
    QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("boorgard://skip/nobody"))));
    QVERIFY(world.settle());
    QStringList answers;
    for (const VeskdElement &message :
         vesk_constRange(world.server().received(QStringLiteral("message"), world.connection()))) {
        QCOMPARE(message.attribute(QStringLiteral("to")), QStringLiteral("boorgard@vesk.example"));
        answers << VeskdText::decode(message.child(QStringLiteral("body")).text);
    }
    // Three answers in the order the links were opened, skip, save and remove giving s, n and t;
    // the link for nobody adds none.
    QCOMPARE(answers, QStringList({QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("t")}));
}

// The walk writes again what has waited 5 s, and sets the timer for the next one due.
void TestVeskNetMail::resendWalk()
{
    VeskNetWorld world;
    QVERIFY(world.online());
    // Two stanzas to bob with their own ids, handed to the resend list as awaiting
    // acknowledgement.
    VeskXmlNode old(QStringLiteral("message"));
    old.setAttribute(QStringLiteral("to"), QStringLiteral("bob@vesk.example"));
    old.setAttribute(QStringLiteral("id"), QStringLiteral("old1"));
    VeskXmlNode young = old;
    young = VeskXmlNode(QStringLiteral("message"));
    young.setAttribute(QStringLiteral("to"), QStringLiteral("bob@vesk.example"));
    young.setAttribute(QStringLiteral("id"), QStringLiteral("young1"));
    world.plugin->awaitAcknowledgement(world.alice, QStringLiteral("old1"), old);
    world.plugin->awaitAcknowledgement(world.alice, QStringLiteral("young1"), young);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Back-dated by hand: the older has waited 6 s, past the 5 s limit, the younger only 2 s.
    world.plugin->resendList.at(0)->sent = now - 6;
    world.plugin->resendList.at(1)->sent = now - 2;
    // Kept so its place in the list can be checked after the walk reorders it.
    const auto oldEntry = world.plugin->resendList.at(0);

    world.plugin->emailLauncher()->checkUndeliveredMessages();
    QVERIFY(world.settle());
    QStringList written;
    for (const VeskdElement &message :
         vesk_constRange(world.server().received(QStringLiteral("message"), world.connection())))
        written << message.attribute(QStringLiteral("id"));
    // Only the entry past 5 s is written again.
    QCOMPARE(written, QStringList(QStringLiteral("old1")));
    // The resent entry moves to the end of the list and gets a new sent time of at least now.
    QCOMPARE(world.plugin->resendList.last(), oldEntry);
    QVERIFY(oldEntry->sent >= now);
    QTimer *timer = world.plugin->resendTimerObject();
    QVERIFY(timer->isActive());
    // Due when the younger one has waited 5 s: 3 s from now, give or take the second
    // the clock may have turned.
    QVERIFY(timer->interval() == VeskTimeScale::interval(3000) || timer->interval() == VeskTimeScale::interval(2000));
}

void TestVeskNetMail::versionAnswer()
{
    VeskNetWorld world;
    QVERIFY(world.online());
    // The request's id is read from the last stanza the plug-in wrote, so the injected answer can
    // carry the same id.
    world.plugin->requestUserVersion(world.alice, QStringLiteral("bob@vesk.example"), QStringLiteral("Work"));
    const QString id = world.calls(QStringLiteral("xml_protocol_node_sent"))
                           .constLast()
                           .args.at(1)
                           .toXmlNode()
                           .getAttribute(QStringLiteral("id"));
    // The resource, Work, is taken from the query's from attribute, and the version text 42
    // arrives as an integer in the fourth argument.
    world.server().inject("<iq type=\"result\" id=\"" + id.toLatin1()
                              + "\"><query xmlns=\"jabber:iq:info\" from=\"bob@vesk.example/Work\">"
                                "<version>42</version></query></iq>",
                          world.connection());
    QTRY_COMPARE(world.calls(QStringLiteral("user_version_checked")).constLast().args.at(1).toString(),
                 QStringLiteral("bob@vesk.example"));
    const VeskBusRecorder::Call answer = world.calls(QStringLiteral("user_version_checked")).constLast();
    QCOMPARE(answer.args.at(0).toAccount(), world.alice);
    QCOMPARE(answer.args.at(2).toString(), QStringLiteral("Work"));
    QCOMPARE(answer.args.at(3).toInt(), 42);
}

void TestVeskNetMail::rosterMenu()
{
    VeskNetWorld world;
    // Of the three contacts only carol, marked both, gets no authorization entry in the checks
    // below.
    QVERIFY(world.online({QStringLiteral("bob:from"), QStringLiteral("carol:both"), QStringLiteral("dave:none")}));
    VeskRoster *roster = VeskRoster::getInstance();
    auto buddy = [&](const QString &id) {
        return VeskArg(
            static_cast<VeskBuddy>(roster->getContactById(id + QStringLiteral("@vesk.example"), world.alice)));
    };
    auto entries = [&](const QString &id, const QList<VeskArg> &data) {
        // The shared pointer keeps the menu alive after the signal returns so the actions handlers
        // add to it can be counted; it travels as a void pointer with two zero arguments.
        auto menu = std::make_shared<VeskContextMenu>(id, QString(), QString(), data);
        QList<VeskArg> args {VeskArg(static_cast<void *>(menu.get())), VeskArg(0), VeskArg(0)};
        world.fixture.gui().signalEmit(QStringLiteral("context_menu_requested"), args);
        return menu;
    };
    const QString rosterItems = QStringLiteral("roster_contact_items");
    // No entry for carol, for a selection of two contacts, or in the tray menu.
    QCOMPARE(entries(rosterItems, {buddy(QStringLiteral("carol"))})->actionsCount(), 0);
    QCOMPARE(entries(rosterItems, {buddy(QStringLiteral("bob")), buddy(QStringLiteral("dave"))})->actionsCount(), 0);
    QCOMPARE(entries(QStringLiteral("vesk_tray_menu"), {buddy(QStringLiteral("bob"))})->actionsCount(), 0);

    // bob and dave each get one entry, and choosing it with the contact as argument writes a
    // subscribe presence to that contact.
    for (const QString &id : {QStringLiteral("bob"), QStringLiteral("dave")}) {
        const auto menu = entries(rosterItems, {buddy(id)});
        QCOMPARE(menu->actionsCount(), 1);
        VeskAction *entry = menu->actionList().first();
        QCOMPARE(entry->getLabel(), QStringLiteral("Request authorization"));
        QList<VeskArg> chosen {buddy(id)};
        entry->getPluginAction()(chosen);
    }
    QVERIFY(world.settle());
    QCOMPARE(subscribeRequests(world),
             QStringList({QStringLiteral("bob@vesk.example"), QStringLiteral("dave@vesk.example")}));
}

void TestVeskNetMail::chatWindowEntry()
{
    VeskNetWorld world;
    QVERIFY(world.online({QStringLiteral("bob:from"), QStringLiteral("carol:both")}));
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact bob = roster->getContactById(QStringLiteral("bob@vesk.example"), world.alice);
    const VeskBuddyContact carol = roster->getContactById(QStringLiteral("carol@vesk.example"), world.alice);
    // Deleted through the access class, the same way they were created.
    std::unique_ptr<VeskChatWindow, void (*)(VeskChatWindow *)> bobWindow(VeskChatWindowTestAccess::create(bob),
                                                                          &VeskChatWindowTestAccess::destroy);
    std::unique_ptr<VeskChatWindow, void (*)(VeskChatWindow *)> carolWindow(VeskChatWindowTestAccess::create(carol),
                                                                            &VeskChatWindowTestAccess::destroy);
    // The plug-in adds its entries when told a window was created, with the window as the only
    // argument.
    for (VeskChatWindow *window : {bobWindow.get(), carolWindow.get()}) {
        QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
        world.fixture.gui().signalEmit(QStringLiteral("chat_window_created"), args);
    }
    QVERIFY(VeskChatWindowTestAccess::hasEntry(bobWindow.get(), QStringLiteral("request_auth")));
    QVERIFY(!VeskChatWindowTestAccess::hasEntry(carolWindow.get(), QStringLiteral("request_auth")));

    // Chosen, the entry gets the window first.
    const VeskAction entry = VeskChatWindowTestAccess::entry(bobWindow.get(), QStringLiteral("request_auth"));
    QCOMPARE(entry.getLabel(), QStringLiteral("Request authorization"));
    QList<VeskArg> chosen {VeskArg(static_cast<void *>(bobWindow.get()))};
    entry.getPluginAction()(chosen);
    QVERIFY(world.settle());
    QCOMPARE(subscribeRequests(world), QStringList(QStringLiteral("bob@vesk.example")));
    // Both windows are released before the shortcuts manager instance is deleted.
    bobWindow.reset();
    carolWindow.reset();
    delete VeskShortcutsManager::instance;
}

VESK_TEST_MAIN(TestVeskNetMail)
#include "tst_vesknetmail.moc"
