#include "veskdumpdialogs.h"

#include "veskfaultcourier.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUiLoader>

#include <stdexcept>

static void initFaultCourierResources()
{
    Q_INIT_RESOURCE(fault_courier);
}

namespace {

QWidget *openForm(QObject *controller, const QString &resource)
{
    QWidget *form = veskLoadFaultCourierForm(resource);
    if (!form)
        throw std::runtime_error("the uploader's form cannot be read");
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, controller, &QObject::deleteLater);
    return form;
}

template<typename T> T *child(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        throw std::runtime_error(std::string("the uploader's form lacks ") + name);
    return widget;
}

void announce(QWidget *window)
{
    window->show();
    if (const auto &hook = VeskFaultCourier::values().config.windowShown)
        hook(window);
}

} // namespace

QWidget *veskLoadFaultCourierForm(const QString &resource)
{
    initFaultCourierResources();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    return loader.load(&file);
}

VeskDumpInfo::VeskDumpInfo()
{
    m_window = openForm(this, QStringLiteral(":/res/Info.ui"));
    m_description = child<QTextEdit>(m_window, "FaultCourier_Info_Description");
    connect(child<QPushButton>(m_window, "FaultCourier_Info_Send"), &QPushButton::clicked, this,
            &VeskDumpInfo::sendDump);
    announce(m_window);
}

void VeskDumpInfo::sendDump()
{
    m_window->hide();
    new VeskDumpSending(m_description->toPlainText());
    m_window->close();
}

VeskDumpSending::VeskDumpSending(const QString &comment)
    : m_comment(comment)
{
    m_window = openForm(this, QStringLiteral(":/res/Sending.ui"));
    auto *close = child<QPushButton>(m_window, "FaultCourier_Sending_Close");
    connect(this, &VeskDumpSending::infoChanged, child<QLabel>(m_window, "FaultCourier_Sending_Info"),
            &QLabel::setText);
    connect(this, &VeskDumpSending::introChanged, child<QLabel>(m_window, "FaultCourier_Sending_Intro"),
            &QLabel::setText);
    connect(this, &VeskDumpSending::enabledClose, close, &QPushButton::setEnabled);
    announce(m_window);
    QTimer::singleShot(0, this, &VeskDumpSending::upload);
}

void VeskDumpSending::upload()
{
    uploadDump(m_comment);
    // The same words whether the server took the report or not.
    emit infoChanged(QCoreApplication::translate("translation", "Thank you for your patience."));
    emit introChanged(QCoreApplication::translate("translation", "Upload finished"));
    emit enabledClose(true);
}
