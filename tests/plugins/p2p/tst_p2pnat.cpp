#include "veskconstrange.h"
#include "veskd.h"
#include "vesknattestserver.h"
#include "vesktest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <memory>

namespace {

const char InsideVariable[] = "VESK_P2P_NETNS";
const int SiteCount = 2;

// Runs a short command of the namespace set-up; its output goes to the test's log.
bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))), output.constData());
        return false;
    }
    return true;
}

// A shell script in the network namespace of a process.
bool runIn(qint64 pid, const QString &script)
{
    return run(QStringLiteral("nsenter"),
               {QStringLiteral("-t"), QString::number(pid), QStringLiteral("-n"), QStringLiteral("sh"),
                QStringLiteral("-ec"), script});
}

// A process in a network namespace of its own, read line by line.
class Child
{
public:
    explicit Child(const QStringList &command)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("unshare"), QStringList {QStringLiteral("-n")} + command);
    }
    ~Child()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_process.processId(); }
    void send(const QByteArray &line) { m_process.write(line + '\n'); }
    // Whether a line starting with the text came within the time.
    bool waitFor(const QString &start, int msec)
    {
        return QTest::qWaitFor(
                   [&] {
                       read();
                       for (const QString &line : qAsConst(m_lines)) {
                           if (line.startsWith(start))
                               return true;
                       }
                       return m_process.state() == QProcess::NotRunning;
                   },
                   msec)
            && has(start);
    }
    bool has(const QString &start) const
    {
        for (const QString &line : m_lines) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }
    QStringList lines()
    {
        read();
        return m_lines;
    }
    bool finish(int msec)
    {
        return m_process.waitForFinished(msec) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    void read()
    {
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QStringList m_lines;
};

QString outside(int site)
{
    return QStringLiteral("203.0.113.%1").arg((site - 1) * 4 + 1);
}
QString routerPublic(int site)
{
    return QStringLiteral("203.0.113.%1").arg((site - 1) * 4 + 2);
}

} // namespace

class TestP2PNat : public QObject
{
    Q_OBJECT

private slots:
    void twoSitesBehindNats();

private:
    void insideNamespaces();
};

// Two sites, each behind a router of its own that masquerades, veskd and the NAT test
// servers outside: the direct method cannot reach a site, UDP through both NATs does.
// The test runs again inside a user and network namespace of its own, where it may build
// that network; the machine's own network is never touched.
void TestP2PNat::twoSitesBehindNats()
{
    if (qEnvironmentVariable(InsideVariable) == QLatin1String("1")) {
        insideNamespaces();
        return;
    }
    if (!run(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}))
        QSKIP("network namespaces are not permitted here ('unshare -rn' fails)");
    if (!run(QStringLiteral("nft"), {QStringLiteral("--version")}))
        QSKIP("nftables is not installed ('nft' is missing)");
    QProcess inside;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InsideVariable), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-rn"), QCoreApplication::applicationFilePath(), QStringLiteral("twoSitesBehindNats")});
    QVERIFY(inside.waitForFinished(420000));
    const QByteArray output = inside.readAll();
    const QByteArray skipped = "SKIP   : TestP2PNat::twoSitesBehindNats() ";
    const int skip = output.indexOf(skipped);
    if (skip >= 0)
        QSKIP(output.mid(skip + skipped.size(), output.indexOf('\n', skip) - skip - skipped.size()).constData());
    const bool passed = inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0
        && output.contains("PASS   : TestP2PNat::twoSitesBehindNats()");
    // A failure's message is cut at a kilobyte; the run inside is told whole, line by line.
    if (!passed) {
        for (const QByteArray &line : vesk_constRange(output.split('\n')))
            qWarning("inside: %s", line.constData());
    }
    QVERIFY(passed);
}

