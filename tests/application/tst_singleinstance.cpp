#include "veskconstrange.h"
#include "vesktest.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtEndian>

#include <csignal>

namespace {
// How long a start of the host may take: its waits end when it is done, and a sanitized
// program on a busy machine can take many times its usual second or two.
const int startLimit = 120000;

// A start of the kit host; the first one of an identity prints "ready ...".
class Start : public QProcess
{
public:
    explicit Start(const QStringList &arguments, const QString &program = QStringLiteral(VESK_INSTANCE_HOST),
                   const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Never the machine's own bus.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        for (const QString &key : vesk_constRange(extra.keys()))
            environment.insert(key, extra.value(key));
        setProcessEnvironment(environment);
        setProcessChannelMode(QProcess::SeparateChannels);
        start(program, arguments);
    }
    ~Start() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished(10000);
        }
    }
    // The output lines so far.
    QStringList lines()
    {
        m_output += readAllStandardOutput();
        return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool ready()
    {
        const QStringList all = lines();
        return !all.isEmpty() && all.first().startsWith(QLatin1String("ready "));
    }
    QString socketPath() { return lines().value(0).section(QLatin1Char(' '), 1, 1); }
    QStringList messages() { return lines().filter(QRegularExpression(QStringLiteral("^message "))); }

private:
    QByteArray m_output;
};

// Runs a later start to its end; its exit code, -1 when it did not end.
int runSecond(const QStringList &arguments)
{
    Start second(arguments);
    if (!second.waitForFinished(startLimit) || second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}
} // namespace

// Two starts of the program on one data root make one instance; a message of the later
// start reaches the running one.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartHandsOver();
    void dataRootsAreInstancesOfTheirOwn();
    void killedInstanceIsTakenOver();
    void oversizedMessageRefused();
    void restartComesBack();
};

void TestSingleInstance::secondStartHandsOver()
{
    QTemporaryDir root;
    Start first({QStringLiteral("-dir"), root.path()});
    QTRY_VERIFY_WITH_TIMEOUT(first.ready(), startLimit);
    // No system bus: the power monitor is off and nothing else changes.
    QVERIFY(first.lines().constFirst().endsWith(QLatin1String(" power off")));

    QCOMPARE(
        runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-message"), QStringLiteral("vesk://chat|bob")}),
        0);
    QTRY_COMPARE(first.messages(), QStringList {QStringLiteral("message 15 vesk://chat|bob")});
    // The empty text of a start without arguments, UTF-8 on the way.
    QCOMPARE(runSecond({QStringLiteral("-dir"), root.path()}), 0);
    QCOMPARE(runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-message"), QStringLiteral("zażółć")}), 0);
    QTRY_COMPARE(first.messages().size(), 3);
    QCOMPARE(first.messages().at(1), QStringLiteral("message 0 "));
    QCOMPARE(first.messages().at(2), QStringLiteral("message 6 zażółć"));
    QCOMPARE(first.state(), QProcess::Running);
}

void TestSingleInstance::dataRootsAreInstancesOfTheirOwn()
{
    QTemporaryDir one;
    QTemporaryDir two;
    Start first({QStringLiteral("-dir"), one.path()});
    Start second({QStringLiteral("-dir"), two.path()});
    QTRY_VERIFY_WITH_TIMEOUT(first.ready(), startLimit);
    QTRY_VERIFY_WITH_TIMEOUT(second.ready(), startLimit);
    QVERIFY(first.socketPath() != second.socketPath());
    // The same folder written another way is the same identity.
    QCOMPARE(runSecond({QStringLiteral("-dir"), two.path() + QStringLiteral("/./")}), 0);
    QTRY_COMPARE(second.messages().size(), 1);
    QVERIFY(first.messages().isEmpty());
}

void TestSingleInstance::killedInstanceIsTakenOver()
{
    QTemporaryDir root;
    QString socket;
    {
        Start first({QStringLiteral("-dir"), root.path()});
        QTRY_VERIFY_WITH_TIMEOUT(first.ready(), startLimit);
        socket = first.socketPath();
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
    }
    // The dead instance left its socket and lock behind.
    QVERIFY(QFileInfo::exists(socket));
    Start next({QStringLiteral("-dir"), root.path()});
    QTRY_VERIFY_WITH_TIMEOUT(next.ready(), startLimit);
    QCOMPARE(next.socketPath(), socket);
    QCOMPARE(runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-message"), QStringLiteral("x")}), 0);
    QTRY_COMPARE(next.messages(), QStringList {QStringLiteral("message 1 x")});
}

void TestSingleInstance::oversizedMessageRefused()
{
    QTemporaryDir root;
    Start first({QStringLiteral("-dir"), root.path()});
    QTRY_VERIFY_WITH_TIMEOUT(first.ready(), startLimit);

    // The sender refuses it, and so does the instance when a client claims it anyway.
    QCOMPARE(runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-bytes"), QStringLiteral("102400")}), 1);
    QLocalSocket raw;
    raw.connectToServer(first.socketPath());
    QVERIFY(raw.waitForConnected(10000));
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(100 * 1024, frame.data());
    raw.write(frame + QByteArray(1024, 'a'));
    QVERIFY(raw.waitForBytesWritten(10000));
    QTRY_COMPARE(raw.state(), QLocalSocket::UnconnectedState);
    QVERIFY(!raw.bytesAvailable());

    // The largest allowed message still arrives, and the instance goes on.
    QCOMPARE(runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-bytes"), QStringLiteral("65536")}), 0);
    QTRY_COMPARE(first.messages().size(), 1);
    QVERIFY(first.messages().constFirst().startsWith(QLatin1String("message 65536 aaaa")));
}

void TestSingleInstance::restartComesBack()
{
    QTemporaryDir root;
    QProcessEnvironment marker;
    marker.insert(QStringLiteral("VESK_RESTART_MARKER"), root.filePath(QStringLiteral("restarted")));
    const QStringList arguments {QStringLiteral("-dir"), root.path(), QStringLiteral("-veskport"),
                                 QStringLiteral("4242")};
    Start host(arguments, QStringLiteral(VESK_RESTART_HOST), marker);
    const QString started = QStringLiteral("start ") + arguments.join(QLatin1Char(' '));
    // The first start quit with the restart wish; the same process came back as the
    // program, with the same arguments, and holds the instance.
    QTRY_VERIFY_WITH_TIMEOUT(host.lines().contains(QStringLiteral("ready")), startLimit);
    QCOMPARE(host.lines().mid(0, 3), QStringList({started, started, QStringLiteral("ready")}));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("restarted"))));
    QCOMPARE(host.state(), QProcess::Running);

    QCOMPARE(
        runSecond({QStringLiteral("-dir"), root.path(), QStringLiteral("-message"), QStringLiteral("vesk://chat|bob")}),
        0);
    QTRY_COMPARE(host.lines().filter(QRegularExpression(QStringLiteral("^message "))),
                 QStringList {QStringLiteral("message vesk://chat|bob")});
}

VESK_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
