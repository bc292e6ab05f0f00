// Directory links, birthdays from the user-data packet, the XML event list, the plug-in's
// menus and services, and the directory page, against the scripted server and the kit's
// HTTP interface.
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskbuddytemporary.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskgaduaccountsession.h"
#include "veskgaduapi.h"
#include "veskgaduavatars.h"
#include "veskstyledchat.h"
#include "vesktestprotocol.h"

#include <QDesktopServices>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtEndian>

namespace {

using namespace gaduworld;

// Returns the four-byte little-endian form of value, so le32(1) gives the bytes 01 00 00 00; every
// length and count in the payloads below is built with it.
QByteArray le32(quint32 value)
{
    // The buffer is zero-filled at its final size first, so qToLittleEndian writes into storage
    // the array already owns.
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// One user of a user-data payload: number, attribute count, then key length, key, type,
// value length and value per attribute.
QByteArray userEntry(quint32 uin, const QList<QPair<QByteArray, QByteArray>> &attributes)
{
    // The count is taken from attributes.size(), so header and body always agree unless a test
    // overwrites them later. Each attribute adds 12 bytes plus key and value; userEntry(2001,
    // {{"birthday_data", "19810202"}}) is 8 + 12 + 13 + 8 = 41 bytes.
    QByteArray out = le32(uin) + le32(quint32(attributes.size()));
    for (const auto &attribute : attributes)
        out += le32(quint32(attribute.first.size())) + attribute.first + le32(1)
            + le32(quint32(attribute.second.size())) + attribute.second;
    return out;
}

QByteArray userData(const QList<QByteArray> &users)
{
    // The payload header is two words, the first fixed and the second the user count, so it is 8
    // bytes long. The first user's attribute count then sits at offset 12 and its first key length
    // at offset 16, the offsets userDataCutAnywhere overwrites.
    QByteArray out = le32(0x24) + le32(quint32(users.size()));
    for (const QByteArray &user : users)
        out += user;
    return out;
}

// The first field with id "birthday" wins. QDate(1, 1, 1) is a valid date used as the "no birthday
// field" result, so it stays distinct from a field that holds an invalid QDate().
QDate birthdayOf(const VeskBuddyContact &contact)
{
    for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
        if (field.getId() == QLatin1String("birthday"))
            return field.getDate();
    }
    return QDate(1, 1, 1);
}

// Stores value as a global setting under id. The world uses it to point the plug-in's HTTP
// addresses at the kit before the account exists.
void writeSetting(const QString &id, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(QString(), id, value, 32767));
}

// Replaces one account setting with a checkbox field, which is how the tests switch the plug-in's
// options on and off mid-test.
void setCheck(VeskAccountConnection *account, const QString &id, bool on)
{
    account->setAccountSetting(id, VeskField::checkBox(QString(), id, on));
}

// Records the addresses the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Registering this object for http, https and file makes QDesktopServices::openUrl call open()
    // instead of starting a browser. The tests can then see which links would have been opened.
    UrlRecorder()
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are process-wide, so they are removed again when the recorder goes, keeping
    // later tests from reaching a destroyed object.
    ~UrlRecorder() override
    {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // URLs in the order they were opened.
    QList<QUrl> opened;

public slots:
    // The slot is looked up by the name "open" given to setUrlHandler, so renaming it breaks the
    // recording.
    void open(const QUrl &url) { opened << url; }
};

// A logged-in account beside the kit's HTTP interface, and a recorder of received messages.
struct NoticeWorld : World
{
    // The recorder is built from the base World's log, which already exists because base members
    // are initialised first.
    NoticeWorld()
        : received(QStringLiteral("received"), log)
    {
        // The own number and password are registered with the kit's HTTP interface before it
        // starts listening. Both the API and directory settings are written before addAccount, so
        // the new account's session only ever talks to the kit.
        api.addAccount(ownUin, QString::fromUtf8(password));
        const bool listening = api.listen();
        // The listen() call sits outside the assert, so it still runs in release builds. Q_UNUSED
        // silences the unused variable there.
        Q_ASSERT(listening);
        Q_UNUSED(listening);
        writeSetting(QStringLiteral("gadu_api_url"), api.apiUrl());
        writeSetting(QStringLiteral("gadu_directory_url"), api.apiUrl());
        // The recorder joins the table before it connects to gadu's message_received, so
        // messages() sees every message from the start of the test.
        received.enterTable();
        received.connectTo(gadu, QStringLiteral("message_received"));
        account = addAccount();
    }
    // Undoes enterTable from the constructor.
    ~NoticeWorld() { received.leaveTable(); }

