/*
 * Runs VeskVideoVoipEngine end to end between two Sides. Each Side bundles a connection record, a
 * window made by a registered plug-in, a video surface and the engine, and connectPair joins two
 * Sides over a loopback TCP pair of VeskP2PTcpTransmission. init installs the plug-in into the
 * plug-in manager, a VeskBusRecorder whose log of widget-attribute calls checked() reads, a fake
 * audio backend and test-pattern cameras; cleanup tears them down. RecordingEmiter turns each
 * emitter callback into a string, so tests assert the order and content of GUI events and close
 * reports. Time-scale factors below 1 make ticks and timeouts pass quickly.
 */
#include "vesktest.h"

#include "voicetone.h"

#include "veskbusrecorder.h"
#include "veskfakeaudiobackend.h"
#include "veskloopbacktcppair.h"
#include "veskprofilefixture.h"
#include "vesktestpatternfinder.h"

#include "veskaudio.h"
#include "veskaudioframer.h"
#include "veskp2ptransmissions.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "vesksignalemiter.h"
#include "vesktimescale.h"
#include "veskuiplugin.h"
#include "veskvideoengine.h"
#include "veskvideosurface.h"
#include "veskvideovoipengine.h"
#include "veskvoipengine.h"

#include <QPointer>
#include <QtEndian>

#include <memory>

namespace {

// Name shared by the plug-in window and every surface; surfaces are removed under the same name.
const QString Window = QStringLiteral("Transmission");

// Supplies only the plug-in's descriptive strings; load() and createGui() come from VeskUIPlugin.
class VideoVoip : public VeskUIPlugin
{
public:
    QString name() const override { return QStringLiteral("VideoVoip"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 1; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
};

// Each callback appends one line, so calls keeps the order of the engine's reports; "closed <peer>
// state <n>" captures info->state at the moment the report arrives.
class RecordingEmiter : public VeskSignalEmiter
{
public:
    void emitSignal(const QString &name, QList<VeskArg>) override { calls.append("signal " + name); }
    void guiEvent(VeskP2PSingleConnectionInfo *info, QString widget) override
    {
        calls.append(QStringLiteral("gui %1 %2").arg(who(info), widget));
    }
    void transmissionClosed(VeskP2PSingleConnectionInfo *info) override
    {
        calls.append(QStringLiteral("closed %1 state %2").arg(who(info)).arg(info->state));
    }
    void guiClosed(VeskP2PSingleConnectionInfo *info) override { calls.append("window closed " + who(info)); }

    // Peer id of the record, or "none" for a null record.
    QString who(VeskP2PSingleConnectionInfo *info) const { return info ? info->peerId : QStringLiteral("none"); }

    QStringList calls;
};

// Eight zero bytes lead, then each value as four little-endian bytes; packets built here go
// straight to send() and receiveData(), with the kind word at offset 8.
QByteArray words(std::initializer_list<qint32> values)
{
    QByteArray bytes(8, '\0');
    for (qint32 value : values) {
        char word[4];
        qToLittleEndian<qint32>(value, word);
        bytes.append(word, 4);
    }
    return bytes;
}

// One side of a call: its record, window, surface and engine.
struct Side
{
    // The engine is built on this record and then stored in it; the plug-in makes the window with
    // the engine as receiver, the engine is given that window, and the surface is registered with
    // the engine as its receiver.
    Side(const QString &peer, int media, VeskSignalEmiter *emiter, VeskUIPlugin *plugin)
    {
        info.peerId = peer;
        info.authNumber = QStringLiteral("4321");
        info.authId = QStringLiteral("alice");
        info.state = VeskP2PSingleConnectionInfo::Established;
        engine = new VeskVideoVoipEngine(emiter, &info, media);
        info.engine = engine;
        info.gui = plugin->createGui(Window, engine);
        engine->setGui(info.gui);
        surface.reset(VeskVideoSurface::addSurface(nullptr, Window, engine));
        surface->resize(352, 288);
    }
    ~Side()
    {
        // Surface first, then engine; engine is a QPointer, so if the engine has already deleted
        // itself this deletes null, which does nothing.
        VeskVideoSurface::removeSurface(Window, engine);
        delete engine.data();
        // Owned by the engine once started; deleting it twice is harmless through the pointer.
        delete transmission.data();
    }

    VeskP2PSingleConnectionInfo info;
    // QPointer so a test can see the engine destroy itself (!a.engine) and the destructor never
    // deletes it twice.
    QPointer<VeskVideoVoipEngine> engine;
    std::unique_ptr<VeskVideoSurface> surface;
    // Also a QPointer: it becomes null once the transmission is deleted, which the tests wait for.
    QPointer<VeskP2PTcpTransmission> transmission;
};

} // namespace

class TestVideoVoipEngine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VeskProfileFixture> m_profile;
    VideoVoip *m_plugin = nullptr;
    VeskBusRecorder *m_gui = nullptr;
    VeskFakeAudioBackend *m_audio = nullptr;
    RecordingEmiter m_emiter;
    // Kept for the whole test so both sockets stay alive; cleanup resets it first.
    std::unique_ptr<VeskLoopbackTcpPair> m_pair;

