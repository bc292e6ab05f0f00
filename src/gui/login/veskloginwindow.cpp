/*
 * Asks at start-up for the passwords missing from accounts, and optionally for each account's
 * starting presence, in a tree with one row per account. show builds the rows and keeps their
 * accounts in m_accounts in row order; buttonLoginClicked relies on row i belonging to
 * m_accounts[i] when it writes each row back and sets the presence. However the dialog ends,
 * closed is emitted and both the dialog and this object are deleted later.
 */
#include "veskloginwindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskfield.h"
#include "veskpresence.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "veskuiloader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum Column { AccountColumn = 0, PasswordColumn = 1, RememberColumn = 2, StatusColumn = 3 };

} // namespace

VeskLoginWindow::VeskLoginWindow()
    : QObject(nullptr)
    , m_dialog(VeskUILoader::getInstance()->loadUI(QStringLiteral("LoginWindow")))
{
    // Without the theme's form there is still a window to finish.
    if (!qobject_cast<QDialog *>(m_dialog)) {
        delete m_dialog;
        m_dialog = new QDialog;
    }
}

VeskLoginWindow::~VeskLoginWindow() = default;

QWidget *VeskLoginWindow::getWindow()
{
    return m_dialog;
}

void VeskLoginWindow::show()
{
    // The constructor leaves a QDialog in m_dialog, so the cast holds; the pointer is null only
    // once the dialog is deleted.
    auto *dialog = static_cast<QDialog *>(m_dialog.data());
    if (!dialog)
        return;
    m_list = dialog->findChild<QTreeWidget *>(QStringLiteral("Login_AccountList"));
    if (!m_list) {
        m_list = new QTreeWidget(dialog);
        m_list->setObjectName(QStringLiteral("Login_AccountList"));
        m_list->setColumnCount(4);
    }
    if (auto *login = dialog->findChild<QPushButton *>(QStringLiteral("Login_LoginButton")))
        connect(login, &QPushButton::clicked, this, &VeskLoginWindow::buttonLoginClicked);
    connect(dialog, &QDialog::finished, this, &VeskLoginWindow::finished);

    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString iconDir = settings->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    m_askStartupStatus =
        settings->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("ask_startup_status"), false))
            .isChecked();

    QLineEdit *previous = nullptr;
    for (VeskAccountConnection *account : accounts) {
        // With a saved password an account needs no row, unless a starting presence is asked for;
        // with every password saved and no asking, the list is empty.
        if (!account->getPassword().isEmpty() && !m_askStartupStatus)
            continue;
        VeskProtocol *protocol = account->getProtocol();
        m_accounts.append(account);
        auto *item = new QTreeWidgetItem;
        item->setText(AccountColumn, account->getUid());
        if (protocol)
            item->setIcon(AccountColumn, QIcon(protocol->icon(0)));
        m_list->addTopLevelItem(item);

        // The row widgets get no parent here; setItemWidget gives the tree ownership of them.
        auto *password = new QLineEdit(account->getPassword());
        auto *remember = new QCheckBox;
        remember->setCheckState(account->rememberPassword() ? Qt::Checked : Qt::Unchecked);

        if (m_askStartupStatus && protocol) {
            auto *status = new QComboBox;
            // The box starts on the presence equal to the needed one, else on the first; each item
            // carries the presence id as its data.
            const VeskPresence needed = account->getNeededPresence();
            const QList<VeskPresence> presences = protocol->getAllPresences();
            for (const VeskPresence &presence : presences) {
                status->addItem(QIcon(iconDir + presence.getIcon()), presence.getDisplay(), presence.getId());
                if (presence == needed)
                    status->setCurrentIndex(status->count() - 1);
            }
            m_list->setItemWidget(item, StatusColumn, status);
        } else {
            // Without a status box, the status column is hidden for the whole tree.
            m_list->header()->hideSection(StatusColumn);
        }

        password->setEchoMode(QLineEdit::Password);
        m_list->setItemWidget(item, PasswordColumn, password);
        m_list->setItemWidget(item, RememberColumn, remember);
        // Focus goes to the first row's password, and Tab moves down the password fields in row
        // order.
        if (m_accounts.size() == 1)
            password->setFocus(Qt::OtherFocusReason);
        if (previous)
            QWidget::setTabOrder(previous, password);
        previous = password;
    }
    m_list->header()->setSectionResizeMode(AccountColumn, QHeaderView::ResizeToContents);
    dialog->show();
}

void VeskLoginWindow::buttonLoginClicked()
{
    // Stops at the shorter of the rows and the accounts.
    for (int i = 0; i < m_list->topLevelItemCount() && i < m_accounts.size(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        auto *password = qobject_cast<QLineEdit *>(m_list->itemWidget(item, PasswordColumn));
        auto *remember = qobject_cast<QCheckBox *>(m_list->itemWidget(item, RememberColumn));
        auto *status = qobject_cast<QComboBox *>(m_list->itemWidget(item, StatusColumn));
        VeskAccountConnection *account = m_accounts.at(i);
        // Taken from the current list each time: applying one row reaches other code,
        // which may disable or remove any account.
        if (!VeskAccountManager::getInstance()->getAccounts().contains(account) || !password || !remember)
            continue;
        account->setRememberPassword(remember->checkState() == Qt::Checked);
        account->setPassword(password->text());
        // The chosen id becomes a presence of the protocol with the needed presence's description;
        // without a box, the needed presence itself is set.
        if (status && m_askStartupStatus && account->getProtocol()) {
            const VeskPresence presence = account->getProtocol()->createPresenceWithId(
                status->currentData(Qt::UserRole).toString(), account->getNeededPresence().getDescription());
            account->setPresence(presence);
        } else {
            account->setPresence(account->getNeededPresence());
        }
    }
    // done fires finished, which queues the deletion of the dialog and this object.
    if (auto *dialog = qobject_cast<QDialog *>(m_dialog))
        dialog->done(0);
}

void VeskLoginWindow::finished(int)
{
    if (m_dialog)
        m_dialog->deleteLater();
    // closed goes out before this object's deletion is queued, so its receivers still get a live
    // sender.
    emit closed();
    deleteLater();
}
