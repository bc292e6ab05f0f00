#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// The one way the updater asks or tells the user something in a message box; tests put
// their own answerer in place of the real boxes.
namespace VeskUpdaterModals {

using Handler = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title,
                                                          const QString &text, QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton defaultButton)>;

// An empty handler restores the real boxes.
void setHandler(const Handler &handler);

QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace VeskUpdaterModals
