#include "vesktest.h"

#include "veskmainwindowloader.h"
#include "voicetone.h"

#include "veskaccountconnection.h"
#include "veskaudio.h"
#include "veskaudioframer.h"
#include "veskbusrecorder.h"
#include "veskcallsetup.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskfakeaudiobackend.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskmainwindow.h"
#include "veskmainwindowprivate.h"
#include "vesknattestserver.h"
#include "vesknetfixture.h"
#include "veskpluginlibrary.h"
#include "veskpluginloader.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesktestpatternfinder.h"
#include "vesktimescale.h"
#include "veskupnp.h"
#include "veskvideosurface.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace {

// The test pattern, counting the cameras it hands out: every camera start asks for them.
int camerasHandedOut = 0;
class CountingFinder : public VeskTestPatternFinder
{
public:
    QList<VeskCamera *> getCameras() override
    {
        ++camerasHandedOut;
        return VeskTestPatternFinder::getCameras();
    }
};

void setGlobalCheck(const char *id, bool checked)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QString::fromLatin1(id), checked));
}

// A negotiation element of the chat plug-in as one side sent it.
struct Sent
{
    QString kind;
    QHash<QString, QString> attributes;
    QString attribute(const char *name) const { return attributes.value(QString::fromLatin1(name)); }
};

// How many boxes of a test no answer was queued for, and every box it saw, for cleanup() to
// fail on: they are known when the test's world goes, whose destructor cannot fail the test.
int unansweredBoxes = 0;
QStringList &boxesSeen()
{
    static QStringList boxes;
    return boxes;
}
class RecordedModals : public VeskScriptedModals
{
public:
    ~RecordedModals() override
    {
        unansweredBoxes += unexpected;
        for (const Seen &box : vesk_constRange(seen))
            boxesSeen() << box.title + QStringLiteral(": ") + box.text;
    }
};

// Three accounts of one profile on veskd with the real home-network plug-in, the real GUI
// plug-in building the chat plug-in's windows, the P2P core and the chat plug-in loaded as
// the application loads them, test-pattern cameras and the fake sound backend. alice and
// bob have each other in their rosters; eve has nobody. A box that no test answers is
// refused, so that it cannot wait for a user, and fails the test.
struct World
{
    // First, so that it goes last and sees the boxes of everything else going.
    RecordedModals modals;
    VeskNatTestServer nat;
    VeskGuiFixture *gui = nullptr;
    VeskNetFixture net {nullptr, VeskNetFixture::GuiMaker([this](VeskProfileFixture &profile) {
                            auto world = std::make_shared<VeskGuiFixture>(profile);
                            gui = world.get();
                            return VeskNetFixture::GuiWorld(world);
                        })};
    VeskFakeAudioBackend *audio = new VeskFakeAudioBackend;
    VeskAccountConnection *alice = nullptr;
    VeskAccountConnection *bob = nullptr;
    VeskAccountConnection *eve = nullptr;
    std::unique_ptr<VeskPluginLibrary> core;
    std::unique_ptr<VeskPluginLibrary> chat;

    World()
    {
        const bool started = nat.start();
        Q_ASSERT(started);
        Q_UNUSED(started);
        vesk_useNatTestServer(nat);
        VeskAudio::setBackend(audio);
        VeskCameraFactory::setFinderFactory([] { return new CountingFinder; });
    }
    ~World()
    {
        chat.reset();
        core.reset();
        VeskCameraFactory::setFinderFactory({});
        VeskGuiFixture::closeTransientWindows();
    }

    QString id(const char *uid) const { return net.plugin()->toFullId(QString::fromLatin1(uid)); }
    int connectionOf(const char *uid) { return net.server().connectionOf(id(uid)); }

