#pragma once

#include <QString>

// The home network's fixed names. No public service runs under them: the host and the
// domain sit under the reserved ".example" domain, and the host is overridden at start-up
// ("-veskserver", "-veskport").
namespace VeskNetDefaults {
inline QString domain()
{
    return QStringLiteral("vesk.example");
}
inline QString serverHost()
{
    return QStringLiteral("s1.vesk.example");
}
constexpr int serverPort = 443;

inline QString makerName()
{
    return QStringLiteral("Vesk Example Team");
}
inline QString makerWeb()
{
    return QStringLiteral("https://www.vesk.example/");
}
inline QString makerEmail()
{
    return QStringLiteral("team@vesk.example");
}

// Service addresses on the stream.
inline QString storageService()
{
    return QStringLiteral("pxs");
}
inline QString configurationService()
{
    return QStringLiteral("tcfg");
}
inline QString directoryService()
{
    return QStringLiteral("tuba");
}
inline QString conferenceService()
{
    return QStringLiteral("c");
}
} // namespace VeskNetDefaults
