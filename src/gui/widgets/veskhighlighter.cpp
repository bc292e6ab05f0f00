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

void VeskHighlighter::highlightBlock(const QString &text)
{
    Q_UNUSED(text)
    const QList<VeskSpellCheckerPlugin *> checkers = veskSpellCheckers();
    if (checkers.isEmpty())
        return;

    const QTextBlock block = currentBlock();
    const int blockEnd = block.position() + block.length();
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