    bool start(int bobVersion = 15)
    {
        vesk_makeCallPartners(net.server(), id("alice"), 15, id("bob"), bobVersion);
        alice = net.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
        bob = net.addAccount(QStringLiteral("bob"), QStringLiteral("secret"));
        eve = net.addAccount(QStringLiteral("eve"), QStringLiteral("secret"));
        for (VeskAccountConnection *account : {alice, bob, eve})
            net.connect(account);
        VeskRoster *roster = VeskRoster::getInstance();
        if (!QTest::qWaitFor(
                [&] {
                    return alice->isLoggedIn() && bob->isLoggedIn() && eve->isLoggedIn()
                        && roster->getContactById(id("bob"), alice).getType() == VeskBuddy::Contact
                        && roster->getContactById(id("alice"), bob).getType() == VeskBuddy::Contact;
                },
                30000))
            return false;
        core = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_P2P_CORE_PLUGIN));
        if (!core->load())
            return false;
        chat = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_VIDEOVOIP_PLUGIN));
        return chat->load();
    }

    // Starts what begins with a version check. Scaled, the check's 5 s are half a second,
    // which a loaded machine's answer may miss; unless a test waits for the check to run
    // out, it keeps its whole time, and an answer ends it as soon as it comes.
    enum VersionWait { WholeVersionWait, ScaledVersionWait };
    template<typename Start> static void checkingVersion(VersionWait wait, Start start)
    {
        const double factor = VeskTimeScale::factor();
        if (wait == WholeVersionWait)
            VeskTimeScale::setFactor(1);
        start();
        VeskTimeScale::setFactor(factor);
    }

    // Runs the chat plug-in's service ("video" or "voip") for the contact of the account.
    void call(VeskAccountConnection *from, const char *to, const char *service, VersionWait wait = WholeVersionWait)
    {
        const VeskBuddy buddy = VeskRoster::getInstance()->getContactById(id(to), from);
        checkingVersion(wait, [&] { vesk_runChatService(chat->plugin(), service, buddy); });
    }

    void inject(const char *to, const char *from, const QString &query)
    {
        net.server().inject(QStringLiteral("<iq from='%1/Vesk'>%2</iq>").arg(id(from), query).toUtf8(),
                            connectionOf(to));
    }

    // The chat elements ("vv", "vid", "vs") that a side sent, in order.
    QList<Sent> sent(const char *uid)
    {
        QList<Sent> out;
        for (const VeskdElement &iq : vesk_constRange(net.server().received(QStringLiteral("iq"), connectionOf(uid)))) {
            for (const char *kind : {"vv", "vid", "vs"}) {
                const VeskdElement element = iq.child(QStringLiteral("query")).child(QString::fromLatin1(kind));
                if (element.isNull())
                    continue;
                Sent one;
                one.kind = QString::fromLatin1(kind);
                for (const auto &attribute : element.attributes)
                    one.attributes.insert(attribute.first, attribute.second);
                out << one;
            }
        }
        return out;
    }

    // The open chat window of the account whose peer is that uid; null when none.
    QWidget *window(const char *peer) const { return vesk_chatWindow(id(peer)); }

    // Feeds every running recorder a tone, as a microphone would.
    void speak()
    {
        for (const auto &recorder : qAsConst(audio->recorders)) {
            if (recorder->framer && recorder->started && !recorder->stopped) {
                const QByteArray tone = toneBytes(1000, recorder->rate, recorder->bufferBytes / 2);
                recorder->framer->append(tone.constData(), tone.size());
            }
        }
    }
};

template<typename Widget = QWidget> Widget *part(QWidget *window, const char *name)
{
    return vesk_chatWindowPart<Widget>(window, name);
}

bool shown(QWidget *window, const char *name)
{
    QWidget *widget = part(window, name);
    return widget && !widget->isHidden();
}

// Whether the window's video surface paints more than its background.
bool showsPicture(QWidget *window)
{
    auto *surface = part<VeskVideoSurface>(window, "VideoSurface");
    if (!surface)
        return false;
    const QImage image = surface->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    return colours.size() > 8;
}

bool isNegotiation(const VeskdElement &stanza)
{
    const VeskdElement query = stanza.child(QStringLiteral("query"));
    return !query.child(QStringLiteral("dc")).isNull() || !query.child(QStringLiteral("dcng")).isNull();
}

} // namespace

class TestVideoVoip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versionDecidesTheRequest_data();
    void versionDecidesTheRequest();
    void noVersionAnswerTellsTheUser();
    void acceptedCallRunsAndEnds();
    void offerBeforeAcceptStartsNothing();
    void accountDisabledDuringARequest_data();
    void accountDisabledDuringARequest();
    void versionCheckEndsWithItsAccount();
    void answersOfTheAskedSide_data();
    void answersOfTheAskedSide();
    void closingTheWaitingWindowCancels();
    void connectingCancelAbortsTheAttempt();
    void rosterAcceptedStrangerRefused();
    void olderVoiceRequestConnects();
    void thirdAccountChangesNothing();
    void probeIsAnsweredAtOnce();
    void requestsFromTheWire();
    void progressReachesItsEnd();
    void unloadDuringACall();
    void mainWindowMenuEntries();
};

