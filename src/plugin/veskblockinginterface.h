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
};
