#include "veskxmlprotocol.h"

#include "veskaccountconnection.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol_p.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
const QString onNodeSignal = QStringLiteral("xml_protocol_on_node");

void setAttributes(VeskXmlNode &node, const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        node.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString(),
                          attribute.namespaceUri().toString());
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
    if (found == d->streams.end())
        return;
    VeskXmlProtocolPrivate::Stream &stream = *found->second;
    stream.reader.clear();
    // Clearing also turns namespace processing back on.
    stream.reader.setNamespaceProcessing(d->namespaceProcessing);
    stream.openElements.clear();
    stream.rootOpen = false;
    stream.bytesWithoutToken = 0;
}

void VeskXmlProtocol::socketReadyRead(VeskAccountConnection *connection, const QByteArray &data)
{
    auto found = d->streams.find(connection);
    if (found == d->streams.end()) {
        auto stream = std::make_unique<VeskXmlProtocolPrivate::Stream>();
        stream->reader.setNamespaceProcessing(d->namespaceProcessing);
        found = d->streams.emplace(connection, std::move(stream)).first;
    }
    VeskXmlProtocolPrivate::Stream &stream = *found->second;
    stream.reader.addData(data);
    stream.bytesWithoutToken += data.size();
    if (stream.bytesWithoutToken > VeskXmlProtocolPrivate::maxStanzaSize)
        stream.reader.raiseError(tr("Stanza too large"));
    else if (!stream.openElements.isEmpty())
        getWholeNode(connection);
    readStream(connection);
}

// Reads the stream between stanzas until the data runs out, the root closes or the stream
// turns out broken.
void VeskXmlProtocol::readStream(VeskAccountConnection *connection)
{
    VeskXmlProtocolPrivate::Stream &stream = *d->streams.at(connection);
    QXmlStreamReader &reader = stream.reader;
    for (;;) {
        const qint64 tokenStart = reader.characterOffset();
        switch (VeskXmlProtocolPrivate::readNext(stream)) {
        case QXmlStreamReader::StartElement:
            if (stream.rootOpen) {
                stream.stanzaStart = tokenStart;
                getWholeNode(connection);
            } else {
                stream.rootOpen = true;
                VeskXmlNode root(reader.name().toString(), reader.namespaceUri().toString());
                setAttributes(root, reader.attributes());
                if (!reader.prefix().isEmpty())
                    root.setPrefix(reader.prefix().toString());
                onRootOpen(root, connection);
            }
            break;
        case QXmlStreamReader::Characters: {
            // Text between stanzas, such as a whitespace keep-alive, is announced as well;
            // unless it is itself an element the node is null and onNode never sees it.
            // Text without a tag cannot be one, so only text with a tag is parsed.
            VeskXmlNode node;
            if (reader.text().contains(QLatin1Char('<')))
                node.setContent(reader.text().toString());
            signalEmit(onNodeSignal, {VeskArg(connection), VeskArg(node)});
            break;
        }
        case QXmlStreamReader::EndElement: {
            // Only the root ends here: the stream is over, and whatever follows it in this
            // data is dropped; the next bytes begin a new stream.
            const VeskXmlNode root(reader.name().toString());
            stream.rootOpen = false;
            reader.clear();
            reader.setNamespaceProcessing(d->namespaceProcessing);
            onRootClose(root, connection);
            return;
        }
        case QXmlStreamReader::Invalid:
            switch (reader.error()) {
            case QXmlStreamReader::NotWellFormedError:
            case QXmlStreamReader::CustomError:
                reportError(XmlNotWellFormedError, connection);
                break;
            case QXmlStreamReader::UnexpectedElementError:
                reportError(UnexpectedElementError, connection);
                break;
            default:
                // The data ended early: wait for more.
                break;
            }
            return;
        case QXmlStreamReader::NoToken:
        case QXmlStreamReader::EndDocument:
            return;
        default:
            // The declaration, comments, a DTD, entity references, processing instructions.
            break;
        }
    }
}

// Assembles the stanza that starts (or, when elements are open, continues) at the reader's
// current token, and announces it once its end tag has been read. Returns early, keeping
// what it has, when the data runs out or the stream breaks.
void VeskXmlProtocol::getWholeNode(VeskAccountConnection *connection)
{
    VeskXmlProtocolPrivate::Stream &stream = *d->streams.at(connection);
    QXmlStreamReader &reader = stream.reader;
    QVector<VeskXmlNode> &open = stream.openElements;
    bool firstToken = true;
    for (;;) {
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            if (open.size() >= VeskXmlProtocolPrivate::maxStanzaDepth) {
                reader.raiseError(tr("Stanza nested too deep"));
                return;
            }
            const QString name = reader.name().toString();
            const QString namespaceUri = reader.namespaceUri().toString();
            VeskXmlNode node =
                open.isEmpty() ? VeskXmlNode(name, namespaceUri) : open.last().addChild(name, namespaceUri);
            node.setPrefix(reader.prefix().toString());
            setAttributes(node, reader.attributes());
            open.append(node);
            break;
        }
        case QXmlStreamReader::Characters:
            open.last().insertData(reader.text().toString());
            break;
        case QXmlStreamReader::EndElement:
            if (open.size() == 1) {
                const VeskXmlNode whole = open.takeLast();
                signalEmit(onNodeSignal, {VeskArg(connection), VeskArg(whole)});
                return;
            }
            open.removeLast();
            break;
        case QXmlStreamReader::Invalid:
            // The token that ended the previous data is passed over; any later one ends
            // this call, and the stream's reader reports or waits.
            if (!firstToken)
                return;
            break;
        default:
            // Comments and processing instructions inside a stanza are dropped.
            break;
        }
        firstToken = false;
        if (reader.characterOffset() - stream.stanzaStart > VeskXmlProtocolPrivate::maxStanzaSize) {
            reader.raiseError(tr("Stanza too large"));
            return;
        }
        VeskXmlProtocolPrivate::readNext(stream);
    }
}

void VeskXmlProtocol::reportError(VeskXmlProtocol::Error error, VeskAccountConnection *connection)
{
    onError(error, connection);
    // A broken stream cannot be resynchronised: close it, so that the account goes offline
    // and its retry starts a new stream, instead of the connection hanging on silently.
    if (connection)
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
