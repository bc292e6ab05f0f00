#include "veskxmlprotocol.h"

#include "veskaccountconnection.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol_p.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
const QString onNodeSignal = QStringLiteral("xml_protocol_on_node");

// Streams with namespaces (XMPP) keep their values exactly: a peer's "<" in a name must come
// back to it unchanged.
void setAttributes(VeskXmlNode &node, const QXmlStreamAttributes &attributes, bool exact)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (exact) {
            node.setAttributeExact(attribute.qualifiedName().toString(), attribute.value().toString(),
                                   attribute.namespaceUri().toString());
        } else {
            node.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString(),
                              attribute.namespaceUri().toString());
        }
    }
}

QString tr(const char *text)
{
    return QCoreApplication::translate("translation", text);
}
} // namespace

VeskXmlProtocol::VeskXmlProtocol(bool namespaceProcessing)
    : VeskProtocol(static_cast<VeskPlugin::Slot>(&VeskXmlProtocol::xmlProtocolOnNode))
    , d(new VeskXmlProtocolPrivate(namespaceProcessing))
{ }

VeskXmlProtocol::~VeskXmlProtocol()
{
    delete d;
}

void VeskXmlProtocol::writeDTD(VeskAccountConnection *connection, const QByteArray &version, const QByteArray &encoding)
{
    writeData(connection, "<?xml version='" + version + "' encoding='" + encoding + "'?>", -1);
}

void VeskXmlProtocol::writeRootOpen(VeskAccountConnection *connection, const VeskXmlNode &root)
{
    reset(connection);
    QByteArray bytes = root.toByteArray(-1);
    bytes.replace("/>", ">");
    writeData(connection, bytes, -1);
}

void VeskXmlProtocol::reset(VeskAccountConnection *connection)
{
    const auto found = d->streams.find(connection);
    if (found != d->streams.end())
        found->second->restart(d->namespaceProcessing);
}

void VeskXmlProtocol::socketReadyRead(VeskAccountConnection *connection, const QByteArray &data)
{
    VeskXmlStream &stream = d->stream(connection);
    // A tag past a limit never reaches the reader; what comes before it is still parsed.
    const qint64 accepted = stream.scanner.scan(data.constData(), data.size());
    stream.reader->addData(accepted == data.size() ? data : data.left(int(accepted)));
    stream.bytesWithoutToken += accepted;
    if (stream.bytesWithoutToken > VeskXmlProtocolPrivate::maxStanzaSize)
        stream.reader->raiseError(tr("Stanza too large"));
    else if (!stream.openElements.isEmpty() && !getWholeNode(connection, stream))
        return;
    if (!readStream(connection, stream) || !stream.scanner.isPastLimit())
        return;
    stream.reader->raiseError(tr("Stanza too large"));
    readStream(connection, stream);
}

// Calls out of the parser, which goes on only when the connection is still there and the
// call did not start a new stream on it (by reset or writeRootOpen).
template<typename Call>
bool VeskXmlProtocol::callOut(VeskAccountConnection *connection, const VeskXmlStream &stream, Call &&call)
{
    const quint64 generation = stream.generation;
    return vesk_callOut(connection, std::forward<Call>(call)) && stream.generation == generation;
}

// Reads the stream between stanzas until the data runs out, the root closes or the stream
// turns out broken. False when parsing this stream must stop: it has ended, or a call out
// took the connection away or started it over.
bool VeskXmlProtocol::readStream(VeskAccountConnection *connection, VeskXmlStream &stream)
{
    for (;;) {
        QXmlStreamReader &reader = *stream.reader;
        const qint64 tokenStart = reader.characterOffset();
        switch (stream.readNext()) {
        case QXmlStreamReader::StartElement:
            if (stream.rootOpen) {
                stream.stanzaStart = tokenStart;
                if (!getWholeNode(connection, stream))
                    return false;
            } else {
                stream.rootOpen = true;
                VeskXmlNode root(reader.name().toString(), reader.namespaceUri().toString());
                setAttributes(root, reader.attributes(), d->namespaceProcessing);
                if (!reader.prefix().isEmpty())
                    root.setPrefix(reader.prefix().toString());
                if (!callOut(connection, stream, [&] { onRootOpen(root, connection); }))
                    return false;
            }
            break;
        case QXmlStreamReader::Characters: {
            // Text between stanzas, such as a whitespace keep-alive, is announced as well;
            // unless it is itself an element the node is null and onNode never sees it.
            // Text without a tag cannot be one, so only text with a tag is parsed.
            VeskXmlNode node;
            if (reader.text().contains(QLatin1Char('<')))
                node.setContent(reader.text().toString(), VeskXmlProtocolPrivate::stanzaLimits());
            if (!callOut(connection, stream, [&] { signalEmit(onNodeSignal, {VeskArg(connection), VeskArg(node)}); }))
                return false;
            break;
        }
        case QXmlStreamReader::EndElement: {
            // Only the root ends here: the stream is over, and whatever follows it in this
            // data is dropped; the next bytes begin a new stream.
            const VeskXmlNode root(reader.name().toString());
            stream.restart(d->namespaceProcessing);
            (void)vesk_callOut(connection, [&] { onRootClose(root, connection); });
            return false;
        }
        case QXmlStreamReader::Invalid:
            switch (reader.error()) {
            case QXmlStreamReader::NotWellFormedError:
            case QXmlStreamReader::CustomError:
                reportError(XmlNotWellFormedError, connection);
                return false;
            case QXmlStreamReader::UnexpectedElementError:
                reportError(UnexpectedElementError, connection);
                return false;
            default:
                // The data ended early: wait for more.
                return true;
            }
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::EndDocument:
            return true;
        default:
            // The declaration, comments, a DTD, entity references, processing instructions.
            break;
        }
    }
}

