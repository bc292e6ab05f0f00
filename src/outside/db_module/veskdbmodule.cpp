/*
 * Hands out a new, unopened connection for each call, or null when the path is empty.
 */
#include "veskdbmodule.h"

#include "veskdbconnection.h"

namespace VeskDatabase {

VeskDBConnection *VeskDBModule::getDBConnection(const QString &path, bool readOnly)
{
    if (path.isEmpty())
        return nullptr;
    return new VeskDBConnection(path, readOnly);
}

} // namespace VeskDatabase
