/*
 * Shows a form with a picture's width and height and the sending format and quality, filled from
 * the plug-in's "format" and "quality" preferences. OK writes both back and closes the form. The
 * object and its form end together. The form deletes itself on close, and its destruction
 * schedules this object's deletion. If this object is deleted first, it cuts that link and deletes
 * the form.
 */
#include "veskimageproperties.h"

#include "veskcapturerelay.h"
#include "veskfield.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QSpinBox>

namespace {

QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

} // namespace

VeskImageProperties::VeskImageProperties(VeskCaptureRelay *plugin, const QImage &image)
    : m_plugin(plugin)
{
    const QList<VeskUILoader::Part> parts = {{"CaptureRelay_Properties_Info", &QLabel::staticMetaObject},
                                             {"CaptureRelay_Properties_Format", &QComboBox::staticMetaObject},
                                             {"CaptureRelay_Properties_QualitySpinBox", &QSpinBox::staticMetaObject},
                                             {"CaptureRelay_Properties_OK", &QAbstractButton::staticMetaObject}};
    QWidget *form = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("CaptureRelay_Properties"),
                                                                 QWidget::staticMetaObject, parts);
    // With no form the object removes itself later and m_form stays null, so clickedOk does
    // nothing.
    if (!form) {
        deleteLater();
        return;
    }
    m_form = form;
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_form, &QObject::destroyed, this, &QObject::deleteLater);
    m_quality = m_form->findChild<QSpinBox *>(QStringLiteral("CaptureRelay_Properties_QualitySpinBox"));
    m_format = m_form->findChild<QComboBox *>(QStringLiteral("CaptureRelay_Properties_Format"));
    auto *info = m_form->findChild<QLabel *>(QStringLiteral("CaptureRelay_Properties_Info"));
    auto *ok = m_form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Properties_OK"));

    // The order is binding: index 0 is JPG and index 1 is PNG, the same index the "format"
    // preference stores.
    m_format->addItem(tr("JPG - best for pictures", "format description"));
    m_format->addItem(tr("PNG - good quality/medium file size", "format description"));
    m_format->setCurrentIndex(plugin->getPluginPref(QStringLiteral("format")).getSelectedIndex());
    m_quality->setValue(plugin->getPluginPref(QStringLiteral("quality")).getIntValue());
    // arg fills the lowest number first, so 800×600 reads "Width: 800 px Height: 600 px".
    info->setText(tr("Width: %0 px Height: %1 px", "image info").arg(image.width()).arg(image.height()));
    connect(ok, &QAbstractButton::clicked, this, &VeskImageProperties::clickedOk);
    m_form->show();
}

VeskImageProperties::~VeskImageProperties()
{
    if (m_form) {
        // Cut first, so the form's destroyed signal does not schedule deletion of an object
        // already being destroyed.
        disconnect(m_form, nullptr, this, nullptr);
        delete m_form.data();
    }
}

void VeskImageProperties::clickedOk()
{
    // The form may already be gone.
    if (!m_form)
        return;
    m_plugin->setPluginPref(QStringLiteral("quality"), VeskArg(m_quality->value()), true);
    m_plugin->setPluginPref(QStringLiteral("format"), VeskArg(m_format->currentIndex()), true);
    // Closing deletes the form and, through its destroyed signal, this object as well.
    m_form->close();
}
