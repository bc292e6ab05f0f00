#pragma once

#include "vesk_gui_buddy_dialog_export.h"

#include "veskbuddy.h"
#include "veskbuddycontact.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QComboBox;
class QCompleter;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class VeskAccountConnection;
class VeskAvatarQuickSetWidget;
class VeskBuddyTemporary;
class VeskFieldWidget;

// The window in which the user adds a contact to an account's roster or changes one: its
// id, nick, group, tags, extra information and local avatar. Reached only through the four
// static entry points; each opens a non-modal dialog that deletes itself when closed. The
// dialog writes through the roster and the account's protocol.
class VESK_GUI_BUDDY_DIALOG_EXPORT VeskBuddyDialog : public QDialog
{
    Q_OBJECT

public:
    // One at a time: while it is open, a further call does nothing.
    static void addBuddyDialog(QWidget *parent);
    // The id is shown read-only; the contact goes to that account.
    static void addBuddyWithIdAndAcc(const QString &id, VeskAccountConnection *account, QWidget *parent);
    // Makes a temporary contact a real one, on its account.
    static void addTemporaryBuddy(const VeskBuddyTemporary &temporary, QWidget *parent);
    // One per contact: a second call raises the dialog already open for it.
    static void editBuddyDialog(const VeskBuddyContact &contact, QWidget *parent);

    ~VeskBuddyDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void reject() override;

protected slots:
    void accountChanged(int index);
    void changeAvatar(const QString &path);
    void addBuddy();
    void editBuddy();
    void textChanged(const QString &text);
    void groupTextChangedForTemporary(const QString &text);
    void groupTextChanged(const QString &text);
    void closed(int result);
    void dialogClosed(int result);

protected:
    explicit VeskBuddyDialog(QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum Mode { EditMode = 0, AddMode = 1 };

    static VeskBuddyDialog *create(QWidget *parent);
    // An add dialog for the account (null: the user picks one), set up; null when it cannot
    // be. single: the one addBuddyDialog keeps open.
    static VeskBuddyDialog *createAddDialog(QWidget *parent, VeskAccountConnection *account, bool single = false);
    bool setupGui(const QString &formName);
    bool setupAddBuddyDialog();
    bool setupEditDialog(const VeskBuddyContact &contact);
    void fillGroups();
    void setValidator(VeskAccountConnection *account);
    // Save works only with an id and a live account in the add forms, with an id in the
    // edit form; Return and the button box follow the Save button.
    void updateSaveButton();
    bool canSave() const;
    // The dialog's account when the account manager still holds it, else null.
    VeskAccountConnection *liveAccount() const;
    // Adds or edits, as the dialog does.
    void save();
    VeskBuddyContact addBuddyImpl();
    void finishSaving();

    QCompleter *m_completer = nullptr;
    QComboBox *m_groupBox = nullptr;
    QComboBox *m_accountBox = nullptr;
    QLineEdit *m_nickEdit = nullptr;
    QLineEdit *m_tagsEdit = nullptr;
    QLineEdit *m_idEdit = nullptr;
    VeskFieldWidget *m_extraInfo = nullptr;
    VeskBuddyContact m_contact;
    VeskAccountConnection *m_account = nullptr;
    QPushButton *m_saveButton = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_otherFrame = nullptr;
    QVBoxLayout *m_otherLayout = nullptr;
    Mode m_mode = AddMode;
    VeskAvatarQuickSetWidget *m_avatar = nullptr;
    // Set once a save has closed the dialog: a Return still on its way does nothing.
    bool m_done = false;
    // Opened by addBuddyDialog: its end lets the next one open.
    bool m_single = false;

    static QHash<VeskBuddy, VeskBuddyDialog *> dialogs;
    static bool opened;
};
