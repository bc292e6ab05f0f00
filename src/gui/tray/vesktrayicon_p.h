#pragma once

#include "vesktraybackend.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>

class VeskTrayIcon;

class VeskTrayIconPrivate : public VeskTrayBackend::Receiver
{
public:
    explicit VeskTrayIconPrivate(VeskTrayIcon *q);
    ~VeskTrayIconPrivate() override;

    void install();
    void uninstall();
    // The tool-tip as the notification area takes it.
    QString areaToolTip() const;

    void trayActivated(QSystemTrayIcon::ActivationReason reason) override;
    void trayAreaRecreated() override;

    VeskTrayIcon *q;
    QPointer<QMenu> menu;
    QIcon icon;
    QString toolTip;
    // Exists only while the icon is visible.
    std::unique_ptr<VeskTrayBackend> backend;
    bool visible = false;
};
