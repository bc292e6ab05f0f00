#pragma once

#include "veskprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDebug;
class VeskXmlProtocolPrivate;
class VeskXmlStream;

// The base of the protocols whose wire format is one XML document per connection: a stream
// root that stays open and whose child elements are the stanzas. It turns the bytes of each
// account connection into whole stanzas, announces each as "xml_protocol_on_node" (other
// plug-ins hear it first, the protocol last, in onNode) and writes the stream's opening.
// One protocol object parses all its connections at once, each with state of its own.
// The order of the virtual operations is part of the binary interface: keep it.
class VESK_PLUGIN_EXPORT VeskXmlProtocol : public VeskProtocol
{
public:
    enum Error { UnexpectedElementError = 0, XmlNotWellFormedError = 1 };

    explicit VeskXmlProtocol(bool namespaceProcessing);
    ~VeskXmlProtocol() override;

    // The stream parser: data continues what the connection received before.
    void socketReadyRead(VeskAccountConnection *connection, const QByteArray &data) override;
    using VeskProtocol::socketReadyRead;

    // The protocol's own receiver of "xml_protocol_on_node": passes non-null nodes to onNode.
    void xmlProtocolOnNode(const QString &ownerId, QList<VeskArg> &args);

protected:
    virtual void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) = 0;
    virtual void onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection) = 0;
    virtual void onRootClose(const VeskXmlNode &root, VeskAccountConnection *connection) = 0;
    // The stream is broken; the base then closes the connection, so the account goes
    // offline and may retry with a new stream.
    virtual void onError(VeskXmlProtocol::Error error, VeskAccountConnection *connection) = 0;

    // "<?xml version='...' encoding='...'?>"
    void writeDTD(VeskAccountConnection *connection, const QByteArray &version, const QByteArray &encoding);
    // Starts a new stream: resets the parser of the connection and writes the root's start tag.
    void writeRootOpen(VeskAccountConnection *connection, const VeskXmlNode &root);
    // Drops what the connection's parser holds; the next bytes begin a new stream.
    void reset(VeskAccountConnection *connection);

private:
    Q_DISABLE_COPY(VeskXmlProtocol)

    bool readStream(VeskAccountConnection *connection, VeskXmlStream &stream);
    bool getWholeNode(VeskAccountConnection *connection, VeskXmlStream &stream);
    template<typename Call> bool callOut(VeskAccountConnection *connection, const VeskXmlStream &stream, Call &&call);
    void reportError(VeskXmlProtocol::Error error, VeskAccountConnection *connection);

    VeskXmlProtocolPrivate *d;
};

VESK_PLUGIN_EXPORT QDebug operator<<(QDebug debug, VeskXmlProtocol::Error error);
