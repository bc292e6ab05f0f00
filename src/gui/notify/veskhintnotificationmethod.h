#pragma once

#include "vesk_gui_notification_export.h"

#include "vesknotificationmethod.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSet>

class VeskNotifyWidget;

// Shows a pop-up hint near the tray icon, or where the user chose. Pop-ups stack and close
// up when one goes. Rule settings: "eliminate" drops a hint whose title and text are on
// screen already, "sticky" keeps it until the user closes it, "group" adds later hints of
// the same event to an open pop-up as pages.
class VESK_GUI_NOTIFICATION_EXPORT VeskHintNotificationMethod : public QObject, public VeskNotificationMethod
{
    Q_OBJECT

public:
    VeskHintNotificationMethod();
    ~VeskHintNotificationMethod() override;

    void postNotification(unsigned int counter, VeskNotification *notification, const QString &title,
                          const QString &text, const QString &icon, const QString &extra,
                          const QList<VeskField> &config, const VeskPluginAction &action,
                          const QList<VeskArg> &args) override;
    QString getId() const override;
    QString getActionName() const override;
    QString getActionIcon() const override;

    // Pop-ups made later open next to this rectangle; a null one means no tray.
    void setTrayGeometry(const QRect &rect);

    // In stacking order.
    QList<VeskNotifyWidget *> openHints() const { return m_widgets; }
    QSet<QString> hintKeys() const { return m_keys; }

private slots:
    void notifyClosed(QString hintKey);

private:
    QList<VeskNotifyWidget *> m_widgets;
    QSet<QString> m_keys;
    QRect m_tray;
};
