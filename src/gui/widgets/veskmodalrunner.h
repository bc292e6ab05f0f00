#pragma once

#include "vesk_gui_widgets_export.h"

#include <QFileDialog>
#include <QPoint>
#include <QStringList>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// The one door through which the program runs a dialog modally. The installed runner
// decides how: the program's own runs QDialog::exec; tests install a scripted one that
// answers at once, so nothing waits for a user.
class VESK_GUI_WIDGETS_EXPORT VeskModalRunner
{
public:
    virtual ~VeskModalRunner();

    // Returns what QDialog::exec returns for this dialog.
    virtual int exec(QDialog *dialog) = 0;

    // Shows a menu modally at a global position; the chosen action, or null. The program's
    // own runs QMenu::exec.
    virtual QAction *execMenu(QMenu *menu, const QPoint &position);

    // Runs the dialog through the installed runner. Call this where QDialog::exec would be.
    static int run(QDialog *dialog);
    // Installs a runner (not owned) and returns the one it replaces; null brings back the
    // program's own.
    // Runs the menu through the installed runner. Call this where QMenu::exec would be.
    static QAction *runMenu(QMenu *menu, const QPoint &position);
    static VeskModalRunner *install(VeskModalRunner *runner);
    static VeskModalRunner *installed();

    // A file dialog run through the installed runner; the chosen paths, or none when cancelled.
    // It opens on `selectedFilter` when that is one of the filter's types. A save dialog gives
    // a name typed without an extension the extension of the chosen type.
    static QStringList runFileDialog(QWidget *parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode acceptMode,
                                     const QString &caption, const QString &dir, const QString &filter = QString(),
                                     const QString &selectedFilter = QString());
};
