#pragma once

#include "veskupnp.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QThread>

#include <atomic>

#include <miniupnpc/miniupnpc.h>

// Lives on its own thread: every miniupnpc call blocks on the network. The service queues
// work here in call order, so requests made before the router search ends wait for it.
class VeskUpnpPrivate : public QObject
{
    Q_OBJECT

public:
    explicit VeskUpnpPrivate(VeskUpnp *q);
    ~VeskUpnpPrivate() override;

    // The description addresses of the routers that answer within the time.
    QStringList searchRouters(int timeoutMs);
    void discover(int timeoutMs, const QString &descriptionUrl);
    void addMapping(NatMapping::Type type, void *cookie);
    void deleteMapping(const NatMapping &mapping);
    void deleteAllMappings();
    void deleteMappingFor(void *cookie);
    // The service's signals, sent to its thread to go out there.
    void announceStatus(const QString &status);
    void answerMapped(const NatMapping &mapping, void *cookie);
    void answerFailed(void *cookie);

    VeskUpnp *q;
    QThread thread;
    std::atomic<bool> available {false};
    std::atomic<bool> quitting {false};

    // Worker-thread state.
    UPNPUrls urls = {};
    IGDdatas igd = {};
    bool haveUrls = false;
    QHostAddress lanAddress;
    QHostAddress externalAddress;
    // Each granted mapping with the cookie of its request.
    QList<QPair<NatMapping, void *>> mappings;
};
