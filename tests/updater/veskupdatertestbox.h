/*
 * Installs, for its lifetime, a handler for the updater's message boxes that records every box and
 * answers it: a queued answer first, else the default button, else OK when offered, else no
 * button. The destructor sets an empty handler, and each constructor replaces the previous
 * handler.
 */
#pragma once

#include "veskupdatermodals.h"

#include <QList>
#include <QString>

// Answers the updater's message boxes in a test and records them.
class VeskUpdaterTestBoxes
{
public:
    struct Box
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    VeskUpdaterTestBoxes()
    {
        VeskUpdaterModals::setHandler([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
            boxes.append({icon, title, text});
            if (!answers.isEmpty())
                return answers.takeFirst();
            if (defaultButton != QMessageBox::NoButton)
                return defaultButton;
            return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
        });
    }
    ~VeskUpdaterTestBoxes() { VeskUpdaterModals::setHandler(VeskUpdaterModals::Handler()); }

    QStringList texts() const
    {
        QStringList result;
        for (const Box &box : boxes)
            result << box.text;
        return result;
    }

    QList<Box> boxes;
    // Consumed from the front, one answer per box.
    QList<QMessageBox::StandardButton> answers;
};
