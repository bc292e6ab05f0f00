#pragma once

#include "veskcallout.h"
#include "veskp2psingleconnectioninfo.h"
#include "vesksignalemiter.h"
#include "veskuiplugin.h"
#include "veskxmlnode.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>

class VeskAccountConnection;
class VeskP2PTransmission;
class VeskProtocol;

// The base of P2P client plug-ins: turns the P2P core's signals into calls of the client,
// keeps the pending requests by account and key, sends the client's negotiation elements
// through the home network and asks the core to connect or abort. The records it makes are
// its own: they live until deleteRecord or unload, whoever else holds a handle.
class VeskP2PPlugin : public VeskUIPlugin, public VeskSignalEmiter
{
public:
    using PendingKey = QPair<VeskAccountConnection *, QString>;

    VeskP2PPlugin();
    ~VeskP2PPlugin() override;

    // A negotiation message for a request already pending.
    virtual void answerReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info) = 0;
    // A negotiation message that made a new request.
    virtual void requestReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info) = 0;
    virtual void connectionEstablished(VeskP2PSingleConnectionInfo *info, VeskP2PTransmission *transmission) = 0;
    virtual void connectionFailed(VeskP2PSingleConnectionInfo *info) = 0;
    // step counts the attempts begun so far, total the methods tried.
    virtual void connectionProgress(VeskP2PSingleConnectionInfo *info, int step, int total) = 0;
    // Element names of the client's negotiation messages.
    virtual QStringList handledKinds() const = 0;
    virtual VeskP2PSingleConnectionInfo *newConnectionInfo();
    // The request's account is going (disabled or removed): its attempt is aborted and it
    // left the pending table; the client shows the end. Nothing may be sent for it again.
    virtual void requestEnded(VeskP2PSingleConnectionInfo *info);
    // The account is going: whatever else the client keeps for it goes first.
    virtual void accountGoing(VeskAccountConnection *account);

    QList<VeskService> getProvidedServices() const override;
    QStringList getSettingsTags() const override;
    bool load() override;
    void unload() override;

    void emitSignal(const QString &name, QList<VeskArg> args) override;

    VeskP2PSingleConnectionInfo *createRequest(VeskAccountConnection *account, const QString &peerId,
                                               const QString &kind, const QString &service);
    // The element of a negotiation message inside its "iq", for the caller to fill.
    VeskXmlNode createStanza(VeskP2PSingleConnectionInfo *info);
    void sendStanza(VeskP2PSingleConnectionInfo *info, VeskXmlNode element);
    void tryConnect(VeskP2PSingleConnectionInfo *info);
    void abortConnect(VeskP2PSingleConnectionInfo *info);
    // Out of the pending table; the record itself stays.
    void removeRequest(VeskP2PSingleConnectionInfo *info);
    // Out of the pending table and deleted; handles to it read null from here on.
    void deleteRecord(VeskP2PSingleConnectionInfo *info);
    bool isAutoAccepted(VeskP2PSingleConnectionInfo *info) const;
    bool isAutoDenied(VeskP2PSingleConnectionInfo *info) const;

    VeskP2PSingleConnectionInfo *pendingRequest(VeskAccountConnection *account, const QString &key) const;
    bool isPending(const void *info) const;
    // Records of this plug-in that are not yet deleted, pending or not.
    QList<VeskP2PSingleConnectionInfo *> records() const { return m_records; }

    // Bus receivers.
    void p2pMessageSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pIncomingSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pConnectionEstablishedSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pConnectionFailedSlot(const QString &ownerId, QList<VeskArg> &args);
    void p2pConnectionProgressSlot(const QString &ownerId, QList<VeskArg> &args);
    void accountDisabledSlot(const QString &ownerId, QList<VeskArg> &args);

    // The id without its resource, compared without regard to case.
    static QString bareId(const QString &id);
    static bool samePeer(const QString &a, const QString &b) { return bareId(a) == bareId(b); }

    friend VeskLifeWatch vesk_watch(const VeskP2PPlugin *plugin);

protected:
    void dispatchMessage(const QString &kind, const VeskXmlNode &element, VeskAccountConnection *account,
                         const QString &from);

    VeskProtocol *protocol = nullptr;
    QHash<PendingKey, VeskP2PSingleConnectionInfo *> pending;

private:
    // A record for the messages of a kind keyed by sender ("vs", and "vid" without "i").
    VeskP2PSingleConnectionInfo *pendingOfPeer(VeskAccountConnection *account, const QString &peer) const;

    QList<VeskP2PSingleConnectionInfo *> m_records;
    // Renewed at every load: a call out can tell whether the plug-in was unloaded meanwhile.
    std::unique_ptr<VeskLife> m_life;
};

VeskLifeWatch vesk_watch(const VeskP2PPlugin *plugin);
