/*
 * Checks that the updater engine takes the main program's update query and sends it to a local
 * update server byte for byte, without changing files in the user's data folder. It also tests
 * vesk_updateRequest, which turns component entries into the XML request. The engine test points
 * APPDATA at a temporary folder holding a profile with a globals file and snapshots that folder.
 * It then runs checkUpdates against a VeskUpdateServer that answers "latest", and compares the
 * snapshot again.
 */
#include "vesktest.h"

#include "veskformat.h"
#include "vesktestcerts.h"
#include "veskupdatequery.h"
#include "veskupdaterengine.h"
#include "veskupdatertestbox.h"
#include "veskupdateserver.h"

#include <QDirIterator>

namespace {
// Test data; no static initialiser reads it.
const QByteArray noUpdate = "<answer><request project='vesk' name='vesk7' type='app'><latest/></request></answer>";  // clazy:exclude=non-pod-global-static

// Every file below folder with its size and time of last change.
QStringList snapshot(const QString &folder)
{
    QStringList result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry holds the path, size and last change time in milliseconds, so any write, even
        // one keeping the size, changes the list.
        result << it.filePath()
                + QStringLiteral(" %1 %2")
                      .arg(it.fileInfo().size())
                      .arg(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // Sorted so the comparison does not depend on the order QDirIterator visits entries.
    result.sort();
    return result;
}
} // namespace

// The main program's update query, read by the updater's engine and sent to the update
// server as it is.
class TestUpdateQuery : public QObject
{
    Q_OBJECT

private slots:
    void engineSendsTheQueryUnchanged();
    void requestText_data();
    void requestText();
};

void TestUpdateQuery::engineSendsTheQueryUnchanged()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString profile = data.filePath(QStringLiteral("VeskNet/vesk_profiles/Ala/settings"));
    QVERIFY(QDir().mkpath(profile));
    QFile globals(profile + QStringLiteral("/globals"));
    QVERIFY(globals.open(QIODevice::WriteOnly) && globals.write("[General]\nlanguage=pl_PL\n") > 0);
    globals.close();
    const QStringList before = snapshot(data.path());
    // Both variables are saved here and restored right after checkUpdates, before any check, so a
    // failed QVERIFY cannot leave them changed for later tests.
    const QByteArray appData = qgetenv("APPDATA");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qputenv("APPDATA", QFile::encodeName(data.path()));
    // A program that asked for any window system would fail to start.
    qputenv("QT_QPA_PLATFORM", "none-at-all");

    VeskUpdateServer server;
    QVERIFY(server.listen());
    server.answerWhole(noUpdate);
    VeskUpdaterTestBoxes boxes;
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = server.port();
    // The engine is given only the test CA certificate, which the local server's certificate must
    // chain to.
    config.caCertificates = {VeskTestCerts::caCertificate()};
    config.queryTimeout = 30000;
    // The root folder holding the programs to query comes from the build definition
    // VESK_UPDATE_QUERY_ROOT.
    VeskUpdaterEngine engine(config,
                             {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"),
                              QStringLiteral(VESK_UPDATE_QUERY_ROOT)});
    const bool checked = engine.checkUpdates();
    qputenv("APPDATA", appData);
    qputenv("QT_QPA_PLATFORM", platform);

    QVERIFY(checked);
    QVERIFY(boxes.boxes.isEmpty());
    // The library of the older interface is not accepted by the scan and not listed.
    const QByteArray request = "<s><update><component project='vesk' name='vesk7' type='app' version='"
        + versionString().toLatin1()
        + "' /><component name='O&apos;Brien' type='plugin' version='1.2.3' />"
          "<component name='Spell' type='plugin' version='1.2.3' /></update></s>";
    // The server saw exactly one request, and the raw bytes it received equal that request, so
    // nothing else was sent.
    QCOMPARE(server.requests(), QList<QByteArray> {request});
    QCOMPARE(server.received(), request);
    // The data folder is unchanged to the millisecond, so the check wrote nothing into the
    // profile.
    QCOMPARE(snapshot(data.path()), before);
}

void TestUpdateQuery::requestText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QByteArray>("component");
    // Empty project and type are left out. Attribute values escape &, <, ' and " but leave > as it
    // is. Characters within Latin-1 are written as single bytes, and others as hexadecimal
    // character references.
    QTest::newRow("no project, no type") << "gg" << QString() << QByteArray("<component name='gg' version='1' />");
    QTest::newRow("every entity") << "a&b<c>'d\"e"
                                  << "p'"
                                  << QByteArray("<component project='p&apos;' "
                                                "name='a&amp;b&lt;c>&apos;d&quot;e' "
                                                "version='1' />");
    QTest::newRow("Latin-1 and beyond") << QStringLiteral("é€") << QString()
                                        << QByteArray("<component name='\xe9&#x20ac;' version='1' />");
}

void TestUpdateQuery::requestText()
{
    QFETCH(QString, name);
    QFETCH(QString, project);
    QFETCH(QByteArray, component);
    QCOMPARE(vesk_updateRequest({{project, name, QString(), QStringLiteral("1")}}),
             "<s><update>" + component + "</update></s>");
    // An empty component list still gives the update element with nothing inside.
    QCOMPARE(vesk_updateRequest({}), QByteArray("<s><update></update></s>"));
}

VESK_TEST_MAIN(TestUpdateQuery)
#include "tst_updatequery.moc"
