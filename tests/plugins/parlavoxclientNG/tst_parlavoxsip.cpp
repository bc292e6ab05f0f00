/*
 * Tests the call engine end to end against a local registrar and two far phones (bob and carol),
 * alongside its text helpers and generated tones. initTestCase builds the shared fixtures: a
 * profile, a temporary files directory, a registrar with four accounts, two far phones that play a
 * 440 Hz sine, and a 1000 Hz sine that the engine plays in file mode. Each call test makes its own
 * Window listener and engine through startEngine, usually registers it with registerAs, then
 * drives the call and polls states with the callWait timeout. The far phones and registrar persist
 * across tests, so counters such as eventCount are read before acting. QtTest runs slots in
 * declaration order, so nothingWrittenButTones inspects the profile after every other test has
 * run.
 */
#include "vesktest.h"

#include "parlavoxsip.h"
#include "parlavoxsiptext.h"
#include "parlavoxtones.h"
#include "veskfarphone.h"
#include "veskfield.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksipregistrar.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Milliseconds that every polled wait in these tests may take before failing.
constexpr int callWait = 15000;

// The call window as the engine sees it: what it was told, in order.
class Window : public ParlavoxSipListener
{
public:
    // Counts every refresh, then lets a test act at that moment through the optional hook.
    void refreshCallWindow() override
    {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    void openWindow() override { ++opened; }
    // The text is stored before the hook fires, so a hook that deletes the engine still leaves
    // this report counted; restartThenDeleteMidCall relies on that.
    void appendError(const QString &text) override
    {
        errors.append(text);
        if (onError)
            onError();
    }
    // ticking mirrors the last start or stop call, so tests can check that the timer runs only
    // during a call.
    void startCallTimer() override { ticking = true; }
    void stopCallTimer() override { ticking = false; }

    int refreshes = 0;
    int opened = 0;
    bool ticking = false;
    QStringList errors;
    // Hooks are empty by default and are only called after a check.
    std::function<void()> onRefresh;
    std::function<void()> onError;
};

// Builds a mono 16-bit PCM WAV in memory with a 44-byte header; for 8000 samples the RIFF size is
// 36 + 16000 = 16036 and the data size is 16000.
QByteArray wavOf(const QVector<qint16> &samples, int rate)
{
    QByteArray wav("RIFF");
    const auto le32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto le16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    // The RIFF size leaves out its own 8-byte tag and size: 36 more header bytes plus 2 bytes per
    // sample.
    le32(36 + samples.size() * 2);
    wav.append("WAVEfmt ");
    le32(16);
    // The first 1 is the PCM format tag and the second is one channel; byte rate is rate * 2 and
    // block align is 2 because each frame is one 16-bit sample.
    le16(1);
    le16(1);
    le32(rate);
    le32(rate * 2);
    le16(2);
    le16(16);
    wav.append("data");
    le32(samples.size() * 2);
    for (qint16 s : samples)
        le16(quint16(s));
    return wav;
}

// Writes a sine at a fixed 8000 Hz sample rate with amplitude 12000, well above the loudness
// thresholds used later; 30 seconds gives 240000 samples. Returns an empty string if opening or
// writing fails, which callers check.
QString writeSine(const QString &path, int hz, int seconds)
{
    QVector<qint16> samples;
    for (int i = 0; i < 8000 * seconds; ++i)
        samples.append(qint16(12000 * std::sin(2 * M_PI * hz * i / 8000.0)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavOf(samples, 8000)) < 0)
        return QString();
    return path;
}

// The 16-bit samples of a WAV file's data chunk (a file still being written included).
QVector<qint16> samplesOf(const QByteArray &wav)
{
    QVector<qint16> samples;
    // Chunks start after the 12-byte RIFF header: tag, size and the WAVE form type.
    int offset = 12;
    while (offset + 8 <= wav.size()) {
        const QByteArray id = wav.mid(offset, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + offset + 4);
        offset += 8;
        if (id == "data") {
            // Clamps the declared chunk end to the bytes actually present.
            const int end = int(qMin<qint64>(wav.size(), offset + qint64(size)));
            // A file still open may hold a size of 0 or more than is there.
            const int last = size == 0 ? wav.size() : end;
            // Stops one byte early, so a trailing odd byte is never read as half a sample.
            for (int i = offset; i + 1 < last; i += 2)
                samples.append(qFromLittleEndian<qint16>(wav.constData() + i));
            return samples;
        }
        // Skips a chunk that is not data; if no data chunk is found, the result is empty.
        offset += int(size);
    }
    return samples;
}

// RMS over the half-open range [from, to); an empty range gives 0, and an all-zero range gives
// exactly 0.0, which tones() compares against.
double rms(const QVector<qint16> &samples, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double(samples.at(i)) * samples.at(i);
    return to > from ? std::sqrt(sum / (to - from)) : 0;
}

// Loud samples in the file: the far end heard something.
int loudSamples(const QString &path)
{
    // An unreadable or missing file counts as silence and returns 0.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QVector<qint16> samples = samplesOf(file.readAll());
    int loud = 0;
    for (qint16 s : samples)
        loud += qAbs(int(s)) > 1000;
    return loud;
}

// Finds an even port whose odd neighbour is also free, because RTP takes the even port and RTCP
// the next one; it gives 0 after 50 failed tries.
int freeRtpPort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Clearing the low bit rounds the port down to an even number.
        int port = VeskSipRegistrar::freeUdpPort() & ~1;
        QUdpSocket rtp, rtcp;
        // Both sockets are bound only as a check; they close when they go out of scope, which
        // frees the ports again for the engine.
        if (port > 1024 && rtp.bind(QHostAddress::LocalHost, port) && rtcp.bind(QHostAddress::LocalHost, port + 1))
            return port;
    }
    return 0;
}

} // namespace

