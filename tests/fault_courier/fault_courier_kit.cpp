// The crash-report uploader with the test kit's trust and time-out, answering its own
// windows:
//   VESK_FAULT_COURIER_KIT_URL      the crash server's address
//   VESK_FAULT_COURIER_KIT_TIMEOUT  the transfer time-out, in milliseconds (default 3000)
//   VESK_FAULT_COURIER_KIT_ACTION   "send" or "cancel": what the intro window is answered
//   VESK_FAULT_COURIER_KIT_COMMENT  the description typed before Send (UTF-8)
//   VESK_FAULT_COURIER_KIT_LOG      a file that records each window shown, its title and
//                                   labels, and the sending window's finishing texts
#include "veskfaultcourier.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace {

// Appends one line to the file named by VESK_FAULT_COURIER_KIT_LOG, reopening it on each call so
// every line is on disk before the next window acts. Each line feed in the text becomes a
// backslash followed by n, so every entry stays one line. If the variable is unset the open fails
// and nothing is written.
void log(const QString &line)
{
    QFile file(qEnvironmentVariable("VESK_FAULT_COURIER_KIT_LOG"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QString(line).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toUtf8() + '\n');
}

// Gives an empty string when the window has no label of that object name, so the logged line keeps
// its tab-separated columns.
QString labelText(QWidget *window, const char *name)
{
    QLabel *label = window->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

QString buttonText(QWidget *window, const char *name)
{
    QPushButton *button = window->findChild<QPushButton *>(QLatin1String(name));
    return button ? button->text() : QString();
}

// Logs the finishing texts and closes the window once its close button is enabled.
class CloseWatcher : public QObject
{
public:
    // Parented to the button, so the watcher is deleted along with it and needs no other owner.
    CloseWatcher(QWidget *window, QPushButton *button)
        : QObject(button)
        , m_window(window)
    {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = static_cast<QPushButton *>(watched);
        // The close button turning enabled is taken as the end of sending; the two labels then
        // hold the finishing texts that the tests compare.
        if (event->type() == QEvent::EnabledChange && button->isEnabled()) {
            log(QStringLiteral("finished\t") + labelText(m_window, "FaultCourier_Sending_Intro") + QLatin1Char('\t')
                + labelText(m_window, "FaultCourier_Sending_Info"));
            // The click goes through a zero-delay timer so the enable change finishes being
            // handled before the window closes.
            QTimer::singleShot(0, button, &QPushButton::click);
        }
        // Returning false lets the event still reach the button.
        return false;
    }

private:
    QWidget *m_window;
};

// Receives each window the uploader shows through config.windowShown. It logs the object name and
// title, answers the intro window by filling in the description and pressing Send or Cancel, and
// hands the sending window's close button to a CloseWatcher.
void answer(QWidget *window)
{
    const QString name = window->objectName();
    log(QStringLiteral("window\t") + name + QLatin1Char('\t') + window->windowTitle());
    if (name == QLatin1String("FaultCourier_Info_MainWindow")) {
        // Each label and button text is one tab-separated column; a missing widget leaves its
        // column empty.
        log(QStringList {QStringLiteral("texts"), labelText(window, "FaultCourier_Info_Intro"),
                         labelText(window, "FaultCourier_Info_Info"), labelText(window, "FaultCourier_Info_Contents"),
                         labelText(window, "label_2"), buttonText(window, "FaultCourier_Info_Send"),
                         buttonText(window, "FaultCourier_Info_Cancel")}
                .join(QLatin1Char('\t')));
        if (auto *edit = window->findChild<QTextEdit *>(QStringLiteral("FaultCourier_Info_Description")))
            edit->setPlainText(QString::fromUtf8(qgetenv("VESK_FAULT_COURIER_KIT_COMMENT")));
        // Any value other than "send", including an unset variable, answers Cancel.
        const bool send = qEnvironmentVariable("VESK_FAULT_COURIER_KIT_ACTION") == QLatin1String("send");
        auto *button = window->findChild<QPushButton *>(send ? QStringLiteral("FaultCourier_Info_Send")
                                                             : QStringLiteral("FaultCourier_Info_Cancel"));
        // The click is queued to the event loop instead of being made inside the callback.
        if (button)
            QTimer::singleShot(0, button, &QPushButton::click);
    } else if (name == QLatin1String("FaultCourier_Sending_MainWindow")) {
        log(QStringList {QStringLiteral("texts"), labelText(window, "FaultCourier_Sending_Intro"),
                         labelText(window, "FaultCourier_Sending_Info"),
                         buttonText(window, "FaultCourier_Sending_Close")}
                .join(QLatin1Char('\t')));
        if (auto *button = window->findChild<QPushButton *>(QStringLiteral("FaultCourier_Sending_Close")))
            new CloseWatcher(window, button);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    VeskFaultCourierConfig config;
    config.serverUrl = QUrl(qEnvironmentVariable("VESK_FAULT_COURIER_KIT_URL"));
    // fromPath returns an empty list if the certificate file can't be read.
    config.caCertificates = QSslCertificate::fromPath(QStringLiteral(VESK_TEST_CERTS_DIR "/ca.pem"));
    bool ok = false;
    // An unset or non-numeric variable leaves ok false and gives the 3000 ms default, while "0"
    // counts as set and is passed on as zero.
    const int timeout = qEnvironmentVariableIntValue("VESK_FAULT_COURIER_KIT_TIMEOUT", &ok);
    config.transferTimeout = ok ? timeout : 3000;
    config.windowShown = answer;
    const int code = faultCourierMain(argc, argv, config);
    // The exit code is always the last log line, and for refused dumps it is the only line.
    log(QStringLiteral("exit\t%1").arg(code));
    return code;
}
