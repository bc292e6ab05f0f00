#pragma once

#include "veskuiloader.h"

#include <QDialog>
#include <QString>

// A window built from a theme's form keeps working when the theme leaves a part out:
// the missing part is made, hidden, so the code has one to talk to.
template<typename T> T *veskFormPart(QWidget *form, const QString &name)
{
    if (T *found = form->findChild<T *>(name))
        return found;
    T *standIn = new T(form);
    standIn->setObjectName(name);
    standIn->hide();
    return standIn;
}

// The theme's form as a dialog; an empty one when the form is missing or is no dialog.
inline QDialog *veskLoadDialog(const QString &name)
{
    QWidget *form = VeskUILoader::getInstance()->loadUI(name);
    if (auto *dialog = qobject_cast<QDialog *>(form))
        return dialog;
    delete form;
    auto *dialog = new QDialog;
    dialog->setObjectName(name);
    return dialog;
}