void TestVideoVoip::initTestCase()
{
    // As in the application, the main window's library is the program's own and its entry
    // point lives as long as the program, whatever the plug-in libraries do.
    QVERIFY(VeskMainWindow::getInstance());
    VeskUpnp::setDiscoveryTimeout(200);
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));
}

void TestVideoVoip::init()
{
    VeskTimeScale::setFactor(0.1);
    camerasHandedOut = 0;
    unansweredBoxes = 0;
    boxesSeen().clear();
}

void TestVideoVoip::cleanup()
{
    delete VeskUpnp::getInstance();
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));
    QVERIFY2(unansweredBoxes == 0, qPrintable(boxesSeen().join(QLatin1Char('\n'))));
}

void TestVideoVoip::versionDecidesTheRequest_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QStringList>("expected"); // kind and attributes of each element sent

    QTest::newRow("15 video asks for voice too") << 15 << "video" << QStringList {"vv s=1 v=1 video=1 voip=1"};
    QTest::newRow("15 voice") << 15 << "voip" << QStringList {"vv s=1 v=1 voip=1"};
    QTest::newRow("14 video probes first")
        << 14 << "video" << QStringList {"vid k=2 s=1 v=1", "vid k=1 m=0 s=1 t=0 v=1"};
    QTest::newRow("14 voice") << 14 << "voip" << QStringList {"vs k=1 s=1 v=1"};
}

void TestVideoVoip::versionDecidesTheRequest()
{
    QFETCH(int, version);
    QFETCH(QString, service);
    QFETCH(QStringList, expected);
    World world;
    QVERIFY(world.start(version));
    world.call(world.alice, "bob", qPrintable(service));
    QTRY_COMPARE(world.sent("alice").size(), expected.size());
    QStringList got;
    for (const Sent &element : vesk_constRange(world.sent("alice"))) {
        QStringList attributes;
        for (auto it = element.attributes.constBegin(); it != element.attributes.constEnd(); ++it) {
            if (it.key() != QLatin1String("i"))
                attributes << it.key() + QLatin1Char('=') + it.value();
        }
        attributes.sort();
        got << (QStringList {element.kind} + attributes).join(QLatin1Char(' '));
        // Only the combined kind carries a request key of its own.
        QCOMPARE(element.attributes.contains(QStringLiteral("i")), element.kind != QLatin1String("vid"));
    }
    QCOMPARE(got, expected);
    QWidget *window = world.window("bob");
    QVERIFY(window);
    QCOMPARE(vesk_chatStatus(window), QStringLiteral("waiting for acceptation"));
    QVERIFY(shown(window, "WaitingForAcceptationFrame"));
    QVERIFY(!shown(window, "AskForAcceptationFrame") && !shown(window, "ConnectingFrame"));
    QCOMPARE(shown(window, "PauseVoip"), expected.first().startsWith(QLatin1String("vv")));
}

// No answer to the version query: the user hears of it after the (scaled) 5 s, and no
// request goes out.
void TestVideoVoip::noVersionAnswerTellsTheUser()
{
    World world;
    QVERIFY(world.start(0));
    world.modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QElapsedTimer clock;
    clock.start();
    world.call(world.alice, "bob", "video", World::ScaledVersionWait);
    QTRY_COMPARE(world.modals.seen.size(), 1);
    QVERIFY(clock.elapsed() >= VeskTimeScale::interval(5000) - 50);
    QCOMPARE(world.modals.seen.first().title, QStringLiteral("Connecting error"));
    QCOMPARE(world.modals.seen.first().text, QStringLiteral("Can't start chat, user unavailable"));
    QVERIFY(world.sent("alice").isEmpty());
    QVERIFY(!world.window("bob"));

    // The check is over: an answer that still comes starts nothing. A probe after it tells
    // when it was heard. On a loaded machine the query may reach the server only now.
    QString queryId;
    QTRY_VERIFY([&] {
        for (const VeskdElement &iq :
             vesk_constRange(world.net.server().received(QStringLiteral("iq"), world.connectionOf("alice")))) {
            if (iq.toXml().contains("jabber:iq:info"))
                queryId = iq.attribute(QStringLiteral("id"));
        }
        return !queryId.isEmpty();
    }());
    world.net.server().inject(QStringLiteral("<iq type='result' id='%1'><query xmlns='jabber:iq:info' from='%2'>"
                                             "<version>15</version></query></iq>")
                                  .arg(queryId, world.id("bob"))
                                  .toUtf8(),
                              world.connectionOf("alice"));
    world.inject("alice", "bob", QStringLiteral("<query xmlns='video'><vid s='1' v='1' k='2'/></query>"));
    QTRY_COMPARE(world.sent("alice").size(), 1);
    QCOMPARE(world.sent("alice").constFirst().kind, QStringLiteral("vid"));
    QVERIFY(!world.window("bob"));
}

