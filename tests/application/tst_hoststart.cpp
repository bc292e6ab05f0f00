#include "vesktest.h"

#include "veskprogramstart.h"
#include "veskxserver.h"

#include <QProcess>

namespace {
// Whether a window of that title is mapped and viewable on the display.
bool viewable(const QByteArray &display, const QString &title)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-display"), QString::fromLatin1(display), QStringLiteral("-name"), title});
    return info.waitForFinished(10000) && info.exitCode() == 0
        && info.readAllStandardOutput().contains("Map State: IsViewable");
}

// Whether the program's main window ("VeskNet", class vesk7) is mapped and viewable.
bool mainWindowViewable(const QByteArray &display)
{
    QProcess tree;
    tree.start(
        QStringLiteral("xwininfo"),
        {QStringLiteral("-display"), QString::fromLatin1(display), QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(10000))
        return false;
    const QList<QByteArray> lines = tree.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.contains("\"VeskNet\": (\"vesk7\""))
            continue;
        QProcess info;
        info.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"), QString::fromLatin1(display), QStringLiteral("-id"),
                    QString::fromLatin1(line.trimmed().split(' ').first())});
        if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
            return true;
    }
    return false;
}

// A default profile without password, as an earlier run leaves it.
bool seedProfile(const QTemporaryDir &root, const QString &name)
{
    QFile list(root.filePath(QStringLiteral("VeskNet/vesk_profiles/profiles.ini")));
    return QDir().mkpath(root.filePath(QStringLiteral("VeskNet/vesk_profiles/") + name))
        && list.open(QIODevice::WriteOnly) && list.write("[General]\ndefault=" + name.toUtf8() + "\n") > 0;
}
} // namespace

// The built program started as a user starts it.
class TestHostStart : public QObject
{
    Q_OBJECT

private slots:
    void emptyDataRootShowsTheFirstRunAssistant();
    void missingMainWindowEndsTheStart();
    void seededProfileShowsTheMainWindowOnce();
};

void TestHostStart::emptyDataRootShowsTheFirstRunAssistant()
{
    VeskXServer server;
    QVERIFY(server.isRunning());
    QTemporaryDir root;
    QProcessEnvironment screen;
    screen.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    VeskProgramStart program(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(viewable(server.display(), QStringLiteral("Vesk7 - First run assistant")), 60000);
    QCOMPARE(program.state(), QProcess::Running);
}

void TestHostStart::missingMainWindowEndsTheStart()
{
    // A default profile without password: the start goes on to the main window, whose
    // class this program folder does not hold.
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("VeskNet/vesk_profiles/ala"))));
    QFile list(root.filePath(QStringLiteral("VeskNet/vesk_profiles/profiles.ini")));
    QVERIFY(list.open(QIODevice::WriteOnly) && list.write("[General]\ndefault=ala\n") > 0);
    list.close();
    QProcessEnvironment offscreen;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    VeskProgramStart program(QStringLiteral(VESK_PROGRAM_ALONE), root.path(), offscreen);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("vesk7: not found VeskMainWindow in: ")
                             + QFileInfo(QStringLiteral(VESK_PROGRAM_ALONE)).absolutePath()),
             qPrintable(errors));
}

void TestHostStart::seededProfileShowsTheMainWindowOnce()
{
    VeskXServer server;
    QVERIFY(server.isRunning());
    QTemporaryDir root;
    QVERIFY(seedProfile(root, QStringLiteral("ala")));
    QProcessEnvironment screen;
    screen.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    screen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    VeskProgramStart program(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowViewable(server.display()), 60000);

    // A second start hands over to the running one and ends.
    VeskProgramStart second(QStringLiteral(VESK_PROGRAM), root.path(), screen);
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);
}

VESK_TEST_MAIN(TestHostStart)
#include "tst_hoststart.moc"
