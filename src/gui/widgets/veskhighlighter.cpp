#include "veskhighlighter.h"

#include "veskspellcheckerplugin.h"
#include "veskspellcheckers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

VeskHighlighter::VeskHighlighter(QTextEdit *edit)
    : QSyntaxHighlighter(edit->document())
{
    m_misspeltFormat.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    m_misspeltFormat.setUnderlineColor(Qt::red);
}

namespace {

// The most of one paragraph that is checked. The whole paragraph is checked again at every
// key typed into it; a pasted text may be megabytes long without a line break.
constexpr int MaxCheckedLength = 10000;

} // namespace

void VeskHighlighter::highlightBlock(const QString &text)
{
    Q_UNUSED(text)
    const QList<VeskSpellCheckerPlugin *> checkers = veskSpellCheckers();
    if (checkers.isEmpty())
        return;

    const QTextBlock block = currentBlock();
    const int blockEnd = block.position() + qMin(block.length(), MaxCheckedLength);
    QTextCursor cursor(block);
    while (cursor.position() < blockEnd) {
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        const QString word = cursor.selectedText();
        for (VeskSpellCheckerPlugin *checker : checkers) {
            if (checker->check(word))
                setFormat(cursor.selectionStart() - block.position(), word.length(), m_misspeltFormat);
        }
        const int checkedUpTo = cursor.position();
        // The last word of the document has no next word to go to.
        if (!cursor.movePosition(QTextCursor::NextWord, QTextCursor::MoveAnchor) || cursor.position() <= checkedUpTo)
            break;
    }
}
