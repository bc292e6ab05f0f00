#pragma once

#include "vesk_gui_status_window_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QWidget;
class VeskAccountConnection;
class VeskTextEdit;

// Where the user picks a presence and a status description for all accounts, for each
// account on its own (the advanced part), or for one account; also the question asked at
// quit (exec). Each use loads a new dialog from the form "Status", so every use takes a new
// instance. Closing the dialog emits closed() and deletes the instance later, except after
// Ok at quit, where the owner deletes it.
class VESK_GUI_STATUS_WINDOW_EXPORT VeskStatusWindow : public QObject
{
    Q_OBJECT

public:
    VeskStatusWindow();
    ~VeskStatusWindow() override;

    // All accounts.
    void show();
    // One account; null means all accounts.
    void show(VeskAccountConnection *account);
    // The quit question: logged-in accounts go unavailable. 1 after Ok, 0 otherwise.
    int exec();
    void hide();
    QWidget *getWindow() const;
    // A description typed elsewhere (the main window's status line) goes first in the
    // recent list, once, as one added here would.
    static void addRecentDescription(const QString &text);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void closed();

protected slots:
    void save();
    void cancel();
    void toggleAdvanced(bool on);
    void toggleAdvancedOptions(bool allAccounts);
    void updateCharacterCount();
    void currentAccountChanged(int index);
    void descriptionChoosen(int index);
    void descriptionAdd();
    void descriptionRemove();
    void logoutAllAccounts();

protected:
    bool setupGui(bool exitMode);
    static void saveDescriptionList(const QStringList &list);

private:
    QDialog *loadForm();
    void loadDescriptions();
    void fillPresencesForAllAccounts();
    // The window's accounts that the account manager still holds; a disabled account's
    // connection is gone.
    QList<VeskAccountConnection *> liveAccounts() const;
    bool isLive(VeskAccountConnection *account) const;

    QDialog *m_dialog = nullptr;
    QComboBox *m_accountCombo = nullptr;
    QComboBox *m_presenceCombo = nullptr;
    QCheckBox *m_addDateTime = nullptr;
    QLabel *m_characterCount = nullptr;
    VeskTextEdit *m_descEdit = nullptr;
    QToolButton *m_descAddButton = nullptr;
    QToolButton *m_descRemoveButton = nullptr;
    QComboBox *m_descListCombo = nullptr;
    QRadioButton *m_advAllAccountsRadio = nullptr;
    QRadioButton *m_advIndividualRadio = nullptr;
    QComboBox *m_advOptionCombo = nullptr;
    QTreeWidget *m_individualAccList = nullptr;
    QPushButton *m_moreButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
    int m_maxDescriptionLength = 0;
    VeskAccountConnection *m_singleAccount = nullptr;
    QList<VeskAccountConnection *> m_accounts;
    bool m_exitMode = false;
};
