#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>

class QUrl;
class VeskAccountConnection;
class VeskBuddy;

// The main window as the GUI plug-in sees it: the slots it connects by name and the
// handling of menu events (type 1217), each call written into calls as the slot's name
// followed by its arguments ("protocolChanged Test", "accountPresenceChanged me@host",
// "customEvent 1217"; an account is named by its uid, a null one by "-"). A right click on
// a tray icon builds the tray menu as the main window does and offers it to the plug-ins.
class VeskStubMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit VeskStubMainWindow(QWidget *parent = nullptr);
    ~VeskStubMainWindow() override;

    QStringList calls;
    // The description the tray menu gives to the presences of disabled accounts.
    QString description;
    // How often a slot was called, whatever its arguments.
    int count(const QString &slot) const;

public slots:
    void protocolChanged(const QString &name);
    void accountPresenceChanged(VeskAccountConnection *account);
    void accountAvatarChanged(VeskAccountConnection *account);
    void newMail(VeskAccountConnection *account, QString text);
    void showRoster();
    void typingNotify(VeskAccountConnection *account, int state);
    void updateFilterTabs();
    void readMessage(const VeskBuddy &buddy);
    void unreadMessage(const VeskBuddy &buddy);
    void composeMail(const QUrl &url);
    void openMail(VeskAccountConnection *account, const QString &address, const QByteArray &cookie);
    void systrayActivated(QSystemTrayIcon::ActivationReason reason);
    void showSettingsManager(const QString &page);
    void pluginUnloaded(const QString &id);

protected:
    void customEvent(QEvent *event) override;

private:
    void record(const QString &slot, const QStringList &arguments = QStringList());
};
