#pragma once

#include "rosterforwarder.h"
#include "rosterworld.h"
#include "veskscriptedmodals.h"

#include <QModelIndex>
#include <QPoint>

#include <memory>
#include <vector>

class VeskRosterFilterProxy;
class VeskRosterModel;
class VeskRosterView;

// The roster view wired as the GUI plug-in wires it: the model follows the roster's bus
// signals, and both test protocols' "last_activity_received" and
// "pubdir_search_result_received" reach the view's slots. Modal questions are answered by
// a script.
class RosterViewScene
{
public:
    RosterViewScene();
    ~RosterViewScene();

    QModelIndex rowOf(const VeskBuddy &buddy) const;
    // The middle of the entry's row, in viewport coordinates.
    QPoint pointOf(const VeskBuddy &buddy) const;
    // Shows the view and waits until its rows have been painted.
    void show();

    std::unique_ptr<RosterWorld> world;
    VeskRosterView *view = nullptr;
    VeskRosterModel *model = nullptr;
    VeskRosterFilterProxy *proxy = nullptr;
    std::unique_ptr<RosterForwarder> forwarder;
    VeskScriptedModals modals;

private:
    std::vector<std::unique_ptr<VeskBusRecorder>> m_answers;
};
