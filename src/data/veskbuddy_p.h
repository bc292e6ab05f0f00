#pragma once

#include "veskbuddy.h"

#include <QSharedData>

// The record behind every buddy handle; each kind derives its own record with its data.
class VeskBuddyPrivate : public QSharedData
{
public:
    VeskBuddyPrivate(const QString &display, VeskBuddy::Type type)
        : display(display)
        , type(type)
    { }
    virtual ~VeskBuddyPrivate() = default;

    QString display;
    const VeskBuddy::Type type;
    int unread = 0;
};