    // Connects a transmission pair; B asked to connect.
    void connectPair(Side &a, Side &b)
    {
        // A fresh loopback pair for each call; B runs on the accepted socket, A on the client one.
        m_pair = std::make_unique<VeskLoopbackTcpPair>();
        QVERIFY(m_pair->accepted);
        // B's record says it asked to connect before its transmission is initialised.
        b.info.connectRequested = true;
        a.transmission = new VeskP2PTcpTransmission;
        b.transmission = new VeskP2PTcpTransmission;
        // The spies exist before init, so a connected signal emitted during init is not missed.
        QSignalSpy aUp(a.transmission.data(), &VeskP2PTransmission::connected);
        QSignalSpy bUp(b.transmission.data(), &VeskP2PTransmission::connected);
        b.transmission->init(m_pair->accepted, nullptr, nullptr, &b.info);
        a.transmission->init(m_pair->client, nullptr, nullptr, &a.info);
        QTRY_COMPARE(aUp.count(), 1);
        QTRY_COMPARE(bUp.count(), 1);
    }

    // The last "checked" value the engine set on a widget of its window; null when none.
    QVariant checked(Side &side, const QString &widget)
    {
        // Scans the whole log so the latest matching call wins; with no match the QVariant stays
        // invalid, which compares unequal to QVariant(false).
        QVariant value;
        for (const VeskBusRecorder::Call &call : qAsConst(*m_gui->log)) {
            // Matches six-argument calls by widget name, receiver and the Checked attribute; the
            // engine is compared through its VeskGuiEventsReceiver base, whose address may differ
            // from the engine's own.
            if (call.args.size() == 6 && call.args.at(2).toString() == widget
                && call.args.at(3).toPointer() == static_cast<VeskGuiEventsReceiver *>(side.engine.data())
                && call.args.at(4).toInt() == VeskGuiWidgetAttribute::Checked)
                value = call.args.at(5).toBool();
        }
        return value;
    }

private slots:
    void init()
    {
        m_profile = std::make_unique<VeskProfileFixture>();
        m_plugin = new VideoVoip;
        m_gui = new VeskBusRecorder(QStringLiteral("__VeskPluginGui"));
        VeskPluginManager::getInstance()->d->pluginsById.insert(m_plugin->getPluginId(), m_plugin);
        m_gui->enterTable();
        m_gui->signalRegister(
            QStringLiteral("plugin_gui_changed_widget_value"),
            {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::Pointer, VeskArg::Undefined});
        QVERIFY(m_plugin->load());
        QVERIFY(m_gui->connectTo(m_plugin->getPluginId(), QStringLiteral("gui_plugin_set_widget_attribute")));
        m_audio = new VeskFakeAudioBackend;
        // The fake backend's recorders and players are what the tests feed and read.
        VeskAudio::setBackend(m_audio);
        VeskCameraFactory::setFinderFactory([] { return new VeskTestPatternFinder; });
        VeskTimeScale::setFactor(1);
        // m_emiter outlives each test, so its calls are cleared here.
        m_emiter.calls.clear();
    }
    void cleanup()
    {
        // The loopback pair goes first, then the plug-in manager, the recorder and the plug-in,
        // and the profile last.
        m_pair.reset();
        VeskCameraFactory::setFinderFactory({});
        VeskTimeScale::setFactor(1);
        delete VeskPluginManager::instance;
        delete m_gui;
        delete m_plugin;
        m_profile.reset();
    }

