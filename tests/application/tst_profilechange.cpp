#include "vesktest.h"

#include "veskprogramrun.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

// The profile changed after the plug-ins were used the way that leaves their state behind
// (blocking changes with the protocols' services, a held message, a spell check, a video call
// that is still on, the softphone's chosen account and its balance): the plug-ins
// unload while the profile's roster and accounts still live, in the order of a hash that Qt
// seeds per process. Whatever the order, the change ends in the other profile and the program
// ends well.
namespace {
// What a run of a host program printed, and what tells its failure after its hash seed
// ("seed 1: ..."), empty when it went well.
struct HostRun
{
    QString output;
    QByteArray failure;
};

// A run of a host program on a data root with the profiles "ala" and "ola", under a hash seed,
// which sets the order of the plug-ins' unloads and loads, with more settings for the
// sanitizer. The sanitizer, not a handler of the program's, reports a bad read.
HostRun runHost(const QString &host, const char *seed, QProcessEnvironment environment, const QString &sanitizerOptions,
                int seconds)
{
    HostRun run;
    QTemporaryDir root;
    environment.insert(QStringLiteral("QT_HASH_SEED"), QLatin1String(seed));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":allow_user_segv_handler=0")
                           + sanitizerOptions);
    if (!vesk_writeProfiles(root.path(), {QStringLiteral("ala"), QStringLiteral("ola")})) {
        run.failure = "the profiles were not written";
    } else {
        VeskProgramRun program(host, root.path(), environment);
        if (!program.waitForStarted(10000)) {
            run.failure = "the program did not start";
        } else if (!program.waitForFinished(seconds * 1000)) {
            run.failure = "the run did not end within " + QByteArray::number(seconds) + " s";
        } else {
            run.output = QString::fromLocal8Bit(program.readAllStandardOutput());
            run.failure = vesk_runFailure(program, program.readAllStandardError());
        }
    }
    if (!run.failure.isEmpty())
        run.failure.prepend(QByteArray("seed ") + seed + ": ");
    return run;
}
} // namespace

class TestProfileChange : public QObject
{
    Q_OBJECT

private slots:
    void changeAfterBlockingEndsWell();
    void windowsAroundTheChangeEndWell_data();
    void windowsAroundTheChangeEndWell();
    void backInTheFirstProfileAsAtStart();
};

void TestProfileChange::changeAfterBlockingEndsWell()
{
    // Relative orders of the XMPP plug-in's and the blocker's unloads the seeds gave.
    QSet<bool> xmppFirst;
    // Seeds that give both orders of the two; each run prints its own.
    for (const char *seed : {"1", "2", "3", "4", "5"}) {
        const HostRun run = runHost(QStringLiteral(VESK_PROFILE_HOST), seed, {}, {}, 400);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
        const QString &output = run.output;
        // The run's seed before what tells its failure.
        const auto told = [seed](const QByteArray &what) -> QByteArray {
            return QByteArray("seed ") + seed + ": " + what;
        };

        const QStringList lines = output.split(QLatin1Char('\n'));
        // The walk did what leaves the state behind: the plug-ins that keep state were loaded,
        // and the blocker's marks and the XMPP plug-in's own ones for a hidden status are on
        // the contact.
        const QString loaded = lines.filter(QRegularExpression(QStringLiteral("^loaded "))).value(0);
        for (const char *plugin : {"Blocker", "AutoBlocker", "ShowImage", "VeskPicture", "Parlavox", "HunSpellChecker",
                                   "XMPP", "gadu", "P2PCore", "VideoVoip"})
            QVERIFY2(loaded.split(QLatin1Char(' ')).contains(QLatin1String(plugin)), told(output.toUtf8()).constData());
        const QString attributes = lines.filter(QRegularExpression(QStringLiteral("^attributes "))).value(0);
        for (const char *key : {"strike", "disable_notifications", "hide_status", "italic"})
            QVERIFY2(attributes.contains(QLatin1String(key)), told(output.toUtf8()).constData());
        // The call connected on both sides, so the change unloads the chat plug-in and the P2P
        // core in the middle of it.
        QVERIFY2(lines.contains(QStringLiteral("call connected")), told(output.toUtf8()).constData());
        // The softphone telephones with the account chosen for it and asked the panel for its
        // balance.
        for (const char *line : {"softphone user alice", "softphone balance asked"})
            QVERIFY2(lines.contains(QLatin1String(line)), told(output.toUtf8()).constData());
        QVERIFY2(lines.contains(QStringLiteral("profile ola")) && lines.contains(QStringLiteral("quit")),
                 told(output.toUtf8()).constData());

        const QStringList unloaded = lines.filter(QRegularExpression(QStringLiteral("^unloaded ")));
        const int xmpp = unloaded.indexOf(QStringLiteral("unloaded XMPP"));
        const int blocker = unloaded.indexOf(QStringLiteral("unloaded Blocker"));
        QVERIFY2(xmpp >= 0 && blocker >= 0, told(output.toUtf8()).constData());
        xmppFirst.insert(xmpp < blocker);
    }
    QCOMPARE(xmppFirst.size(), 2);
}

