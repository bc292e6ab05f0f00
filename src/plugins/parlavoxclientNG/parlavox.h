#pragma once

#include "parlavoxsip.h"
#include "veskaction.h"
#include "veskgui.h"
#include "veskguieventsreceiver.h"
#include "veskuiplugin.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class AccountChecker;
class ParlavoxTos;
class QTimer;

class Parlavox;

// The ticker of a confirmed call's duration, shown in the call window once a second.
class CallTimer : public QObject
{
    Q_OBJECT

public:
    explicit CallTimer(Parlavox *plugin);

    void count();
    void updateDuration(int seconds);

private:
    Parlavox *m_plugin;
    QTimer *m_timer;
    int m_seconds = 1;
};

// The softphone: a telephone for the Parlavox service. Its call window is drawn by the
// GUI plug-in from the plug-in's own forms; calls run in the SIP engine; balance and
// activation come from the service's web account panel.
class Parlavox : public QObject, public VeskUIPlugin, public VeskGuiEventsReceiver, public ParlavoxSipListener
{
    Q_OBJECT

public:
    using CallState = ParlavoxSip::CallState;

    // The engine's ports and sound mode; tests choose free ports and file mode.
    explicit Parlavox(const ParlavoxSipConfig &config = ParlavoxSipConfig());
    ~Parlavox() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    bool load() override;
    void unload() override;

    void guiValueChanged(QString guiName, QString widget, VeskArg value) override;
    void guiClosed(QString guiName) override;

    // ParlavoxSipListener
    void refreshCallWindow() override;
    void openWindow() override;
    void appendError(const QString &text) override;
    void startCallTimer() override;
    void stopCallTimer() override;

    void fillSettingsLists();
    void openCallWindow(QList<VeskArg> &args);
    void callWithParlavox(QList<VeskArg> &args);
    void contextMenuRequested(const QString &emitter, QList<VeskArg> &args);
    // The balance in hundredths in the call window; negative hides it.
    void showFunds(int hundredths);
    // Credentials changed elsewhere (the terms accepted): the account is added again.
    void applySettings();

    // The panel's base: the global setting "parlavox_panel_url", https only.
    static QUrl panelBase();

    bool isWindowOpen();
    CallState callState() const;
    ParlavoxSip *sip() const { return m_sip; }
    ParlavoxTos *terms() const { return m_terms; }
    AccountChecker *accountChecker() const { return m_accountChecker; }

    VeskGui window;
    QString number;
    QString durationText;
    QString errorText;
    bool errorDismissed = true;
    QString preferredCodec;
    QString inputDevice;
    QString outputDevice;
    bool echoCancellation = false;
    QString userName;
    QString password;
    bool credentialsChanged = false;
    bool loaded = false;
    bool accountActive = false;
    VeskAction mainWindowAction;

public slots:
    // The panel's answer to "is the account active".
    void getResults(const QString &reply);

protected:
    void pluginPrefsUpdated() override;

private:
    void showMainWindowAction(bool show);
    void requestAccountState();

    ParlavoxSipConfig m_config;
    ParlavoxSip *m_sip = nullptr;
    CallTimer *m_callTimer = nullptr;
    AccountChecker *m_accountChecker = nullptr;
    ParlavoxTos *m_terms = nullptr;
    bool m_actionShown = false;
    QStringList m_errors;
};