// A video call accepted by hand: both windows connect, pictures and sound go both ways;
// closing one window ends the call on both sides.
void TestVideoVoip::acceptedCallRunsAndEnds()
{
    World world;
    QVERIFY(world.start());
    world.call(world.alice, "bob", "video");
    QTRY_VERIFY(world.window("alice"));
    QWidget *asked = world.window("alice");
    QVERIFY(shown(asked, "AskForAcceptationFrame"));
    QVERIFY(!shown(asked, "WaitingForAcceptationFrame"));
    QCOMPARE(part<QLabel>(asked, "AskForAcceptationBuddyLabel")->text().section(QLatin1Char('/'), 0, 0),
             world.id("alice"));
    vesk_pressInChatWindow(asked, "AskForAcceptationAccept");
    QWidget *asking = world.window("bob");
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asking), QStringLiteral("connected"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asked), QStringLiteral("connected"), 20000);
    for (QWidget *window : {asking, asked}) {
        QVERIFY(shown(window, "ControlFrame"));
        QVERIFY(!shown(window, "ConnectingFrame") && !shown(window, "AskForAcceptationFrame"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(showsPicture(asking) && showsPicture(asked), 10000);
    QTRY_VERIFY_WITH_TIMEOUT((world.speak(),
                              world.audio->players.size() >= 2 && !world.audio->players.at(0)->written.isEmpty()
                                  && !world.audio->players.at(1)->written.isEmpty()),
                             10000);

    // alice closes: her close packet ends bob's media; his window stays and says so.
    asking->close();
    QTRY_VERIFY(!world.window("bob"));
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asked), QStringLiteral("disconnected"), 10000);
    QVERIFY(!shown(asked, "ControlFrame"));
    asked->close();
    QTRY_VERIFY(!world.window("alice"));
    // Every recorder stopped once both records are gone.
    for (const auto &recorder : qAsConst(world.audio->recorders))
        QTRY_VERIFY(!recorder->framer || recorder->stopped);
}

// bob offers a connection for his request while alice is still being asked: nothing of
// it reaches the P2P core, nothing is answered and nothing records; once alice accepts,
// the same call connects.
void TestVideoVoip::offerBeforeAcceptStartsNothing()
{
    World world;
    QVERIFY(world.start());
    VeskBusRecorder spy(QStringLiteral("Spy"));
    spy.enterTable();
    auto leave = qScopeGuard([&] { spy.leaveTable(); });
    QVERIFY(spy.connectTo(QStringLiteral("VeskPluginLoader.VideoVoip"), QStringLiteral("p2p_init_connection")));
    world.call(world.bob, "alice", "voip");
    QTRY_COMPARE(world.sent("bob").size(), 1);
    const QString key = world.sent("bob").constFirst().attribute("i");
    QTRY_VERIFY(world.window("bob"));
    QWidget *asked = world.window("bob");
    const QString keys = QStringLiteral("ck='AAAAAAAAAAAAAAAAAAAAAA==' iv='AAAAAAAAAAAAAAA=' ks='16'");
    world.inject(
        "alice", "bob",
        QStringLiteral("<query xmlns='p2p'><dc i='31' n='vv' mi='%1' k='1' s='1' v='2' %2/></query>").arg(key, keys));
    world.inject(
        "alice", "bob",
        QStringLiteral("<query xmlns='p2p'><dcng i='32' n='vv' mi='%1' k='6' s='1' v='2' %2/></query>").arg(key, keys));
    // A probe after them is answered: by then both were heard.
    world.inject("alice", "bob", QStringLiteral("<query xmlns='video'><vid s='1' v='1' k='2'/></query>"));
    QTRY_COMPARE(world.sent("alice").size(), 1);
    QCOMPARE(world.sent("alice").constFirst().kind, QStringLiteral("vid"));
    QVERIFY(spy.log->isEmpty());
    for (const VeskdElement &stanza : vesk_constRange(world.net.server().received(QStringLiteral("iq"), world.connectionOf("alice"))))
        QVERIFY2(!isNegotiation(stanza), stanza.toXml().constData());
    QVERIFY(world.audio->recorders.isEmpty());
    QVERIFY(shown(asked, "AskForAcceptationFrame"));
    QCOMPARE(vesk_chatStatus(asked), QStringLiteral("waiting for acceptation"));

    vesk_pressInChatWindow(asked, "AskForAcceptationAccept");
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("alice")), QStringLiteral("connected"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asked), QStringLiteral("connected"), 20000);
    QVERIFY(!spy.log->isEmpty());
}

