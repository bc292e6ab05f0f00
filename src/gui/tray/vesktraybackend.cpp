/*
 * Holds one process-wide factory and one process-wide availability question that can replace the
 * toolkit's tray. Each falls back to QSystemTrayIcon while its installed function is empty.
 */
#include "vesktraybackend.h"

#include "veskqttraybackend.h"

namespace {

VeskTrayBackend::Factory &installedFactory()
{
    // A function-local static is built on the first call, so install can run before or after any
    // other static and still find it.
    static VeskTrayBackend::Factory factory;
    return factory;
}

VeskTrayBackend::Availability &installedAvailability()
{
    static VeskTrayBackend::Availability availability;
    return availability;
}

} // namespace

VeskTrayBackend::Receiver::~Receiver() = default;

VeskTrayBackend::~VeskTrayBackend() = default;

VeskTrayBackend *VeskTrayBackend::create(Receiver *receiver)
{
    const Factory &factory = installedFactory();
    if (factory)
        return factory(receiver);
    return new VeskQtTrayBackend(receiver);
}

VeskTrayBackend::Factory VeskTrayBackend::install(const Factory &factory)
{
    // The old factory is copied out before the assignment, so the caller can reinstall it later
    // and undo the swap.
    Factory previous = installedFactory();
    installedFactory() = factory;
    return previous;
}

bool VeskTrayBackend::available()
{
    const Availability &availability = installedAvailability();
    if (availability)
        return availability();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

VeskTrayBackend::Availability VeskTrayBackend::installAvailability(const Availability &availability)
{
    Availability previous = installedAvailability();
    installedAvailability() = availability;
    return previous;
}