void TestP2PNat::insideNamespaces()
{
    // Outside: the servers' two addresses, a link to each site's router, forwarding
    // between the routers.
    QVERIFY(run(QStringLiteral("sh"),
                {QStringLiteral("-ec"),
                 QStringLiteral("ip link set lo up; ip addr add 192.0.2.1/32 dev lo; "
                                "ip addr add 192.0.2.2/32 dev lo; "
                                "echo 1 > /proc/sys/net/ipv4/ip_forward")}));
    if (!run(QStringLiteral("sh"),
             {QStringLiteral("-ec"), QStringLiteral("nft add table ip probe && nft delete table ip probe")}))
        QSKIP("nftables cannot be used in a network namespace here");

    VeskNatTestServer nat;
    QVERIFY(nat.start(QHostAddress(QStringLiteral("192.0.2.1")), QHostAddress(QStringLiteral("192.0.2.2"))));
    Veskd veskd;
    QVERIFY(veskd.listen(QHostAddress(QStringLiteral("192.0.2.1"))));
    const QStringList uids = {QStringLiteral("alice"), QStringLiteral("bob")};
    for (const QString &uid : uids)
        veskd.addAccount(uid, QStringLiteral("secret"));

    std::vector<std::unique_ptr<Child>> routers;
    std::vector<std::unique_ptr<Child>> sites;
    for (int site = 1; site <= SiteCount; ++site) {
        routers.push_back(std::make_unique<Child>(
            QStringList {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 600")}));
        sites.push_back(std::make_unique<Child>(QStringList {
            QStringLiteral(VESK_P2P_SITE), QStringLiteral("192.0.2.1"), QString::number(veskd.port()),
            uids.at(site - 1), uids.at(2 - site), QStringLiteral("192.0.2.1"), QStringLiteral("192.0.2.2"),
            QString::number(nat.firstUdpPort()), QString::number(nat.secondUdpPort()), QString::number(nat.tcpPort()),
            QStringLiteral(VESK_P2P_CORE_PLUGIN), QStringLiteral(VESK_P2P_FIXTURES "/fixture_p2ptestclient.jvx")}));
        Child &router = *routers.back();
        Child &host = *sites.back();
        // A busy machine took more than 10 s to start a site's program; the waits end
        // as soon as the line comes.
        QVERIFY(router.waitFor(QStringLiteral("ready"), 60000));
        QVERIFY(host.waitFor(QStringLiteral("ready"), 60000));
        const QString n = QString::number(site);
        // The router's public side, its site's side and the masquerading rule. As a home
        // router does, it drops what nobody inside asked for: an early packet of the peer
        // then leaves no state behind that would make the router move the site's port.
        QVERIFY(run(QStringLiteral("sh"),
                    {QStringLiteral("-ec"),
                     QStringLiteral("ip link add name ri%1 type veth peer name re%1; "
                                    "ip link add name hl%1 type veth peer name hh%1; "
                                    "ip link set re%1 netns %2; ip link set hl%1 netns %2; ip link set hh%1 netns %3; "
                                    "ip addr add %4/30 dev ri%1; ip link set ri%1 up")
                         .arg(n, QString::number(router.pid()), QString::number(host.pid()), outside(site))}));
        QVERIFY(runIn(router.pid(),
                      QStringLiteral("ip link set lo up; ip addr add %2/30 dev re%1; ip link set re%1 up; "
                                     "ip addr add 10.0.%1.1/24 dev hl%1; ip link set hl%1 up; "
                                     "ip route add default via %3; echo 1 > /proc/sys/net/ipv4/ip_forward; "
                                     "nft add table ip nat; "
                                     "nft add chain ip nat post '{ type nat hook postrouting priority 100; }'; "
                                     "nft add rule ip nat post oifname re%1 masquerade; "
                                     "nft add table ip filter; "
                                     "nft add chain ip filter input '{ type filter hook input priority 0; }'; "
                                     "nft add rule ip filter input iifname re%1 ct state new drop")
                          .arg(n, routerPublic(site), outside(site))));
        QVERIFY(runIn(host.pid(),
                      QStringLiteral("ip link set lo up; ip addr add 10.0.%1.2/24 dev hh%1; "
                                     "ip link set hh%1 up; ip route add default via 10.0.%1.1")
                          .arg(n)));
        host.send("go");
    }
    for (auto &site : sites)
        QVERIFY2(site->waitFor(QStringLiteral("online"), 90000), qPrintable(site->lines().join(QLatin1Char('\n'))));

    // On failure, what both sites said.
    auto dump = qScopeGuard([&] {
        for (int site = 0; site < SiteCount; ++site)
            qWarning("site %d:\n%s", site + 1, qPrintable(sites.at(site)->lines().join(QLatin1Char('\n'))));
        for (const QString &uid : uids) {
            for (const VeskdElement &stanza :
                 vesk_constRange(veskd.received(QStringLiteral("iq"), veskd.connectionOf(uid))))
                qWarning("%s sent %s", qPrintable(uid), stanza.toXml().constData());
        }
        for (const VeskNatTestServer::Probe &probe : vesk_constRange(nat.probes()))
            qWarning("probe %d id %d flags %d from %s:%d", probe.server, probe.id, probe.flags,
                     qPrintable(probe.from.toString()), probe.fromPort);
    });
    sites.front()->send("try");
    for (int site = 0; site < SiteCount; ++site) {
        Child &host = *sites.at(site);
        QVERIFY2(host.waitFor(QStringLiteral("received hello from ") + uids.at(1 - site), 90000),
                 qPrintable(host.lines().join(QLatin1Char('\n'))));
        // Method 1 reaches no site behind a NAT; method 5 connects.
        QVERIFY2(host.has(QStringLiteral("established 5")), qPrintable(host.lines().join(QLatin1Char('\n'))));
        QVERIFY(!host.has(QStringLiteral("failed")));
    }
    QVERIFY(sites.front()->has(QStringLiteral("progress 1 6")));
    QVERIFY(sites.front()->has(QStringLiteral("progress 2 6")));
    // The NAT test servers saw the sites only through their routers' public addresses.
    QSet<QString> seen;
    for (const VeskNatTestServer::Probe &probe : vesk_constRange(nat.probes()))
        seen.insert(probe.from.toString());
    QCOMPARE(seen, QSet<QString>({routerPublic(1), routerPublic(2)}));

    dump.dismiss();
    for (auto &site : sites) {
        site->send("quit");
        QVERIFY(site->finish(20000));
    }
}

VESK_TEST_MAIN(TestP2PNat)
#include "tst_p2pnat.moc"
