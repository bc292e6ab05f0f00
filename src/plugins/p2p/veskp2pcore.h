#pragma once

#include "natmapping.h"
#include "veskplugin.h"
#include "veskxmlnode.h"

#include <QAbstractSocket>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QUdpSocket;
class VeskAccountConnection;
class VeskP2PConnection;
class VeskP2PCore;
class VeskP2PSingleConnectionInfo;
class VeskP2PTester;
class VeskP2PTransmission;

// The core's Qt side: the answers to address requests and the UPnP status.
class VeskP2PCorePrivate : public QObject
{
    Q_OBJECT

public:
    explicit VeskP2PCorePrivate(VeskP2PCore *core);
    ~VeskP2PCorePrivate() override;

    void requestAddress(const QString &id, int kind);

    VeskP2PCore *core;
    QUdpSocket *probeSocket = nullptr;
    QString localAddress;

private slots:
    void getMapping(NatMapping mapping, void *cookie);
    void failedMapping(void *cookie);
    void upnpStatusChanged(const QString &text);
    void connectedToTestServer();
    void notConnectedToTestServer(QAbstractSocket::SocketError error);

private:
    void resolveLocalAddress();
    void answerPendingRequests();
    void forgetProbe();

    // Request ids waiting for an answer, in arrival order, each under its mapping cookie.
    QList<QPair<void *, QString>> pendingRequests;
};

// Gives client plug-ins (service "p2p") direct connections to their contacts' clients:
// routes the negotiation stanzas of the home network to the attempts, one attempt watcher
// per request record, and answers the address requests of plug-ins offering "dc".
class VeskP2PCore : public VeskPlugin
{
public:
    VeskP2PCore();
    ~VeskP2PCore() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    void unload() override;

    void initConnection(VeskP2PSingleConnectionInfo *info, const VeskXmlNode &offer);
    void initConnectionAndConnect(VeskP2PSingleConnectionInfo *info, VeskP2PTester *tester);
    void tryConnect(VeskP2PSingleConnectionInfo *info);
    void abortConnect(VeskP2PSingleConnectionInfo *info);
    void removeConnection(VeskP2PConnection *connection);
    void parseP2P(const VeskXmlNode &query, VeskAccountConnection *account, const QString &from);

    // Bus receivers.
    void pluginLoaded(const QString &ownerId, QList<VeskArg> &args);
    void xmlProtocolNodeSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pTryConnectSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pAbortConnectSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pInitConnectionSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pRequestAddressSlot(const QString &ownerId, QList<VeskArg> &args);
    void accountDisabledSlot(const QString &ownerId, QList<VeskArg> &args);

    // For the watchers and the companion: the core's own signals.
    void emitSignal(const QString &name, const QList<VeskArg> &args);
    void setStatusText(const QString &text);
    // A watcher that ends leaves the table; the next request of its record gets a new one.
    void testerEnded(VeskP2PTester *tester);

    // Introspection for tests and diagnostics.
    int connectionCount() const { return connections.size(); }
    int testerCount() const { return testers.size(); }
    int liveConnectionCount() const
    {
        int live = 0;
        for (const QPointer<VeskP2PConnection> &connection : madeConnections)
            live += !connection.isNull();
        return live;
    }

private:
    using AttemptKey = QPair<VeskAccountConnection *, QString>;

    VeskP2PConnection *addConnection(VeskP2PSingleConnectionInfo *info);
    VeskP2PTester *getP2PTester(VeskP2PSingleConnectionInfo *info, bool create = true);
    void watchProtocol();
    void protocolLoaded(const QString &ownerId, QList<VeskArg> &args);

    // Running attempts under (account, attempt number): a number alone would let anyone who
    // learns it, or another account of this process, step into the attempt.
    struct Attempt
    {
        QPointer<VeskP2PConnection> connection;
        QString peer; // bare, lower case
    };
    QMap<AttemptKey, Attempt> connections;
    QMap<VeskP2PSingleConnectionInfo *, VeskP2PTester *> testers;
    // Everything this library made that may outlive an attempt: unload ends it all, as no
    // code of the library may run once its plug-in is unloaded.
    QList<QPointer<VeskP2PConnection>> madeConnections;
    QList<QPointer<VeskP2PTransmission>> madeTransmissions;
    VeskP2PCorePrivate *d = nullptr;
    bool protocolWatched = false;
    bool loaded = false;
};
