#pragma once

#include <QMargins>
#include <QObject>

class QWidget;

// Waits, beside a window that was kept on its screen before the window manager had framed
// it, until the frame is known, and then keeps the window on its screen once more with the
// real frame. Goes with the window, when the window hides, or after that one check.
class VeskFrameWatch : public QObject
{
    Q_OBJECT

public:
    // Tells how far a window's frame reaches beyond it; null while it has none.
    using FrameFunction = QMargins (*)(const QWidget *window);

    // Starts watching the window unless a watch already does.
    static void watch(QWidget *window, FrameFunction frameOf);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VeskFrameWatch(QWidget *window, FrameFunction frameOf);

    QWidget *m_window;
    FrameFunction m_frameOf;
};
