#pragma once

#include "veskarg.h"
#include "veskpluginaction.h"

#include <QList>
#include <QObject>

class QWidget;

// Hands the answer of a dialog shown without blocking to a plug-in action: when the dialog
// finishes, the action gets Bool (finished with code 1) and then the stored list. Deletes
// itself afterwards, or when the dialog goes without an answer; never deletes the dialog.
class VeskDialogReturn : public QObject
{
    Q_OBJECT

public:
    VeskDialogReturn(QWidget *dialog, const VeskPluginAction &action, const QList<VeskArg> &args);

private slots:
    void finished(int code);

private:
    QWidget *m_dialog;
    VeskPluginAction m_action;
    QList<VeskArg> m_args;
};
