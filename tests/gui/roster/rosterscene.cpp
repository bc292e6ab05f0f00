/*
 * Builds an off-screen roster over the singleton roster model: a filter proxy over the model, a
 * tree view with no indentation, root decoration or header, the roster delegate, and a forwarder
 * feeding bus signals to the model. Tests change the roster through the world, call refresh to
 * re-filter, sort and expand, then paint to get the viewport as an image, using rowOf to find a
 * buddy's proxy index.
 */
#include "rosterscene.h"

#include "veskrosterdelegate.h"
#include "veskrosterfilterproxy.h"
#include "veskrosteritem.h"
#include "veskrostermodel.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>

RosterScene::RosterScene(const QSize &size)
    : world(std::make_unique<RosterWorld>())
    , model(VeskRosterModel::getInstance())
    , view(std::make_unique<QTreeView>())
{
    // Proxy, delegate and the model itself are parented to the view, so resetting the view deletes
    // all three.
    proxy = new VeskRosterFilterProxy(view.get());
    proxy->setSourceModel(model);
    model->setParent(view.get());
    view->setIndentation(0);
    view->setRootIsDecorated(false);
    view->header()->hide();
    view->setModel(proxy);
    delegate = new VeskRosterDelegate(view.get());
    view->setItemDelegate(delegate);
    view->resize(size);
    // Created last, once the model it feeds exists.
    forwarder = std::make_unique<RosterForwarder>(model);
}

RosterScene::~RosterScene()
{
    // The forwarder goes first so no recorder is still in the table when the view deletes the
    // model; the world goes last.
    forwarder.reset();
    view.reset();
    world.reset();
}

void RosterScene::refresh()
{
    proxy->invalidate();
    proxy->sort(0, Qt::DescendingOrder);
    // Expanded groups and meta contacts open, as the view does on the model's expandRow.
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex group = proxy->index(row, 0);
        // Only top-level rows and their direct children are visited; deeper levels keep their
        // state.
        view->setExpanded(group, group.data(VeskRosterModel::ExpandRole).toBool());
        for (int child = 0; child < proxy->rowCount(group); ++child) {
            const QModelIndex entry = proxy->index(child, 0, group);
            view->setExpanded(entry, entry.data(VeskRosterModel::ExpandRole).toBool());
        }
    }
}

QModelIndex RosterScene::rowOf(const VeskBuddy &buddy) const
{
    return proxy->mapFromSource(model->index(model->itemForBuddy(buddy)));
}

QImage RosterScene::paint()
{
    QWidget *viewport = view->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    viewport->render(&image);
    // Filling with white before each render keeps the second image free of the first painting.
    QCoreApplication::processEvents();
    image.fill(Qt::white);
    viewport->render(&image); // again, with the sizes the first painting stored
    return image;
}

void RosterScene::setSwitch(const char *key, bool on)
{
    // Written through the private settings manager's instance with an empty first string and the
    // key as the field's name.
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::checkBox(QString(), QLatin1String(key), on));
}

void RosterScene::setNumber(const char *key, int value, int maximum)
{
    VeskSettingsManagerPrivate::settingsMgrPrivInstance->writeGlobalSetting(
        VeskField::spinBox(QString(), QLatin1String(key), maximum, 0, value));
}