    void videoAndVoiceCallRunsAndEndsInOrder()
    {
        Side a("alice", 3, &m_emiter, m_plugin), b("bob", 3, &m_emiter, m_plugin);
        connectPair(a, b);
        // The tick runs scaled: a tenth of a second.
        VeskTimeScale::setFactor(0.1);
        // Both engines start on their connected transmissions, and a reports running at once.
        a.engine->start(a.transmission);
        b.engine->start(b.transmission);
        QVERIFY(a.engine->isRunning());

        // Each side's word starts the other's camera at 176 x 144, 15 fps, quality 60.
        QTRY_VERIFY(b.engine->video()->camera() && a.engine->video()->camera());
        QCOMPARE(b.engine->video()->camera()->getNeededDimensions(), QSize(176, 144));
        QCOMPARE(b.engine->video()->quality(), 60);
        // Each side shows at least two of the peer's frames, at the peer's 176 x 144.
        QTRY_VERIFY(a.engine->video()->framesShown() >= 2 && b.engine->video()->framesShown() >= 2);
        QCOMPARE(a.engine->video()->peerSize(), QSize(176, 144));

        // A 1 kHz tone recorded on A plays on B through Speex wideband at level 5.
        QCOMPARE(a.engine->voice()->encoderCodec(), 7);
        QCOMPARE(a.engine->voice()->level(), 5);
        // The first recorder the fake backend made, which must run at 16000 Hz.
        const auto recorder = m_audio->recorders.first();
        QCOMPARE(recorder->rate, 16000);
        // Recorded buffers keep coming: under a tick's congestion some are not sent.
        int recorded = 0;
        const auto record = [&] {
            // bufferBytes / 2 samples of 16-bit audio per buffer; the offset recorded * samples
            // continues the tone across buffers, so the third buffer starts at sample 2 * samples.
            const int samples = recorder->bufferBytes / 2;
            const QByteArray tone = toneBytes(1000, 16000, samples, recorded++ * samples);
            recorder->framer->append(tone.constData(), tone.size());
        };
        // Each retry records one buffer; retries stop once B decodes codec 7 and its latest player
        // holds at least three buffers' worth of bytes.
        QTRY_VERIFY((record(),
                     b.engine->voice()->decoderCodec() == 7 && !m_audio->players.isEmpty()
                         && m_audio->players.last()->written.size() >= 3 * recorder->bufferBytes));
        const auto *played = reinterpret_cast<const qint16 *>(m_audio->players.last()->written.constData());
        // Skips the first 1600 samples and examines the next 1600, a tenth of a second each at 16
        // kHz; the strongest frequency must be exactly 1000 Hz.
        QCOMPARE(dominant(played + 1600, 1600, 16000), 1000.0);

        // Ticks adapt the video: with little in flight the rate goes up.
        QTRY_VERIFY(a.engine->video()->fps() > 15);

        // A larger surface lets the peer grow: kind 11 with the surface's size.
        a.engine->guiValueChanged(Window, "VideoSurface", VeskArg(QStringList {"352", "288"}));
        QTRY_COMPARE(b.engine->video()->maxSize(), QSize(352, 288));
        // "Pause" checks both buttons and stops camera and recorder; unchecking resumes both.
        a.engine->guiValueChanged(Window, "Pause", VeskArg(true));
        QCOMPARE(checked(a, "PauseVideo"), QVariant(true));
        QCOMPARE(checked(a, "PauseVoip"), QVariant(true));
        QVERIFY(!a.engine->video()->camera()->isStarted());
        a.engine->guiValueChanged(Window, "Pause", VeskArg(false));
        QCOMPARE(checked(a, "PauseVideo"), QVariant(false));
        QCOMPARE(checked(a, "PauseVoip"), QVariant(false));
        QVERIFY(a.engine->video()->camera()->isStarted());

        // Closing the window: the close packet ends both sides; each finishes after its engines.
        a.engine->stop();
        QCOMPARE(a.info.state, int(VeskP2PSingleConnectionInfo::Closing));
        QTRY_COMPARE(m_emiter.calls.filter("closed").size(), 2);
        QVERIFY(m_emiter.calls.contains("closed alice state 7"));
        QVERIFY(m_emiter.calls.contains("closed bob state 6"));
        // The closing side's engine goes by itself, the other stays with its window.
        QTRY_VERIFY(!a.engine);
        QVERIFY(b.engine);
        // B's engine keeps its window but has released its video and voice engines; its
        // transmission is deleted as well.
        QVERIFY(!b.engine->video() && !b.engine->voice());
        QTRY_VERIFY(!b.transmission);
    }

