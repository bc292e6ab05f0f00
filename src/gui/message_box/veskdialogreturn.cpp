/*
 * Holds a plugin action while a dialog is shown and calls it once with the dialog's answer put
 * before the stored arguments. A VeskActionGuard tracks the action's receiver; if it goes, the
 * dialog is closed unanswered. The object has no parent and deletes itself when the dialog
 * finishes or is destroyed, or the receiver goes.
 */
#include "veskdialogreturn.h"

#include "veskactionguard.h"

#include <QMessageBox>
#include <QWidget>

VeskDialogReturn::VeskDialogReturn(QWidget *dialog, const VeskPluginAction &action, const QList<VeskArg> &args,
                                   VeskAccountConnection *account, Outcome outcome)
    : QObject(nullptr)
    , m_dialog(dialog)
    , m_action(action)
    , m_args(args)
    , m_guard(new VeskActionGuard(action, account, this))
    , m_outcome(outcome)
{
    connect(dialog, SIGNAL(finished(int)), this, SLOT(finished(int)));
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    connect(m_guard, &VeskActionGuard::gone, this, &VeskDialogReturn::receiverGone);
    dialog->show();
}

void VeskDialogReturn::finished(int code)
{
    // One answer per request, even if the dialog were reopened.
    disconnect(m_dialog, nullptr, this, nullptr);
    deleteLater();
    if (!m_guard->isAlive())
        return;
    QList<VeskArg> args = m_args;
    // PressedButton gives the clicked standard button, or NoButton when the dialog is no
    // QMessageBox or nothing was clicked; otherwise a bool, true only for code 1.
    if (m_outcome == PressedButton) {
        auto *box = qobject_cast<QMessageBox *>(m_dialog.data());
        const QMessageBox::StandardButton pressed =
            box && box->clickedButton() ? box->standardButton(box->clickedButton()) : QMessageBox::NoButton;
        args.prepend(VeskArg(int(pressed)));
    } else {
        args.prepend(VeskArg(code == 1));
    }
    m_action(args);
}

void VeskDialogReturn::receiverGone()
{
    if (m_dialog) {
        // Disconnecting before closing stops finished from reaching this object, so the action is
        // never called after its receiver is gone.
        disconnect(m_dialog, nullptr, this, nullptr);
        m_dialog->close();
    }
    deleteLater();
}