void TestProfileChange::windowsAroundTheChangeEndWell_data()
{
    QTest::addColumn<QByteArray>("walk");
    QTest::addColumn<QStringList>("shown");
    // Preferences opened by Accounts > Manage lists the XMPP account with its protocol's icon,
    // in the main-account box too, and stays made when Cancel hides it.
    QTest::newRow("preferences") << QByteArray("preferences") << QStringList {"accounts page Konta", "profile ola"};
    // The history window keeps its list of the XMPP conversation, with the protocol's icon,
    // until it shows the other profile's.
    QTest::newRow("history") << QByteArray("history")
                             << QStringList {"history rows 1", "profile ola", "history rows 0"};
}

void TestProfileChange::windowsAroundTheChangeEndWell()
{
    QFETCH(QByteArray, walk);
    QFETCH(QStringList, shown);
    // The plug-ins unload in an order of the hash seed's.
    for (const char *seed : {"1", "2", "3", "4", "5"}) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("VESK_WINDOWS_WALK"), QString::fromLatin1(walk));
        // This run looks for a bad read, which the sanitizer reports with or without the leak
        // check; the other runs here check the same plug-ins for leaks. Its quick quit made the
        // leak checker's own tracer crash now and then, scanning a thread's dynamic TLS.
        const HostRun run =
            runHost(QStringLiteral(VESK_WINDOWS_HOST), seed, environment, QStringLiteral(":detect_leaks=0"), 300);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
        const QString &output = run.output;
        const QByteArray told = QByteArray("seed ") + seed + ": ";
        QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.takeLast(), QStringLiteral("quit"));
        QVERIFY2(lines == shown, QByteArray(told + output.toUtf8()).constData());
    }
}

// A change to the other profile and back, with every plug-in loaded: the libraries stay mapped
// in between, and the first profile's plug-ins work again as they did at start (its XMPP
// account logs in on prosody, the blocker's lists mark the contact, the automatic blocker
// holds a stranger, the spell checker checks, the history window lists the conversations, the
// softphone has its account, and two home-network accounts call each other), while the other
// profile kept nothing of the first one's. Under several hash seeds, which set the order of
// the unloads and loads.
void TestProfileChange::backInTheFirstProfileAsAtStart()
{
    for (const char *seed : {"1", "2", "3"}) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("VESK_PROFILE_COMES_BACK"), QStringLiteral("1"));
        const HostRun run = runHost(QStringLiteral(VESK_PROFILE_HOST), seed, environment, {}, 600);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
        const QString &output = run.output;
        const auto told = [seed](const QByteArray &what) -> QByteArray {
            return QByteArray("seed ") + seed + ": " + what;
        };

        const QStringList lines = output.split(QLatin1Char('\n'));
        const auto after = [&lines](const QString &head) {
            QStringList found;
            for (const QString &line : lines) {
                if (line.startsWith(head))
                    found << line.mid(head.size());
            }
            return found;
        };
        const QStringList start = after(QStringLiteral("start "));
        // The stranger's message reaches later receivers without its sender; the contact's with it.
        for (const char *what : {"xmpp logged in", "heard nobody bob@localhost", "history", "softphone user alice"})
            QVERIFY2(start.contains(QLatin1String(what)), told(output.toUtf8()).constData());
        // "kot" is a word, "kott" is not and has "kot" among its replacements.
        QVERIFY2(!start.filter(QRegularExpression(QStringLiteral("^spelling kot 0 kott 1: (.*,)?kot(,|$)"))).isEmpty(),
                 told(output.toUtf8()).constData());
        // The blocker's five entries for the contact, each as its lists have it.
        const QStringList blocker = start.filter(QRegularExpression(QStringLiteral("^blocker ")));
        QVERIFY2(blocker.size() == 1 && blocker.first().count(QLatin1Char('|')) == 4,
                 told(output.toUtf8()).constData());
        QVERIFY2(lines.contains(QStringLiteral("profile ola")) && lines.contains(QStringLiteral("back in ala")),
                 told(output.toUtf8()).constData());
        // The other profile's softphone has no account: none of the first profile's reached it.
        QVERIFY2(lines.contains(QStringLiteral("other softphone user ")), told(output.toUtf8()).constData());
        QCOMPARE(after(QStringLiteral("again ")), start + QStringList {QStringLiteral("call connected")});
        QVERIFY2(lines.contains(QStringLiteral("quit")), told(output.toUtf8()).constData());
    }
}

VESK_TEST_MAIN(TestProfileChange)
#include "tst_profilechange.moc"
