#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QDialog>
#include <QString>

class VeskAccountConnection;
class VeskActionGuard;
class VeskTextEdit;

// The dialog that asks the room for a new topic. It shows itself and deletes itself when
// finished; the window's topic changes only when the room reports it back.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskTopicChangeWidget : public QDialog
{
    Q_OBJECT

public:
    VeskTopicChangeWidget(VeskAccountConnection *account, const QString &roomId, QWidget *parent, const QString &topic);
    ~VeskTopicChangeWidget() override;

public slots:
    void changeTopic();

private:
    VeskTextEdit *m_edit;
    VeskAccountConnection *m_account;
    QString m_roomId;
    // Whether the account still exists when the user answers.
    VeskActionGuard *m_accountGuard;
};
