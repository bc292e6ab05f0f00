#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

// The far end of a test's telephone calls: baresip on 127.0.0.1 with a temporary
// configuration and its own account at a registrar. It answers calls by itself, sends the
// sound of a WAV file, records the sound it receives into WAV files, and is driven (dial,
// answer, hang up) and watched (call events, DTMF digits among them) over its TCP control
// interface. The phone ends with the object.
class VeskFarPhone : public QObject
{
    Q_OBJECT

public:
    // registrar: "host:port"; soundFile: a 16-bit mono WAV.
    VeskFarPhone(const QString &user, const QString &password, const QString &registrar, const QString &soundFile,
                 QObject *parent = nullptr);
    ~VeskFarPhone() override;

    // Starts the phone and waits (bounded) until its account is registered.
    bool start();
    void stop();

    QString uri() const;
    bool dial(const QString &uri);
    bool answer();
    bool hangUp();

    // Event types ("CALL_ESTABLISHED", "CALL_CLOSED", "CALL_DTMF_START", ...) in order.
    QStringList events() const;
    int eventCount(const QString &type) const;
    // The digits received, in order.
    QString dtmf() const { return m_dtmf; }
    // The recordings of received sound made so far, oldest first.
    QStringList recordings() const;

signals:
    void eventReceived(const QString &type, const QJsonObject &event);

private:
    bool command(const QString &name, const QString &params = QString());
    void readControl();
    bool waitForRegistration();
    // One try on ports found free; output: what the phone said when it did not start.
    bool startOnce(QByteArray *output);

    QString m_user;
    QString m_password;
    QString m_registrar;
    QString m_soundFile;
    QTemporaryDir m_dir;
    QProcess m_process;
    QTcpSocket m_control;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
    QList<QJsonObject> m_responses;
    QString m_dtmf;
    QString m_lastData;
    quint16 m_sipPort = 0;
    int m_token = 0;
};