// Private slots run in the order they are declared, from the pure helpers through the live call
// tests to the final file scan.
class TestParlavoxSip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void callerNumber_data();
    void callerNumber();
    void dialable_data();
    void dialable();
    void textGuards();
    void tones();

    void missingCredentials();
    void refusedThenRegistered();
    void outgoingCall();
    void incomingCalls();
    void settingsDuringAndBetweenCalls();
    void restartThenDeleteMidCall();
    void nothingWrittenButTones();

private:
    std::unique_ptr<ParlavoxSip> startEngine(Window &window);
    bool registerAs(ParlavoxSip &engine, const QString &user, const QString &password);
    QString aliceUri(const QString &user = QStringLiteral("alice")) const;

    // Fixtures shared by all tests and torn down in cleanupTestCase.
    std::unique_ptr<VeskProfileFixture> m_profile;
    QTemporaryDir m_files;
    QString m_cacheDir;
    QString m_recordFile;
    std::unique_ptr<VeskSipRegistrar> m_registrar;
    std::unique_ptr<VeskFarPhone> m_bob;
    std::unique_ptr<VeskFarPhone> m_carol;
};

void TestParlavoxSip::initTestCase()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    QVERIFY(m_files.isValid());
    m_registrar = std::make_unique<VeskSipRegistrar>();
    m_registrar->addUser(QStringLiteral("alice"), QStringLiteral("secret-one"));
    m_registrar->addUser(QStringLiteral("alice2"), QStringLiteral("secret-two"));
    m_registrar->addUser(QStringLiteral("bob"), QStringLiteral("bobpw"));
    m_registrar->addUser(QStringLiteral("carol"), QStringLiteral("carolpw"));
    // The refusal reason contains markup, so refusedThenRegistered can check that it is escaped
    // before it reaches the window.
    m_registrar->setRefusalReason("<b>No</b>");
    QVERIFY(m_registrar->start());
    // Points the engine's registrar setting at the local registrar before any engine starts.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("parlavox_registrar"), m_registrar->address()));

    // Both far phones play the same 30-second 440 Hz file, so what the engine records can be
    // recognized as loud.
    const QString farSound = writeSine(m_files.filePath(QStringLiteral("far.wav")), 440, 30);
    QVERIFY(!farSound.isEmpty());
    m_bob = std::make_unique<VeskFarPhone>(QStringLiteral("bob"), QStringLiteral("bobpw"), m_registrar->address(),
                                           farSound);
    m_carol = std::make_unique<VeskFarPhone>(QStringLiteral("carol"), QStringLiteral("carolpw"), m_registrar->address(),
                                             farSound);
    QVERIFY(m_bob->start());
    QVERIFY(m_carol->start());
    // Tone files land in this cache directory; nothingWrittenButTones later checks that nothing
    // else does.
    m_cacheDir = m_profile->root().subdir(QStringLiteral("cache/Parlavox"));
    m_recordFile = m_files.filePath(QStringLiteral("heard.wav"));
    // said.wav is what every engine plays in file mode, and loudSamples checks that the far phone
    // hears it.
    QVERIFY(!writeSine(m_files.filePath(QStringLiteral("said.wav")), 1000, 30).isEmpty());
}

