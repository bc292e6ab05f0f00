#pragma once

#include "vesk_plugin_export.h"

#include <QString>

class VeskAccountConnection;

// Implemented by every plug-in that offers the service "blocking": a contact counts as
// blocked as soon as one such plug-in says so.
class VESK_PLUGIN_EXPORT VeskBlockingInterface
{
public:
    virtual ~VeskBlockingInterface();
    virtual bool isBlocked(VeskAccountConnection *account, const QString &contactId) = 0;

    // Whether any loaded plug-in offering "blocking" blocks the contact; a plug-in that
    // offers the service without this interface cannot answer and is skipped.
    static bool blockedByAnyPlugin(VeskAccountConnection *account, const QString &contactId);
};
