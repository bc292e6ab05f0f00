/*
 * Creates and frees plug-in descriptions, which own their protocol data, and forms each
 * description's manager key.
 */
#include "veskplugindata.h"

#include "veskprotocoldata.h"

_VeskPluginData::_VeskPluginData() = default;

_VeskPluginData::~_VeskPluginData()
{
    delete protocolData;
}

QString _VeskPluginData::key() const
{
    return loaderId + QLatin1Char('.') + name;
}
