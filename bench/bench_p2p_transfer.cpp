// Bulk transfer through the P2P channels, each beside a baseline in the same run:
// - 64 MiB through an encrypted TCP transmission pair (64 KiB packets) against a plain
//   QTcpSocket copy in 64 KiB blocks, both with at most 1 MiB written and not yet sent;
// - 16 MiB through the reliable transfer over UDP, through a loopback relay dropping 1 %
//   of the datagrams, against the same through the relay dropping none.
// The figure is the ratio of the rates (channel / baseline), from medians of 3 runs (the
// reliable runs with a different relay seed each). Real timers throughout.
//
// bench_p2p_transfer
#include "benchtcppair.h"
#include "benchtiming.h"
#include "vesklossyudprelay.h"
#include "veskp2paes.h"
#include "veskp2psingleconnectioninfo.h"
#include "veskp2ptransmissions.h"
#include "veskreliabletransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const qint64 tcpTotal = benchSize<qint64>(64LL * 1024 * 1024, 4LL * 1024 * 1024);
constexpr int block = 64 * 1024;
constexpr qint64 inFlight = 1024 * 1024;
const int udpTotal = benchSize<int>(16 * 1024 * 1024, 256 * 1024);
const int runs = benchSize<int>(3, 1);

// Seconds for tcpTotal bytes through bare sockets, or a negative number on failure.
double plainTcpSeconds()
{
    TcpPair pair;
    if (!pair.accepted)
        return -1;
    QTcpSocket *from = pair.client.get();
    QTcpSocket *to = pair.accepted.get();
    const QByteArray data(block, 'p');
    qint64 written = 0;
    qint64 received = 0;
    auto feed = [&] {
        while (written < tcpTotal && from->bytesToWrite() < inFlight) {
            from->write(data);
            written += block;
        }
    };
    QObject::connect(from, &QTcpSocket::bytesWritten, feed);
    QObject::connect(to, &QTcpSocket::readyRead, [&] { received += to->readAll().size(); });
    QElapsedTimer timer;
    timer.start();
    feed();
    if (!spin([&] { return received >= tcpTotal; }, 120000) || received != tcpTotal)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for tcpTotal bytes of packet bodies through an encrypted transmission pair.
double transmissionSeconds()
{
    const unsigned char key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    const unsigned char iv[11] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
    AesCtrCipher encA(key, 16, iv), decA(key, 16, iv), encB(key, 16, iv), decB(key, 16, iv);
    TcpPair pair;
    if (!pair.accepted)
        return -1;
    VeskP2PSingleConnectionInfo infoA, infoB;
    for (VeskP2PSingleConnectionInfo *info : {&infoA, &infoB}) {
        info->authNumber = QStringLiteral("4321");
        info->authId = QStringLiteral("alice");
    }
    infoB.connectRequested = true;
    // The transmissions take the sockets over.
    QTcpSocket *client = pair.client.release();
    QTcpSocket *accepted = pair.accepted.release();
    VeskP2PTcpTransmission a, b;
    int up = 0;
    QObject::connect(&a, &VeskP2PTransmission::connected, [&] { ++up; });
    QObject::connect(&b, &VeskP2PTransmission::connected, [&] { ++up; });
    b.init(accepted, &decB, &encB, &infoB);
    a.init(client, &decA, &encA, &infoA);
    if (!spin([&] { return up == 2; }, 10000))
        return -1;
    qint64 received = 0;
    for (const QByteArray &held : b.takePendingPackets())
        received += held.size();
    QObject::connect(&b, &VeskP2PTransmission::receiveData, [&](QByteArray &p) { received += p.size(); });
    qint64 sent = 0;
    qint64 acknowledged = 0;
    const QByteArray body(block, 'p');
    auto feed = [&] {
        while (sent < tcpTotal && sent - acknowledged < inFlight) {
            QByteArray packet = QByteArray(a.headerSize(), '\0') + body;
            a.send(packet);
            sent += block;
        }
    };
    QObject::connect(&a, &VeskP2PTransmission::sentData, [&] {
        acknowledged += block;
        feed();
    });
    QElapsedTimer timer;
    timer.start();
    feed();
    if (!spin([&] { return received >= tcpTotal; }, 120000) || received != tcpTotal)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for udpTotal bytes through a reliable transfer pair whose datagrams pass the
// relay with the given loss, or a negative number on failure or a stall.
double reliableSeconds(double loss, quint32 seed, int *dropped)
{
    QUdpSocket socketA, socketB;
    if (!socketA.bind(QHostAddress::LocalHost, 0) || !socketB.bind(QHostAddress::LocalHost, 0))
        return -1;
    VeskLossyUdpRelay relay(seed);
    if (!relay.start(socketA.localPort(), socketB.localPort()))
        return -1;
    VeskReliableTransfer a, b;
    int up = 0;
    QObject::connect(&a, &VeskP2P::connected, [&] { ++up; });
    QObject::connect(&b, &VeskP2P::connected, [&] { ++up; });
    a.init(&socketA, nullptr, nullptr);
    b.init(&socketB, nullptr, nullptr);
    a.connectTo(QHostAddress::LocalHost, relay.facingA(), 1);
    b.connectTo(QHostAddress::LocalHost, relay.facingB(), 1);
    if (!spin([&] { return up == 2; }, 20000))
        return -1;
    VeskLossyUdpRelay::Faults faults;
    faults.loss = loss;
    relay.setFaults(faults);

    QByteArray data(udpTotal, '\0');
    quint32 x = seed;
    for (int i = 0; i < udpTotal; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    QByteArray received;
    received.reserve(udpTotal);
    QObject::connect(&b, &VeskP2P::receiveData, [&](QByteArray &p) { received += p; });
    bool down = false;
    QObject::connect(&a, &VeskP2P::disconnected, [&] { down = true; });
    int offset = 0;
    auto feed = [&] {
        while (offset < udpTotal && a.queuedSegments() < a.queueLimit()) {
            QByteArray piece = data.mid(offset, block);
            offset += piece.size();
            a.send(piece);
        }
    };
    QObject::connect(&a, &VeskP2P::sentData, feed);
    QElapsedTimer timer;
    timer.start();
    feed();
    if (!spin([&] { return received.size() >= udpTotal || down; }, 600000) || received != data)
        return -1;
    *dropped = relay.dropped();
    return double(timer.nsecsElapsed()) / 1e9;
}

void row(const char *name, double mib, double seconds, double baseSeconds, const char *goal)
{
    const double rate = mib / seconds;
    const double base = mib / baseSeconds;
    std::printf("| %-40s | %9.2f | %9.2f | %5.2f | %s |\n", name, rate, base, rate / base, goal);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto failed = [](const std::vector<double> &times) {
        return std::any_of(times.begin(), times.end(), [](double t) { return t < 0; });
    };
    std::vector<double> plain, channel;
    for (int run = 0; run < runs; ++run) {
        plain.push_back(plainTcpSeconds());
        channel.push_back(transmissionSeconds());
    }
    if (failed(plain) || failed(channel)) {
        std::fprintf(stderr, "a TCP transfer failed\n");
        return 1;
    }
    std::printf("| %-40s | MiB/s     | base MiB/s| ratio | goal |\n", "transfer");
    std::printf("|------------------------------------------|-----------|-----------|-------|------|\n");
    row("64 MiB, encrypted TCP transmission (3)", 64, median(channel), median(plain), ">= 0.5");
    std::fflush(stdout);
    std::vector<double> clean, lossy;
    int droppedLossy = 0;
    for (int run = 0; run < runs; ++run) {
        int dropped = 0;
        clean.push_back(reliableSeconds(0, 1000 + run, &dropped));
        lossy.push_back(reliableSeconds(0.01, 2000 + run, &dropped));
        droppedLossy += dropped;
        std::printf("(run %d: %.1f s at 0 %%, %.1f s at 1 %%)\n", run + 1, clean.back(), lossy.back());
        std::fflush(stdout);
    }
    if (failed(clean) || failed(lossy)) {
        std::fprintf(stderr, "a reliable transfer failed or stalled\n");
        return 1;
    }
    row("16 MiB, reliable UDP at 1 % loss (3)", 16, median(lossy), median(clean), ">= 0.5");
    std::printf("(medians %.1f s at 0 %%, %.1f s at 1 %%; the relay dropped %d datagrams in the lossy runs)\n",
                median(clean), median(lossy), droppedLossy);
    return 0;
}
