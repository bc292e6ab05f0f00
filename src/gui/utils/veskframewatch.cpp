#include "veskframewatch.h"

#include "veskguiutils.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

void VeskFrameWatch::watch(QWidget *window, FrameFunction frameOf)
{
    if (window && frameOf && !window->findChild<VeskFrameWatch *>(QString(), Qt::FindDirectChildrenOnly))
        new VeskFrameWatch(window, frameOf);
}

VeskFrameWatch::VeskFrameWatch(QWidget *window, FrameFunction frameOf)
    : QObject(window)
    , m_window(window)
    , m_frameOf(frameOf)
{
    window->installEventFilter(this);
}

bool VeskFrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        deleteLater();
        m_window->removeEventFilter(this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
        // The window manager tells the frame when it places the framed window; the first
        // sign of the window after that finds it known.
        if (!m_frameOf(m_window).isNull()) {
            m_window->removeEventFilter(this);
            deleteLater();
            VeskGuiUtils::keepOnScreen(m_window);
        }
        break;
    default:
        break;
    }
    return false;
}