void TestParlavoxSip::cleanupTestCase()
{
    // Far phones go before the registrar they are registered with, and the profile goes last.
    m_carol.reset();
    m_bob.reset();
    m_registrar.reset();
    m_profile.reset();
}

// Each engine gets fresh SIP and RTP ports, so it does not collide with engines from earlier
// tests. It returns nullptr when startSip reports non-zero, which the tests check. The Window is
// held by raw pointer, so callers declare it before the engine, and it is destroyed after the
// engine.
std::unique_ptr<ParlavoxSip> TestParlavoxSip::startEngine(Window &window)
{
    ParlavoxSipConfig config;
    config.sipPort = VeskSipRegistrar::freeUdpPort();
    config.rtpPort = freeRtpPort();
    config.cacheDir = m_cacheDir;
    config.fileMode = true;
    config.playFile = m_files.filePath(QStringLiteral("said.wav"));
    config.recordFile = m_recordFile;
    auto engine = std::make_unique<ParlavoxSip>(&window, config);
    if (engine->startSip() != 0)
        return nullptr;
    return engine;
}

bool TestParlavoxSip::registerAs(ParlavoxSip &engine, const QString &user, const QString &password)
{
    // A non-zero result means the account was refused at once, as with an empty password;
    // acceptance is asynchronous.
    if (engine.addSipAccount(user, password) != 0)
        return false;
    // Waits for both the Connected state and the registration flag, not just one of them.
    return QTest::qWaitFor([&] { return engine.callState() == ParlavoxSip::Connected && engine.isRegistered(); },
                           callWait);
}

QString TestParlavoxSip::aliceUri(const QString &user) const
{
    return QStringLiteral("sip:%1@%2").arg(user, m_registrar->address());
}

// Cases for taking the user part from a SIP remote address; the display name, brackets, port and
// parameters are dropped.
void TestParlavoxSip::callerNumber_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("number");
    QTest::newRow("address") << "sip:bob@127.0.0.1"
                             << "bob";
    QTest::newRow("name and brackets") << "\"Bob\" <sip:+48123@host:5060>;tag=1"
                                       << "+48123";
    // An @ inside the quoted display name must not be taken as the user/host split.
    QTest::newRow("at sign in the name") << "\"a@b\" <sip:carol@host>"
                                         << "carol";
    // Without a user part, the host is returned; a non-sip scheme or empty input gives an empty
    // string.
    QTest::newRow("no user part") << "sip:host"
                                  << "host";
    QTest::newRow("no sip") << "tel:123"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestParlavoxSip::callerNumber()
{
    QFETCH(QString, remote);
    QFETCH(QString, number);
    QCOMPARE(parlavoxCallerNumber(remote), number);
}