void TestVideoVoip::accountDisabledDuringARequest_data()
{
    QTest::addColumn<bool>("callerGoes"); // else the asked side's account goes
    QTest::addColumn<bool>("connecting"); // the asked side accepted before
    QTest::addColumn<QString>("then"); // a button pressed, "close", or "wait" for the attempts

    QTest::newRow("asked, then Accept") << false << false << "AskForAcceptationAccept";
    QTest::newRow("asked, then Cancel") << false << false << "AskForAcceptationCancel";
    QTest::newRow("asked, then closed") << false << false << "close";
    QTest::newRow("waiting, then Cancel") << true << false << "WaitingForAcceptationCancel";
    QTest::newRow("waiting, then closed") << true << false << "close";
    QTest::newRow("connecting, attempts go on") << true << true << "wait";
    QTest::newRow("accepted, then closed") << false << true << "close";
}

// alice calls bob; one side's account is disabled mid-request. Its window says the call
// ended and offers nothing to press; whatever then happens (a button, the window closed,
// the attempt's own steps) writes nothing through the account that went.
void TestVideoVoip::accountDisabledDuringARequest()
{
    QFETCH(bool, callerGoes);
    QFETCH(bool, connecting);
    QFETCH(QString, then);
    World world;
    QVERIFY(world.start());
    if (connecting)
        world.net.server().options().filter = [](VeskdElement &stanza) { return !isNegotiation(stanza); };
    auto clear = qScopeGuard([&] { world.net.server().options().filter = nullptr; });
    world.call(world.alice, "bob", "video");
    QTRY_VERIFY(world.window("alice") && world.window("bob"));
    QWidget *caller = world.window("bob");
    QWidget *asked = world.window("alice");
    if (connecting) {
        vesk_pressInChatWindow(asked, "AskForAcceptationAccept");
        QTRY_COMPARE(vesk_chatStatus(caller), QStringLiteral("connecting 2/7"));
    }
    VeskAccountConnection *&going = callerGoes ? world.alice : world.bob;
    QWidget *window = callerGoes ? caller : asked;
    const char *peer = callerGoes ? "bob" : "alice";
    const int camerasBefore = camerasHandedOut;
    world.net.disable(going);
    going = nullptr;

    QCOMPARE(vesk_chatStatus(window), QStringLiteral("call ended"));
    for (const char *frame : {"AskForAcceptationFrame", "WaitingForAcceptationFrame", "ConnectingFrame"})
        QVERIFY2(!shown(window, frame), frame);
    if (then == QLatin1String("close")) {
        window->close();
        QTRY_VERIFY(!world.window(peer));
    } else if (then == QLatin1String("wait")) {
        // The attempt's methods would each have timed out and the next begun by now.
        QTest::qWait(VeskTimeScale::interval(60000));
        QCOMPARE(vesk_chatStatus(window), QStringLiteral("call ended"));
    } else {
        vesk_pressInChatWindow(window, qPrintable(then));
        QCOMPARE(vesk_chatStatus(window), QStringLiteral("call ended"));
        QVERIFY(world.window(peer));
    }
    QCOMPARE(camerasHandedOut, camerasBefore);
    if (world.window(peer)) {
        world.window(peer)->close();
        QTRY_VERIFY(!world.window(peer));
    }
}

// A version check of an account that goes ends with it: no box comes when its time is up.
void TestVideoVoip::versionCheckEndsWithItsAccount()
{
    World world;
    QVERIFY(world.start(0));
    world.modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    world.call(world.alice, "bob", "video", World::ScaledVersionWait);
    world.net.disable(world.alice);
    world.alice = nullptr;
    QTest::qWait(VeskTimeScale::interval(5000) * 2); // nothing to wait for: no box may come
    QVERIFY(world.modals.seen.isEmpty());
}

void TestVideoVoip::answersOfTheAskedSide_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer"); // the step bob sends; empty: nothing
    QTest::addColumn<QString>("askerStatus");
    QTest::newRow("refuse") << "AskForAcceptationCancel"
                            << "3"
                            << "connection refused";
    QTest::newRow("ignore") << "AskForAcceptationIgnore" << QString() << "waiting for acceptation";
}

