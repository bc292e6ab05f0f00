#pragma once

#include "vesk_gui_widgets_export.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextEdit;

// Underlines the words of a text edit that any spell-checker plug-in calls misspelt. The
// checkers are looked up for every block, so ones loaded meanwhile take part at once. Of a
// very long paragraph only the start is checked.
class VESK_GUI_WIDGETS_EXPORT VeskHighlighter : public QSyntaxHighlighter
{
public:
    explicit VeskHighlighter(QTextEdit *edit);

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_misspeltFormat;
};
