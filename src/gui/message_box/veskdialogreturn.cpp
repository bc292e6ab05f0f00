#include "veskdialogreturn.h"

#include <QWidget>

VeskDialogReturn::VeskDialogReturn(QWidget *dialog, const VeskPluginAction &action, const QList<VeskArg> &args)
    : QObject(nullptr)
    , m_dialog(dialog)
    , m_action(action)
    , m_args(args)
{
    connect(dialog, SIGNAL(finished(int)), this, SLOT(finished(int)));
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
    dialog->show();
}

void VeskDialogReturn::finished(int code)
{
    // One answer per request, even if the dialog were reopened.
    disconnect(m_dialog, nullptr, this, nullptr);
    QList<VeskArg> args = m_args;
    args.prepend(VeskArg(code == 1));
    m_action(args);
    deleteLater();
}
