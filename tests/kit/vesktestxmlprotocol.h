#pragma once

#include "veskquietprotocol.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An XML protocol for tests: it writes every call of the parser's handlers into events,
// one line each ("open <connection> <root>", "node <connection> <stanza>",
// "close <connection> <root>", "error <connection> <code>"), keeps the stanzas and roots,
// and keeps the bytes written to each connection instead of sending them. Its connections
// are accounts "user<n>" made on first use, which never connect; events name them by n.
class VeskTestXmlProtocol : public VeskQuietProtocol<VeskXmlProtocol>
{
public:
    explicit VeskTestXmlProtocol(const QString &name, bool namespaceProcessing = false);
    ~VeskTestXmlProtocol() override;

    void writeData(VeskAccountConnection *connection, const QByteArray &data, qint64 length) override;
    using VeskProtocol::writeData;

    using VeskXmlProtocol::reset;
    using VeskXmlProtocol::writeDTD;
    using VeskXmlProtocol::writeRootOpen;

    // Enters this protocol in the plug-in manager's table and registers it, so its
    // signals exist and its own receiver is connected.
    void registerProtocol();
    void unregisterProtocol();

    // Needs the protocol registered and a profile loaded; numbered from 1.
    VeskAccountConnection *connection(int number);
    QString nameOf(VeskAccountConnection *connection) const;
    // Disables the account of connection number, which deletes it; events keep its number.
    void dropConnection(int number);

    // Called after each event is written, as a protocol would act on it.
    std::function<void(VeskAccountConnection *connection)> afterEvent;

    QStringList events;
    QList<VeskXmlNode> nodes;
    QList<VeskXmlNode> roots;
    QHash<VeskAccountConnection *, QByteArray> written;

protected:
    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override;
    void onRootOpen(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onRootClose(const VeskXmlNode &root, VeskAccountConnection *connection) override;
    void onError(VeskXmlProtocol::Error error, VeskAccountConnection *connection) override;

private:
    QList<VeskAccountConnection *> m_connections;
};
