#pragma once

#include "vesktraybackend.h"

#include <QList>
#include <QRect>
#include <QStringList>

// Stands in for the desktop's notification area while it lives: every tray icon shown
// meanwhile gets a recording desktop part. Calls land in calls as "create", "add <tip>",
// "modify <tip>", "remove" and "destroy", in the order they happen.
class VeskFakeTray
{
public:
    VeskFakeTray();
    ~VeskFakeTray();

    VeskFakeTray(const VeskFakeTray &) = delete;
    VeskFakeTray &operator=(const VeskFakeTray &) = delete;

    // What the notification area answers to add and modify, and whether the desktop
    // reports a notification area at all.
    bool accepts = true;
    // The area the desktop reports for every icon, unless areas holds one for it: the n-th
    // icon shown while the tray lives (first shown is 0) reports areas[n].
    QRect area;
    QList<QRect> areas;

    QStringList calls;
    // The icon of the latest add or modify.
    QIcon lastIcon;
    int liveParts = 0;

    // The desktop's report of a click on the latest icon shown; false when none is shown.
    bool activate(QSystemTrayIcon::ActivationReason reason);
    // The notification area was rebuilt: every shown icon hears of it.
    void recreateArea();

private:
    class Part;
    friend class Part;
    QList<Part *> m_parts;
    int m_shown = 0;
    VeskTrayBackend::Factory m_previous;
    VeskTrayBackend::Availability m_previousAvailability;
};
