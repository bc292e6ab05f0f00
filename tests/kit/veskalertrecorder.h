#pragma once

#include "veskguiutils.h"

#include <QList>
#include <QPair>

class QWidget;

// Takes the place of QApplication::alert while it lives and keeps each alert raised: the
// widget and the time it flashes in milliseconds. Going away, it brings back the alert
// function it replaced. One at a time.
class VeskAlertRecorder
{
public:
    VeskAlertRecorder()
        : m_previous(VeskGuiUtils::setAlertFunction(record))
    {
        current() = this;
    }
    ~VeskAlertRecorder()
    {
        VeskGuiUtils::setAlertFunction(m_previous);
        current() = nullptr;
    }
    VeskAlertRecorder(const VeskAlertRecorder &) = delete;
    VeskAlertRecorder &operator=(const VeskAlertRecorder &) = delete;

    QList<QPair<QWidget *, int>> alerts;

private:
    static VeskAlertRecorder *&current()
    {
        static VeskAlertRecorder *recorder = nullptr;
        return recorder;
    }
    static void record(QWidget *widget, int msec)
    {
        if (current())
            current()->alerts << qMakePair(widget, msec);
    }

    VeskGuiUtils::AlertFunction m_previous;
};
