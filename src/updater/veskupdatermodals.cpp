/*
 * Shows every updater message through one handler for the whole process. When a handler has been
 * set, show forwards to it; otherwise it builds a plain-text QMessageBox.
 */
#include "veskupdatermodals.h"

namespace {
VeskUpdaterModals::Handler &currentHandler()
{
    // A function-local static is created on first use and starts empty.
    static VeskUpdaterModals::Handler handler;
    return handler;
}
} // namespace

void VeskUpdaterModals::setHandler(const Handler &handler)
{
    currentHandler() = handler;
}

QMessageBox::StandardButton VeskUpdaterModals::show(QMessageBox::Icon icon, const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    if (currentHandler())
        return currentHandler()(icon, title, text, buttons, defaultButton);
    QMessageBox box(icon, title, text, buttons);
    // Plain text keeps server or file-system messages from being read as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}
