#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QString>
#include <QToolButton>

class QMovie;

// One cell of the emoticon chooser: the still picture, animated while the mouse is over it.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskEmoticonButton : public QToolButton
{
    Q_OBJECT

public:
    // A picture missing at `file` is taken by its name from ":/emoticons/", else the
    // empty picture there.
    VeskEmoticonButton(QWidget *parent, const QString &file);
    ~VeskEmoticonButton() override;

    QString file() const { return m_file; }
    QMovie *movie() const { return m_movie; }

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

protected slots:
    void frameChanged(int frame);

private:
    QMovie *m_movie = nullptr;
    QString m_file;
};
