#pragma once

#include "veskxmlnode.h"

#include <QVector>
#include <QXmlStreamReader>

#include <memory>
#include <unordered_map>

class VeskAccountConnection;

// The parser state of every connection of one XML protocol.
class VeskXmlProtocolPrivate
{
public:
    // Limits on one stanza, so that a peer cannot make a stream grow without bound.
    static constexpr qint64 maxStanzaSize = 16 * 1024 * 1024;
    static constexpr int maxStanzaDepth = 256;

    // One connection's stream. Entries stay until the protocol is destroyed and are never
    // moved, so a reference to one survives the callbacks made while it is parsed.
    struct Stream
    {
        QXmlStreamReader reader;
        bool rootOpen = false;
        // The elements of the stanza being assembled opened and not yet closed, outermost
        // (the stanza itself) first.
        QVector<VeskXmlNode> openElements;
        // Where the stanza being assembled began, in characters of the stream.
        qint64 stanzaStart = 0;
        // Bytes received since the reader last gave a token: text and tags are only
        // tokenised when complete, so this is what the reader holds unparsed.
        qint64 bytesWithoutToken = 0;
    };

    explicit VeskXmlProtocolPrivate(bool namespaceProcessing)
        : namespaceProcessing(namespaceProcessing)
    { }

    // The next token, with the count of unparsed bytes brought up to date.
    static QXmlStreamReader::TokenType readNext(Stream &stream)
    {
        const QXmlStreamReader::TokenType token = stream.reader.readNext();
        if (token != QXmlStreamReader::Invalid)
            stream.bytesWithoutToken = 0;
        return token;
    }

    std::unordered_map<VeskAccountConnection *, std::unique_ptr<Stream>> streams;
    const bool namespaceProcessing;

private:
    Q_DISABLE_COPY(VeskXmlProtocolPrivate)
};