// The asked side refuses (s="3": the asker reads "connection refused") or ignores (nothing
// is sent); either way its window closes.
void TestVideoVoip::answersOfTheAskedSide()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QString, askerStatus);
    World world;
    QVERIFY(world.start());
    world.call(world.alice, "bob", "voip");
    QTRY_VERIFY(world.window("alice"));
    vesk_pressInChatWindow(world.window("alice"), qPrintable(button));
    QTRY_VERIFY(!world.window("alice"));
    if (!answer.isEmpty()) {
        QTRY_COMPARE(world.sent("bob").size(), 1);
        QCOMPARE(world.sent("bob").constFirst().attribute("s"), answer);
        QTRY_COMPARE(vesk_chatStatus(world.window("bob")), askerStatus);
        QVERIFY(!shown(world.window("bob"), "WaitingForAcceptationFrame"));
    } else {
        // Something bob sends later tells when his click would have been heard.
        world.net.plugin()->requestUserVersion(world.bob, world.id("alice"), QString());
        QTRY_VERIFY(world.net.server().log(world.connectionOf("bob")).size() > 0
                    && world.net.server()
                           .received(QStringLiteral("iq"), world.connectionOf("bob"))
                           .last()
                           .toXml()
                           .contains("jabber:iq:info"));
        QVERIFY(world.sent("bob").isEmpty());
        QCOMPARE(vesk_chatStatus(world.window("bob")), askerStatus);
    }
}

// Closing the waiting window sends s="4", which closes the asked side's window.
void TestVideoVoip::closingTheWaitingWindowCancels()
{
    World world;
    QVERIFY(world.start());
    world.call(world.alice, "bob", "voip");
    QTRY_VERIFY(world.window("alice") && world.window("bob"));
    world.window("bob")->close();
    QTRY_VERIFY(!world.window("alice"));
    const QList<Sent> sent = world.sent("alice");
    QCOMPARE(sent.last().attribute("s"), QStringLiteral("4"));
    QVERIFY(!sent.last().attributes.contains(QStringLiteral("v")));
}

// While the attempt runs (every negotiation element dropped), "Cancel" aborts it: the
// window goes and nothing of the attempt reaches the plug-in after.
void TestVideoVoip::connectingCancelAbortsTheAttempt()
{
    World world;
    QVERIFY(world.start());
    world.net.server().options().filter = [](VeskdElement &stanza) { return !isNegotiation(stanza); };
    world.call(world.alice, "bob", "voip");
    QTRY_VERIFY(world.window("alice"));
    vesk_pressInChatWindow(world.window("alice"), "AskForAcceptationAccept");
    QWidget *asking = world.window("bob");
    QTRY_VERIFY(shown(asking, "ConnectingFrame"));
    // The first attempt: the status counts it as the second step of seven, as the bar does.
    QTRY_COMPARE(vesk_chatStatus(asking), QStringLiteral("connecting 2/7"));
    vesk_pressInChatWindow(asking, "ConnectingCancel");
    QTRY_VERIFY(!world.window("bob"));
    // The attempt's own clock would have moved on by now.
    QTest::qWait(VeskTimeScale::interval(20000));
    QVERIFY(!world.window("bob"));
    world.net.server().options().filter = nullptr;
}

// With automatic acceptance on, a roster contact's request connects without a click; a
// stranger's is refused before any window or camera.
void TestVideoVoip::rosterAcceptedStrangerRefused()
{
    World world;
    QVERIFY(world.start());
    setGlobalCheck("VideoVoip_accept", true);
    auto restore = qScopeGuard([] { setGlobalCheck("VideoVoip_accept", false); });
    world.call(world.alice, "bob", "voip");
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("alice")), QStringLiteral("connected"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("bob")), QStringLiteral("connected"), 20000);

    camerasHandedOut = 0;
    world.inject("bob", "eve",
                 QStringLiteral("<query xmlns='p2p'><vv s='1' v='1' video='1' voip='1' i='55'/></query>"));
    QTRY_COMPARE(world.sent("bob").size(), 2);
    const Sent refusal = world.sent("bob").constLast();
    QCOMPARE(refusal.attribute("s"), QStringLiteral("3"));
    QCOMPARE(refusal.attribute("i"), QStringLiteral("55"));
    QVERIFY(!world.window("eve"));
    QCOMPARE(camerasHandedOut, 0);
}

// Two of our clients with the older voice request ("vs", version 14) find each other's
// request and connect.
void TestVideoVoip::olderVoiceRequestConnects()
{
    World world;
    QVERIFY(world.start(14));
    world.call(world.alice, "bob", "voip");
    QTRY_VERIFY(world.window("alice"));
    vesk_pressInChatWindow(world.window("alice"), "AskForAcceptationAccept");
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("bob")), QStringLiteral("connected"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("alice")), QStringLiteral("connected"), 20000);
    QVERIFY(!shown(world.window("bob"), "PauseVideo"));
}

