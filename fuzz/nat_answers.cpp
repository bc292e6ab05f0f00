// NAT test server answers on hostile bytes: the input is cut into pieces of the length
// each piece's first byte gives; a piece's next byte chooses the sender (the first or
// second server, or a stranger; above 2: a TCP answer) and the rest is one UDP answer for
// the UDP discovery or one TCP answer for the TCP discovery. The UDP answers are then
// classified, the TCP ports combined.
#include "veskfuzz.h"
#include "veskp2pnatdiscovery.h"

#include <QHostAddress>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    VeskNatServers servers;
    servers.first = QStringLiteral("192.0.2.10");
    servers.second = QStringLiteral("192.0.2.20");
    const QHostAddress senders[3] = {QHostAddress(servers.first), QHostAddress(servers.second),
                                     QHostAddress(QStringLiteral("198.51.100.1"))};
    VeskUdpNatDiscovery discovery(servers);
    int tcpPorts[2] = {-1, -1};
    int tcpAnswers = 0;
    size_t pos = 0;
    while (pos < size) {
        const size_t length = qMin<size_t>(data[pos], size - pos - 1);
        const QByteArray piece = vesk_fuzzBytes(data + pos + 1, length);
        pos += 1 + length;
        if (piece.isEmpty())
            continue;
        const int kind = quint8(piece.at(0)) % 4;
        if (kind < 3) {
            discovery.takeAnswer(piece.mid(1), senders[kind]);
            continue;
        }
        QHostAddress address;
        int port = 0;
        if (VeskTcpNatDiscovery::parseAnswer(piece.mid(1), &address, &port)) {
            tcpPorts[tcpAnswers % 2] = port;
            ++tcpAnswers;
            address.toString();
        }
    }
    VeskTcpNatDiscovery::publicPort(tcpPorts[0], tcpPorts[1]);
    VeskUdpNatDiscovery::classify(discovery.answers(), false);
    VeskUdpNatDiscovery::classify(discovery.answers(), true);
    return 0;
}