    // Adds a roster contact for the world's account that starts unavailable with no description
    // and a "normal" subscription. It returns the new contact.
    VeskBuddyContact add(const QString &id, const QString &name = QString())
    {
        return roster->addContact(account, id, name, protocol->createPresenceWithFlag(VeskPresence::Unavailable, {}),
                                  QString(), QString(), protocol->subscription(QStringLiteral("normal")));
    }

    // Collects the arguments of every call the "received" recorder logged, in log order.
    // liveMessages reads the sender at index 1, the text at index 2 and the time at index 3.
    QList<QList<VeskArg>> messages() const
    {
        QList<QList<VeskArg>> out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == QLatin1String("received"))
                out << call.args;
        }
        return out;
    }

    // A notice is any call owned by "__VeskPluginCore" with exactly seven arguments. blogNotices
    // reads the name at index 1, the text at index 2, the action at index 5 and its data at index
    // 6.
    QList<QList<VeskArg>> notifications() const
    {
        QList<QList<VeskArg>> out;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.ownerId == QLatin1String("__VeskPluginCore") && call.args.size() == 7)
                out << call.args;
        }
        return out;
    }

    // The kit's HTTP interface: it serves canned replies and records each path it was asked for.
    VeskGaduApi api;
    VeskBusRecorder received;
    // Set by the constructor and not logged in until a test calls logIn.
    VeskAccountConnection *account = nullptr;
};

// Gives the labels of a menu's entries in order, with each separator written as "-", so a whole
// menu can be compared in one QCOMPARE.
QStringList labels(const VeskContextMenu *menu)
{
    QStringList out;
    for (const VeskAction *entry : vesk_constRange(menu->actionList()))
        out << (entry->isSeparator() ? QStringLiteral("-") : entry->getLabel());
    return out;
}

// These are the labels of the plug-in's account sub-menu while logged out. accountMenus changes
// index 1 and inserts the logout entries at 7 and 8, just before "Search".
const QStringList accountEntries {"-",  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
                                  "Private status on",
                                  "Import contact list from server",
                                  "Export contact list to server",
                                  "Import contact list from file",
                                  "Export contact list to file",
                                  "Erase contact list on server",
                                  "Search"};

} // namespace

// Each slot builds its own world, so no state carries from one test to the next.
class TestGaduNotices : public QObject
{
    Q_OBJECT

private slots:
    void birthdays();
    void userDataCutAnywhere();
    void avatarEvents();
    void blogNotices();
    void liveMessages();
    void services();
    void contactMenu();
    void accountMenus();
    void directoryPage();
};

