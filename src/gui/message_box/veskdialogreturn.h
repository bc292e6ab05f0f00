#pragma once

#include "veskarg.h"
#include "veskpluginaction.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class VeskAccountConnection;
class VeskActionGuard;

// Hands the answer of a dialog shown without blocking to a plug-in action: when the dialog
// finishes, the action gets Bool (finished with code 1) and then the stored list. Deletes
// itself afterwards, or when the dialog goes without an answer; never deletes the dialog.
// When the action's plug-in is stopped, or the account the answer names is deleted, before
// the answer, the dialog is closed unanswered and the action is never called.
class VeskDialogReturn : public QObject
{
    Q_OBJECT

public:
    // What the action gets first: Bool accepted, or for a QMessageBox Int the pressed
    // QMessageBox::StandardButton (NoButton when it closed without one).
    enum Outcome { Accepted, PressedButton };

    VeskDialogReturn(QWidget *dialog, const VeskPluginAction &action, const QList<VeskArg> &args,
                     VeskAccountConnection *account = nullptr, Outcome outcome = Accepted);

private slots:
    void finished(int code);

private:
    void receiverGone();

    QPointer<QWidget> m_dialog;
    VeskPluginAction m_action;
    QList<VeskArg> m_args;
    VeskActionGuard *m_guard;
    Outcome m_outcome;
};
