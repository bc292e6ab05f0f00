#pragma once

#include "rosterforwarder.h"
#include "rosterworld.h"

#include <QTreeView>

#include <memory>

class VeskRosterDelegate;
class VeskRosterFilterProxy;
class VeskRosterModel;

// A roster shown as the roster view shows it: the model kept in step with the roster, the
// filter proxy sorted in descending order, a tree view without indentation and the delegate.
class RosterScene
{
public:
    explicit RosterScene(const QSize &size = QSize(300, 400));
    ~RosterScene();

    // Re-filters and re-sorts, as the roster refresh does, and opens the groups and meta
    // contacts that are expanded.
    void refresh();
    QModelIndex rowOf(const VeskBuddy &buddy) const;
    // The view's viewport painted into an image.
    QImage paint();
    static void setSwitch(const char *key, bool on);
    static void setNumber(const char *key, int value, int maximum);

    std::unique_ptr<RosterWorld> world;
    VeskRosterModel *model = nullptr;
    VeskRosterFilterProxy *proxy = nullptr;
    std::unique_ptr<QTreeView> view;
    VeskRosterDelegate *delegate = nullptr;
    std::unique_ptr<RosterForwarder> forwarder;
};