// With overwriting off, 1002 keeps its existing date, 1003's empty date is filled, and a date in
// the current year (1004) leaves no birthday. 5000 is not on the roster, and its entry is passed
// over without effect.
void TestGaduNotices::birthdays()
{
    NoticeWorld world;
    QVERIFY(world.logIn(world.account));
    // Used to build a birthday in the current year for 1004, which must not be stored.
    const int year = QDate::currentDate().year();
    for (const char *id : {"1000", "1001", "1002", "1003", "1004"})
        world.add(QString::fromLatin1(id));
    // 1002 has a birthday already, 1003 an empty one.
    world.roster->updateContact(world.contact(world.account, "1002"),
                                {VeskField::date(QString(), QStringLiteral("birthday"), QDate(1980, 1, 2))});
    world.roster->updateContact(world.contact(world.account, "1003"),
                                {VeskField::date(QString(), QStringLiteral("birthday"), QDate())});
    setCheck(world.account, QStringLiteral("overwrite_birthday"), false);
    // This becomes the current year followed by "0101", for example 20240101 when the current year
    // is 2024.
    const QByteArray thisYear = QByteArray::number(year) + "0101";
    world.server.inject(
        world.conn(), 0x44,
        userData({userEntry(1000, {{"birthday_data", "19900512"}}),
                  userEntry(1001, {{"city", "X"}, {"birthday_data", "19900512"}}),
                  userEntry(1002, {{"birthday_data", "19910613"}}), userEntry(1003, {{"birthday_data", "19920714"}}),
                  userEntry(1004, {{"birthday_data", thisYear}}), userEntry(5000, {{"birthday_data", "19930815"}})}));
    // QTRY waits until the packet has been handled. The plain comparisons after it rely on the
    // whole payload being handled by then.
    QTRY_COMPARE(birthdayOf(world.contact(world.account, "1003")), QDate(1992, 7, 14));
    QCOMPARE(birthdayOf(world.contact(world.account, "1000")), QDate(1, 1, 1));
    QCOMPARE(birthdayOf(world.contact(world.account, "1001")), QDate(1990, 5, 12));
    QCOMPARE(birthdayOf(world.contact(world.account, "1002")), QDate(1980, 1, 2));
    QCOMPARE(birthdayOf(world.contact(world.account, "1004")), QDate(1, 1, 1));

    // With overwriting on, the other date wins; an impossible date changes nothing.
    setCheck(world.account, QStringLiteral("overwrite_birthday"), true);
    // 19901345 has month 13 and day 45, so 1001 keeps 1990-05-12. 1002's date now replaces the old
    // one because overwriting is on.
    world.server.inject(
        world.conn(), 0x44,
        userData({userEntry(1002, {{"birthday_data", "19910613"}}), userEntry(1001, {{"birthday_data", "19901345"}})}));
    QTRY_COMPARE(birthdayOf(world.contact(world.account, "1002")), QDate(1991, 6, 13));
    QCOMPARE(birthdayOf(world.contact(world.account, "1001")), QDate(1990, 5, 12));
}

// Every cut of a payload, and counts and lengths far past its end, stop the walk cleanly.
void TestGaduNotices::userDataCutAnywhere()
{
    // The payload is 8 + 58 + 41 = 107 bytes, and 2001 is the last user in it.
    NoticeWorld world;
    QVERIFY(world.logIn(world.account));
    world.add(QStringLiteral("2001"));
    VeskGaduAccountSession *session = world.protocol->session(world.account);
    const QByteArray payload = userData({userEntry(2002, {{"nick", "n"}, {"birthday_data", "19800101"}}),
                                         userEntry(2001, {{"birthday_data", "19810202"}})});
    // Feeds sizes 0 to 106. No proper prefix holds 2001's whole value, so the unchanged birthday
    // shows that nothing is stored from a partly read entry.
    for (int size = 0; size < payload.size(); ++size)
        session->userDataReceived(payload.left(size));
    QCOMPARE(birthdayOf(world.contact(world.account, "2001")), QDate(1, 1, 1));
    QByteArray hostile = payload;
    // Offset 4 is the user count and offset 12 is the first user's attribute count. Both now claim
    // far more data than the payload holds.
    hostile.replace(4, 4, le32(0xffffffff));
    hostile.replace(12, 4, le32(0xfffffff0));
    session->userDataReceived(hostile);
    QByteArray longKey = userData({userEntry(2001, {{"birthday_data", "19810202"}})});
    // In a one-user payload, offset 16 is the first key length, now almost 4 GiB.
    longKey.replace(16, 4, le32(0xfffffff8));
    session->userDataReceived(longKey);
    QCOMPARE(birthdayOf(world.contact(world.account, "2001")), QDate(1, 1, 1));
    // The intact payload still works after all the broken ones, so none of them left the session
    // in a bad state.
    session->userDataReceived(payload);
    QCOMPARE(birthdayOf(world.contact(world.account, "2001")), QDate(1981, 2, 2));
}

