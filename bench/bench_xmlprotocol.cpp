// 10 MB of presence stanzas through the XML protocol base (parsing, building each stanza,
// announcing it on the bus, onNode) beside plain QXmlStreamReader tokenising of the same
// bytes, fed in the same pieces, in the same run. The figure is the ratio of the rates.
#include "benchaccount.h"
#include "benchtiming.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskquietprotocol.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Each round of the stream holds one presence per contact, from contact0 to contact4999.
constexpr int contactCount = 5000;
// The stream grows by whole rounds until it reaches this size, so it can end somewhat larger.
const int streamSize = benchSize<int>(10 * 1000 * 1000, 1);
// What one socket read typically brings.
constexpr int pieceSize = 16 * 1024;
const int runs = benchSize<int>(11, 1);

// Chosen by i % 5, so every fifth contact (the nullptr entry) has no show element.
const char *const shows[] = {"chat", "away", "xa", "dnd", nullptr};
// Chosen by i % 6; the empty first entry means no status element. The entries with entities and
// non-ASCII UTF-8 make the parser resolve references and decode multibyte text.
const char *const statuses[] = {
    "",
    "At work until five",
    "Zażółć gęślą jaźń",
    "On holiday &amp; offline mostly",
    "Back soon",
    "Listening to music - the new album is &lt;great&gt;",
};

// One presence for each contact, as a server sends them after login, repeated to size.
QByteArray presenceStream()
{
    QByteArray round;
    for (int i = 0; i < contactCount; ++i) {
        QByteArray stanza = "<presence from='contact" + QByteArray::number(i) + "@vesk.example/desktop"
            + QByteArray::number(i % 3) + "' to='me@vesk.example'>";
        if (const char *show = shows[i % 5])
            stanza += QByteArray("<show>") + show + "</show>";
        if (const char *status = statuses[i % 6]; *status)
            stanza += QByteArray("<status>") + status + "</status>";
        stanza += "<priority>" + QByteArray::number(i % 10) + "</priority>";
        if (i % 4 == 0)
            stanza += "<x xmlns='vesk:avatar'><hash>" + QByteArray::number(qHash(i) * 2654435761u, 16) + "</hash></x>";
        stanza += "</presence>\n";
        round += stanza;
    }
    // The stream root is opened and never closed, so the readers see only its opening and its
    // children.
    QByteArray stream = "<?xml version='1.0' encoding='UTF-8'?><stream to='vesk.example' version='1.0'>";
    while (stream.size() < streamSize)
        stream += round;
    return stream;
}

// Counts presences that have a sender, and counts errors; main checks both after all runs.
class BenchProtocol : public VeskQuietProtocol<VeskXmlProtocol>
{
public:
    BenchProtocol()
        : VeskQuietProtocol(QStringLiteral("Bench"), false)
    { }

    using VeskXmlProtocol::reset;

    qint64 stanzas = 0;
    qint64 errors = 0;

protected:
    // What a protocol does first with a presence: who sent it.
    void onNode(const VeskXmlNode &node, VeskAccountConnection *) override
    {
        // Every presence in the stream has a from attribute, so this counter should grow by one
        // for each presence parsed.
        stanzas += !node.getAttribute(QStringLiteral("from")).isEmpty();
    }
    void onRootOpen(const VeskXmlNode &, VeskAccountConnection *) override { }
    void onRootClose(const VeskXmlNode &, VeskAccountConnection *) override { }
    // Any error fails the benchmark in main.
    void onError(VeskXmlProtocol::Error, VeskAccountConnection *) override { ++errors; }
};

} // namespace

int main(int argc, char *argv[])
{
    // APPDATA is pointed at a temporary directory, which QTemporaryDir removes when main returns.
    QTemporaryDir dataRoot;
    qputenv("APPDATA", dataRoot.path().toUtf8());
    QCoreApplication app(argc, argv);

    const QByteArray stream = presenceStream();
    std::vector<QByteArray> pieces;
    // Cuts the stream into 16 KiB pieces, with a shorter last piece; cuts can fall inside a tag or
    // a multibyte character, and both readers must carry on across them.
    for (int at = 0; at < stream.size(); at += pieceSize)
        pieces.push_back(stream.mid(at, pieceSize));
    // The header contains no "<presence ", so this counts exactly the presences.
    const int stanzasPerStream = stream.count("<presence ");

    qint64 tokens = 0;
    // A fresh reader for each run. readNext returns Invalid when a piece runs out mid-document,
    // and addData then lets reading resume. tokens keeps growing across runs and is only checked
    // to be nonzero.
    const auto tokenise = [&] {
        QXmlStreamReader reader;
        reader.setNamespaceProcessing(false);
        for (const QByteArray &piece : pieces) {
            reader.addData(piece);
            while (reader.readNext() != QXmlStreamReader::Invalid)
                ++tokens;
        }
    };

    BenchProtocol protocol;
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // The protocol is registered with the manager by hand, and this is undone in reverse order
    // before the manager is deleted.
    manager->pluginsById.insert(protocol.getPluginId(), &protocol);
    manager->protocolRegister(&protocol);
    VeskAccountConnection *connection = benchAccount(&protocol, QStringLiteral("bench"));
    const auto parse = [&] {
        // Resets the parser before each run, because every run sends the stream header again.
        protocol.reset(connection);
        for (const QByteArray &piece : pieces)
            protocol.socketReadyRead(connection, piece);
    };

    // The two alternate, so that a busy moment of the machine weighs on both alike.
    std::vector<double> rawTimes, baseTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        // The tokenising run always comes first in each pair. rawTime / baseTime equals the
        // protocol's rate divided by the reader's, so values below 1 mean the protocol is slower.
        rawTimes.push_back(seconds(tokenise));
        baseTimes.push_back(seconds(parse));
        ratios.push_back(rawTimes.back() / baseTimes.back());
    }
    const double rawSeconds = median(rawTimes);
    const double baseSeconds = median(baseTimes);

    // stanzas accumulates over every run, so it must equal the presences per stream times the
    // number of runs.
    if (protocol.errors != 0 || protocol.stanzas != qint64(stanzasPerStream) * runs || tokens == 0) {
        std::fprintf(stderr, "wrong result: %lld stanzas of %d, %lld errors\n", protocol.stanzas,
                     stanzasPerStream * runs, protocol.errors);
        return 1;
    }

    // Megabytes here are decimal, 1e6 bytes.
    const double megabytes = stream.size() / 1e6;
    std::printf("stream %.1f MB, %d presence stanzas, read in pieces of %d bytes; medians of %d runs, ratio of rates "
                "run by run\n\n",
                megabytes, stanzasPerStream, pieceSize, runs);
    std::printf("| reader                               |     MB/s | stanzas/s |  ratio |\n");
    std::printf("|--------------------------------------|----------|-----------|--------|\n");
    std::printf("| QXmlStreamReader, tokens only        | %8.1f | %9.0f |   1.00 |\n", megabytes / rawSeconds,
                stanzasPerStream / rawSeconds);
    std::printf("| VeskXmlProtocol to onNode            | %8.1f | %9.0f | %6.2f |\n", megabytes / baseSeconds,
                stanzasPerStream / baseSeconds, median(ratios));

    manager->protocolUnregister(&protocol);
    manager->pluginsById.remove(protocol.getPluginId());
    delete VeskPluginManager::instance;
    return 0;
}
