#pragma once

#include "natmapping.h"
#include "vesk_network_export.h"

#include <QObject>
#include <QString>

class VeskUpnpPrivate;

// The process-wide port-mapping service. It looks for a UPnP router as soon as it is
// made; the router is asked on a worker thread, and the signals go out on the thread the
// service lives in (receivers still connect them queued). After requestMapping exactly one
// of getMapping or failedMapping follows with the same cookie; without a router it is
// failedMapping.
class VESK_NETWORK_EXPORT VeskUpnp : public QObject
{
    Q_OBJECT

public:
    // Made on the first call; deleting it removes the mappings still held.
    static VeskUpnp *getInstance();
    // The service when one exists; never makes one.
    static VeskUpnp *existingInstance();
    ~VeskUpnp() override;

    void requestMapping(NatMapping::Type type, void *cookie);
    void removeMapping(const NatMapping &mapping);
    // For a requester that goes while its request may still be out: a mapping granted for
    // the cookie, before or after this call, is removed again at once.
    void releaseLateMapping(void *cookie);
    // True once a router that maps ports has been found.
    bool upnpAvailable() const;
    // Releases every mapping; later requests fail.
    void quit();

    // How long the search for a router waits for answers, for services made after the
    // call; 2000 ms unless changed (tests shorten it).
    static void setDiscoveryTimeout(int milliseconds);
    // The router's description address, for services made after the call: when set, no
    // search is made and the router is read from there. Empty (search) unless set.
    static void setRouterDescriptionUrl(const QString &url);

signals:
    void getMapping(NatMapping mapping, void *cookie);
    void failedMapping(void *cookie);
    void changeStatus(const QString &status);

private:
    VeskUpnp();

    VeskUpnpPrivate *d;
    friend class VeskUpnpPrivate;
};