// The own number's change fetches the own avatar; a contact's is queued.
void TestGaduNotices::avatarEvents()
{
    NoticeWorld world;
    // A reply with only a blank avatar, so each fetch ends without image data to download.
    const QByteArray none = "<result><users><user><avatars><avatar blank=\"1\"/></avatars></user></users></result>";
    world.api.serve(QStringLiteral("/avatars/4242/0.xml"), none);
    world.api.serve(QStringLiteral("/avatars/777/0.xml"), none);
    QVERIFY(world.logIn(world.account));
    VeskGaduAvatars *avatars = world.protocol->session(world.account)->avatars();
    world.add(QStringLiteral("777"));
    // Waits until the avatar fetcher is idle with nothing queued. The counts taken next then
    // already include any fetches made by login or by adding 777.
    QTRY_VERIFY(avatars->phase() == VeskGaduAvatars::Idle && avatars->queueSize() == 0);
    const int contactCalls = world.api.calls(QStringLiteral("/avatars/777/0.xml")).size();
    // The login may have fetched the own avatar already.
    QTRY_COMPARE(world.protocol->httpRequestCount(), 0);
    const int ownCalls = world.api.calls(QStringLiteral("/avatars/4242/0.xml")).size();
    // Three avatar-change events: the own number, a roster contact, and 31337, which is not on the
    // roster and must cause no request.
    world.server.inject(world.conn(), 0x2c,
                        "<events><event><type>28</type><sender>4242</sender></event>"
                        "<event><type>28</type><sender>777</sender></event>"
                        "<event><type>28</type><sender>31337</sender></event></events>");
    QTRY_COMPARE(world.api.calls(QStringLiteral("/avatars/4242/0.xml")).size(), ownCalls + 1);
    QTRY_COMPARE(world.api.calls(QStringLiteral("/avatars/777/0.xml")).size(), contactCalls + 1);
    QCOMPARE(world.api.calls(QStringLiteral("/avatars/31337/0.xml")).size(), 0);
    // Not XML: no event.
    world.server.inject(world.conn(), 0x2c, "<events><event><type>28</type><sender>4242");
    // The ping's packet is used as a marker: once it has been seen, the broken packet injected
    // before it is taken as handled.
    world.protocol->ping(world.account);
    QTRY_COMPARE(world.payloads(world.conn(), 0x08).size(), 1);
    QTRY_COMPARE(world.protocol->httpRequestCount(), 0);
    QCOMPARE(world.api.calls(QStringLiteral("/avatars/4242/0.xml")).size(), ownCalls + 1);
}

// A blog entry's notice opens its link, but only over http or https.
void TestGaduNotices::blogNotices()
{
    NoticeWorld world;
    QVERIFY(world.logIn(world.account));
    // 888 is on the roster with a name. 999 is not, so its notice carries an empty name.
    world.add(QStringLiteral("888"), QStringLiteral("Blogger"));
    // Built before the actions run, so both open attempts go through the recorder.
    UrlRecorder urls;
    const QByteArray events = "<events><event><type>7</type><sender>888</sender><bodyXML><msg>new post</msg>"
                              "<link>https://blog.invalid/1</link></bodyXML></event>"
                              "<event><type>7</type><sender>999</sender><bodyXML><msg>evil</msg>"
                              "<link>file:///etc/passwd</link></bodyXML></event></events>";
    world.server.inject(world.conn(), 0x2c, events);
    // Both events raise a notice. The second is only refused when its action runs, not when it
    // arrives.
    QTRY_COMPARE(world.notifications().size(), 2);
    const QList<VeskArg> first = world.notifications().at(0);
    QCOMPARE(first.at(1).toString(), QStringLiteral("Blogger"));
    QCOMPARE(first.at(2).toString(), QStringLiteral("new post"));
    QCOMPARE(first.at(6).toArgList().value(0).toString(), QStringLiteral("https://blog.invalid/1"));
    const QList<VeskArg> second = world.notifications().at(1);
    QCOMPARE(second.at(1).toString(), QString());
    // Runs the notice's action, which opens the link through QDesktopServices and so reaches the
    // recorder.
    first.at(5).toPluginAction()();
    QCOMPARE(urls.opened, QList<QUrl> {QUrl(QStringLiteral("https://blog.invalid/1"))});
    // ignoreMessage must come before the call that logs the warning, or the test fails on an
    // unexpected warning.
    QTest::ignoreMessage(QtWarningMsg, "gadu: a link that is not http or https is not opened");
    second.at(5).toPluginAction()();
    QCOMPARE(urls.opened.size(), 1);

    // Switched off: no notice.
    setCheck(world.account, QStringLiteral("gg_show_blog"), false);
    world.server.inject(world.conn(), 0x2c, events);
    world.protocol->ping(world.account);
    QTRY_COMPARE(world.payloads(world.conn(), 0x08).size(), 1);
    QCOMPARE(world.notifications().size(), 2);
}

