#pragma once

#include "vesk_gui_tray_export.h"

#include <QIcon>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

// The desktop side of one visible tray icon: it exists from the moment the icon is shown
// until it is hidden, and puts the icon into the notification area on add. Calls report
// whether the desktop took them; nobody retries.
class VESK_GUI_TRAY_EXPORT VeskTrayBackend
{
public:
    // What the desktop tells the icon.
    class Receiver
    {
    public:
        virtual ~Receiver();
        virtual void trayActivated(QSystemTrayIcon::ActivationReason reason) = 0;
        // The notification area was rebuilt (its host restarted) and holds no icons now.
        virtual void trayAreaRecreated() = 0;
    };

    using Factory = std::function<VeskTrayBackend *(Receiver *receiver)>;

    virtual ~VeskTrayBackend();

    virtual bool add(const QIcon &icon, const QString &toolTip) = 0;
    virtual bool modify(const QIcon &icon, const QString &toolTip) = 0;
    virtual bool remove() = 0;
    // The icon's area on the screen as the desktop reports it; null when it cannot tell.
    virtual QRect geometry() const = 0;

    // A new desktop part from the installed factory (the toolkit's tray by default).
    static VeskTrayBackend *create(Receiver *receiver);
    // Returns the factory it replaces; an empty one brings back the toolkit's tray.
    static Factory install(const Factory &factory);

    // Whether the desktop has a notification area, asked of the installed desktop part.
    using Availability = std::function<bool()>;
    static bool available();
    // Returns the question it replaces; an empty one asks the toolkit's tray again.
    static Availability installAvailability(const Availability &availability);
};
