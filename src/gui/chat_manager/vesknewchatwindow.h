#pragma once

#include "vesk_gui_chat_manager_export.h"

#include "veskbuddycontact.h"

#include <QDialog>
#include <QMultiMap>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class VeskChatWindow;

// The small dialog that starts a chat, a video call or a voice call with a contact named
// by id or display name, on a chosen account. An unknown id becomes a temporary contact.
// Built in code; it deletes itself when it is finished.
class VESK_GUI_CHAT_MANAGER_EXPORT VeskNewChatWindow : public QDialog
{
    Q_OBJECT

    friend class VeskChatManagerTestAccess;

public:
    enum Type { Chat = 0, Video = 1, Voice = 2 };

    // `protocol` limits the accounts offered (empty: all); `presetId` fills the contact field.
    VeskNewChatWindow(VeskNewChatWindow::Type type, QWidget *parent, const QString &protocol, const QString &presetId);
    ~VeskNewChatWindow() override;

    // Shows the chat that was opened and brings it forward; nothing before a chat started.
    void toFront();

protected slots:
    void startChat();
    void completed(QString text);

protected:
    void setupGui();
    void setupAccounts();

private:
    VeskChatWindow *m_chatWindow = nullptr;
    QComboBox *m_accounts = nullptr;
    QLineEdit *m_contact = nullptr;
    QLabel *m_fromLabel = nullptr;
    QString m_lastCompletion;
    QMultiMap<QString, VeskBuddyContact> m_ids;
    QMultiMap<QString, VeskBuddyContact> m_displays;
    Type m_type;
    QString m_protocol;
    QString m_presetId;
};
