#pragma once

#include "vesk_gui_registration_wizard_export.h"

#include "veskplugindata.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTextEdit;
class QNetworkReply;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebView;
class QWidget;
class VeskArchiveImporter;
class VeskField;
class VeskFieldWidget;

// The window a new user meets first: it makes the first profile and account, for an
// account the user already has or one registered on the home network through the
// service's registration page. Not a widget itself: it owns a dialog built from the
// theme's form "RegistrationWizard", and goes away once that dialog has finished.
class VESK_GUI_REGISTRATION_WIZARD_EXPORT VeskRegistrationWizard : public QObject
{
    Q_OBJECT

public:
    enum Type { FirstRun = 0, Registration = 1, Import = 2 };

    explicit VeskRegistrationWizard(VeskRegistrationWizard::Type type = FirstRun);
    ~VeskRegistrationWizard() override;

    // Modeless, centred on its screen.
    void show();
    // Modal, through the modal seam; returns when the dialog has finished.
    void exec();
    // 1 once the wizard was finished, 0 when it was rejected.
    int result() const;
    QWidget *getWindow() const;

    // The service's registration page from the installation's settings, or an empty
    // address when none is set or the one set may not be loaded: only https, or http to
    // this machine, with no path, query or user part.
    static QUrl registrationUrl();

    // Failed loads of the registration page are tried again this many times, waiting
    // firstRetryDelay, then twice as long each time up to maxRetryDelay (scaled).
    static constexpr int maxRetries = 5;
    static constexpr int firstRetryDelay = 1000;
    static constexpr int maxRetryDelay = 30000;

signals:
    void closed();

public slots:
    void prepareFirstRunForm();
    void prepareRegistrationProfileForm();
    void prepareRegistrationForm();
    void loadFinished(bool ok);
    void prepareAddAccountProfileForm();
    void prepareAddAccountForm();
    void setupProtocol();
    void verifyAddAccount();
    void addAccount();
    void profileNameTextChanged(const QString &text);
    void loginTextChanged(const QString &text);
    void passwordTextChanged(const QString &text);
    void finished(int result);
    void wizardFinished();

    // The import pages.
    void prepareImportForm();
    void changeDirectory();
    void readProfiles();
    void profilesListChanged(QListWidgetItem *item);
    void importFirstPage();
    void importNextPage();
    void importStart();
    void setStatus(QString status);
    void setProgress(int percent);
    void importFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Page {
        ChoicePage = 0,
        WebPage = 1,
        ImportProfilesPage = 2,
        ImportSettingsPage = 3,
        ImportProgressPage = 4,
        AccountPage = 5,
        ProfilePage = 6
    };

    void prepareProfileForm(void (VeskRegistrationWizard::*next)());
    void rewire(QPushButton *button, void (VeskRegistrationWizard::*target)());
    // Makes the profile that takes the account current; false, after telling the user,
    // when it cannot be.
    bool enterProfile();
    // Writes the account file; false, after telling the user, when it was not written.
    bool writeAccount(const QString &login, const QString &protocolId, const QList<VeskField> &general,
                      const QList<VeskField> &protocolFields);
    // Gives a written account its start-up presence and a row in the accounts list, once
    // its protocol is registered.
    void openAccount(const QString &login, const QString &protocolId, const QString &presenceId);
    void showError(const QString &text);
    void showPlainPage(const QString &text);
    void loadRegistrationPage();
    void retryRegistrationPage();
    void replyFinished(QNetworkReply *reply);
    void fillMainProtocolRecord();

    Type m_mode;
    QString m_password;
    QString m_login;
    QString m_profileName;
    // The profile loaded when the wizard began; it takes the account in every mode.
    QString m_loadedProfile;

    QPointer<QDialog> m_window;
    QStackedWidget *m_stack = nullptr;
    QFrame *m_navigation = nullptr;
    QCommandLinkButton *m_importButton = nullptr;
    QCommandLinkButton *m_registerButton = nullptr;
    QCommandLinkButton *m_addAccountButton = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QWebView *m_browser = nullptr;
    QComboBox *m_protocols = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QLineEdit *m_alias = nullptr;
    QCheckBox *m_remember = nullptr;
    QComboBox *m_presences = nullptr;
    QFrame *m_extraFrame = nullptr;
    QLineEdit *m_profileEdit = nullptr;
    // Why the profile name cannot be used; hidden while it can.
    QLabel *m_profileHint = nullptr;
    VeskFieldWidget *m_optionFields = nullptr;

    // Kept for the wizard's life; finish() ends its thread before it goes.
    VeskArchiveImporter *m_importer = nullptr;
    QLineEdit *m_directory = nullptr;
    QLabel *m_directoryLabel = nullptr;
    QListWidget *m_profilesList = nullptr;
    QCheckBox *m_accountsBox = nullptr;
    QCheckBox *m_contactsBox = nullptr;
    QCheckBox *m_historyBox = nullptr;
    QCheckBox *m_settingsBox = nullptr;
    QTextEdit *m_importInfo = nullptr;
    QProgressBar *m_progress = nullptr;

    _VeskPluginData m_mainProtocol;

    QTimer *m_retryTimer = nullptr;
    int m_retries = 0;
    // HTTP status of the documents of the load under way, by address.
    QHash<QUrl, int> m_statuses;
    bool m_registered = false;
};
