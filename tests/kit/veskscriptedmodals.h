#pragma once

#include "veskmodalrunner.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QMenu;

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

    // Menus take their own queue of answers: each picks an action (or null) of the menu run.
    using MenuAnswer = std::function<QAction *(QMenu *menu)>;
    void enqueueMenu(const MenuAnswer &answer);
    QAction *execMenu(QMenu *menu, const QPoint &position) override;
    // Picks the entry reached through these texts: sub-menu titles, then the entry's text
    // ("&" as shown, without mnemonics). Null when absent.
    static MenuAnswer pick(const QStringList &path);
    // Closes the menu without choosing.
    static MenuAnswer dismiss();
    // Every entry text of a menu, sub-menus as "title/entry", separators as "-".
    static QStringList menuTexts(const QMenu *menu);

    struct SeenMenu
    {
        QStringList texts; // menuTexts of the menu shown
        QPoint position;
    };
    QList<SeenMenu> seenMenus;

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
    // The most answered dialogs that ran inside one another at once.
    int deepest = 0;

private:
    QList<Answer> m_answers;
    int m_depth = 0;
    QList<MenuAnswer> m_menuAnswers;
    VeskModalRunner *m_previous;
};
