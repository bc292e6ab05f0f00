// The built program with a Gadu-Gadu account on the scripted server: it logs in at start-up
// and keeps a received message in its archive.
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskgaduserver.h"
#include "veskstoredpassword.h"
#include "veskxserver.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QtEndian>

namespace {

const quint32 ownUin = 4242;
const quint32 peerUin = 5353;
const QByteArray password = "sekret";  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it

QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// An incoming message (0x2e) as the server sends it: sender, sequence, time, class, plain
// offset, attribute offset, HTML part, plain part.
QByteArray incoming(quint32 sender, const QByteArray &text)
{
    const quint32 plainAt = quint32(24 + text.size() + 1);
    const quint32 attributesAt = plainAt + quint32(text.size() + 1);
    return le32(sender) + le32(1) + le32(0) + le32(8) + le32(plainAt) + le32(attributesAt) + text + '\0' + text + '\0';
}

// A profile "ala" as an earlier run leaves it, with one enabled Gadu-Gadu account that goes
// available at start-up, pointed at the scripted server.
bool seedProfile(const QString &root, quint16 port)
{
    const QString profile = root + QStringLiteral("/VeskNet/vesk_profiles/ala");
    if (!QDir().mkpath(profile + QStringLiteral("/accounts")) || !QDir().mkpath(profile + QStringLiteral("/settings"))
        || !QDir().mkpath(root + QStringLiteral("/VeskNet/plugins")))
        return false;
    QFile list(root + QStringLiteral("/VeskNet/vesk_profiles/profiles.ini"));
    if (!list.open(QIODevice::WriteOnly) || list.write("[General]\ndefault=ala\n") <= 0)
        return false;
    list.close();
    QSettings account(profile + QStringLiteral("/accounts/%1.gadu").arg(ownUin), QSettings::IniFormat);
    account.setValue(QStringLiteral("uid"), QString::number(ownUin));
    account.setValue(QStringLiteral("alias"), QString::number(ownUin));
    account.setValue(QStringLiteral("password"), vesk_encodeStoredPassword(QString::fromUtf8(password)));
    account.setValue(QStringLiteral("password/remember"), true);
    account.setValue(QStringLiteral("enabled"), true);
    account.setValue(QStringLiteral("presence/restore"), false);
    account.setValue(QStringLiteral("presence/default/type"), QStringLiteral("available"));
    account.setValue(QStringLiteral("presence/default/description"), QString());
    account.setValue(QStringLiteral("protofields/gg_specify_server"), true);
    account.setValue(QStringLiteral("protofields/gg_server_address"), QStringLiteral("127.0.0.1"));
    account.setValue(QStringLiteral("protofields/gg_server_port"), int(port));
    account.sync();
    // The standard plug-ins, the softphone among them (its plug-in base is its second base,
    // so every bus call into it goes through an adjusted member pointer); nothing asks the
    // network's real HTTP interface.
    QSettings globals(profile + QStringLiteral("/settings/globals"), QSettings::IniFormat);
    globals.setValue(QStringLiteral("plugins/loaded"),
                     QStringList {"VeskPluginLoader.P2PCore", "VeskPluginLoader.File", "VeskPluginLoader.SMS",
                                  "VeskPluginLoader.OnlineFilter", "VeskPluginLoader.VeskPicture",
                                  "VeskPluginLoader.Blocker", "VeskPluginLoader.XMPP", "VeskPluginLoader.gadu",
                                  "VeskPluginLoader.Parlavox"});
    globals.setValue(QStringLiteral("gadu_api_url"), QStringLiteral("http://127.0.0.1:9"));
    globals.sync();
    // The peer-to-peer core the plug-in depends on: the kit's, in the data root's plug-ins.
    const QString core = QStringLiteral(VESK_KIT_P2PCORE);
    return account.status() == QSettings::NoError && globals.status() == QSettings::NoError
        && QFile::copy(core, root + QStringLiteral("/VeskNet/plugins/") + QFileInfo(core).fileName());
}

// Whether the archive's files hold the text (SQLite keeps text as it is, in the database or
// its write-ahead log).
bool archived(const QString &root, const QByteArray &text)
{
    const QString archive = root + QStringLiteral("/VeskNet/vesk_profiles/ala/accounts/archive.db");
    for (const QString &path : vesk_constRange(QStringList {archive, archive + QStringLiteral("-wal")})) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestGaduHost : public QObject
{
    Q_OBJECT

private slots:
    void accountLogsInAndArchives();
};

void TestGaduHost::accountLogsInAndArchives()
{
    VeskXServer display;
    QVERIFY(display.isRunning());
    VeskGaduServer server;
    server.addAccount(ownUin, password);
    QVERIFY(server.listen());
    QTemporaryDir root;
    QVERIFY(seedProfile(root.path(), server.port()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"APPDATA", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), root.path());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display.display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    });
    program.start(QStringLiteral(VESK_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted(10000));

    QTRY_VERIFY_WITH_TIMEOUT(!server.logins().isEmpty() && server.logins().constLast().accepted, 120000);
    const VeskGaduServer::Login login = server.logins().constLast();
    QCOMPARE(login.uin, ownUin);
    QCOMPARE(login.hash, VeskGaduServer::loginHash(password, server.seed()));
    QCOMPARE(program.state(), QProcess::Running);

    const QByteArray text = "hello from the scripted server " + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    server.inject(login.connection, 0x2e, incoming(peerUin, text));
    QTRY_VERIFY2_WITH_TIMEOUT(
        archived(root.path(), text),
        qPrintable(QStringLiteral("program state %1, exit code %2").arg(program.state()).arg(program.exitCode())),
        60000);
    QCOMPARE(program.state(), QProcess::Running);
}

VESK_TEST_MAIN(TestGaduHost)

#include "tst_gaduhost.moc"