// Accepted numbers are at most 64 characters of ASCII digits, letters, + * # . _ and -; anything
// that could add a host, parameter, header or scheme is refused.
void TestParlavoxSip::dialable_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("dialable");
    QTest::newRow("digits") << "0048221234567" << true;
    QTest::newRow("plus star hash") << "+48*12#" << true;
    QTest::newRow("name") << "bob.smith_2-x" << true;
    QTest::newRow("64") << QString(64, QLatin1Char('9')) << true;
    QTest::newRow("65") << QString(65, QLatin1Char('9')) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "bo b" << false;
    QTest::newRow("domain") << "bob@evil.example" << false;
    QTest::newRow("parameter") << "bob;transport=tcp" << false;
    QTest::newRow("header") << "bob\r\nX: 1" << false;
    QTest::newRow("uri") << "sip:bob" << false;
    // Digits outside ASCII are refused, even though they are digits.
    QTest::newRow("non-ascii digit") << QString::fromUtf8("١٢٣") << false;
}

void TestParlavoxSip::dialable()
{
    QFETCH(QString, number);
    QFETCH(bool, dialable);
    QCOMPARE(parlavoxIsDialable(number), dialable);
}

void TestParlavoxSip::textGuards()
{
    // HTML escaping covers <, >, & and the double quote.
    QCOMPARE(parlavoxReasonHtml(QStringLiteral("<b>No</b> & \"x\"")),
             QStringLiteral("&lt;b&gt;No&lt;/b&gt; &amp; &quot;x&quot;"));

    // Two-byte letters: 128 bytes hold 64 of them, 129 would split one.
    const QString polish(70, QChar(0x0142));
    // Seventy two-byte letters take 140 bytes; cutting at 128 keeps exactly 64 of them.
    QCOMPARE(parlavoxCutUtf8(polish, 128), QString(64, QChar(0x0142)).toUtf8());
    // With a leading one-byte letter, 1 + 63 * 2 = 127 bytes; one more letter would make 129, so
    // the cut ends below the limit rather than splitting a letter.
    QCOMPARE(parlavoxCutUtf8(QStringLiteral("a") + polish, 128),
             (QStringLiteral("a") + QString(63, QChar(0x0142))).toUtf8());
    QCOMPARE(parlavoxCutUtf8(QStringLiteral("short"), 128), QByteArray("short"));

    // Maps a percentage to 0..1, clamping values outside 0..100.
    QCOMPARE(parlavoxLevel(50), 0.5);
    QCOMPARE(parlavoxLevel(150), 1.0);
    QCOMPARE(parlavoxLevel(-5), 0.0);
}

void TestParlavoxSip::tones()
{
    // Both tones come back as complete in-memory WAVs, which samplesOf reads.
    const QVector<qint16> ring = samplesOf(parlavoxToneWav(ParlavoxTone::Ring));
    const QVector<qint16> ringback = samplesOf(parlavoxToneWav(ParlavoxTone::Ringback));
    // 16 samples a millisecond.
    QCOMPARE(ring.size(), 3800 * 16);
    // At 16 samples per millisecond, ring lasts 3.8 s and ringback 6 s.
    QCOMPARE(ringback.size(), 6000 * 16);
    struct Span
    {
        int fromMs, toMs;
        bool loud;
    };
    // Ring is three 200 ms bursts separated by 100 ms gaps, then 3 s of silence.
    const QList<Span> ringSpans = {{0, 200, true},    {200, 300, false}, {300, 500, true},
                                   {500, 600, false}, {600, 800, true},  {800, 3800, false}};
    for (const Span &span : ringSpans)
        QCOMPARE(rms(ring, span.fromMs * 16, span.toMs * 16) > 3000, span.loud);
    // Ringback is 2 s of tone followed by 4 s of exact silence.
    QVERIFY(rms(ringback, 0, 2000 * 16) > 3000);
    QCOMPARE(rms(ringback, 2000 * 16, 6000 * 16), 0.0);

    QTemporaryDir dir;
    // Writes the tone into the given directory and returns its path; the file must match the
    // in-memory WAV byte for byte.
    const QString path = parlavoxToneFile(ParlavoxTone::Ring, dir.filePath(QStringLiteral("cache")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), parlavoxToneWav(ParlavoxTone::Ring));
    // With no directory, no file is written and the path is empty.
    QVERIFY(parlavoxToneFile(ParlavoxTone::Ring, QString()).isEmpty());
}

