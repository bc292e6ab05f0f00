/*
 * Drives the uploader's two windows. VeskDumpInfo loads the intro form and keeps its description
 * box. On Send it hides, creates a VeskDumpSending with the typed text and closes, which deletes
 * its window and itself. VeskDumpSending loads its form and ties its three signals to the info
 * label, intro label and close button. It shows the window and queues the upload on the event
 * loop. Once the upload returns it updates the labels and enables the close button, whatever the
 * outcome.
 */
#include "veskdumpdialogs.h"

#include "veskfaultcourier.h"
#include "veskuiform.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <stdexcept>

static void initFaultCourierResources()
{
    // Q_INIT_RESOURCE may not be used inside a namespace, hence this function at file scope.
    Q_INIT_RESOURCE(fault_courier);
}

namespace {

// Forms delete themselves when closed and take their controller along.
QWidget *openForm(QObject *controller, const QString &resource)
{
    initFaultCourierResources();
    return VeskUiForm::open(controller, resource, "uploader");
}

template<typename T> T *child(QWidget *form, const char *name)
{
    return VeskUiForm::child<T>(form, name, "uploader");
}

void announce(QWidget *window)
{
    window->show();
    // The configured hook is optional; when set it sees each window right after show().
    if (const auto &hook = VeskFaultCourier::values().config.windowShown)
        hook(window);
}

} // namespace

QWidget *veskLoadFaultCourierForm(const QString &resource)
{
    initFaultCourierResources();
    return VeskUiForm::load(resource);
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
    // Not owned here: the new controller goes with its own window when that window closes.
    new VeskDumpSending(m_description->toPlainText());
    // Closing deletes the window and this controller with it, so nothing may follow this call.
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
    // A zero-delay single shot lets the constructor return and the window appear before the upload
    // runs.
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
