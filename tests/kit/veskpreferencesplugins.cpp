/*
 * Drives the Preferences plug-in list through its widgets, found by object name, and checks the
 * result against the plug-in manager's records rather than the list alone.
 */
#include "veskpreferencesplugins.h"

#include "veskconstrange.h"
#include "veskplugindata.h"
#include "veskpluginmanager_p.h"
#include "vesksettingsmanagerwindow.h"

#include <QAbstractButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

bool vesk_switchPluginInPreferences(const QString &friendlyName, bool on)
{
    QWidget *window = VeskSettingsManagerWindow::getInstance()->widget();
    auto *pluginsView = window->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"));
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    auto *proxy = tree ? qobject_cast<QSortFilterProxyModel *>(tree->model()) : nullptr;
    auto *model = proxy ? qobject_cast<QStandardItemModel *>(proxy->sourceModel()) : nullptr;
    // Without the plug-ins button or the expected proxy and item model nothing can be switched.
    if (!pluginsView || !model)
        return false;
    pluginsView->click();
    const QList<QStandardItem *> found = model->findItems(friendlyName, Qt::MatchFixedString | Qt::MatchRecursive);
    _VeskPluginData *record = nullptr;
    // The record is the last available plug-in whose friendly name matches exactly, while
    // findItems with MatchFixedString ignores case and also searches child rows.
    for (_VeskPluginData *data : vesk_constRange(VeskPluginManagerPrivate::instance->availablePlugins.values())) {
        if (data->friendlyName == friendlyName)
            record = data;
    }
    // Fails when the name gives no item, several items, an item without a check box, or no plug-in
    // record.
    if (found.size() != 1 || !found.first()->isCheckable() || !record)
        return false;
    QStandardItem *item = found.first();
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    item->setCheckState(state);
    // Polls for up to 10 seconds until the item is enabled again, still shows the asked state and
    // the plug-in's loaded flag equals on.
    return QTest::qWaitFor([&] { return item->isEnabled() && item->checkState() == state && record->loaded == on; },
                           10000);
}
