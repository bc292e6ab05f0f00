#include "vesktest.h"

#include "veskprogramrun.h"

#include <QTemporaryDir>

// A long session of the client with its plug-ins, then the quit: the program ends well,
// with nothing the plug-ins' libraries held left behind for the application's end to trip on,
// and every window on the way read in Polish.
class TestQuitWalk : public QObject
{
    Q_OBJECT

private slots:
    void quitAfterEveryWindowEndsWell();
};

void TestQuitWalk::quitAfterEveryWindowEndsWell()
{
    // A default profile without password and still without accounts, as a first start that
    // closed the first-run assistant leaves it.
    QTemporaryDir root;
    QVERIFY(vesk_writeProfiles(root.path(), {QStringLiteral("ala")}));

    VeskProgramRun program(QStringLiteral(VESK_WALK_HOST), root.path());
    QVERIFY(program.waitForStarted(10000));
    // Some twenty seconds on a busy machine; one that is busier still can take many times that.
    QVERIFY2(program.waitForFinished(400000), "the walk did not end within 400 s");
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QByteArray errors = program.readAllStandardError();
    const QByteArray failure = vesk_runFailure(program, errors);
    QVERIFY2(failure.isEmpty(), failure.constData());

    // The walk went through the plug-ins' windows: both protocols were loaded, Preferences
    // had their pages, and the program came to its end.
    const QStringList lines = output.split(QLatin1Char('\n'));
    const QString plugins = lines.filter(QRegularExpression(QStringLiteral("^plugins "))).value(0);
    QVERIFY2(plugins.contains(QStringLiteral("XMPP")) && plugins.contains(QStringLiteral("gadu")), qPrintable(output));
    const QStringList pages =
        lines.filter(QRegularExpression(QStringLiteral("^pages "))).value(0).mid(6).split(QLatin1Char('|'));
    QVERIFY2(pages.size() > 10 && pages.contains(QStringLiteral("XMPP")) && pages.contains(QStringLiteral("gadu")),
             qPrintable(output));
    QVERIFY2(lines.contains(QStringLiteral("quit")), qPrintable(output));

    // Every text the walk's windows looked up has its finished Polish translation.
    const QStringList untranslated = lines.filter(QRegularExpression(QStringLiteral("^untranslated ")));
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
}

VESK_TEST_MAIN(TestQuitWalk)
#include "tst_quitwalk.moc"
