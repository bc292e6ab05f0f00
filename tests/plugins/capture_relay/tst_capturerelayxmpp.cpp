// The screen-shot sender beside the XMPP plug-in library, whose network offers no picture
// service. On its own: once the XMPP library was loaded, the sender's library stays mapped
// when unloaded, and would carry its settings into the tests after.
#include "vesktest.h"

#include "capturerelayworld.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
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
    void sendToNetworkWithoutPictures();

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

// Choosing to send to an XMPP contact tells the user that the picture did not go and why, and
// the picture stays in the editor to be saved instead. A contact whose network takes pictures
// gets one, with nothing to tell.
void TestCaptureRelayXmpp::sendToNetworkWithoutPictures()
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
    VeskChatManager *chats = VeskChatManager::getInstance();
    VeskChatWindow *toZoe = chats->createChatWindow(zoe);
    QVERIFY(toZoe);
    VeskChatWindow *toAnn = chats->createChatWindow(m->addContact(QStringLiteral("ann@host")));
    QVERIFY(toAnn);
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(picture);

    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    CaptureRelayWorld::trigger(toZoe, QStringLiteral("ss_clipboard"));
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    VeskEditorGui *editor = CaptureRelayWorld::editors().constFirst();
    QVERIFY(CaptureRelayWorld::choose(editor, QStringLiteral("Send to contact")));
    QTRY_COMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.at(0).title, QStringLiteral("Screen sender"));
    // The contact's name is shown as it is, not as markup.
    QCOMPARE(modals.seen.at(0).text,
             Qt::convertFromPlainText(
                 QStringLiteral("The picture was not sent to Zoe <i>: XMPP contacts cannot receive pictures.")));
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(m->sent.isEmpty());
    QCOMPARE(CaptureRelayWorld::editors(), QList<VeskEditorGui *> {editor});
    delete editor;

    CaptureRelayWorld::trigger(toAnn, QStringLiteral("ss_clipboard"));
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    QVERIFY(CaptureRelayWorld::choose(CaptureRelayWorld::editors().constFirst(), QStringLiteral("Send to contact")));
    QTRY_COMPARE(m->sent.size(), 1);
    QCOMPARE(m->sent.at(0).buddyId, QStringLiteral("ann@host"));
    QCOMPARE(m->sent.at(0).picture.size(), picture.size());
    QCOMPARE(modals.seen.size(), 1);

    chats->removeChatWindow(toZoe);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskAccountManager::getInstance()->disableAccount(account->getUid(), account->getProtocolName());
}

VESK_TEST_MAIN(TestCaptureRelayXmpp)
#include "tst_capturerelayxmpp.moc"
