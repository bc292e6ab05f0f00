#pragma once

#include "vesk_gui_widgets_export.h"

#include <QString>
#include <QTextCursor>
#include <QTextEdit>

class QAction;
class VeskHighlighter;

// A plain text input whose misspelt words are underlined as the user types; its context
// menu adds the spell checkers' suggestions, learning and ignoring the word under the
// mouse, and a web search for it. Keys, sending and the like belong to its window.
class VESK_GUI_WIDGETS_EXPORT VeskTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit VeskTextEdit(QWidget *parent = nullptr);
    ~VeskTextEdit() override;

    // Where "Search in Google" looks the menu word up: scheme and host.
    static const char *const SearchHost;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

protected slots:
    void learnWord();
    void ignoreWord();
    void searchGoogle();
    // There is no desktop search to ask; kept for windows that connect to it.
    void searchSpotlight();
    void suggestedWordSelected(QAction *action);

private:
    // Hands the menu word to every plug-in service of that name, then marks the text anew.
    void passWordToServices(const QString &serviceName);

    VeskHighlighter *m_highlighter;
    QString m_menuWord;
    QTextCursor m_menuWordCursor;
};
