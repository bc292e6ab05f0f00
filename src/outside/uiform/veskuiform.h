#pragma once

#include "vesk_ui_form_export.h"

#include <QWidget>

#include <string>

class QObject;
class QString;

// The windows of the small programs that run beside the client (the updater, the crash
// uploader) come from Designer forms compiled into them. A form that cannot be read or
// lacks a widget is a broken build: it throws, and the program's main turns that into its
// exit instead of running a window with holes.
namespace VeskUiForm {

// The form, or null when the resource cannot be read.
VESK_UI_FORM_EXPORT QWidget *load(const QString &resource);
// The form, deleted when closed and taking its controller along; program names the
// program in the error.
VESK_UI_FORM_EXPORT QWidget *open(QObject *controller, const QString &resource, const char *program);
[[noreturn]] VESK_UI_FORM_EXPORT void lacks(const char *program, const char *name);

template<typename T> T *child(QWidget *form, const char *name, const char *program)
{
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        lacks(program, name);
    return widget;
}

} // namespace VeskUiForm
