#pragma once

#include "vesk_gui_login_window_export.h"

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QWidget;
class VeskAccountConnection;

// Shown for one account whose login the server refused: the account goes offline at once;
// Save logs it in again with the password typed. The creator connects "Modify accounts"
// (modifyButton) to its own way to the account settings.
class VESK_GUI_LOGIN_WINDOW_EXPORT VeskLoginFailedWindow : public QObject
{
    Q_OBJECT

public:
    explicit VeskLoginFailedWindow(VeskAccountConnection *account);
    ~VeskLoginFailedWindow() override;

    void show();
    QWidget *getWindow();

    QAbstractButton *modifyButton = nullptr;

public slots:
    void buttonSaveClicked();
    void finished(int result);

private:
    QPointer<QWidget> m_dialog;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    VeskAccountConnection *m_account;
};
