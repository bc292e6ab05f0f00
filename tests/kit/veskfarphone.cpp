/*
 * Runs baresip as the far phone of a test and talks to it over its TCP control port. startOnce
 * writes config, accounts and contacts into a temporary folder, starts the process, connects once
 * the control port opens and waits for registration; start repeats this when the log reports an
 * address in use. Replies and events arrive as netstrings through readControl, which sorts them
 * into m_responses and m_events; command sends a numbered request and waits for the reply bearing
 * its token. Digits come from DTMF events, recordings from the records folder.
 */
#include "veskfarphone.h"

#include "veskloopbackports.h"
#include "vesksipregistrar.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// Bound in milliseconds for starting the process, connecting, registering and each command.
constexpr int waitMs = 10000;
// No control message of baresip comes near this; a longer length is a broken stream.
constexpr int maxMessage = 1 << 20;

// True only when the whole buffer was written and flushed.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

} // namespace

VeskFarPhone::VeskFarPhone(const QString &user, const QString &password, const QString &registrar,
                           const QString &soundFile, QObject *parent)
    : QObject(parent)
    , m_user(user)
    , m_password(password)
    , m_registrar(registrar)
    , m_soundFile(soundFile)
{
    // Merged channels put the phone's log and errors into one stream, which start searches for the
    // port conflict.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // readControl runs on each readyRead, including those delivered inside waitForReadyRead in
    // command, which is how replies reach m_responses.
    connect(&m_control, &QTcpSocket::readyRead, this, &VeskFarPhone::readControl);
}

VeskFarPhone::~VeskFarPhone()
{
    stop();
}

QString VeskFarPhone::uri() const
{
    return QStringLiteral("sip:%1@%2").arg(m_user, m_registrar);
}

bool VeskFarPhone::start()
{
    // The phone listens on more ports than were found free (TCP beside UDP, TLS on the next
    // one); a test running beside may take one meanwhile, and then new ports are tried.
    QByteArray output;
    // At most three tries; any failure other than an address conflict ends them at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        output.clear();
        if (startOnce(&output))
            return true;
        if (!output.contains("Address already in use"))
            break;
    }
    // output is set only when the process started but never became ready, so other failures pass
    // without a warning.
    if (!output.isEmpty())
        qWarning("baresip did not start: %s", output.constData());
    return false;
}

bool VeskFarPhone::startOnce(QByteArray *output)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("baresip"));
    // Without baresip installed or a temporary folder the try fails with no output, which also
    // ends the retries.
    if (program.isEmpty() || !m_dir.isValid())
        return false;
    // Nothing a failed try heard counts for the next.
    m_buffer.clear();
    m_events.clear();
    m_responses.clear();
    m_dtmf.clear();
    m_lastData.clear();
    m_sipPort = VeskSipRegistrar::freeUdpPort();
    const quint16 controlPort = vesk_freePort();
    const QString records = m_dir.filePath(QStringLiteral("records"));
    if (!m_sipPort || !controlPort || !QDir().mkpath(records))
        return false;
    const QByteArray config = "module_path /usr/lib/baresip/modules\n"
                              "sip_listen 127.0.0.1:"
        + QByteArray::number(m_sipPort)
        + "\n"
          "net_interface 127.0.0.1\n"
          "audio_player aubridge,farphone\n"
          "audio_alert aubridge,farphone\n"
          "audio_source aufile,"
        + QFile::encodeName(m_soundFile)
        + "\n"
          "module aufile.so\n"
          "module aubridge.so\n"
          "module g711.so\n"
          "module gsm.so\n"
          "module g722.so\n"
          "module sndfile.so\n"
          "snd_path "
        + QFile::encodeName(records)
        + "\n"
          "module_app account.so\n"
          "module_app menu.so\n"
          "module_app ctrl_tcp.so\n"
          "ctrl_tcp_listen 127.0.0.1:"
        + QByteArray::number(controlPort) + "\n";
    // The account line puts the URI in angle brackets and sets auto answer, so incoming calls are
    // taken without answer().
    const QByteArray account = "<" + uri().toUtf8() + ">;auth_pass=" + m_password.toUtf8() + ";answermode=auto\n";
    if (!writeFile(m_dir.filePath(QStringLiteral("config")), config)
        || !writeFile(m_dir.filePath(QStringLiteral("accounts")), account)
        || !writeFile(m_dir.filePath(QStringLiteral("contacts")), QByteArray()))
        return false;

    // -f makes the temporary folder baresip's configuration folder.
    m_process.start(program, {QStringLiteral("-f"), m_dir.path()});
    if (!m_process.waitForStarted(waitMs))
        return false;
    // The control port opens once the modules are loaded.
    const QDeadlineTimer deadline(waitMs);
    // Each round tries to connect for 200 ms and then waits up to 100 ms on the phone's output,
    // until the deadline passes or the process is no longer running.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_control.connectToHost(QHostAddress::LocalHost, controlPort);
        if (m_control.waitForConnected(200))
            break;
        m_control.abort();
        QSignalSpy output(&m_process, &QProcess::readyRead);
        output.wait(100);
    }
    // On failure the phone is stopped first, so the output read afterwards holds what it printed
    // until it ended.
    if (m_control.state() != QAbstractSocket::ConnectedState || !waitForRegistration()) {
        stop();
        *output = m_process.readAll();
        return false;
    }
    return true;
}

