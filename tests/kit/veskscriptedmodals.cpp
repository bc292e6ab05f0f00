#include "veskscriptedmodals.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>

VeskScriptedModals::VeskScriptedModals()
    : m_previous(VeskModalRunner::install(this))
{ }

VeskScriptedModals::~VeskScriptedModals()
{
    VeskModalRunner::install(m_previous);
}

void VeskScriptedModals::enqueue(const Answer &answer)
{
    m_answers.append(answer);
}

int VeskScriptedModals::exec(QDialog *dialog)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    seen.append(
        {QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(), box ? box->text() : QString()});
    if (m_answers.isEmpty()) {
        ++unexpected;
        return QDialog::Rejected;
    }
    return m_answers.takeFirst()(dialog);
}

VeskScriptedModals::Answer VeskScriptedModals::press(QMessageBox::StandardButton button)
{
    return [button](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QAbstractButton *target = box ? box->button(button) : nullptr;
        if (!target)
            return -1;
        target->click();
        return box->result();
    };
}

VeskScriptedModals::Answer VeskScriptedModals::choose(const QStringList &paths)
{
    return [paths](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        QStringList quoted;
        for (const QString &path : paths)
            quoted << QLatin1Char('"') + path + QLatin1Char('"');
        chooser->selectFile(paths.size() == 1 ? paths.first() : quoted.join(QLatin1Char(' ')));
        return int(QDialog::Accepted);
    };
}

VeskScriptedModals::Answer VeskScriptedModals::cancel()
{
    return [](QDialog *) { return int(QDialog::Rejected); };
}
