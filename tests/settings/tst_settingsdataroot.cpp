/*
 * Tests how the settings manager picks its data folder by running settings_probe as a child
 * process and parsing its "name=value" output. probe() copies the probe into a scratch folder, so
 * the program's own folder and any conf.ini beside it are under the test's control. It returns an
 * empty hash on any failure, which each case checks first. dataRoot() turns a table row into
 * arguments, conf.ini keys and an APPDATA value, and compares the reported data folder.
 * foldersBelowTheRoot() checks the folders derived from a "-dir" root.
 */
#include "vesktest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

// The data root is decided once, at start-up, from the arguments, "conf.ini" next to the
// program and the environment; each case runs the probe program as a fresh process.
class TestSettingsDataRoot : public QObject
{
    Q_OBJECT

private slots:
    void dataRoot_data();
    void dataRoot();
    void foldersBelowTheRoot();

private:
    // Runs a copy of the probe in its own folder, with "conf.ini" there when given.
    QHash<QString, QString> probe(const QStringList &arguments, const QHash<QString, QString> &conf,
                                  const QProcessEnvironment &environment, QString *programDir);
};

QHash<QString, QString> TestSettingsDataRoot::probe(const QStringList &arguments, const QHash<QString, QString> &conf,
                                                    const QProcessEnvironment &environment, QString *programDir)
{
    VeskDataRoot scratch;
    // The copy lives in its own folder, so the probe's application folder, and any conf.ini beside
    // it, belong to this call alone.
    const QString dir = scratch.subdir(QStringLiteral("program"));
    const QString program = dir + QStringLiteral("/settings_probe");
    if (!QFile::copy(QStringLiteral(VESK_SETTINGS_PROBE), program))
        return {};
    // The copy is given the source's permissions so that it can still be started.
    QFile::setPermissions(program, QFile::permissions(QStringLiteral(VESK_SETTINGS_PROBE)));
    if (!conf.isEmpty()) {
        QSettings ini(dir + QStringLiteral("/conf.ini"), QSettings::IniFormat);
        for (auto it = conf.cbegin(); it != conf.cend(); ++it)
            ini.setValue(it.key(), it.value());
    }
    QProcess process;
    QProcessEnvironment env = environment;
    // The library folder is added to the child's environment so the copied probe can find the
    // libraries it links against.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(VESK_LIBRARY_DIR));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A probe that runs past 30 seconds or exits non-zero gives an empty hash, with its error
    // output logged.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return {};
    }
    QHash<QString, QString> result;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        // equals > 0 skips lines without '=' and lines starting with it, such as the empty piece
        // after the last newline; only the first '=' splits, so a value may contain more.
        const int equals = line.indexOf('=');
        if (equals > 0)
            result.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    *programDir = dir;
    return result;
}

void TestSettingsDataRoot::dataRoot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("confDir");
    QTest::addColumn<QString>("confPath");
    QTest::addColumn<QString>("appData");
    // "<program>" stands for the probe's folder, "<xdg>" for $XDG_DATA_HOME.
    QTest::addColumn<QString>("expected");

    // An empty confDir, confPath or appData means that key or variable is left out altogether.
    const QString none;
    const QStringList noArgs;
    QTest::newRow("-dir") << QStringList {"-dir", "/srv/data"} << none << none << "/a"
                          << "/srv/data/";
    QTest::newRow("-dir with separator") << QStringList {"-dir", "/srv/data/"} << none << none << "/a"
                                         << "/srv/data/";
    QTest::newRow("-dir wins over conf.ini") << QStringList {"-dir", "/srv/data"} << "install" << none << "/a"
                                             << "/srv/data/";
    // A trailing "-dir" with no folder after it is ignored, and the APPDATA rule applies.
    QTest::newRow("-dir as last argument") << QStringList {"-x", "-dir"} << none << none << "/a"
                                           << "/a/VeskNet/";
    QTest::newRow("APPDATA") << noArgs << none << none << "/home/a/appdata"
                             << "/home/a/appdata/VeskNet/";
    QTest::newRow("APPDATA with separator") << noArgs << none << none << "/home/a/appdata/"
                                            << "/home/a/appdata/VeskNet/";
    // Without APPDATA the root falls under $XDG_DATA_HOME.
    QTest::newRow("no APPDATA") << noArgs << none << none << none << "<xdg>/VeskNet/";
    QTest::newRow("conf user") << noArgs << "user"
                               << "/srv/d"
                               << "/a"
                               << "/srv/d/";
    QTest::newRow("conf user with separator") << noArgs << "user"
                                              << "/srv/d/"
                                              << "/a"
                                              << "/srv/d/";
    // A conf.ini path is used as written, backslashes included; a separator is added only when one
    // is missing.
    QTest::newRow("conf user, backslash kept") << noArgs << "user"
                                               << "D:\\data\\"
                                               << "/a"
                                               << "D:\\data\\";
    // confdir "user" with no path falls back to the APPDATA folder.
    QTest::newRow("conf user without path") << noArgs << "user" << none << "/a"
                                            << "/a/VeskNet/";
    // confdir "install" makes the probe's own folder the root.
    QTest::newRow("conf install") << noArgs << "install" << none << "/a"
                                  << "<program>/";
    // Other confdir values, here "home" and "elsewhere", ignore the path and fall back to APPDATA.
    QTest::newRow("conf home") << noArgs << "home"
                               << "/srv/d"
                               << "/a"
                               << "/a/VeskNet/";
    QTest::newRow("conf other") << noArgs << "elsewhere"
                                << "/srv/d"
                                << "/a"
                                << "/a/VeskNet/";
}

