#pragma once

#include "veskbusrecorder.h"

#include <QStringList>

#include <memory>
#include <vector>

// Listens to every signal of the roster, in one log, so that the order across signals shows.
class RosterSpy
{
public:
    RosterSpy();
    ~RosterSpy();

    // The names of the signals received, in order.
    QStringList names() const;
    // The display names of the buddy arguments of each call, joined by ",".
    QStringList calls() const;
    const VeskBusRecorder::Log &log() const { return *m_log; }
    void clear() { m_log->clear(); }

    static const QStringList &signalNames();

private:
    std::shared_ptr<VeskBusRecorder::Log> m_log;
    std::vector<std::unique_ptr<VeskBusRecorder>> m_recorders;
};
