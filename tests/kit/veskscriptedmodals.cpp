/*
 * Replaces the installed VeskModalRunner for as long as it lives and puts the previous one back on
 * destruction, so nested instances unwind in reverse order. Dialogs and menus take answers from
 * two separate first-in, first-out queues. Every run is recorded in seen or seenMenus before its
 * answer runs, and a run that finds its queue empty is counted in unexpected. The static functions
 * build the answers that tests enqueue.
 */
#include "veskscriptedmodals.h"
#include "veskconstrange.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>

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
    // Recorded before the queue is checked, so unexpected dialogs also appear in seen. The text is
    // empty unless the dialog is a QMessageBox.
    seen.append(
        {QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(), box ? box->text() : QString()});
    if (m_answers.isEmpty()) {
        ++unexpected;
        return QDialog::Rejected;
    }
    // An answer that opens another dialog re-enters exec while m_depth is still raised. Example:
    // one level of nesting leaves deepest at 2.
    deepest = qMax(deepest, ++m_depth);
    // The answer is taken off the queue before it runs, so a nested dialog takes the next answer
    // rather than the same one.
    const int result = m_answers.takeFirst()(dialog);
    --m_depth;
    return result;
}

VeskScriptedModals::Answer VeskScriptedModals::press(QMessageBox::StandardButton button)
{
    // Gives -1 when the dialog is not a message box or lacks that button. Otherwise the click
    // closes the box and its result() is returned.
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
    // A dialog that is not a QFileDialog is rejected and nothing is selected.
    return [paths](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        QStringList quoted;
        for (const QString &path : paths)
            quoted << QLatin1Char('"') + path + QLatin1Char('"');
        // One path is passed as it is. Several are each wrapped in double quotes and joined by
        // spaces, e.g. "a" "b".
        chooser->selectFile(paths.size() == 1 ? paths.first() : quoted.join(QLatin1Char(' ')));
        return int(QDialog::Accepted);
    };
}

VeskScriptedModals::Answer VeskScriptedModals::cancel()
{
    return [](QDialog *) { return int(QDialog::Rejected); };
}

void VeskScriptedModals::enqueueMenu(const MenuAnswer &answer)
{
    m_menuAnswers.append(answer);
}

QAction *VeskScriptedModals::execMenu(QMenu *menu, const QPoint &position)
{
    // Recorded before the queue is checked, so an unanswered menu is still seen, and execMenu
    // returns null for it.
    seenMenus.append({menuTexts(menu), position});
    if (m_menuAnswers.isEmpty()) {
        ++unexpected;
        return nullptr;
    }
    QAction *chosen = m_menuAnswers.takeFirst()(menu);
    if (!chosen)
        return nullptr;
    return chosen;
}

namespace {

// Drops each '&' that has a character after it and keeps that character. "&File" becomes "File",
// "&&" becomes "&", and a trailing lone '&' stays.
QString shownText(const QString &text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

} // namespace

VeskScriptedModals::MenuAnswer VeskScriptedModals::pick(const QStringList &path)
{
    // Each path element must match the shown text of a non-separator entry at its level; the first
    // match wins. An empty path gives null.
    return [path](QMenu *menu) -> QAction * {
        const QMenu *level = menu;
        for (int i = 0; i < path.size() && level; ++i) {
            QAction *found = nullptr;
            for (QAction *action : vesk_constRange(level->actions())) {
                if (!action->isSeparator() && shownText(action->text()) == path.at(i)) {
                    found = action;
                    break;
                }
            }
            if (!found)
                return nullptr;
            // The last element must name a plain entry. A sub-menu title there gives null.
            if (i + 1 == path.size())
                return found->menu() ? nullptr : found;
            // An entry that has no sub-menu leaves level null, which ends the loop with null.
            level = found->menu();
        }
        return nullptr;
    };
}

VeskScriptedModals::MenuAnswer VeskScriptedModals::dismiss()
{
    return [](QMenu *) -> QAction * { return nullptr; };
}

QStringList VeskScriptedModals::menuTexts(const QMenu *menu)
{
    QStringList texts;
    // Example: a "&File" sub-menu holding "Open" and a separator gives "File/", "File/Open" and
    // "File/-".
    for (QAction *action : vesk_constRange(menu->actions())) {
        if (action->isSeparator()) {
            texts << QStringLiteral("-");
        } else if (action->menu()) {
            const QString title = shownText(action->text());
            texts << title + QLatin1Char('/');
            for (const QString &inner : vesk_constRange(menuTexts(action->menu())))
                texts << title + QLatin1Char('/') + inner;
        } else {
            texts << shownText(action->text());
        }
    }
    return texts;
}
