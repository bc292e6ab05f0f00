/*
 * Runs the crash probe as a child process and checks what the crash handler leaves behind. TMPDIR
 * points at one fresh temporary directory, and a fake uploader called fault_courier that records
 * its calls is written into another. crash() is the one path that starts the probe and returns the
 * dump name it printed before dying, or empty when it did not die from a signal. Each test then
 * reads the dump file's type, mode and lines and the fake's recorded calls. init makes both
 * directories anew and writes the fake before each test.
 */
#include "vesktest.h"

#include "veskfakeprogram.h"

#include <QProcess>

#include <csignal>

#include <sys/stat.h>

// The main program's crash handler, in a program that crashes on purpose with a recording
// uploader beside it.
class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void crashWritesDumpAndStartsUploader_data();
    void crashWritesDumpAndStartsUploader();
    void plantedLinkIsNotFollowed();

private:
    // Runs the probe to its crash; its dump name, or empty when it did not crash.
    QString crash(const QStringList &arguments, int *signal = nullptr);

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_application;
};

void TestCrashHandler::init()
{
    m_temp.reset(new QTemporaryDir);
    m_application.reset(new QTemporaryDir);
    QVERIFY(m_temp->isValid() && m_application->isValid());
    QVERIFY(VeskFakeProgram::write(m_application->path(), QStringLiteral("fault_courier")));
}

QString TestCrashHandler::crash(const QStringList &arguments, int *signal)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dumps land in this test's own temporary directory, which is where the test looks for them.
    environment.insert(QStringLiteral("TMPDIR"), m_temp->path());
    // The sanitizer's own report would come first; the handler is what is tested here.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("handle_segv=0:handle_abort=0:allow_user_segv_handler=1:detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VESK_CRASH_PROBE),
                  QStringList {m_application->filePath(QStringLiteral("fault_courier"))} + arguments);
    // A normal exit or the 60 s time-out gives empty. On CrashExit, exitCode holds the signal
    // number.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::CrashExit)
        return QString();
    if (signal)
        *signal = process.exitCode();
    // The probe prints only the dump name, and trimmed drops its newline.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void TestCrashHandler::crashWritesDumpAndStartsUploader_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::newRow("segmentation fault") << "segv" << int(SIGSEGV);
    QTest::newRow("abort") << "abort" << int(SIGABRT);
}

void TestCrashHandler::crashWritesDumpAndStartsUploader()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    int ended = 0;
    const QString name = crash({mode}, &ended);
    // Anchored with \A and \z: "vesk7-", digits, "-", then exactly 8 lowercase hex digits, and
    // nothing else.
    QVERIFY2(QRegularExpression(QStringLiteral("\\Avesk7-\\d+-[0-9a-f]{8}\\z")).match(name).hasMatch(),
             qPrintable(name));
    // The signal still ends the program as it would have.
    QCOMPARE(ended, signal);

    const QString path = m_temp->filePath(name + QStringLiteral(".dmp"));
    // Polled, because the uploader runs on its own and writes its record later. Exactly one call
    // with the dump name as its only argument is expected.
    QTRY_COMPARE(VeskFakeProgram::calls(m_application->path(), QStringLiteral("fault_courier")),
                 QList<QStringList> {{name}});
    struct stat info;
    // lstat, so a link at the dump path would not pass as a regular file.
    QCOMPARE(lstat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // Owner read and write only, with no group or other bits.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QFile dump(path);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = dump.readAll().split('\n');
    QVERIFY(lines.size() > 6);
    QCOMPARE(lines.at(0), "signal: " + QByteArray::number(signal));
    QCOMPARE(lines.at(1), QByteArray("program: vesk7"));
    QCOMPARE(lines.at(2), QByteArray("version: 7.1.20"));
    QVERIFY(lines.at(3).startsWith("time: "));
    const qint64 time = lines.at(3).mid(6).toLongLong();
    // The dump's time must lie within 10 minutes of now.
    QVERIFY(qAbs(time - QDateTime::currentSecsSinceEpoch()) < 600);
    QCOMPARE(lines.at(4), QByteArray("backtrace:"));
    bool probeFrame = false;
    for (int i = 5; i < lines.size(); ++i)
        probeFrame = probeFrame || lines.at(i).contains("/crash_probe(");
    QVERIFY(probeFrame);
}

void TestCrashHandler::plantedLinkIsNotFollowed()
{
    const QString target = m_temp->filePath(QStringLiteral("victim"));
    const QString missing = m_temp->filePath(QStringLiteral("created-through-link"));
    QFile victim(target);
    // "untouched" is 9 bytes, so the write check confirms the whole text went in.
    QVERIFY(victim.open(QIODevice::WriteOnly) && victim.write("untouched") == 9);
    victim.close();

    // plant puts a link at the dump path before aborting: first to an existing file, then to a
    // path that does not exist.
    const QString existing = crash({QStringLiteral("plant"), target});
    QVERIFY(!existing.isEmpty());
    const QString dangling = crash({QStringLiteral("plant"), missing});
    QVERIFY(!dangling.isEmpty());
    // The link is still there, the victim's content is unchanged and the missing target was not
    // created.
    QVERIFY(QFileInfo(m_temp->filePath(existing + QStringLiteral(".dmp"))).isSymLink());
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("untouched"));
    QVERIFY(!QFile::exists(missing));

    // A crash after them starts the uploader; the two before did not.
    const QString name = crash({QStringLiteral("abort")});
    QTRY_VERIFY(!VeskFakeProgram::calls(m_application->path(), QStringLiteral("fault_courier")).isEmpty());
    // Exactly one uploader call, for the plain abort, so neither planted run started it.
    QCOMPARE(VeskFakeProgram::calls(m_application->path(), QStringLiteral("fault_courier")),
             QList<QStringList> {{name}});
}

VESK_TEST_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
