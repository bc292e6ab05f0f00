#include "vesklibrarypin.h"

#include "veskpluginloader.h"

#include <dlfcn.h>

VeskLibraryPin::VeskLibraryPin(const void *address)
{
    Dl_info info {};
    // Only a library already mapped is referenced again; nothing new is loaded.
    if (address && dladdr(address, &info) && info.dli_fname)
        m_handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

VeskLibraryPin::~VeskLibraryPin()
{
    VeskPluginLoader::releaseLibrary(m_handle);
}

void VeskLibraryPin::holdUntilIdle(const void *address)
{
    (new VeskLibraryPin(address))->deleteLater();
}
