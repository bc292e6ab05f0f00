#pragma once

#include "veskidletime.h"

#include <memory>

struct VeskXlib;

// The idle time the X server keeps for the session (MIT-SCREEN-SAVER). Xlib and libXss are
// opened at run time on the "xcb" platform only; isAvailable tells whether they were.
class VeskX11IdleTime : public VeskIdleTime
{
public:
    VeskX11IdleTime();
    ~VeskX11IdleTime() override;

    bool isAvailable();
    qint64 idleMilliseconds() override;

private:
    struct Saver;

    bool open();

    std::unique_ptr<VeskXlib> m_xlib;
    std::unique_ptr<Saver> m_saver;
    bool m_tried = false;
};
