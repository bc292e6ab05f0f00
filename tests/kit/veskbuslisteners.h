#pragma once

#include "veskbusrecorder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Recorders of one plug-in's bus signals, one a signal, sharing one log so the order of the
// calls shows. They are in the plug-in table while this lives.
class VeskBusListeners
{
public:
    explicit VeskBusListeners(const QString &ownerId);
    ~VeskBusListeners();

    VeskBusListeners(const VeskBusListeners &) = delete;
    VeskBusListeners &operator=(const VeskBusListeners &) = delete;

    // Recorders named after the signals they hear.
    void listen(const QStringList &signalNames);
    // A recorder that logs the signal's calls under name.
    void listen(const QString &signal, const QString &name);
    // The calls logged under name, in order.
    QList<VeskBusRecorder::Call> calls(const QString &name) const;

    const std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();

private:
    QString m_ownerId;
    std::vector<std::unique_ptr<VeskBusRecorder>> m_recorders;
};
