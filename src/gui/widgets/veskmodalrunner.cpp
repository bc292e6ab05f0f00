#include "veskmodalrunner.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenu>

namespace {

class ExecRunner : public VeskModalRunner
{
public:
    int exec(QDialog *dialog) override { return dialog->exec(); }
};

ExecRunner execRunner;  // clazy:exclude=non-pod-global-static used only after main(); no static initialiser reads it
VeskModalRunner *current = &execRunner;

} // namespace

VeskModalRunner::~VeskModalRunner() = default;

int VeskModalRunner::run(QDialog *dialog)
{
    return current->exec(dialog);
}

QAction *VeskModalRunner::execMenu(QMenu *menu, const QPoint &position)
{
    return menu->exec(position);
}

QAction *VeskModalRunner::runMenu(QMenu *menu, const QPoint &position)
{
    return current->execMenu(menu, position);
}

VeskModalRunner *VeskModalRunner::install(VeskModalRunner *runner)
{
    VeskModalRunner *previous = current == &execRunner ? nullptr : current;
    current = runner ? runner : &execRunner;
    return previous;
}

VeskModalRunner *VeskModalRunner::installed()
{
    return current == &execRunner ? nullptr : current;
}

QStringList VeskModalRunner::runFileDialog(QWidget *parent, QFileDialog::FileMode mode,
                                           QFileDialog::AcceptMode acceptMode, const QString &caption,
                                           const QString &dir, const QString &filter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(acceptMode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (run(&dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}
