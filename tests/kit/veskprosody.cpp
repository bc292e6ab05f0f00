/*
 * Runs a prosody server for tests from a temporary folder. The constructor writes a Lua
 * configuration and copies the kit's certificate and key there, addUser and addRosterItem fill the
 * server's accounts and stored rosters, and start launches prosody in the foreground and reads its
 * log file until the client port answers. The port is chosen before prosody binds it, so start
 * retries with a new port, written into the configuration by usePort, when the log says it is
 * taken. The destructor asks the process to end and kills it after 10 seconds.
 */
#include "veskprosody.h"

#include "veskloopbackports.h"
#include "vesktestcerts.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Turns text into a quoted Lua string literal. Backslashes are doubled before quotes are escaped,
// so the backslashes added for quotes are not doubled again: a"b becomes "a\"b", and a line break
// becomes \n.
QString lua(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted.replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('"');
}

} // namespace

VeskProsody::VeskProsody()
    : VeskProsody(Options())
{ }

VeskProsody::VeskProsody(const Options &options)
    : m_options(options)
    , m_port(vesk_freePort())
{
    const QString dir = m_dir.path();
    // Copied under the file names that the ssl line below refers to.
    QFile::copy(VeskTestCerts::path(QStringLiteral("localhost.pem")), dir + QStringLiteral("/localhost.crt"));
    QFile::copy(VeskTestCerts::path(QStringLiteral("localhost.key")), dir + QStringLiteral("/localhost.key"));
    QString config;
    config += QStringLiteral("pidfile = %1\n").arg(lua(dir + QStringLiteral("/prosody.pid")));
    config += QStringLiteral("data_path = %1\n").arg(lua(dir));
    config += QStringLiteral("certificates = %1\n").arg(lua(dir));
    // Tests run as root; prosody refuses that unless told.
    config += QStringLiteral("run_as_root = true\n");
    config += QStringLiteral("log = { { levels = { min = \"debug\" }, to = \"file\", filename = %1 } }\n")
                  .arg(lua(dir + QStringLiteral("/prosody.log")));
    config += QStringLiteral("interfaces = { \"127.0.0.1\" }\n");
    config += QStringLiteral("c2s_ports = { %1 }\n").arg(m_port);
    config += QStringLiteral("c2s_direct_tls_ports = { }\nlegacy_ssl_ports = { }\n");
    // Each module is prefixed with "; " so it follows "posix" in the list below; with tls on,
    // "tls" comes first.
    QString modules = options.tls ? QStringLiteral("; \"tls\"") : QString();
    for (const QString &module : options.modules)
        modules += QStringLiteral("; ") + lua(module);
    config += QStringLiteral("modules_enabled = { \"roster\"; \"saslauth\"; \"disco\"; \"ping\"; \"posix\"%1 }\n")
                  .arg(modules);
    config += QStringLiteral("modules_disabled = { \"s2s\" }\n");
    config += QStringLiteral("authentication = \"internal_plain\"\n");
    config += QStringLiteral("c2s_require_encryption = %1\n").arg(options.requireTls ? "true" : "false");
    config += QStringLiteral("allow_unencrypted_plain_auth = %1\n").arg(options.plainWithoutTls ? "true" : "false");
    if (options.tls) {
        config += QStringLiteral("ssl = { certificate = %1; key = %2 }\n")
                      .arg(lua(dir + QStringLiteral("/localhost.crt")), lua(dir + QStringLiteral("/localhost.key")));
    }
    // Room for the large vCard pictures tests send.
    config += QStringLiteral("c2s_stanza_size_limit = 8 * 1024 * 1024\n");
    // A second login with a resource in use ends the older session with a conflict, as
    // prosody does by default.
    config += QStringLiteral("conflict_resolve = \"kick_old\"\n");
    config += QStringLiteral("VirtualHost \"localhost\"\n");
    if (options.muc)
        config += QStringLiteral("Component \"conference.localhost\" \"muc\"\n");
    QFile file(configPath());
    // When the file cannot be opened, no configuration is written and prosody cannot start from it
    // later.
    if (file.open(QIODevice::WriteOnly))
        file.write(config.toUtf8());
    // Merged channels let the readAll in start report prosody's error output together with its
    // normal output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

VeskProsody::~VeskProsody()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString VeskProsody::configPath() const
{
    return m_dir.path() + QStringLiteral("/prosody.cfg.lua");
}

bool VeskProsody::prosodyctl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("prosodyctl"), QStringList {QStringLiteral("--config"), configPath()} + arguments);
    // A timeout counts as failure, as does any nonzero exit code.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning().noquote() << "prosodyctl failed:" << process.readAll();
        return false;
    }
    return true;
}

