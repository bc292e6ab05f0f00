#pragma once

#include "veskbusrecorder.h"

#include <memory>
#include <vector>

class VeskRosterModel;

// Keeps a roster model in step with the roster's bus signals, as the GUI plug-in does.
class RosterForwarder
{
public:
    explicit RosterForwarder(VeskRosterModel *model);
    ~RosterForwarder();

private:
    std::vector<std::unique_ptr<VeskBusRecorder>> m_recorders;
};
