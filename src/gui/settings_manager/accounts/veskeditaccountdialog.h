#pragma once

#include "vesk_gui_accounts_tab_export.h"

#include "veskfield.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;
class VeskAccountConnection;
class VeskAvatarQuickSetWidget;
class VeskFieldWidget;
class VeskProtocol;

// Edits one existing account: display name, password, default presence, account settings,
// avatar and the user's own public-directory entry. There is one at a time: a new one
// deletes the previous object, which deletes its dialog. Closing the dialog only hides it,
// so directory data still arrive until the next edit dialog replaces it.
class VESK_GUI_ACCOUNTS_TAB_EXPORT VeskEditAccountDialog : public QObject
{
    Q_OBJECT

public:
    VeskEditAccountDialog(const QString &id, const QString &protocolName, QWidget *parent, Qt::WindowFlags flags);
    ~VeskEditAccountDialog() override;

    void exec();

protected:
    void setupGui();
    void setupData();
    void customEvent(QEvent *event) override;

protected slots:
    void saveSettings();
    void saveAndClose();
    void requestPubdirInfo();
    void removePubdirInfo();
    void togglePubdirControl(int index);
    void changeAvatar(const QString &path);
    void finished(int result);
    void reject();

private:
    friend class VeskAccountsTab;

    // The account's connection while it is enabled and logged in, else null.
    VeskAccountConnection *onlineConnection() const;

    QString m_id;
    VeskProtocol *m_protocol = nullptr;
    QString m_protocolName;
    VeskFieldWidget *m_settings = nullptr;
    QLineEdit *m_alias = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_rememberPassword = nullptr;
    QCheckBox *m_rememberPresence = nullptr;
    QCheckBox *m_rememberDescription = nullptr;
    QTextEdit *m_description = nullptr;
    QComboBox *m_presence = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    VeskFieldWidget *m_pubdir = nullptr;
    QList<VeskField> m_pubdirData;
    QPointer<QDialog> m_dialog;
    VeskAvatarQuickSetWidget *m_avatar = nullptr;
};
