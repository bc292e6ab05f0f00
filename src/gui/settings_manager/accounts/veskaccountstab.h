#pragma once

#include "vesk_gui_accounts_tab_export.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QShowEvent;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class VeskAccountConnection;
class VeskEditAccountDialog;

// The "Accounts" page of the settings window: every configured account of every registered
// protocol with its enabled state, the choice of the main account, the add menu (one entry
// per protocol and per predefined configuration) and the edit, remove and register buttons.
// It keeps the one edit dialog that exists, the target of public-directory events.
class VESK_GUI_ACCOUNTS_TAB_EXPORT VeskAccountsTab : public QWidget
{
    Q_OBJECT

public:
    static VeskAccountsTab *getInstance();
    ~VeskAccountsTab() override;

    void addAccountEntry(VeskAccountConnection *connection);
    void updateAccount(VeskAccountConnection *connection);
    void editAccount(VeskAccountConnection *connection);
    QObject *getAccEdit() const;

    static VeskAccountsTab *instance;

public slots:
    void readProtocolAccounts(QString name);
    void removeProtocolAccounts(QString name);

signals:
    void mainAccountChanged();

protected slots:
    void addAccount();
    void editAccount();
    void removeAccount();
    void registerAccount();
    void itemActivated(QTreeWidgetItem *item, int column);
    void itemSelectionChanged();
    void setAccountEnabled(QTreeWidgetItem *item, int column);
    void disableAccountAccepted(int result);
    void removeAccountAccepted(int result);
    void mainAccountChanged(int index);

protected:
    VeskAccountsTab(QWidget *parent, Qt::WindowFlags flags);

    void setupGui();
    void updateAccounts();
    void disableAccount();
    void showEvent(QShowEvent *event) override;

private:
    friend class VeskEditAccountDialog;

    void openEditDialog(const QString &id, const QString &protocol);
    // A question about an account, window-modal over the tab; its answer goes to `slot`.
    void ask(const QString &title, const QString &text, void (VeskAccountsTab::*slot)(int));
    void setCheckedQuietly(QTreeWidgetItem *item, Qt::CheckState state);
    QTreeWidgetItem *addRow(const QString &alias, const QString &protocol, const QString &id, const QString &icon,
                            bool enabled);

    QComboBox *m_mainAccount = nullptr;
    QTreeWidget *m_list = nullptr;
    QMenu *m_addMenu = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_removeButton = nullptr;
    QString m_pendingUid;
    QString m_pendingProtocol;
    QTreeWidgetItem *m_pendingItem = nullptr;
    QHash<QAction *, QString> m_actionProtocols;
    QHash<QAction *, QString> m_actionPresets;
    VeskEditAccountDialog *m_accEdit = nullptr;
};
