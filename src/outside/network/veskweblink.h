#pragma once

#include "vesk_network_export.h"

class QString;
class QUrl;

// Where a link may lead. Secrets (passwords, login cookies, session ids) travel only over
// https, or over plain http to this machine, where the tests' stand-in servers listen.
namespace VeskWebLink {

// http or https with a host.
VESK_NETWORK_EXPORT bool isWebLink(const QUrl &url);
// "localhost" in any case, or a loopback address.
VESK_NETWORK_EXPORT bool isLoopbackHost(const QString &host);
// A host that names this machine or a network not reachable from the Internet: loopback,
// private, shared, link-local, unspecified and multicast addresses in any form the
// resolver reads ("127.1", "0x7f000001"), names ending in ".localhost" and names without
// a dot (local network names). Content that strangers link to is not fetched from these.
VESK_NETWORK_EXPORT bool isPrivateHost(const QString &host);
// A web link over https, or over http to a loopback host.
VESK_NETWORK_EXPORT bool mayCarrySecrets(const QUrl &url);

} // namespace VeskWebLink
