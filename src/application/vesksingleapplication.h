#pragma once

#include "vesk_application_export.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// A QApplication that knows whether another start of the program runs on the same data
// root and carries a text from the later start to the running one. The instance's
// identity is the user and the resolved data root, so a start with "-dir" elsewhere runs
// an instance of its own. The first start holds a lock file and listens on a local socket
// in $XDG_RUNTIME_DIR (else a private temporary folder); a socket left by a killed
// instance is removed only by whoever holds the lock.
class VESK_APPLICATION_EXPORT VeskSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Longest message, in UTF-8 bytes.
    static const int maxMessageSize = 64 * 1024;

    VeskSingleApplication(int &argc, char **argv);
    ~VeskSingleApplication() override;

    // True when another process is the instance of this identity; false when this one is
    // (or could not become it and no other answers).
    bool isRunning() const;
    // Sends text to the running instance and waits up to timeout ms for its
    // acknowledgement. False when there is none, or the text is too long.
    bool sendMessage(const QString &text, int timeout = 5000);
    // On every message the widget is shown, raised and un-minimised when activate is set.
    void setActivationWindow(QWidget *window, bool activate = true);
    QWidget *activationWindow() const { return m_activationWindow; }

    // While held, messages are acknowledged and kept; releasing delivers them in order.
    void holdMessages(bool hold);

    // The socket path and the lock path of this identity.
    QString serverPath() const { return m_serverPath; }

public slots:
    void activateWindow();

signals:
    void messageReceived(const QString &message);

private:
    void becomeInstance();
    void newConnection();
    void readMessage(QLocalSocket *socket);
    void deliver(const QString &message);

    QString m_serverPath;
    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
    bool m_running = false;
    QPointer<QWidget> m_activationWindow;
    bool m_activateOnMessage = false;
    bool m_holding = false;
    QStringList m_held;
};
