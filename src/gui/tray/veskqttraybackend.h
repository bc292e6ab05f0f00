#pragma once

#include "vesktraybackend.h"

#include <QObject>

// The toolkit's system-tray icon as the desktop part. Its own context menu stays unset:
// the icon pops up its menu itself when told of a Context activation.
class VeskQtTrayBackend : public QObject, public VeskTrayBackend
{
    Q_OBJECT

public:
    explicit VeskQtTrayBackend(Receiver *receiver);
    ~VeskQtTrayBackend() override;

    bool add(const QIcon &icon, const QString &toolTip) override;
    bool modify(const QIcon &icon, const QString &toolTip) override;
    bool remove() override;
    QRect geometry() const override;

private:
    QSystemTrayIcon m_icon;
};
