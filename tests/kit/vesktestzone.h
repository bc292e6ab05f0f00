#pragma once

#include <QByteArray>
#include <QScopeGuard>

#include <ctime>

// The process's local time follows the given zone (a TZ value) until the returned guard goes.
inline auto vesk_testZone(const QByteArray &zone)
{
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    return qScopeGuard([wasSet, before] {
        if (wasSet)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    });
}