    void voiceOnlyCallShowsPeerVideoButAsksBeforeTheCamera()
    {
        Side a("alice", 3, &m_emiter, m_plugin), b("bob", 2, &m_emiter, m_plugin);
        connectPair(a, b);
        // Before the session the window's buttons go to the plug-in.
        b.engine->guiValueChanged(Window, "Accept", VeskArg(true));
        QCOMPARE(m_emiter.calls, QStringList() << "gui bob Accept");

        // A frame of a video call reaches a voice-only engine before any kind 1: dropped.
        b.engine->start(b.transmission);
        // B starts with media 2, and starting checks PauseVideo.
        QCOMPARE(checked(b, "PauseVideo"), QVariant(true));
        // Length 32 counts the eight words after kind and length, the last two being the frame's
        // eight data bytes.
        QByteArray early = words({2, 32, int(176 | 144 << 16), 1 | 60 << 16, 0, 0, 0, 8, 0, 0});
        b.engine->receiveData(early);
        // The frame comes before any start word from the peer, so no peer size is taken.
        QCOMPARE(b.engine->video()->peerSize(), QSize(-1, -1));

        a.engine->start(a.transmission);
        // The peer's pictures show; our camera waits and the button stays checked.
        QTRY_VERIFY(b.engine->video()->framesShown() >= 2);
        QVERIFY(b.engine->media() & VeskVideoVoipEngine::VideoMedia);
        // Our camera stays off while PauseVideo is checked, so A shows nothing.
        QVERIFY(!b.engine->video()->camera());
        QCOMPARE(checked(b, "PauseVideo"), QVariant(true));
        QVERIFY(!a.engine->video()->framesShown());

        // The user lets our video out.
        b.engine->guiValueChanged(Window, "PauseVideo", VeskArg(false));
        QCOMPARE(checked(b, "Pause"), QVariant(false));
        QVERIFY(b.engine->video()->camera());
        QVERIFY(b.engine->video()->camera()->isStarted());
        QTRY_VERIFY(a.engine->video()->framesShown() >= 1);
        // Pausing stops the camera; the peer's pictures keep coming.
        b.engine->guiValueChanged(Window, "PauseVideo", VeskArg(true));
        QVERIFY(!b.engine->video()->camera()->isStarted());
        // Count taken before waiting; the peer's frames must keep raising it.
        const int shown = b.engine->video()->framesShown();
        QTRY_VERIFY(b.engine->video()->framesShown() > shown);
        b.engine->stop();
        QTRY_COMPARE(m_emiter.calls.filter("closed").size(), 2);
    }

