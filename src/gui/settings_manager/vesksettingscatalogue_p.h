#pragma once

#include "veskfield.h"

#include <QList>

// The global settings each section page of the settings window offers, as fields holding
// their defaults; the window reads the stored values into them.
class VeskSettingsCatalogue
{
public:
    VeskSettingsCatalogue() = delete;

    // Without "start_after_boot": the window appends it from the autostart entry.
    static QList<VeskField> general();
    static QList<VeskField> mainWindow();
    static QList<VeskField> status();
    static QList<VeskField> chat();
    static QList<VeskField> history();
    static QList<VeskField> proxy();
    // One box per "p2p" service of each available plug-in under each policy.
    static QList<VeskField> privacy();
    static QList<VeskField> defaultPrograms();
    static QList<VeskField> associations();
    static QList<VeskField> audioVideo();
    static QList<VeskField> roster();
    static QList<VeskField> buddyTooltip();
    static QList<VeskField> sounds();
    static QList<VeskField> tooltips();
    // "start_after_boot" with the state given.
    static VeskField startAfterBoot(bool on);
};
