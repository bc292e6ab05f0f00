#pragma once

#include "veskmodalrunner.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

// Answers modal dialogs for tests, in place of a user. Installed while it lives; each
// dialog run takes the next queued answer. A dialog with no answer left is rejected and
// counted in unexpected, so a test sees it instead of hanging.
class VeskScriptedModals : public VeskModalRunner
{
public:
    using Answer = std::function<int(QDialog *dialog)>;

    VeskScriptedModals();
    ~VeskScriptedModals() override;

    void enqueue(const Answer &answer);
    int exec(QDialog *dialog) override;

    // Clicks a standard button of a message box.
    static Answer press(QMessageBox::StandardButton button);
    // Accepts a file dialog with these paths selected.
    static Answer choose(const QStringList &paths);
    static Answer cancel();

    struct Seen
    {
        QString className;
        QString title;
        QString text; // a message box's text
    };
    QList<Seen> seen;
    int unexpected = 0;

private:
    QList<Answer> m_answers;
    VeskModalRunner *m_previous;
};