bool VeskProsody::addUser(const QString &name, const QString &password)
{
    // The user, the domain and the password are passed to register as separate arguments.
    return prosodyctl({QStringLiteral("register"), name, domain(), password});
}

bool VeskProsody::addRosterItem(const QString &user, const QString &jid, const QString &subscription,
                                const QString &name, const QStringList &groups)
{
    // For example, "bob@localhost", "both", "Bob" and the group "Friends" give ["bob@localhost"] =
    // { subscription = "both"; name = "Bob"; groups = { ["Friends"] = true; } };.
    QString entry = QStringLiteral("[%1] = { subscription = %2; ").arg(lua(jid), lua(subscription));
    if (!name.isEmpty())
        entry += QStringLiteral("name = %1; ").arg(lua(name));
    entry += QStringLiteral("groups = { ");
    for (const QString &group : groups)
        entry += QStringLiteral("[%1] = true; ").arg(lua(group));
    entry += QStringLiteral("} };");
    // The entry is kept before the file is written, and the whole file is rewritten from all of
    // that user's entries, so earlier items survive later calls.
    m_rosters[user] << entry;
    // The server's internal storage: one Lua table per user and store.
    const QString folder = m_dir.path() + QStringLiteral("/localhost/roster");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + user + QStringLiteral(".dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The [false] key holds the store's version = 1; the roster items follow it in the returned
    // table.
    const QString text = QStringLiteral("return {\n[false] = { version = 1; };\n")
        + m_rosters[user].join(QLatin1Char('\n')) + QStringLiteral("\n};\n");
    return file.write(text.toUtf8()) > 0;
}

bool VeskProsody::start()
{
    // Another server may take the chosen port between its choice and prosody's bind; prosody
    // then runs on no port and a probe would reach the other one. A new port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Attempts after the first move to a new free port before starting again; a failed rewrite
        // of the configuration ends the retries.
        if (attempt > 0 && !usePort(vesk_freePort()))
            return false;
        switch (startOnce()) {
        case Started:
            return true;
        case PortTaken:
            continue;
        // Failed leaves the switch and the break after it leaves the loop, so only PortTaken tries
        // again; after five taken ports the loop also ends here.
        case Failed:
            break;
        }
        break;
    }
    qWarning().noquote() << "prosody did not start:" << m_process.readAll() << log();
    return false;
}

VeskProsody::Attempt VeskProsody::startOnce()
{
    // The old log goes first, so lines from an earlier attempt cannot be taken for this one's.
    QFile::remove(m_dir.path() + QStringLiteral("/prosody.log"));
    // -F keeps prosody in the foreground, so the process state checked below is the server's own.
    m_process.start(QStringLiteral("prosody"), {QStringLiteral("--config"), configPath(), QStringLiteral("-F")});
    if (!m_process.waitForStarted(10000))
        return Failed;
    const QString ours = QStringLiteral("Activated service 'c2s' on [127.0.0.1]:%1").arg(m_port);
    const QString taken = QStringLiteral("Failed to open server port %1").arg(m_port);
    const QDeadlineTimer deadline(30000);
    // The log is polled until 30 seconds pass or prosody exits; an exit before either message
    // counts as Failed.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        const QString text = log();
        if (text.contains(taken)) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
            return PortTaken;
        }
        // The activation line alone is not enough: a connection to the port must also succeed
        // within a second, or polling goes on.
        if (text.contains(ours)) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(1000))
                return Started;
        }
        // Also serves as a pause of up to 100 ms between reads of the log.
        m_process.waitForReadyRead(100);
    }
    return Failed;
}

bool VeskProsody::usePort(quint16 port)
{
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString config = QString::fromUtf8(file.readAll());
    file.close();
    // Only the exact c2s_ports text with the old port is replaced; m_port takes the new port even
    // when the write below fails.
    config.replace(QStringLiteral("c2s_ports = { %1 }").arg(m_port), QStringLiteral("c2s_ports = { %1 }").arg(port));
    m_port = port;
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(config.toUtf8()) > 0;
}

QString VeskProsody::log() const
{
    QFile file(m_dir.path() + QStringLiteral("/prosody.log"));
    // Empty while no log file exists, as right after startOnce removed it.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
