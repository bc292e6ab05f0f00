#pragma once

#include <QString>

#include <functional>

class VeskP2PSingleConnectionInfo;

// After each P2P attempt, one small report about it goes through the main protocol to
// the statistics address the user set (global setting "p2p_statistics_address"); without
// an address nothing is sent, as the report names the user.
class VeskP2PStatistics
{
public:
    enum ReportType { TransmissionClosed = 0, AttemptFailed = 1 };

    static VeskP2PStatistics *getInstance();

    void report(int type, VeskP2PSingleConnectionInfo *info);

    // The kernel's major.minor and ".0", e.g. "6.1.0".
    static QString osVersionString();
    // Tests put a fixed version text in place of the system's; an empty function restores it.
    void setOsVersionSource(std::function<QString()> source);

private:
    VeskP2PStatistics() = default;

    std::function<QString()> m_osVersion;
};
