#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskemoticon.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <QTextEdit>

// The emoticon pop-up: a grid of emoticon buttons about as wide as high. A click puts the
// emoticon's text into the input that the opening window handed over, and hides the
// pop-up, which stays alive for the next window.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChooseEmoticon : public QFrame
{
    Q_OBJECT

public:
    VeskChooseEmoticon(const QList<VeskEmoticon> &emoticons, QWidget *parent);
    ~VeskChooseEmoticon() override;

    QTextEdit *input() const { return m_input; }

public slots:
    void emoClicked();
    void setInput(QTextEdit *input);

private:
    QPointer<QTextEdit> m_input;
    QString m_emoticonsDir;
};
