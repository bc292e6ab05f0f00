// One site of the NAT test: a program of its own in its own network namespace, loading the
// home-network plug-in, the P2P core and the fixture client "P2PTestClient" as the
// application does, logged in to veskd outside. It reads commands on stdin and reports on
// stdout, one line each:
//   in:  "go" (the network is up), "try" (connect to the peer), "quit"
//   out: "ready" (in its namespace), "online", "progress <step> <total>", "established <method>",
//        "received <payload>", "failed", "bye"
// Arguments: veskd address and port, own uid, peer uid, NAT servers (first, second, UDP
// ports 1 and 2, TCP port), the core's library, the fixture's library.
#include "veskaccountconnection.h"
#include "veskdataroot.h"
#include "vesknetfixture.h"
#include "veskp2pfixtureclient.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmission.h"
#include "veskpluginlibrary.h"
#include "veskprotocolplugin.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"
#include "veskupnp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

void setGlobal(const QString &key, const QString &value)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(VeskField::lineEdit(QString(), key, value));
}

class Site
{
public:
    explicit Site(const QStringList &args)
        : m_args(args)
    { }

    ~Site()
    {
        if (m_core)
            m_core->unload();
        m_client.reset();
        m_core.reset();
        m_net.reset();
    }

    void command(const QString &line)
    {
        if (line == QLatin1String("go"))
            start();
        else if (line == QLatin1String("try") && m_record)
            m_fixture->tryConnect(m_record);
        else if (line == QLatin1String("quit"))
            QCoreApplication::exit(0);
    }

    // What the fixture heard since the last look, reported once each.
    void poll()
    {
        if (m_account && !m_core && m_account->isLoggedIn())
            online(m_account);
        if (!m_fixture || !m_record)
            return;
        const auto events = m_fixture->events();
        for (int i = m_reported; i < events.size(); ++i) {
            const auto &event = events.at(i);
            const VeskArg first = event.args.value(0);
            if (first.getType() != VeskArg::Pointer || first.toPointer() != m_record)
                continue;
            if (event.signal == QLatin1String("p2p_connection_progress"))
                report(QStringLiteral("progress %1 %2").arg(event.args.at(1).toInt()).arg(event.args.at(2).toInt()));
            else if (event.signal == QLatin1String("p2p_connection_failed"))
                report(QStringLiteral("failed"));
        }
        m_reported = events.size();
        VeskP2PTransmission *transmission = m_fixture->transmission(m_record);
        if (transmission && !m_sent) {
            m_sent = true;
            report(QStringLiteral("established %1").arg(m_record->method));
            QByteArray packet(transmission->headerSize(), '\0');
            packet += "hello from " + m_args.at(2).toUtf8();
            transmission->send(packet);
        }
        const QList<QByteArray> received = m_fixture->received(m_record);
        for (int i = m_receivedReported; i < received.size(); ++i)
            report(QStringLiteral("received %1").arg(QString::fromUtf8(received.at(i)).trimmed()));
        m_receivedReported = received.size();
    }

private:
    void start()
    {
        if (m_net)
            return;
        m_net = std::make_unique<VeskNetFixture>();
        m_net->plugin()->setCustomHostAndPort(m_args.at(0), quint16(m_args.at(1).toUInt()));
        setGlobal(QStringLiteral("p2p_nat_server1"), m_args.at(4));
        setGlobal(QStringLiteral("p2p_nat_server2"), m_args.at(5));
        setGlobal(QStringLiteral("p2p_nat_udp_port1"), m_args.at(6));
        setGlobal(QStringLiteral("p2p_nat_udp_port2"), m_args.at(7));
        setGlobal(QStringLiteral("p2p_nat_tcp_port"), m_args.at(8));
        m_account = m_net->addAccount(m_args.at(2), QStringLiteral("secret"));
        m_net->connect(m_account);
    }

    void online(VeskAccountConnection *account)
    {
        if (m_core)
            return;
        // One library at a time: each comes with its own loader, entered when it loads.
        m_core = std::make_unique<VeskPluginLibrary>(m_args.at(9));
        if (m_core->load()) {
            m_client = std::make_unique<VeskPluginLibrary>(m_args.at(10));
            if (!m_client->load())
                m_client.reset();
        }
        if (!m_client) {
            report(QStringLiteral("failed to load the plug-ins"));
            QCoreApplication::exit(1);
            return;
        }
        m_fixture = dynamic_cast<VeskP2PFixtureClient *>(m_client->plugin());
        if (!m_fixture) {
            report(QStringLiteral("%1 is no P2P fixture client").arg(m_args.at(10)));
            QCoreApplication::exit(1);
            return;
        }
        // Both sites know the request under one key; the one told "try" drives it.
        m_record = m_fixture->makeRecord(account, m_net->plugin()->toFullId(m_args.at(3)), QStringLiteral("K"), 1);
        report(QStringLiteral("online"));
    }

    QStringList m_args;
    std::unique_ptr<VeskNetFixture> m_net;
    VeskAccountConnection *m_account = nullptr;
    std::unique_ptr<VeskPluginLibrary> m_core;
    std::unique_ptr<VeskPluginLibrary> m_client;
    VeskP2PFixtureClient *m_fixture = nullptr;
    VeskP2PSingleConnectionInfo *m_record = nullptr;
    int m_reported = 0;
    int m_receivedReported = 0;
    bool m_sent = false;
};

} // namespace

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() != 11) {
        std::fprintf(stderr,
                     "usage: p2p_site veskd-address port uid peer nat1 nat2 udp1 udp2 tcp core.jvx client.jvx\n");
        return 2;
    }
    report(QStringLiteral("ready"));
    qRegisterMetaType<VeskP2PTransmission *>();
    // Real time: on a busy machine a site's NAT discovery, scaled down, ran out before its
    // probes were answered, and the method the test expects was given up for a later one.
    VeskTimeScale::setFactor(1);
    // No router in the site: the mapping fails at once and the local address is used.
    VeskUpnp::setDiscoveryTimeout(200);
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/rootDesc.xml"));

    int status = 0;
    {
        Site site(args);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray buffer;
        QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                // The test went away: end as if told to.
                input.setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            buffer.append(chunk, int(got));
            int end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
                buffer.remove(0, end + 1);
                site.command(line);
            }
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] { site.poll(); });
        poll.start(20);
        status = app.exec();
    }
    delete VeskUpnp::getInstance();
    report(QStringLiteral("bye"));
    return status;
}
