/*
 * Shows a small delay form. OK hides the form and starts a single-shot timer for the chosen number
 * of seconds. When it fires, the whole desktop is grabbed and handed, with the origin, to the
 * plug-in's editor. Closing the form deletes it and, through its destroyed signal, this object.
 */
#include "veskscreengrabber.h"

#include "veskcapturerelay.h"
#include "veskscreencapture.h"
#include "vesktimescale.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QImage>
#include <QLoggingCategory>
#include <QSpinBox>
#include <QTimer>

VeskScreenGrabber::VeskScreenGrabber(VeskCaptureRelay *plugin, const QList<VeskArg> &origin)
    : m_plugin(plugin)
    , m_origin(origin)
{
    const QList<VeskUILoader::Part> parts = {{"CaptureRelay_Delay_SpinBox", &QSpinBox::staticMetaObject},
                                             {"CaptureRelay_Delay_OK", &QAbstractButton::staticMetaObject}};
    QWidget *form = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("CaptureRelay_Delay"),
                                                                 QWidget::staticMetaObject, parts);
    // With no form the object removes itself, and both slots return early because m_form is null.
    if (!form) {
        deleteLater();
        return;
    }
    m_form = form;
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_form, &QObject::destroyed, this, &QObject::deleteLater);
    m_spinBox = m_form->findChild<QSpinBox *>(QStringLiteral("CaptureRelay_Delay_SpinBox"));
    auto *ok = m_form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Delay_OK"));
    connect(ok, &QAbstractButton::clicked, this, &VeskScreenGrabber::delayOkClicked);
    m_form->show();
}

VeskScreenGrabber::~VeskScreenGrabber()
{
    if (m_form) {
        disconnect(m_form, nullptr, this, nullptr);
        delete m_form.data();
    }
}

void VeskScreenGrabber::delayOkClicked()
{
    // m_waiting keeps a second OK, such as a double click, from starting a second timer.
    if (!m_form || m_waiting)
        return;
    m_waiting = true;
    // Hidden, not closed: closing would delete this object and the pending timer with it.
    m_form->hide();
    // A timer of this object, not a free single shot: it must go with the object, which an
    // unload deletes.
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    connect(delay, &QTimer::timeout, this, &VeskScreenGrabber::captureScreen);
    // Seconds to milliseconds before scaling: 3 becomes 3000.
    delay->start(VeskTimeScale::interval(m_spinBox->value() * 1000));
}

void VeskScreenGrabber::captureScreen()
{
    const QPixmap shot = VeskScreenCapture::grabDesktop();
    // With no readable screen nothing goes to the editor, but the form still closes.
    if (!shot.isNull())
        m_plugin->editImage(new QImage(shot.toImage()), m_origin);
    if (m_form)
        m_form->close();
}
