#pragma once

#include "veskplugin.h"

#include <QList>
#include <QString>

// What the fixture plug-in "SMS" offers the tests: it stands for the SMS plug-in outside
// the system, which sends through the loaded operators and listens to their outcome.
class VeskSMSDriver : public VeskPlugin
{
public:
    struct Report
    {
        QString operatorId;
        bool sent = false;
        QString text;
        QString recipient; // failures only
    };

    // Sends through the first loaded operator (service "sms") that takes the number;
    // that operator's id, or empty when none does.
    // Listens to the outcome of every loaded operator (send does so by itself).
    virtual void listen() = 0;
    virtual QString send(const QString &number, const QString &text, const QString &sender) = 0;
    // The outcomes reported so far, in order.
    virtual QList<Report> reports() const = 0;
    virtual void clearReports() = 0;
};
