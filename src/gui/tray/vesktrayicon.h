#pragma once

#include "vesk_gui_tray_export.h"

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QMenu;
class VeskTrayIconPrivate;

// An icon with a tool-tip in the desktop's notification area, with the interface of
// QSystemTrayIcon. It reports clicks, pops up its context menu on a right click and tells
// where on the screen it is, so that hints and menus can open next to it. It offers no
// balloon messages.
class VESK_GUI_TRAY_EXPORT VeskTrayIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible DESIGNABLE false)

public:
    // The notification area's tool-tip room, terminator included: longer tips are cut.
    static constexpr int ToolTipCapacity = 128;

    explicit VeskTrayIcon(QObject *parent = nullptr);
    explicit VeskTrayIcon(const QIcon &icon, QObject *parent = nullptr);
    ~VeskTrayIcon() override;

    void setIcon(const QIcon &icon);
    QIcon icon() const;
    void setToolTip(const QString &toolTip);
    QString toolTip() const;
    bool isVisible() const;

    // The icon's rectangle on the screen; the null rectangle when hidden or unknown.
    QRect geometry() const;

    // Not owned; forgotten when it is destroyed.
    void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const;
    // Runs the menu where it stands and returns the chosen action; null at once when the
    // icon is hidden or there is no menu.
    QAction *execContextMenu(QMenu *menu);

    static bool isSystemTrayAvailable();

public slots:
    // Shown even without an icon; isVisible follows the call whatever the desktop answers.
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);

protected:
    bool event(QEvent *event) override;

private:
    VeskTrayIconPrivate *d;
    friend class VeskTrayIconPrivate;
    Q_DISABLE_COPY(VeskTrayIcon)
};