void TestSettingsDataRoot::dataRoot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, confDir);
    QFETCH(QString, confPath);
    QFETCH(QString, appData);
    QFETCH(QString, expected);

    VeskDataRoot root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Rows without APPDATA remove it from the inherited environment, so the host's own value can't
    // take part.
    if (appData.isEmpty())
        env.remove(QStringLiteral("APPDATA"));
    else
        env.insert(QStringLiteral("APPDATA"), appData);
    const QString xdg = root.subdir(QStringLiteral("xdg"));
    // XDG_DATA_HOME always points at a scratch folder, which the "<xdg>" placeholder is then
    // replaced with.
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);

    QHash<QString, QString> conf;
    if (!confDir.isEmpty())
        conf.insert(QStringLiteral("settings/confdir"), confDir);
    if (!confPath.isEmpty())
        conf.insert(QStringLiteral("settings/path"), confPath);

    QString programDir;
    const QHash<QString, QString> folders = probe(arguments, conf, env, &programDir);
    QVERIFY(!folders.isEmpty());
    expected.replace(QStringLiteral("<program>"), programDir).replace(QStringLiteral("<xdg>"), xdg);
    QCOMPARE(folders.value(QStringLiteral("data")), expected);
    // Whatever the row, the application folder is the probe copy's folder with a trailing
    // separator.
    QCOMPARE(folders.value(QStringLiteral("application")), programDir + QLatin1Char('/'));
}

void TestSettingsDataRoot::foldersBelowTheRoot()
{
    QString programDir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folders lie inside the "-dir" folder, given with a separator or without.
    QHash<QString, QString> folders = probe({"-dir", "/srv/data"}, {}, env, &programDir);
    // cache, plugins and themes take their own names, while profiles go under vesk_profiles.
    QCOMPARE(folders.value(QStringLiteral("cache")), QStringLiteral("/srv/data/cache/"));
    QCOMPARE(folders.value(QStringLiteral("profiles")), QStringLiteral("/srv/data/vesk_profiles/"));
    QCOMPARE(folders.value(QStringLiteral("plugins")), QStringLiteral("/srv/data/plugins/"));
    QCOMPARE(folders.value(QStringLiteral("themes")), QStringLiteral("/srv/data/themes/"));

    // With a trailing separator on the "-dir" folder, no doubled separator appears in the derived
    // folders.
    folders = probe({"-dir", "/srv/data/"}, {}, env, &programDir);
    QCOMPARE(folders.value(QStringLiteral("cache")), QStringLiteral("/srv/data/cache/"));
    QCOMPARE(folders.value(QStringLiteral("profiles")), QStringLiteral("/srv/data/vesk_profiles/"));
}

VESK_TEST_MAIN(TestSettingsDataRoot)
#include "tst_settingsdataroot.moc"