bool VeskFarPhone::waitForRegistration()
{
    // The registration may be done before the control connection was: then only the
    // registration list tells.
    const QDeadlineTimer deadline(waitMs);
    // REGISTER_FAIL ends the wait at once; otherwise reginfo is asked each round, and an OK in its
    // data counts as registered.
    while (eventCount(QStringLiteral("REGISTER_OK")) == 0) {
        if (deadline.hasExpired() || eventCount(QStringLiteral("REGISTER_FAIL")) > 0)
            return false;
        if (command(QStringLiteral("reginfo")) && m_lastData.contains(QLatin1String("OK")))
            return true;
        QSignalSpy spy(this, &VeskFarPhone::eventReceived);
        // Waits at least 1 ms and at most 200 ms for the next event, so the deadline and reginfo
        // are checked again soon.
        spy.wait(int(qBound<qint64>(1, deadline.remainingTime(), 200)));
    }
    return true;
}

void VeskFarPhone::stop()
{
    m_control.abort();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Terminate, then kill if the phone has not ended within five seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool VeskFarPhone::dial(const QString &uri)
{
    return command(QStringLiteral("dial"), uri);
}

bool VeskFarPhone::answer()
{
    return command(QStringLiteral("accept"));
}

bool VeskFarPhone::hangUp()
{
    return command(QStringLiteral("hangup"));
}

bool VeskFarPhone::command(const QString &name, const QString &params)
{
    if (m_control.state() != QAbstractSocket::ConnectedState)
        return false;
    // Tokens count up for the object's life, so a reply is matched to its own request even while
    // older replies remain in m_responses.
    const QString token = QString::number(++m_token);
    const QByteArray json = QJsonDocument(QJsonObject {{QStringLiteral("command"), name},
                                                       {QStringLiteral("params"), params},
                                                       {QStringLiteral("token"), token}})
                                .toJson(QJsonDocument::Compact);
    // Framed as a netstring: the byte length in decimal, a colon, the JSON and a comma; a 40-byte
    // JSON goes out as "40:" followed by the JSON and ",".
    m_control.write(QByteArray::number(json.size()) + ':' + json + ',');
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        // Replies stay in m_responses until the next start, so each round scans all received so
        // far.
        for (const QJsonObject &response : qAsConst(m_responses)) {
            if (response.value(QStringLiteral("token")).toString() == token) {
                m_lastData = response.value(QStringLiteral("data")).toString();
                return response.value(QStringLiteral("ok")).toBool();
            }
        }
        // Gives up as soon as no data arrives before the deadline or the socket fails.
        if (!m_control.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    return false;
}

void VeskFarPhone::readControl()
{
    m_buffer += m_control.readAll();
    for (;;) {
        // Parses as many complete netstrings as the buffer holds; a partial one waits for more
        // data.
        const int colon = m_buffer.indexOf(':');
        if (colon < 0)
            return;
        bool ok = false;
        const int length = m_buffer.left(colon).toInt(&ok);
        // A length that is not a number, is negative or is above maxMessage drops the connection
        // instead of waiting for data.
        if (!ok || length < 0 || length > maxMessage) {
            m_control.abort();
            return;
        }
        // Needs prefix, colon, payload and comma: "5:hello," has its colon at 1 and needs 1 + 1 +
        // 5 + 1 = 8 bytes.
        if (m_buffer.size() < colon + 1 + length + 1)
            return;
        const QByteArray payload = m_buffer.mid(colon + 1, length);
        m_buffer.remove(0, colon + 1 + length + 1);
        // A payload that is not a JSON object becomes an empty one and is dropped, being neither
        // response nor event.
        const QJsonObject message = QJsonDocument::fromJson(payload).object();
        if (message.value(QStringLiteral("response")).toBool()) {
            m_responses.append(message);
        } else if (message.value(QStringLiteral("event")).toBool()) {
            const QString type = message.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("CALL_DTMF_START"))
                m_dtmf += message.value(QStringLiteral("param")).toString();
            m_events.append(message);
            emit eventReceived(type, message);
        }
    }
}

QStringList VeskFarPhone::events() const
{
    QStringList types;
    for (const QJsonObject &event : m_events)
        types.append(event.value(QStringLiteral("type")).toString());
    return types;
}

int VeskFarPhone::eventCount(const QString &type) const
{
    return int(events().count(type));
}

QStringList VeskFarPhone::recordings() const
{
    QStringList paths;
    const QFileInfoList files =
        QDir(m_dir.filePath(QStringLiteral("records")))
            .entryInfoList({QStringLiteral("*dec*.wav")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}
