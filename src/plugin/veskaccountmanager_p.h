#pragma once

#include "veskaccountmanager.h"

#include <QHash>

class VeskSettingsManager;

// The tables of the account manager. The plug-in manager takes a protocol's entries out
// when it unregisters the protocol.
class VESK_PLUGIN_EXPORT VeskAccountManagerPrivate
{
public:
    VeskAccountManagerPrivate();
    ~VeskAccountManagerPrivate() = default;

    static VeskAccountManager *amInstance;
    static VeskAccountManagerPrivate *ampInstance;

    // The settings manager in use, taken again on each call: tests and profile switches
    // may make a new one while the account manager lives on.
    VeskSettingsManager *settings();

    VeskSettingsManager *settingsManager = nullptr;
    // Lower-cased protocol name, then lower-cased account id.
    QHash<QString, QHash<QString, VeskAccountConnection *>> accounts;
    // Lower-cased protocol name.
    QHash<QString, QList<VeskAccountInfo *>> infos;
    VeskAccountConnection *mainAccount = nullptr;

private:
    Q_DISABLE_COPY(VeskAccountManagerPrivate)
};
