// The screen-shot sender beside the XMPP plug-in library, whose network offers no picture
// service. On its own: once the XMPP library was loaded, the sender's library stays mapped
// when unloaded, and would carry its settings into the tests after.
#include "vesktest.h"

#include "capturerelayworld.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskbuddyresource.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskeditorgui.h"
#include "veskpluginlibrary.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksubscriptiontype.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>

#include <memory>

class TestCaptureRelayXmpp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void picturesOnlyWhereTheNetworkTakesThem();

private:
    std::unique_ptr<CaptureRelayWorld> m;
};

void TestCaptureRelayXmpp::init()
{
    m = std::make_unique<CaptureRelayWorld>();
    QVERIFY(m->library->load());
}

void TestCaptureRelayXmpp::cleanup()
{
    for (VeskEditorGui *editor : vesk_constRange(CaptureRelayWorld::editors()))
        delete editor;
    m.reset();
}

// Where the network of the contact takes no pictures, the ways to a picture are offered
// disabled, with the reason over them; beside a contact whose network takes pictures they
// stay. A meta contact that stands for another contact by the time its picture is sent tells
// the user why it did not go; the picture stays in the editor, to be saved instead.
void TestCaptureRelayXmpp::picturesOnlyWhereTheNetworkTakesThem()
{
    VeskPluginLibrary xmppLibrary(QStringLiteral(VESK_XMPP_PLUGIN));
    QVERIFY(xmppLibrary.load());
    auto *xmpp = dynamic_cast<VeskProtocol *>(xmppLibrary.plugin());
    QVERIFY(xmpp);
    QVERIFY(!xmpp->getService(QStringLiteral("picsend")).isValid());
    const VeskPresence offline = xmpp->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("me@jabber.invalid"), QStringLiteral("me@jabber.invalid"), QString(), false, xmpp, offline, {});
    QVERIFY(account);
    const VeskBuddyContact zoe =
        VeskRoster::getInstance()->addContact(account, QStringLiteral("zoe@jabber.invalid"), QStringLiteral("Zoe <i>"),
                                              offline, QStringLiteral("G"), QString(), VeskSubscriptionType());
    const VeskBuddyContact ann = m->addContact(QStringLiteral("ann@host"));
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *toZoe = chats->createChatWindow(zoe);
    QVERIFY(toZoe);
    VeskChatWindow *toAnn = chats->createChatWindow(ann);
    QVERIFY(toAnn);
    const QStringList entries = {"Screen region", "Screenshot", "Window screen", "Image from clipboard"};
    const QStringList buttons = {"region", "screen", "window", "clipboard"};
    QStringList refused;
    QStringList refusedButtons;
    for (int i = 0; i < entries.size(); ++i) {
        refused << entries.at(i) + QStringLiteral("|off|XMPP contacts cannot receive pictures.");
        refusedButtons << buttons.at(i) + QStringLiteral("|off|XMPP contacts cannot receive pictures.");
    }
    // The menus hold the network's own entries too.
    auto only = [](const QStringList &labels, const QStringList &states) {
        QStringList kept;
        for (const QString &state : states) {
            if (labels.contains(state.section(QLatin1Char('|'), 0, 0)))
                kept << state;
        }
        return kept;
    };
    QCOMPARE(only(buttons, CaptureRelayWorld::sendStates(toZoe)), refusedButtons);
    QCOMPARE(only(buttons, CaptureRelayWorld::sendStates(toAnn)), buttons);
    QCOMPARE(only(entries, m->sendStates({zoe})), refused);
    QCOMPARE(only(entries, m->sendStates({ann})), entries);

    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);
    // A disabled button runs nothing, from its key either.
    CaptureRelayWorld::trigger(toZoe, QStringLiteral("ss_clipboard"));
    QVERIFY(CaptureRelayWorld::editors().isEmpty());

    m->addContact(QStringLiteral("bob@host"), QStringLiteral("Mix"));
    const VeskBuddyContact zed = VeskRoster::getInstance()->addContact(
        account, QStringLiteral("zed@jabber.invalid"), QStringLiteral("Zed <b>"), offline, QStringLiteral("G"),
        QStringLiteral("Mix"), VeskSubscriptionType());
    const VeskBuddyMeta mix(buddyParent(zed));
    QVERIFY(mix.isValid());
    // Both offline: the meta contact stands for its first one, whose network takes pictures.
    QCOMPARE(buddyId(mix.getCurrentBuddy()), QStringLiteral("bob@host"));
    QCOMPARE(only(entries, m->sendStates({mix})), entries);
    m->menu(mix, {QStringLiteral("Send"), QStringLiteral("Image from clipboard")});
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    VeskEditorGui *editor = CaptureRelayWorld::editors().constFirst();
    VeskRoster::getInstance()->updateContactPresence(
        zed, xmpp->createPresenceWithFlag(VeskPresence::Available, QString()), VeskBuddyResource());
    QCOMPARE(buddyId(mix.getCurrentBuddy()), QStringLiteral("zed@jabber.invalid"));
    QCOMPARE(only(entries, m->sendStates({mix})), refused);
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Screen sender"));
    // The contact's name is shown as it is, not as markup.
    QCOMPARE(modals.seen.at(0).text,
             Qt::convertFromPlainText(
                 QStringLiteral("The picture was not sent to Zed <b>: XMPP contacts cannot receive pictures.")));
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(m->sent.isEmpty());
    QCOMPARE(CaptureRelayWorld::editors(), QList<VeskEditorGui *> {editor});

    chats->removeChatWindow(toZoe);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskAccountManager::getInstance()->disableAccount(account->getUid(), account->getProtocolName());
}

VESK_TEST_MAIN(TestCaptureRelayXmpp)
#include "tst_capturerelayxmpp.moc"