// Assembles the stanza that starts (or, when elements are open, continues) at the reader's
// current token, and announces it once its end tag has been read. Returns early, keeping
// what it has, when the data runs out or the stream breaks; false as readStream.
bool VeskXmlProtocol::getWholeNode(VeskAccountConnection *connection, VeskXmlStream &stream)
{
    QXmlStreamReader &reader = *stream.reader;
    QVector<VeskXmlNode> &open = stream.openElements;
    bool firstToken = true;
    for (;;) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            if (open.isEmpty())
                stream.stanzaElements = 0;
            if (open.size() >= VeskXmlProtocolPrivate::stanzaLimits().maxDepth) {
                reader.raiseError(tr("Stanza nested too deep"));
                return true;
            }
            if (++stream.stanzaElements > VeskXmlProtocolPrivate::stanzaLimits().maxElements) {
                reader.raiseError(tr("Stanza too large"));
                return true;
            }
            const QString name = reader.name().toString();
            const QString namespaceUri = reader.namespaceUri().toString();
            VeskXmlNode node =
                open.isEmpty() ? VeskXmlNode(name, namespaceUri) : open.last().addChild(name, namespaceUri);
            node.setPrefix(reader.prefix().toString());
            setAttributes(node, reader.attributes(), d->namespaceProcessing);
            open.append(node);
            break;
        }
        case QXmlStreamReader::Characters:
            open.last().insertData(reader.text().toString());
            break;
        case QXmlStreamReader::EndElement:
            if (open.size() == 1) {
                const VeskXmlNode whole = open.takeLast();
                return callOut(connection, stream, [&] {
                    signalEmit(onNodeSignal, {VeskArg(connection), VeskArg(whole)});
                });
            }
            open.removeLast();
            break;
        case QXmlStreamReader::Invalid:
            // The token that ended the previous data is passed over; any later one ends
            // this call, and the stream's reader reports or waits.
            if (!firstToken)
                return true;
            break;
        default:
            // Comments and processing instructions inside a stanza are dropped.
            break;
        }
        firstToken = false;
        if (reader.characterOffset() - stream.stanzaStart > VeskXmlProtocolPrivate::maxStanzaSize) {
            reader.raiseError(tr("Stanza too large"));
            return true;
        }
        stream.readNext();
    }
}

void VeskXmlProtocol::reportError(VeskXmlProtocol::Error error, VeskAccountConnection *connection)
{
    // A broken stream cannot be resynchronised: close it, so that the account goes offline
    // and its retry starts a new stream, instead of the connection hanging on silently.
    if (vesk_callOut(connection, [&] { onError(error, connection); }))
        connection->disconnectFromHost();
}

void VeskXmlProtocol::xmlProtocolOnNode(const QString &ownerId, QList<VeskArg> &args)
{
    if (ownerId != getPluginId() || args.size() < 2)
        return;
    const VeskXmlNode node = args.at(1).toXmlNode();
    if (!node.isNull())
        onNode(node, args.at(0).toAccount());
}

QDebug operator<<(QDebug debug, VeskXmlProtocol::Error error)
{
    QDebugStateSaver saver(debug);
    switch (error) {
    case VeskXmlProtocol::UnexpectedElementError:
        debug.noquote() << "VeskXmlProtocol::UnexpectedElementError";
        break;
    case VeskXmlProtocol::XmlNotWellFormedError:
        debug.noquote() << "VeskXmlProtocol::XmlNotWellFormedError";
        break;
    default:
        debug.nospace() << "VeskXmlProtocol::Error(" << static_cast<int>(error) << ')';
        break;
    }
    return debug;
}
