// The XML stream parser, fed in pieces: the first byte chooses the size of the pieces and
// whether namespaces are processed; the rest is what the peer sends.
#include "veskfuzz.h"

#include "veskaccountconnection.h"
#include "veskprofilefixture.h"
#include "vesktestxmlprotocol.h"

#include <memory>

namespace {
struct World
{
    World()
    {
        plain.registerProtocol();
        namespaced.registerProtocol();
    }
    VeskProfileFixture profile;
    VeskTestXmlProtocol plain {QStringLiteral("FuzzPlain"), false};
    VeskTestXmlProtocol namespaced {QStringLiteral("FuzzNamespaced"), true};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static World *world = new World;
    if (size == 0)
        return 0;
    VeskTestXmlProtocol &protocol = data[0] & 0x80 ? world->namespaced : world->plain;
    const int pieceSize = (data[0] & 0x7f) + 1;
    VeskAccountConnection *connection = protocol.connection(1);
    const QByteArray stream = vesk_fuzzBytes(data + 1, size - 1);
    for (int at = 0; at < stream.size(); at += pieceSize)
        protocol.socketReadyRead(connection, stream.mid(at, pieceSize));
    // Each input is a stream of its own.
    protocol.reset(connection);
    protocol.events.clear();
    protocol.nodes.clear();
    protocol.roots.clear();
    return 0;
}