void TestGaduNotices::liveMessages()
{
    NoticeWorld world;
    QVERIFY(world.logIn(world.account));
    // The second event's sender "5x5" is not a number, so only one message arrives.
    world.server.inject(world.conn(), 0x2c,
                        "<events><event><type>1</type><sender>555</sender><time>0</time>"
                        "<bodyXML><msg>hello</msg></bodyXML></event>"
                        "<event><type>1</type><sender>5x5</sender><time>0</time></event></events>");
    QTRY_COMPARE(world.messages().size(), 1);
    const QList<VeskArg> message = world.messages().constFirst();
    QCOMPARE(message.at(1).toString(), QStringLiteral("555"));
    QCOMPARE(message.at(2).toString(), QStringLiteral("GG live message: hello"));
    // Time 0 is the epoch, given as fourteen digits of date followed by time.
    QCOMPARE(message.at(3).toString(), QStringLiteral("01011970000000"));

    // With gg_show_live off, the new event adds no message; the ping below serves as the point to
    // check.
    setCheck(world.account, QStringLiteral("gg_show_live"), false);
    world.server.inject(world.conn(), 0x2c,
                        "<events><event><type>1</type><sender>555</sender><time>0</time></event></events>");
    world.protocol->ping(world.account);
    QTRY_COMPARE(world.payloads(world.conn(), 0x08).size(), 1);
    QCOMPARE(world.messages().size(), 1);
}

void TestGaduNotices::services()
{
    // A plain World without login: the service list does not depend on a session.
    World world;
    const QList<VeskService> services = world.protocol->getProvidedServices();
    QStringList ids;
    for (const VeskService &service : services)
        ids << service.getService();
    // Order matters: index 2 is picsend and index 3 is transfers in the checks below.
    QCOMPARE(ids, (QStringList {"hide", "block", "picsend", "transfers", "dc"}));
    QCOMPARE(services.at(2).getDisplay(), QStringLiteral("picture"));
    QVERIFY(services.at(2).getIcon().endsWith(QLatin1String("icons/picture.png")));
    QCOMPARE(services.at(3).getDisplay(), QStringLiteral("file"));
    QVERIFY(services.at(3).getIcon().endsWith(QLatin1String("icons/transfer.png")));
    // Only the first four services belong to the plug-in and carry an action. "dc" has neither.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(services.at(i).getProtocol(), gadu);
        QVERIFY(services.at(i).getAction().isValid());
    }
    QCOMPARE(services.at(4).getDisplay(), QStringLiteral("dc"));
    QVERIFY(services.at(4).getProtocol().isEmpty());
    QVERIFY(!services.at(4).getAction().isValid());
}

// Only one contact of this plug-in whose description starts a graphic status gets the entry.
void TestGaduNotices::contactMenu()
{
    NoticeWorld world;
    const VeskBuddyContact graphic = world.add(QStringLiteral("31"));
    const VeskBuddyContact plain = world.add(QStringLiteral("32"));
    // 31's description has a newline after "Graphic status:". 32's has a space there, and that is
    // not enough to get the entry.
    world.roster->updateContactPresence(
        graphic, world.protocol->createPresenceWithFlag(VeskPresence::Available, "Graphic status:\nabc"),
        VeskBuddyResource());
    world.roster->updateContactPresence(
        plain, world.protocol->createPresenceWithFlag(VeskPresence::Available, "Graphic status: abc"),
        VeskBuddyResource());
    // Builds a menu with the given id and arguments, asks the GUI to fill it, and returns its
    // labels. The menu lives on the stack, so it is read right after the emit returns.
    const auto entries = [&](const QList<VeskArg> &args, const QString &id = QStringLiteral("roster_contact_items")) {
        VeskContextMenu menu(id, QString(), QString(), args);
        world.gui.signalEmit(QStringLiteral("context_menu_requested"), {VeskArg(static_cast<void *>(&menu)), 0, 0});
        return labels(&menu);
    };
    QCOMPARE(entries({VeskArg(world.contact(world.account, "31"))}), QStringList {"show graphic status"});
    QCOMPARE(entries({VeskArg(world.contact(world.account, "32"))}), QStringList());
    // With two contacts chosen there is no entry, even though one of them qualifies.
    QCOMPARE(entries({VeskArg(world.contact(world.account, "31")), VeskArg(world.contact(world.account, "32"))}),
             QStringList());
    // The same contact under another menu id gets nothing.
    QCOMPARE(entries({VeskArg(world.contact(world.account, "31"))}, QStringLiteral("other_menu")), QStringList());
}

