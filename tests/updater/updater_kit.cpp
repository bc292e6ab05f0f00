// The updater with the test kit's trust and time-outs in place of the built-in ones:
//   VESK_UPDATER_KIT_PORT     the kit update server's port on localhost
//   VESK_UPDATER_KIT_KEY      a file holding the public key (PEM) packages are signed with
//   VESK_UPDATER_KIT_TIMEOUT  every time-out, in milliseconds (default 3000)
//   VESK_UPDATER_KIT_LOG      a file that records each start and each message box
//   VESK_UPDATER_KIT_ANSWERS  buttons that the boxes answer, in order ("Retry,Abort");
//                             a box without one takes its default button, else OK
#include "veskupdatermain.h"
#include "veskupdatermodals.h"

#include <QFile>
#include <QSslCertificate>

namespace {

void log(const QByteArray &line)
{
    const QString path = qEnvironmentVariable("VESK_UPDATER_KIT_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + '\n');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    QByteArray start = "start";
    for (int i = 0; i < argc; ++i)
        start += '\t' + QByteArray(argv[i]);
    log(start);

    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = quint16(qEnvironmentVariableIntValue("VESK_UPDATER_KIT_PORT"));
    config.publicKeyPem = readFile(qEnvironmentVariable("VESK_UPDATER_KIT_KEY"));
    config.caCertificates = QSslCertificate::fromPath(QStringLiteral(VESK_TEST_CERTS_DIR "/ca.pem"));
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("VESK_UPDATER_KIT_TIMEOUT", &ok);
    config.connectTimeout = config.answerTimeout = config.queryTimeout = config.transferTimeout = ok ? timeout : 3000;

    QStringList answers = qEnvironmentVariable("VESK_UPDATER_KIT_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    VeskUpdaterModals::setHandler([answers](QMessageBox::Icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) mutable {
        log("box\t" + title.toUtf8() + '\t' + QByteArray(text.toUtf8()).replace('\n', "\\n"));
        if (!answers.isEmpty()) {
            const QString name = answers.takeFirst();
            if (name == QLatin1String("Retry"))
                return QMessageBox::Retry;
            if (name == QLatin1String("Abort"))
                return QMessageBox::Abort;
        }
        if (defaultButton != QMessageBox::NoButton)
            return defaultButton;
        return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
    });
    return updaterMain(argc, argv, config);
}