    void packetsFromBeforeStartComeFirstInOrder()
    {
        Side a("alice", 1, &m_emiter, m_plugin), b("bob", 1, &m_emiter, m_plugin);
        connectPair(a, b);
        QByteArray allow1 = words({11, 8, 320, 240}), allow2 = words({11, 8, 640, 480});
        // A sends two allowances before B's engine starts; sentData confirms both left A.
        a.transmission->send(allow1);
        a.transmission->send(allow2);
        QSignalSpy sent(a.transmission.data(), &VeskP2PTransmission::sentData);
        QTRY_COMPARE(sent.count(), 2);
        // qWait(0) lets pending events run before B's engine starts.
        QTest::qWait(0);
        b.engine->start(b.transmission);
        // Session start set the allowance to 176 x 144; the held packets came after, in order.
        QCOMPARE(b.engine->video()->maxSize(), QSize(640, 480));
        b.engine->stop();
        // Only bob's close report appears, because A's engine never started.
        QTRY_COMPARE(m_emiter.calls, QStringList() << "closed bob state 7");
    }

    void congestionIsSampledEachTick_data()
    {
        // Four packets in flight count as room to improve; five make the tick reduce.
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<int>("direction");
        QTest::newRow("four improve") << 4 << 1;
        QTest::newRow("five reduce") << 5 << -1;
    }
    void congestionIsSampledEachTick()
    {
        QFETCH(int, inFlight);
        QFETCH(int, direction);
        VeskP2PSingleConnectionInfo info;
        VeskVideoVoipEngine engine(&m_emiter, &info, 3);
        engine.video()->startLocalVideo();
        // Congestion starts opposite to the expected direction, so timeout() must change it.
        engine.voice()->setCongestion(-direction);
        // The video engine's kind 1 is one of them.
        QCOMPARE(engine.packetsInFlight(), 1);
        // Adds inFlight - 1 eight-byte packets on top of the kind 1; "four improve" ends with 4 in
        // flight.
        for (int i = 1; i < inFlight; ++i) {
            QByteArray packet(8, '\0');
            engine.send(packet, 0);
        }
        // One tick samples the count. 4 sets congestion to +1 and raises fps from 15 to 17; 5 sets
        // it to -1 and reduces the target from 176 x 144 to 128 x 96 while fps stays 15.
        engine.timeout();
        QCOMPARE(engine.voice()->congestion(), direction);
        if (direction > 0) {
            QCOMPARE(engine.video()->fps(), 17);
        } else {
            QCOMPARE(engine.video()->fps(), 15);
            QCOMPARE(engine.video()->target(), QSize(128, 96));
        }
        // Confirmations bring the count down.
        engine.sentData();
        QCOMPARE(engine.packetsInFlight(), inFlight - 1);
        engine.stop();
        // stop() leads to exactly one emitter call, its close report.
        QTRY_COMPARE(m_emiter.calls.size(), 1);
    }

    void silentPeerIsGivenUp()
    {
        Side a("alice", 2, &m_emiter, m_plugin), b("bob", 2, &m_emiter, m_plugin);
        connectPair(a, b);
        a.engine->start(a.transmission);
        // B's side no longer reads: the close packet gets no answer.
        m_pair->accepted->disconnect(b.transmission);
        // Factor 0.01 makes the wait for an answer run out quickly.
        VeskTimeScale::setFactor(0.01);
        a.engine->stop();
        // Only alice's close report arrives, after which A's engine deletes itself.
        QTRY_COMPARE(m_emiter.calls, QStringList() << "closed alice state 7");
        QTRY_VERIFY(!a.engine);
    }
};

VESK_TEST_MAIN(TestVideoVoipEngine)
#include "tst_videovoipengine.moc"
