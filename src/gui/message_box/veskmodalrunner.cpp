/*
 * Runs dialogs through one replaceable runner, by default plain exec(). install swaps the runner
 * and returns the one it replaced, with null standing for the default.
 */
#include "veskmodalrunner.h"

#include <QDialog>

namespace {

class ExecRunner : public VeskModalRunner
{
public:
    int exec(QDialog *dialog) override { return dialog->exec(); }
};

ExecRunner execRunner;
// Never null: install puts the exec runner back for null.
VeskModalRunner *current = &execRunner;

} // namespace

VeskModalRunner::~VeskModalRunner() = default;

int VeskModalRunner::run(QDialog *dialog)
{
    return current->exec(dialog);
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
