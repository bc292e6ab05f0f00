#pragma once

#include "vesk_gui_login_window_export.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTreeWidget;
class QWidget;
class VeskAccountConnection;

// Shown once at start-up: the enabled accounts without a stored password (every enabled
// account when "ask_startup_status" is on) with a password field, a remember box and,
// with that setting, the presence to start with. Login applies them, which logs the
// accounts in. The object and its dialog go when the dialog finishes.
class VESK_GUI_LOGIN_WINDOW_EXPORT VeskLoginWindow : public QObject
{
    Q_OBJECT

public:
    VeskLoginWindow();
    ~VeskLoginWindow() override;

    void show();
    QWidget *getWindow();

public slots:
    void buttonLoginClicked();
    void finished(int result);

signals:
    void closed();

private:
    QPointer<QWidget> m_dialog;
    QTreeWidget *m_list = nullptr;
    QList<VeskAccountConnection *> m_accounts;
    bool m_askStartupStatus = false;
};
