#pragma once

#include "vesk_gui_widgets_export.h"

class QAbstractButton;
class QDialog;

// Makes a dialog whose acceptance grants something to someone outside (an authorization,
// trust in a server's certificate) safe from a stray key press: no button is default or
// auto-default, so Return chooses nothing, and the safe button (Deny, Cancel) holds the
// focus whenever the dialog is shown. Call it once all buttons are added.
VESK_GUI_WIDGETS_EXPORT void veskMakeRiskyBox(QDialog *dialog, QAbstractButton *safeButton);
