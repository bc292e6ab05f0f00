#pragma once

#include "vesk_gui_settings_manager_export.h"

#include <QSortFilterProxyModel>

// The settings tree as the window shows it: the rows of one view (the sections or the
// plug-ins), narrowed by the search pattern.
class VESK_GUI_SETTINGS_MANAGER_EXPORT VeskSettingsSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit VeskSettingsSortFilterProxyModel(QObject *parent = nullptr);

    void setPluginsView(bool pluginsView);
    bool isPluginsView() const { return m_pluginsView; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_pluginsView = false;
};