void TestParlavoxSip::missingCredentials()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    // An empty password is refused at once with 1; the engine stays Disconnected and reports
    // exactly one error that links to the settings page.
    QCOMPARE(engine->addSipAccount(QStringLiteral("alice"), QString()), 1);
    QCOMPARE(engine->callState(), ParlavoxSip::Disconnected);
    QCOMPARE(window.errors,
             QStringList(
                 QStringLiteral("Please set credentials in <a href=\"settingspanel://Parlavox\">settings page</a>.")));
}

void TestParlavoxSip::refusedThenRegistered()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    // A wrong password still returns 0 because the refusal arrives asynchronously and moves the
    // state to Error.
    QCOMPARE(engine->addSipAccount(QStringLiteral("alice"), QStringLiteral("wrong")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Error, callWait);
    // The registrar's reason, as text.
    QCOMPARE(window.errors.value(0), QStringLiteral("&lt;b&gt;No&lt;/b&gt;"));

    ParlavoxSipSettings settings;
    settings.userName = QStringLiteral("alice");
    settings.password = QStringLiteral("secret-one");
    // Marking the credentials as changed makes applySettings register again and return true; the
    // window is refreshed along the way.
    settings.credentialsChanged = true;
    QVERIFY(engine->applySettings(settings));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QVERIFY(window.refreshes > 0);
}

void TestParlavoxSip::outgoingCall()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    QVERIFY(registerAs(*engine, QStringLiteral("alice"), QStringLiteral("secret-one")));
    // The default codec order starts GSM, PCMA, PCMU, and the first one is used for the call
    // below.
    QCOMPARE(engine->codecs().mid(0, 3),
             QStringList({QStringLiteral("GSM/8000/1"), QStringLiteral("PCMA/8000/1"), QStringLiteral("PCMU/8000/1")}));

    // Counts are read first because the far phone keeps its recordings and events from earlier
    // tests.
    const int recordingsBefore = m_bob->recordings().size();
    const int closedBefore = m_bob->eventCount(QStringLiteral("CALL_CLOSED"));
    engine->makeCall(QStringLiteral("bob"));
    // Calling is set synchronously by makeCall, and the call id assigned then stays the same once
    // the call is in progress.
    QCOMPARE(engine->callState(), ParlavoxSip::Calling);
    QVERIFY(engine->callId() >= 0);
    const int id = engine->callId();
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    QCOMPARE(engine->callId(), id);
    QCOMPARE(engine->callCodec(), QStringLiteral("GSM"));
    QVERIFY(window.ticking);

    // Wait until the far end hears the call before the digits go out.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_bob->recordings().size() > recordingsBefore && loudSamples(m_bob->recordings().constLast()) > 4000, callWait);
    engine->dialDtmf('#');
    engine->dialDtmf('5');
    // Only the last two digits are compared, since earlier tests may have sent digits to the same
    // phone.
    QTRY_COMPARE_WITH_TIMEOUT(m_bob->dtmf().right(2), QStringLiteral("#5"), callWait);

    // After the far end hangs up, the engine returns to Connected with no call id, tones off, tone
    // counters at zero and the timer stopped.
    QVERIFY(m_bob->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QCOMPARE(engine->callId(), -1);
    QVERIFY(!engine->ringOn());
    QVERIFY(!engine->ringbackOn());
    QCOMPARE(engine->ringCount() + engine->ringbackCount(), 0);
    QVERIFY(!window.ticking);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->eventCount(QStringLiteral("CALL_CLOSED")) > closedBefore, callWait);
    // What this side heard of the far phone was recorded too.
    QVERIFY(loudSamples(m_recordFile) > 4000);
}

