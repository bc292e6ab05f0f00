#pragma once

#include "vesk_gui_accounts_tab_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class VeskFieldWidget;
class VeskProtocol;

// Asks for the login, password, start-up presence and settings of a new account of one
// protocol, optionally prefilled from a predefined configuration, and creates it. The
// object lives until its dialog finishes.
class VESK_GUI_ACCOUNTS_TAB_EXPORT VeskAddAccountDialog : public QObject
{
    Q_OBJECT

public:
    VeskAddAccountDialog(VeskProtocol *protocol, const QString &configuration, QWidget *parent, Qt::WindowFlags flags);
    ~VeskAddAccountDialog() override;

    // Runs the dialog modally; neither it nor this object may be used afterwards.
    void exec();

    // Where the username label of the "Facebook" configuration points.
    static const char *const facebookLoginHelpUrl;

protected slots:
    void textChanged(const QString &text);
    void addAccount();
    void finished(int result);
    void configurationChanged(const QString &name);
    void reject();

protected:
    void setupGui();

private:
    VeskProtocol *m_protocol;
    VeskFieldWidget *m_settings = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_username = nullptr;
    QComboBox *m_presence = nullptr;
    QCheckBox *m_remember = nullptr;
    QPushButton *m_save = nullptr;
    QPointer<QDialog> m_dialog;
    QString m_configuration;
    QLabel *m_usernameLabel = nullptr;
};
