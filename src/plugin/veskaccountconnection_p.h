#pragma once

#include "veskaccountconnection.h"

#include <QHash>
#include <QObject>

#include <functional>

class QTimer;

// The state of an account connection and its timers. The protocol base writes the
// login state through markLoggedIn and markLoggedOut.
class VESK_PLUGIN_EXPORT VeskAccountConnectionPrivate : public QObject
{
    Q_OBJECT

public:
    static constexpr int initialRetryDelay = 4000;
    static constexpr int retryDelayAfterLogin = 2500;
    static constexpr int retryDelayStep = 1000;
    static constexpr int maxRetryDelay = 25000;
    static constexpr int loginTimeoutDelay = 20000;
    // A session the server ends sooner than this after its login counts as one more failed
    // attempt of the run before the login.
    static constexpr qint64 shortSessionLimit = 60000;

    explicit VeskAccountConnectionPrivate(VeskAccountConnection *connection);
    ~VeskAccountConnectionPrivate() override;

    static VeskAccountConnectionPrivate *get(VeskAccountConnection *connection) { return connection->d; }

    // Arms the one retry chain of the connection: a retry already waiting is moved, never
    // doubled.
    void armRetry();
    void armLoginTimeout();
    // Logged in now: login time, the shorter retry delay, the end of the run of failed
    // logins and, when pingSeconds is not 0, a fresh ping timer.
    void markLoggedIn(unsigned int pingSeconds);
    void markLoggedOut();
    // The session ended without the user asking, with an error from the server or without:
    // when it ended soon after its login, the login counts as one more failed attempt of the
    // run before it, for the pause and for what was told. Nothing while not logged in.
    void markSessionEnded();
    // Something the user did makes the next failure news of its own.
    void startRun();
    // Tells the user why the server could not be reached, once for a run of failed logins;
    // server names it where it is not the connection's peer. False when the connection did
    // not survive the telling.
    bool tellUnreachable(VeskSocket::Error error, const QString &server = QString());
    // Runs tell for the first failure of the present run, whatever its reason; tell answers
    // whether it told anything. False when the connection did not survive it.
    bool tellOncePerRun(const std::function<bool()> &tell);

    VeskAccountConnection *connection = nullptr;
    QTimer *pingTimer = nullptr;
    QTime loginTime;
    int retryDelay = initialRetryDelay;
    QString alias;
    QString resource;
    QString uid;
    QString password;
    QString sid;
    QString avatarPath;
    VeskProtocol *protocol = nullptr;
    QString protocolName;
    QHash<QString, VeskField> settings;
    VeskPresence wantedPresence;
    VeskPresence defaultPresence;
    VeskPresence lastPresence;
    bool enabled = true;
    bool restoreLastPresence = false;
    bool restoreLastDescription = false;
    bool rememberPassword = false;
    bool loggedIn = false;
    bool reconnectAllowed = true;
    bool retryPending = false;
    // A failure of the present run of failed logins was told. The run ends with a login, or
    // when the user sets a presence or changes the account.
    bool toldThisRun = false;
    // The retry delay the present session's login took the place of, and whether the run
    // before it had been told.
    int delayBeforeLogin = initialRetryDelay;
    bool toldBeforeLogin = false;
    // When the present session logged in, in milliseconds of the monotonic clock.
    qint64 loginMoment = 0;
    // Why the server ended the account for good; see getEndReason.
    QString endReason;
    // The single-shot timers behind the retry chain and the login time-out.
    QTimer *retryTimer = nullptr;
    QTimer *loginTimer = nullptr;

public slots:
    void ping();
    void tryReconnect();
    void loginTimeout();

private:
    Q_DISABLE_COPY(VeskAccountConnectionPrivate)
};