void TestParlavoxSip::incomingCalls()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    QVERIFY(registerAs(*engine, QStringLiteral("alice"), QStringLiteral("secret-one")));

    // Each incoming call opens the window once and starts the ring; here ringCount is 1.
    QVERIFY(m_bob->dial(aliceUri()));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Incoming, callWait);
    QCOMPARE(engine->callerNumber(), QStringLiteral("bob"));
    QVERIFY(engine->ringOn());
    QCOMPARE(engine->ringCount(), 1);
    QCOMPARE(window.opened, 1);
    const int id = engine->callId();
    QVERIFY(id >= 0);

    engine->answerCall();
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->ringOn(), callWait);

    // A second caller during the call: shown, while the current call stays current.
    QVERIFY(m_carol->dial(aliceUri()));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Incoming, callWait);
    QCOMPARE(engine->callerNumber(), QStringLiteral("carol"));
    QCOMPARE(engine->callId(), id);
    QVERIFY(engine->ringOn());
    // It gives up: the call with bob goes on as it was.
    QVERIFY(m_carol->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    QCOMPARE(engine->callerNumber(), QStringLiteral("bob"));
    QCOMPARE(engine->callId(), id);
    QVERIFY(!engine->ringOn());

    QVERIFY(m_bob->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);

    // An unanswered call that the caller abandons.
    QVERIFY(m_carol->dial(aliceUri()));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Incoming, callWait);
    QVERIFY(engine->ringOn());
    QVERIFY(m_carol->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QVERIFY(!engine->ringOn());
    QCOMPARE(engine->ringCount(), 0);
    QVERIFY(engine->callerNumber().isEmpty());
    QCOMPARE(engine->callId(), -1);
    // Three incoming calls were shown: bob, carol during the call, and carol again afterwards.
    QCOMPARE(window.opened, 3);
}

void TestParlavoxSip::settingsDuringAndBetweenCalls()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    QVERIFY(registerAs(*engine, QStringLiteral("alice"), QStringLiteral("secret-one")));

    // New credentials during a call: the call ends and the new account registers.
    const int closedBefore = m_bob->eventCount(QStringLiteral("CALL_CLOSED"));
    engine->makeCall(QStringLiteral("bob"));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    ParlavoxSipSettings settings;
    settings.userName = QStringLiteral("alice2");
    settings.password = QStringLiteral("secret-two");
    settings.credentialsChanged = true;
    // A credential change during a call returns true, ends the call (bob sees it closed) and
    // registers the new account, which carol then reaches by its own address.
    QVERIFY(engine->applySettings(settings));
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->eventCount(QStringLiteral("CALL_CLOSED")) > closedBefore, callWait);
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QTRY_VERIFY_WITH_TIMEOUT(engine->isRegistered(), callWait);
    QVERIFY(m_carol->dial(aliceUri(QStringLiteral("alice2"))));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Incoming, callWait);
    QCOMPARE(engine->callerNumber(), QStringLiteral("carol"));
    QVERIFY(m_carol->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QVERIFY(window.errors.isEmpty());

    // A preferred codec goes first and the next call uses it.
    settings.credentialsChanged = false;
    settings.preferredCodec = QStringLiteral("PCMU/8000/1");
    QVERIFY(!engine->applySettings(settings));
    QCOMPARE(engine->codecs().value(0), QStringLiteral("PCMU/8000/1"));
    QVERIFY(engine->codecs().contains(QStringLiteral("GSM/8000/1")));
    engine->makeCall(QStringLiteral("bob"));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    QCOMPARE(engine->callCodec(), QStringLiteral("PCMU"));
    engine->hangUpAll();
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::Connected, callWait);
    QVERIFY(window.errors.isEmpty());

    // Settings the stack cannot take are reported and change nothing.
    settings.preferredCodec = QStringLiteral("NOPE/8000/1");
    settings.inputDevice = QStringLiteral("No such device");
    // A bad codec and a bad device each add one error, in that order, and the codec order stays as
    // it was.
    engine->applySettings(settings);
    QCOMPARE(window.errors,
             QStringList({QStringLiteral("Could not set preffered codec."),
                          QStringLiteral("Could not find selected device.")}));
    QCOMPARE(engine->codecs().value(0), QStringLiteral("PCMU/8000/1"));

    // Numbers that would change the address are not dialled.
    window.errors.clear();
    const int incomingBefore = m_bob->eventCount(QStringLiteral("CALL_INCOMING"));
    // A domain, a bracket with a parameter, and an empty number are each refused with one error,
    // no call id and no state change, and bob never sees an incoming call.
    for (const QString &number : {QStringLiteral("bob@127.0.0.1"), QStringLiteral("bob>;x"), QString()}) {
        engine->makeCall(number);
        QCOMPARE(engine->callState(), ParlavoxSip::Connected);
        QCOMPARE(engine->callId(), -1);
    }
    QCOMPARE(window.errors.size(), 3);
    QCOMPARE(m_bob->eventCount(QStringLiteral("CALL_INCOMING")), incomingBefore);
}

