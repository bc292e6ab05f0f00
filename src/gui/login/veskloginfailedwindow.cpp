#include "veskloginfailedwindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskpresence.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A theme without the part still gets a working (if hidden) one.
template<typename T, typename Made = T> T *part(QWidget *form, const QString &name)
{
    if (T *found = form->findChild<T *>(name))
        return found;
    auto *standIn = new Made(form);
    standIn->setObjectName(name);
    standIn->hide();
    return standIn;
}

} // namespace

VeskLoginFailedWindow::VeskLoginFailedWindow(VeskAccountConnection *account)
    : QObject(nullptr)
    , m_account(account)
{
    QWidget *form = VeskUILoader::getInstance()->loadUI(QStringLiteral("LoginFailed"));
    auto *dialog = qobject_cast<QDialog *>(form);
    if (!dialog) {
        delete form;
        dialog = new QDialog;
    }
    m_dialog = dialog;
    m_login = part<QLineEdit>(dialog, QStringLiteral("LoginFailed_Login"));
    m_password = part<QLineEdit>(dialog, QStringLiteral("LoginFailed_Password"));
    auto *protocol = part<QLabel>(dialog, QStringLiteral("LoginFailed_Protocol"));
    auto *save = part<QAbstractButton, QPushButton>(dialog, QStringLiteral("LoginFailed_Save"));
    modifyButton = part<QAbstractButton, QPushButton>(dialog, QStringLiteral("LoginFailed_Modify"));

    connect(save, &QAbstractButton::clicked, this, &VeskLoginFailedWindow::buttonSaveClicked);
    connect(modifyButton, &QAbstractButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, &VeskLoginFailedWindow::finished);

    m_password->setEchoMode(QLineEdit::Password);
    m_login->setText(account->getUid());
    m_password->setText(account->getPassword());
    protocol->setTextFormat(Qt::PlainText);
    protocol->setText(account->getProtocolName());

    // Offline at once, which also stops the retries with the refused password.
    account->setPresence(VeskPresence::Unavailable, QString());
}

VeskLoginFailedWindow::~VeskLoginFailedWindow() = default;

void VeskLoginFailedWindow::show()
{
    if (m_dialog)
        m_dialog->show();
}

QWidget *VeskLoginFailedWindow::getWindow()
{
    return m_dialog;
}

void VeskLoginFailedWindow::buttonSaveClicked()
{
    // The account may have been removed while the dialog was open; only a pointer still on the
    // manager's list is used.
    if (VeskAccountManager::getInstance()->getAccounts().contains(m_account)) {
        m_account->setPassword(m_password->text());
        m_account->setPresence(VeskPresence::Available, QString());
    }
    if (auto *dialog = qobject_cast<QDialog *>(m_dialog))
        dialog->done(0);
}

void VeskLoginFailedWindow::finished(int)
{
    if (m_dialog)
        m_dialog->deleteLater();
    deleteLater();
}