// eve learns the key of alice's request to bob: her answer and her offer change nothing.
void TestVideoVoip::thirdAccountChangesNothing()
{
    World world;
    QVERIFY(world.start());
    world.call(world.alice, "bob", "voip");
    QTRY_COMPARE(world.sent("alice").size(), 1);
    const QString key = world.sent("alice").constFirst().attribute("i");
    QTRY_VERIFY(world.window("bob") && world.window("alice"));
    world.inject("alice", "eve", QStringLiteral("<query xmlns='p2p'><vv s='2' v='1' k='1' i='%1'/></query>").arg(key));
    world.inject("alice", "eve",
                 QStringLiteral("<query xmlns='p2p'><dcng i='77' n='vv' mi='%1' k='6' s='1' v='2' "
                                "ck='AAAAAAAAAAAAAAAAAAAAAA==' iv='AAAAAAAAAAAAAAA=' ks='16'/></query>")
                     .arg(key));
    world.inject("alice", "eve", QStringLiteral("<query xmlns='p2p'><vv s='4' i='%1'/></query>").arg(key));
    // bob's own refusal comes after them and is heard.
    vesk_pressInChatWindow(world.window("alice"), "AskForAcceptationCancel");
    QTRY_COMPARE(vesk_chatStatus(world.window("bob")), QStringLiteral("connection refused"));
    QVERIFY(!shown(world.window("bob"), "ConnectingFrame"));
    QCOMPARE(world.sent("alice").size(), 1);
}

// An older client's probe is answered at once and opens nothing.
void TestVideoVoip::probeIsAnsweredAtOnce()
{
    World world;
    QVERIFY(world.start());
    world.inject("bob", "alice", QStringLiteral("<query xmlns='video'><vid s='1' v='1' k='2'/></query>"));
    QTRY_COMPARE(world.sent("bob").size(), 1);
    const Sent answer = world.sent("bob").constFirst();
    QCOMPARE(answer.kind, QStringLiteral("vid"));
    QCOMPARE(answer.attribute("k"), QStringLiteral("2"));
    QCOMPARE(answer.attribute("s"), QStringLiteral("2"));
    QCOMPARE(answer.attribute("v"), QStringLiteral("1"));
    QVERIFY(!world.window("alice"));
}

// Requests as they come from the wire: an older voice request is keyed by its sender even
// when it carries a key, so the sender's cancel without one reaches it; a kind the plug-in
// does not handle and a step that asks nothing make no window.
void TestVideoVoip::requestsFromTheWire()
{
    World world;
    QVERIFY(world.start());
    world.inject("bob", "alice", QStringLiteral("<query xmlns='p2p'><vs s='1' v='1' k='1' i='5'/></query>"));
    QTRY_VERIFY(world.window("alice"));
    QVERIFY(shown(world.window("alice"), "AskForAcceptationFrame"));
    QVERIFY(!shown(world.window("alice"), "PauseVideo"));
    world.inject("bob", "alice", QStringLiteral("<query xmlns='p2p'><vs s='4'/></query>"));
    QTRY_VERIFY(!world.window("alice"));

    world.inject("bob", "alice", QStringLiteral("<query xmlns='p2p'><vx s='1' v='1' i='6'/></query>"));
    world.inject("bob", "alice", QStringLiteral("<query xmlns='p2p'><vv s='2' v='1' k='1' i='7'/></query>"));
    // A probe after them is answered: by then both were heard.
    world.inject("bob", "alice", QStringLiteral("<query xmlns='video'><vid s='1' v='1' k='2'/></query>"));
    QTRY_COMPARE(world.sent("bob").size(), 1);
    QCOMPARE(world.sent("bob").constFirst().attribute("k"), QStringLiteral("2"));
    QVERIFY(!world.window("alice"));
}

// With every attempt failing, the bar ends full at the sixth attempt, as the status line
// counts; then the failure is shown.
void TestVideoVoip::progressReachesItsEnd()
{
    VeskTimeScale::setFactor(0.02);
    World world;
    QVERIFY(world.start());
    world.net.server().options().filter = [](VeskdElement &stanza) { return !isNegotiation(stanza); };
    world.call(world.alice, "bob", "voip");
    QTRY_VERIFY(world.window("alice"));
    vesk_pressInChatWindow(world.window("alice"), "AskForAcceptationAccept");
    QWidget *asking = world.window("bob");
    auto *bar = part<QProgressBar>(asking, "ConnectingProgress");
    QVERIFY(bar);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asking), QStringLiteral("connecting 6/7"), 60000);
    QCOMPARE(bar->maximum(), 7);
    QCOMPARE(bar->value(), 6);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(asking), QStringLiteral("connecting failed:("), 60000);
    QCOMPARE(bar->value(), bar->maximum());
    world.net.server().options().filter = nullptr;
}