void TestParlavoxSip::restartThenDeleteMidCall()
{
    Window window;
    std::unique_ptr<ParlavoxSip> engine = startEngine(window);
    QVERIFY(engine);
    QVERIFY(registerAs(*engine, QStringLiteral("alice"), QStringLiteral("secret-one")));
    // Stopping returns the engine to Disconnected and not started; startSip can then run again and
    // the account must register anew.
    engine->stopSip();
    QCOMPARE(engine->callState(), ParlavoxSip::Disconnected);
    QVERIFY(!engine->isStarted());
    QCOMPARE(engine->startSip(), 0);
    QVERIFY(registerAs(*engine, QStringLiteral("alice"), QStringLiteral("secret-one")));

    const int closedBefore = m_bob->eventCount(QStringLiteral("CALL_CLOSED"));
    engine->makeCall(QStringLiteral("bob"));
    QTRY_COMPARE_WITH_TIMEOUT(engine->callState(), ParlavoxSip::InProgress, callWait);
    // The error box's owner goes away with the engine while it reports.
    ParlavoxSip *raw = engine.release();
    QPointer<ParlavoxSip> watch(raw);
    window.onError = [&raw] {
        delete raw;
        raw = nullptr;
    };
    ParlavoxSipSettings settings;
    settings.inputDevice = QStringLiteral("No such device");
    settings.outputDevice = QStringLiteral("Nor this one");
    // Both devices are bad, yet only one error may arrive: once the first report deletes the
    // engine, nothing more is reported, and deleting the engine ends the call at bob's end.
    raw->applySettings(settings);
    QVERIFY(watch.isNull());
    QCOMPARE(window.errors.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->eventCount(QStringLiteral("CALL_CLOSED")) > closedBefore, callWait);
}

void TestParlavoxSip::nothingWrittenButTones()
{
    // Scans every file in the profile, hidden ones included, for the test account passwords or
    // database files, and checks that the only files in the cache are the two tone files.
    const QString root = m_profile->root().path();
    QStringList written;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains("secret-one") && !content.contains("secret-two"), qPrintable(path));
        QVERIFY2(!path.endsWith(QLatin1String(".db")) && !path.contains(QLatin1String("linphone")), qPrintable(path));
        if (path.startsWith(m_cacheDir))
            written.append(QFileInfo(path).fileName());
    }
    written.sort();
    QCOMPARE(written, QStringList({QStringLiteral("ring.wav"), QStringLiteral("ringback.wav")}));
}

VESK_TEST_MAIN(TestParlavoxSip)
#include "tst_parlavoxsip.moc"
