#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QTextEdit;

// What a spell-checking text edit shows: its underlined words and its context menu.
namespace VeskTextEditProbe {

struct Range
{
    int position;
    int length;
    bool operator==(const Range &other) const { return position == other.position && length == other.length; }
};

char *toString(const Range &range);

// The stretches underlined as misspelt (red spell-check underline), as positions in the
// whole text.
QList<Range> misspeltRanges(QTextEdit &edit);

// The entries of a menu: separators as "-", disabled entries in brackets, suggestions
// marked with "*".
QStringList menuTexts(QMenu *menu);

QAction *actionWithText(QMenu *menu, const QString &prefix);

// Opens the edit's context menu at the character position and hands the running menu to
// answer, which chooses an entry (returns it) or none (returns null: the menu is closed).
void openMenu(QTextEdit &edit, int position, const std::function<QAction *(QMenu *)> &answer);

} // namespace VeskTextEditProbe
