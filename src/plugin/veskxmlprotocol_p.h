#pragma once

#include "veskcallout.h"
#include "veskxmlnode.h"
#include "veskxmlscanner.h"

#include <QVector>
#include <QXmlStreamReader>

#include <memory>
#include <unordered_map>

class VeskAccountConnection;

class VeskXmlStream;

// The parser state of every connection of one XML protocol.
class VeskXmlProtocolPrivate
{
public:
    // Limits on one stanza, so that a peer cannot make a stream grow without bound. Text
    // between stanzas that is parsed as a document keeps to them as well.
    static constexpr qint64 maxStanzaSize = 16 * 1024 * 1024;
    static VeskXmlLimits stanzaLimits()
    {
        VeskXmlLimits limits;
        limits.maxSize = maxStanzaSize;
        return limits;
    }
    // What the bytes are checked for before the reader sees them: the tags that the reader
    // would take time or memory over. Depth and element counts follow the reader's tokens.
    static VeskXmlLimits tagLimits()
    {
        VeskXmlLimits limits;
        limits.maxDepth = 0;
        limits.maxElements = 0;
        return limits;
    }

    explicit VeskXmlProtocolPrivate(bool namespaceProcessing)
        : namespaceProcessing(namespaceProcessing)
    { }

    // The connection's stream, made on first use.
    VeskXmlStream &stream(VeskAccountConnection *connection);

    std::unordered_map<VeskAccountConnection *, std::unique_ptr<VeskXmlStream>> streams;
    const bool namespaceProcessing;

private:
    Q_DISABLE_COPY(VeskXmlProtocolPrivate)
};

// One connection's stream. The protocol keeps the streams of live connections until it is
// destroyed and never moves them, so a reference to one survives the calls out made while
// it is parsed; those of deleted connections go when the next stream is made.
class VeskXmlStream
{
public:
    VeskXmlStream(VeskAccountConnection *connection, bool namespaceProcessing)
        : connection(vesk_watch(connection))
        , scanner(VeskXmlProtocolPrivate::tagLimits())
    {
        restart(namespaceProcessing);
    }

    // Drops whatever the old stream held. A new reader, as a cleared one would keep
    // the old stream's namespace declarations.
    void restart(bool namespaceProcessing)
    {
        reader = std::make_unique<QXmlStreamReader>();
        reader->setNamespaceProcessing(namespaceProcessing);
        scanner.reset();
        rootOpen = false;
        openElements.clear();
        bytesWithoutToken = 0;
        ++generation;
    }

    // The next token, with the count of unparsed bytes brought up to date.
    QXmlStreamReader::TokenType readNext()
    {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (token != QXmlStreamReader::Invalid)
            bytesWithoutToken = 0;
        return token;
    }

    const VeskLifeWatch connection;
    std::unique_ptr<QXmlStreamReader> reader;
    VeskXmlScanner scanner;
    // Counts the restarts, so that a parse can tell that a call out started over.
    quint64 generation = 0;
    bool rootOpen = false;
    // The elements of the stanza being assembled opened and not yet closed, outermost
    // (the stanza itself) first.
    QVector<VeskXmlNode> openElements;
    // Where the stanza being assembled began, in characters of the stream.
    qint64 stanzaStart = 0;
    int stanzaElements = 0;
    // Bytes received since the reader last gave a token: text and tags are only
    // tokenised when complete, so this is what the reader holds unparsed.
    qint64 bytesWithoutToken = 0;
};

inline VeskXmlStream &VeskXmlProtocolPrivate::stream(VeskAccountConnection *connection)
{
    const auto found = streams.find(connection);
    if (found != streams.end() && found->second->connection.isAlive())
        return *found->second;
    // A new connection, maybe where a deleted one was: what that one left goes.
    for (auto it = streams.begin(); it != streams.end();)
        it = it->second->connection.isAlive() ? std::next(it) : streams.erase(it);
    auto stream = std::make_unique<VeskXmlStream>(connection, namespaceProcessing);
    return *streams.emplace(connection, std::move(stream)).first->second;
}
