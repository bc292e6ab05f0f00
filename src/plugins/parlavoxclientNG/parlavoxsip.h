#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

typedef struct _LinphoneCore LinphoneCore;
typedef struct _LinphoneCoreCbs LinphoneCoreCbs;
typedef struct _LinphoneCall LinphoneCall;
typedef struct _LinphoneAccount LinphoneAccount;

// What the SIP engine needs of the softphone plug-in: the call window and its duration
// ticker. Every call arrives on the GUI thread, never from inside the SIP library, and
// may delete the engine.
class ParlavoxSipListener
{
public:
    virtual ~ParlavoxSipListener();

    virtual void refreshCallWindow() = 0;
    virtual void openWindow() = 0;
    virtual void appendError(const QString &text) = 0;
    // A call was confirmed: a new duration ticker starts (an old one is replaced).
    virtual void startCallTimer() = 0;
    // A call ended: the duration ticker is deleted.
    virtual void stopCallTimer() = 0;
};

// Where the engine runs. The plug-in keeps the defaults; tests choose free ports and
// file mode.
struct ParlavoxSipConfig
{
    int sipPort = 5060; // UDP
    int rtpPort = 4000;
    // The plug-in's cache folder; the tone files go there. Empty: the data root's cache.
    QString cacheDir;
    // File mode: the sound sent is read from playFile and the sound received is written
    // to recordFile, in place of the sound devices.
    bool fileMode = false;
    QString playFile;
    QString recordFile;
};

// The settings the plug-in hands over when they are saved.
struct ParlavoxSipSettings
{
    QString userName;
    QString password;
    bool credentialsChanged = false;
    QString preferredCodec; // a codec id "mime/rate/channels"; empty keeps the fixed order
    QString inputDevice; // device names; empty keeps the system's default
    QString outputDevice;
    bool echoCancellation = false;
};

struct ParlavoxAudioDevice
{
    QString name;
    bool canCapture = false;
    bool canPlay = false;
};

// The softphone's SIP engine: registers the telephony account at the registrar (the
// global setting "parlavox_registrar", "host[:port]"), places, answers and ends calls,
// sends DTMF digits, sets codecs, echo canceller, sound devices and levels, and keeps
// the call state the call window shows. The SIP library is driven from a timer on the
// GUI thread; its events are turned into state here and reach the listener after the
// library call they came from has returned.
class ParlavoxSip : public QObject
{
    Q_OBJECT

public:
    enum CallState {
        Disconnected = 0,
        Connected = 1, // registered, idle
        Incoming = 2,
        Calling = 3,
        InProgress = 4,
        Error = 5, // registration failed
    };
    Q_ENUM(CallState)

    // The codecs enabled, in their fixed order of preference (those the library has).
    static const QStringList fixedCodecs;
    static const char *const defaultRegistrar;

    explicit ParlavoxSip(ParlavoxSipListener *listener, const ParlavoxSipConfig &config = ParlavoxSipConfig(),
                         QObject *parent = nullptr);
    ~ParlavoxSip() override;

    // 0 or the library's error (-1 when no transport could be made); a failure leaves
    // the engine stopped.
    int startSip();
    void stopSip();
    bool isStarted() const { return m_core; }

    // 0 when registration started; 1 when a credential is missing (the error box then
    // asks for it) or the engine is not started.
    int addSipAccount(const QString &user, const QString &password);
    // True when the account was added again, so the balance is asked for once more.
    bool applySettings(const ParlavoxSipSettings &settings);
    // The position of the device named exactly so among audioDevices(), or -3.
    int findAudioDevice(const QString &name) const;
    QList<ParlavoxAudioDevice> audioDevices() const;
    // Ids "mime/rate/channels" of the enabled codecs, the preferred one first.
    QStringList codecs() const;

    // Only in Connected; a number that cannot be dialled is an error and is not dialled.
    void makeCall(const QString &number);
    // Only in Incoming.
    void answerCall();
    void hangUpAll();
    // Sent out of band on the current call.
    void dialDtmf(char key);

    // Volume controls' values 0..100: the microphone into calls and calls to the speaker.
    void setMicLevel(int value);
    void setSoundLevel(int value);
    double micLevel() const { return m_micLevel; }
    double soundLevel() const { return m_soundLevel; }

    CallState callState() const { return m_callState; }
    int callId() const { return m_callId; }
    QString callerNumber() const { return m_callerNumber; }
    QString callCodec() const { return m_callCodec; }
    int accountId() const { return m_accountId; }
    // The present account's last registration succeeded.
    bool isRegistered() const { return m_registered; }
    bool ringOn() const { return m_ring.on; }
    bool ringbackOn() const { return m_ringback.on; }
    int ringCount() const { return m_ring.count; }
    int ringbackCount() const { return m_ringback.count; }

    void ringStart();
    void ringbackStart();
    void ringStop();

private:
    struct Tone
    {
        bool on = false;
        int count = 0;
    };
    struct Notice
    {
        enum Kind {
            Refresh,
            OpenWindow,
            AppendError,
            StartTicker,
            StopTicker,
        } kind;
        QString text;
    };

    static void onRegState(LinphoneCore *core, LinphoneAccount *account, int state, const char *message);
    static void onCallState(LinphoneCore *core, LinphoneCall *call, int state, const char *message);
    static ParlavoxSip *engineOf(LinphoneCore *core);

    void registrationChanged(LinphoneAccount *account, int state, const char *message);
    void callChanged(LinphoneCall *call, int state, const char *message);
    void incomingCall(LinphoneCall *call, int id);
    void callEnded(LinphoneCall *call, int id);
    void callConfirmed(LinphoneCall *call, int id);
    void mediaChanged(LinphoneCall *call, int id, int state);
    int idOf(LinphoneCall *call);
    LinphoneCall *currentCall() const;
    QString codecOf(LinphoneCall *call) const;
    bool setCodecOrder(const QString &preferred);
    bool setAudioDevices(const QString &input, const QString &output);
    void applyLevels();
    void sendPendingDtmf();
    QString registrarHost() const;
    QString registrarAddress() const;

    void notify(Notice::Kind kind, const QString &text = QString());
    void error(const QString &text) { notify(Notice::AppendError, text); }
    // Runs a library call, then hands what it caused to the listener. False when the
    // engine was deleted meanwhile: the caller returns at once.
    bool drive(const std::function<void()> &libraryCall);
    bool flush();
    void iterate();

    ParlavoxSipListener *m_listener;
    ParlavoxSipConfig m_config;
    LinphoneCore *m_core = nullptr;
    LinphoneCoreCbs *m_callbacks = nullptr;
    LinphoneAccount *m_account = nullptr;
    QTimer *m_iterateTimer;
    QList<Notice> m_notices;
    QByteArray m_pendingDtmf;

    CallState m_callState = Disconnected;
    int m_callId = -1;
    int m_accountId = -1;
    bool m_registered = false;
    int m_nextAccountId = 0;
    int m_nextCallId = 0;
    QHash<int, LinphoneCall *> m_calls;
    QHash<int, QString> m_callers;
    QSet<int> m_confirmed;
    QSet<int> m_ended;
    int m_inLibrary = 0;
    QString m_callerNumber;
    QString m_callCodec;
    Tone m_ring;
    Tone m_ringback;
    double m_micLevel = 1.0;
    double m_soundLevel = 1.0;
    QString m_registrar;
};