// Each account sub-menu of this plug-in gets the account entries; logout entries follow the
// session's list of other sessions.
void TestGaduNotices::accountMenus()
{
    NoticeWorld world;
    // A second protocol is registered by hand with the plug-in manager, so sub-menus of a foreign
    // account can be offered too.
    VeskTestProtocol other(QStringLiteral("Other"));
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    manager->pluginsById.insert(other.getPluginId(), &other);
    manager->protocolRegister(&other);
    // The guard unregisters the protocol on every exit, including a failed QCOMPARE returning
    // early.
    const auto unregister = qScopeGuard([&] {
        manager->protocolUnregister(&other);
        manager->pluginsById.remove(other.getPluginId());
    });
    VeskAccountConnection *otherAccount = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("o1"), QStringLiteral("o1"), QString(), true, &other,
        other.createPresenceWithFlag(VeskPresence::Unavailable, QString()), {});
    QVERIFY(otherAccount);

    // Each built menu has sub-menu a for the gadu account, b for the other account, an empty c,
    // and a plain action. Only a may receive entries.
    const auto build = [&](const QString &id) {
        auto menu = std::make_unique<VeskContextMenu>(id, QString(), QString(), QList<VeskArg>());
        menu->addMenu(
            new VeskContextMenu(QStringLiteral("a"), QStringLiteral("gadu"), QString(), {VeskArg(world.account)}));
        menu->addMenu(
            new VeskContextMenu(QStringLiteral("b"), QStringLiteral("other"), QString(), {VeskArg(otherAccount)}));
        menu->addMenu(new VeskContextMenu(QStringLiteral("c"), QStringLiteral("empty"), QString(), {}));
        menu->addAction(QStringLiteral("plain"), QString(), VeskPluginAction(), {VeskArg(world.account)});
        world.gui.signalEmit(QStringLiteral("context_menu_requested"),
                             {VeskArg(static_cast<void *>(menu.get())), 0, 0});
        return menu;
    };
    for (const char *id : {"vesk_status_menu", "vesk_tray_menu", "accounts_menu"}) {
        const auto menu = build(QString::fromLatin1(id));
        const QList<VeskAction *> entries = menu->actionList();
        QCOMPARE(labels(static_cast<VeskContextMenu *>(entries.at(0))), accountEntries);
        QCOMPARE(labels(static_cast<VeskContextMenu *>(entries.at(1))), QStringList());
        QCOMPARE(labels(static_cast<VeskContextMenu *>(entries.at(2))), QStringList());
        // Every non-separator entry carries exactly one argument.
        for (VeskAction *entry : vesk_constRange(static_cast<VeskContextMenu *>(entries.at(0))->actionList())) {
            if (!entry->isSeparator())
                QCOMPARE(entry->getActionData().size(), 1);
        }
    }
    // Under roster_menu, even the gadu sub-menu stays empty.
    QCOMPARE(labels(build(QStringLiteral("roster_menu"))->getSubmenu(QStringLiteral("a"))), QStringList());

    // Logged in with other sessions: one logout entry each, the server's names as plain labels.
    setCheck(world.account, QStringLiteral("private_status"), true);
    QVERIFY(world.logIn(world.account));
    world.server.sendMultilogon(world.conn(), {{0x7f000001, 77, "Phone &Co\x01"}, {0x0a000002, 78, "Desk"}});
    QTRY_COMPARE(world.protocol->session(world.account)->otherSessions().size(), 2);
    const auto menu = build(QStringLiteral("vesk_status_menu"));
    const VeskContextMenu *gaduMenu = menu->getSubmenu(QStringLiteral("a"));
    QStringList expected = accountEntries;
    expected[1] = QStringLiteral("Private status off");
    // The server's name is shown with its ampersand doubled, so it is not read as a shortcut
    // marker, and its trailing control byte does not appear.
    expected.insert(7, QStringLiteral("Logout session (Phone &&Co ip:127.0.0.1)"));
    expected.insert(8, QStringLiteral("Logout session (Desk ip:10.0.0.2)"));
    QCOMPARE(labels(gaduMenu), expected);
    // Entry 8 is Desk's logout. Its second argument is that session's id.
    const QList<VeskArg> logout = gaduMenu->actionList().at(8)->getActionData();
    QCOMPARE(logout.size(), 2);
    QCOMPARE(logout.at(1).toInt64(), qint64(78));
}