// Unloading the plug-in during a call closes both windows and stops every engine before
// the library goes.
void TestVideoVoip::unloadDuringACall()
{
    World world;
    QVERIFY(world.start());
    world.call(world.alice, "bob", "video");
    QTRY_VERIFY(world.window("alice"));
    vesk_pressInChatWindow(world.window("alice"), "AskForAcceptationAccept");
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("bob")), QStringLiteral("connected"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(vesk_chatStatus(world.window("alice")), QStringLiteral("connected"), 20000);
    world.chat->unload();
    QVERIFY(!world.window("alice") && !world.window("bob"));
    for (const auto &recorder : qAsConst(world.audio->recorders))
        QVERIFY(!recorder->framer || recorder->stopped);
    for (const auto &player : qAsConst(world.audio->players))
        QVERIFY(player->destroyed || player->stopped || !player->started);
    QTRY_COMPARE(VeskPluginLoader::heldLoads(QStringLiteral(VESK_VIDEOVOIP_PLUGIN)), 0);
}

void TestVideoVoip::mainWindowMenuEntries()
{
    World world;
    QVERIFY(world.gui);
    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*world.gui));
    QVERIFY(window);
    QVERIFY(world.start());
    auto *chat = window->findChild<QMenu *>(QStringLiteral("MainWindow_MenuChat"));
    QVERIFY(chat);
    auto entry = [&](const char *text) -> QAction * {
        for (QAction *action : vesk_constRange(chat->actions())) {
            if (action->text() == QLatin1String(text))
                return action;
        }
        return nullptr;
    };

    // Each entry asks for a contact, then sends its own request.
    const struct
    {
        const char *text;
        QString request;
    } rows[] = {
        {"New video chat", QStringLiteral("s=1 v=1 video=1 voip=1")},
        {"New voip chat", QStringLiteral("s=1 v=1 voip=1")},
    };
    int sent = 0;
    for (const auto &row : rows) {
        QAction *action = entry(row.text);
        QVERIFY2(action, row.text);
        action->trigger();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<QDialog *>([] {
                         for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
                             if (top->objectName() == QLatin1String("BuddySelectDialog") && top->isVisible())
                                 return top;
                         }
                         return static_cast<QWidget *>(nullptr);
                     }())));
        auto *accounts = dialog->findChild<QComboBox *>();
        const int alice = accounts->findData(QVariant::fromValue<void *>(world.alice));
        QVERIFY(alice >= 0);
        accounts->setCurrentIndex(alice);
        auto *contact = dialog->findChild<QLineEdit *>();
        contact->setText(world.id("bob"));
        World::checkingVersion(World::WholeVersionWait, [&] { emit contact->returnPressed(); });
        auto requests = [&] {
            QList<Sent> out;
            for (const Sent &element : vesk_constRange(world.sent("alice"))) {
                if (element.attribute("s") == QLatin1String("1"))
                    out << element;
            }
            return out;
        };
        // The request follows the answer and the window it opens, slow to build under load.
        QTRY_COMPARE_WITH_TIMEOUT(requests().size(), sent + 1, 20000);
        const Sent request = requests().at(sent++);
        QCOMPARE(request.kind, QStringLiteral("vv"));
        QStringList attributes;
        for (auto it = request.attributes.constBegin(); it != request.attributes.constEnd(); ++it) {
            // The session number differs each time.
            if (it.key() != QLatin1String("i"))
                attributes << it.key() + QLatin1Char('=') + it.value();
        }
        attributes.sort();
        QCOMPARE(attributes.join(QLatin1Char(' ')), row.request);
        // The waiting window closed cancels the request on both sides.
        QTRY_VERIFY(world.window("bob") && world.window("alice"));
        world.window("bob")->close();
        QTRY_VERIFY(!world.window("alice"));
    }

    // The plug-in going takes both entries with it.
    world.chat.reset();
    QVERIFY(!entry("New video chat"));
    QVERIFY(!entry("New voip chat"));
}

VESK_TEST_MAIN(TestVideoVoip)
#include "tst_videovoip.moc"
