#pragma once

#include <QString>

// The network's hosts. The built-in values sit under the reserved ".invalid" domain; each
// is replaced by a global setting read at the moment of use.
namespace VeskGaduHosts {

// The built-in values.
constexpr char defaultLookupUrl[] = "http://appmsg.gadu.invalid";
constexpr char defaultApiUrl[] = "http://api.gadu.invalid";
constexpr char defaultLoginUrl[] = "https://login.gadu.invalid";
constexpr char defaultDirectoryUrl[] = "http://directory.gadu.invalid";
constexpr char defaultGfxUrl[] = "http://gfx.gadu.invalid";
constexpr char defaultRelayAddress[] = "relay.gadu.invalid";

// "gadu_lookup_url": scheme and host (and port) of the server look-up.
QString lookupUrl();
// "gadu_api_url": scheme and host of the HTTP interface, no trailing slash.
QString apiUrl();
// "gadu_login_url", "gadu_directory_url", "gadu_gfx_url": the other web services.
QString loginUrl();
QString directoryUrl();
QString gfxUrl();
// "gadu_relay_address": host of the transfer relay.
QString relayAddress();

} // namespace VeskGaduHosts