// The directory page hands its links to the plug-in: "gg:" and a number opens a chat, with
// "/action_add" the number joins the roster; anything else does nothing.
void TestGaduNotices::directoryPage()
{
    NoticeWorld world;
    world.add(QStringLiteral("555"), QStringLiteral("Known"));
    // The page lists these links as #link0 to #link6, in this order.
    world.api.setDirectoryLinks({"gg:12345", "gg:12346/action_add", "gg:555/action_add", "gg:12a", "gg:99999999999",
                                 "http://elsewhere.invalid/gg:1", "gg:1/2/action_add"});
    QList<VeskArg> args {VeskArg(world.account)};
    world.protocol->openDirectoryPage(args);
    QWebView *view = nullptr;
    // The page opens as a QWebView among the top-level widgets. The last one found is kept.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *found = qobject_cast<QWebView *>(widget))
            view = found;
    }
    QVERIFY(view);
    QCOMPARE(view->size(), QSize(680, 620));
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!view->settings()->testAttribute(QWebSettings::PluginsEnabled));
    QVERIFY(!view->settings()->testAttribute(QWebSettings::LocalContentCanAccessFileUrls));
    // Waits for the last link to exist, so the page has finished loading before any click.
    QTRY_VERIFY(!view->page()->mainFrame()->findFirstElement(QStringLiteral("#link6")).isNull());
    QSignalSpy clicked(view, &QWebView::linkClicked);
    // Clicks a link by script and waits up to five seconds for the view to report it. It returns
    // whether that happened.
    const auto click = [&](int index) {
        const int before = clicked.size();
        view->page()
            ->mainFrame()
            ->findFirstElement(QStringLiteral("#link%1").arg(index))
            .evaluateJavaScript(QStringLiteral("this.click()"));
        return QTest::qWaitFor([&] { return clicked.size() > before; }, 5000);
    };
    // A chat counts as open if its window is visible itself, or if its view sits inside another
    // visible top-level window.
    const auto chatOpen = [&](const QString &id) {
        VeskChatWindow *window =
            VeskChatManager::getInstance()->getChatWindow(world.roster->getContactById(id, world.account));
        if (!window)
            return false;
        // With tabs, the window shows as a tab of the shared chat window.
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget != view && widget->isVisible() && widget->isAncestorOf(window->styledChat()->view()))
                return true;
        }
        return window->isVisible();
    };

    // gg:12345 is not on the roster, so it gets a temporary contact and a chat.
    QVERIFY(click(0));
    QCOMPARE(world.roster->getContactById(QStringLiteral("12345"), world.account).getType(), VeskBuddy::Temporary);
    QVERIFY(chatOpen(QStringLiteral("12345")));
    // With "/action_add", 12346 joins the "Contacts" group, named by its number.
    QVERIFY(click(1));
    const VeskBuddyContact added = world.contact(world.account, QStringLiteral("12346"));
    QVERIFY(added.isValid());
    QCOMPARE(added.getDisplay(), QStringLiteral("12346"));
    QCOMPARE(added.getParent().getDisplay(), QStringLiteral("Contacts"));
    QVERIFY(chatOpen(QStringLiteral("12346")));
    // 555 is already known, so adding it keeps its name "Known" and only opens the chat.
    QVERIFY(click(2));
    QCOMPARE(world.contact(world.account, QStringLiteral("555")).getDisplay(), QStringLiteral("Known"));
    QVERIFY(chatOpen(QStringLiteral("555")));
    const int items = world.roster->getBuddiesForAccount(world.account).size();
    // Letters in the number, eleven digits (more than 32 bits hold), a foreign address, and an
    // extra path segment: none of these four adds a contact.
    for (int i = 3; i < 7; ++i)
        QVERIFY(click(i));
    QCOMPARE(world.roster->getBuddiesForAccount(world.account).size(), items);
    QVERIFY(!world.roster->getContactById(QStringLiteral("1"), world.account).isValid());
    // The clicks never move the view away from the directory page.
    QCOMPARE(view->url().path(), QStringLiteral("/ngg/"));
    // WA_DeleteOnClose makes closing also delete the view.
    view->close();
}

VESK_TEST_MAIN(TestGaduNotices)

#include "tst_gadunotices.moc"
