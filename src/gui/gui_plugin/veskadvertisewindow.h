#pragma once

#include "vesk_gui_plugin_export.h"

#include <QWidget>

class QCloseEvent;
class QPushButton;
class QUrl;
class QWebView;

// An advertisement: a web page of a given size in a small window of its own, which the
// user can close only once its waiting time is over. It shows itself when made and is
// deleted when closed. The page comes only from https, or from http on this machine; it
// runs no scripts or plug-ins and may read nothing local.
class VESK_GUI_PLUGIN_EXPORT VeskAdvertiseWindow : public QWidget
{
    Q_OBJECT

public:
    // The delay is taken within 0 to maximumDelay seconds, the size within one pixel and the
    // available screen.
    VeskAdvertiseWindow(const QString &title, const QString &url, int delaySeconds, int width, int height);
    ~VeskAdvertiseWindow() override;

    // Whether a page may be shown at all.
    static bool mayShow(const QUrl &url);

    static constexpr int maximumDelay = 60;

    QWebView *view;
    QPushButton *closeButton;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void enableClose();
};
