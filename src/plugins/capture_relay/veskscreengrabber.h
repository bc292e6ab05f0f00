#pragma once

#include "veskarg.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QSpinBox;
class QWidget;
class VeskCaptureRelay;

// The whole desktop after a delay the user chooses in a small form. Lives as long as its
// form: Cancel closes the form without a picture; after the capture the form closes too.
class VeskScreenGrabber : public QObject
{
    Q_OBJECT

public:
    VeskScreenGrabber(VeskCaptureRelay *plugin, const QList<VeskArg> &origin);
    ~VeskScreenGrabber() override;

public slots:
    void delayOkClicked();
    void captureScreen();

private:
    VeskCaptureRelay *m_plugin;
    QList<VeskArg> m_origin;
    QPointer<QWidget> m_form;
    QSpinBox *m_spinBox = nullptr;
    bool m_waiting = false;
};
