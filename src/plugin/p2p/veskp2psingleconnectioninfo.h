#pragma once

#include "vesk_plugin_export.h"
#include "veskcallout.h"
#include "veskgui.h"

#include <QSharedPointer>
#include <QString>

class VeskAccountConnection;
class VeskP2PEngine;

// One requested peer-to-peer connection. The client plug-in that made it is its only
// owner; the core and everything else hold a Handle, which reads null once the record is
// gone, so a stale handle does nothing.
class VESK_PLUGIN_EXPORT VeskP2PSingleConnectionInfo
{
public:
    enum State {
        New = 0,
        Asked = 1,
        WaitingForPeer = 2,
        RefusedByPeer = 3,
        Connecting = 4,
        Established = 5,
        MediaStopped = 6,
        Closing = 7,
    };

    class VESK_PLUGIN_EXPORT Handle
    {
    public:
        Handle() = default;
        VeskP2PSingleConnectionInfo *get() const { return m_target ? *m_target : nullptr; }
        bool isValid() const { return get() != nullptr; }

    private:
        friend class VeskP2PSingleConnectionInfo;
        explicit Handle(QSharedPointer<VeskP2PSingleConnectionInfo *> target)
            : m_target(std::move(target))
        { }
        QSharedPointer<VeskP2PSingleConnectionInfo *> m_target;
    };

    VeskP2PSingleConnectionInfo();
    virtual ~VeskP2PSingleConnectionInfo();

    VeskP2PSingleConnectionInfo(const VeskP2PSingleConnectionInfo &) = delete;
    VeskP2PSingleConnectionInfo &operator=(const VeskP2PSingleConnectionInfo &) = delete;

    Handle handle() const { return Handle(m_self); }

    // The account that talks to the peer; null once that connection is gone (an account
    // disabled or removed during a request), so nothing is written through it.
    VeskAccountConnection *account() const { return m_accountWatch.isAlive() ? m_account : nullptr; }
    void setAccount(VeskAccountConnection *account);

    int peerVersion = 0;
    bool outgoing = false;
    bool connectRequested = false;
    QString peerId;
    QString key;
    QString authNumber;
    QString authId;
    QString service;
    QString kind;
    int attemptFlag = 0;
    int encrypt = 0;
    int udpParameter = -1;
    int method = 0;
    int state = New;
    qint64 created = 0; // seconds since the epoch
    VeskGui gui;
    VeskP2PEngine *engine = nullptr;
    qint64 bytesTransferred = 0;

private:
    VeskAccountConnection *m_account = nullptr;
    VeskLifeWatch m_accountWatch;
    QSharedPointer<VeskP2PSingleConnectionInfo *> m_self;
};
