/*
 * Holds a library through the loader when a pin is made and releases it when the pin is destroyed;
 * the pin made by holdUntilIdle dies on a later pass of the event loop.
 */
#include "vesklibrarypin.h"

#include "veskpluginloader.h"

VeskLibraryPin::VeskLibraryPin(const void *address)
    : m_handle(VeskPluginLoader::holdLibrary(address))
{ }

VeskLibraryPin::~VeskLibraryPin()
{
    VeskPluginLoader::releaseLibrary(m_handle);
}

void VeskLibraryPin::holdUntilIdle(const void *address)
{
    (new VeskLibraryPin(address))->deleteLater();
}
