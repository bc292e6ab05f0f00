#pragma once

#include "vesk_gui_settings_manager_export.h"

#include "veskfield.h"

#include <QHash>
#include <QItemSelection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QDir;
class QLineEdit;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QUrl;
class QWidget;
class VeskPlugin;
class VeskSettingsPanel;
class VeskSettingsSortFilterProxyModel;
class VeskShortcutsTab;
class _VeskPluginData;

// The settings ("Preferences") window: the tree of sections and plug-ins on the left, the
// page of the opened item on the right. Edits made on pages the user left wait here until
// Save or Apply hands them on at once; Cancel and closing drop them. Plug-ins are loaded
// and unloaded through the check boxes of the plug-ins view.
class VESK_GUI_SETTINGS_MANAGER_EXPORT VeskSettingsManagerWindow : public QObject
{
    Q_OBJECT

public:
    static VeskSettingsManagerWindow *getInstance();
    ~VeskSettingsManagerWindow() override;

    QStringList getThemes() const { return themeKinds; }
    QStringList getInvalidThemes() const { return invalidThemes; }
    bool autoSaveEnabled() const { return autoSave; }
    // The theme field with its choices filled from the themes found in the folder (the
    // theme kind is the field's id without "_theme"); folders that are no valid theme of
    // that kind are kept in invalidThemes instead, which a fill of "main" starts anew.
    VeskField readDirField(VeskField field, const QDir &folder);
    // Removes the folders getInvalidThemes named, each only while it still lies directly in
    // its kind's themes folder; a link there is removed as a link.
    void removeInvalidThemes();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The ids of the Roster, Main window, Chat and Look and Feel fields, in page order:
    // applying compares the changed ids with them.
    QStringList getRosterSettingIds() const { return rosterSettingIds; }
    QStringList getMainWindowSettingIds() const { return mainWindowSettingIds; }
    QStringList getChatSettingIds() const { return chatSettingIds; }
    QStringList getThemeSettingIds() const { return themeSettingIds; }

    // The window widget, for the main window that shows it (and for tests).
    QWidget *widget() const { return window; }

    static VeskSettingsManagerWindow *instance;

public slots:
    void show();
    void openSection(const QString &name);
    void linkToPanelClicked(const QUrl &url);
    // A "settingspanel://" link as text, as a label hands it over.
    void openLink(const QString &link);
    void writeSettings();
    void openLicense();

signals:
    void basicSettingsChanged();
    void setMailHandler();
    void windowFlagsChanged();
    void shortcutsChanged();

protected slots:
    void openPanel(const QItemSelection &selected, const QItemSelection &deselected);
    void openPanel(QModelIndex index);
    void fitToPages();
    void searchText(const QString &text);
    void saveButtonClicked();
    void applyButtonClicked();
    void cancelButtonClicked();
    void toggled(bool checked);
    void setupPluginAfterLoad(_VeskPluginData *data);
    void itemChanged(QStandardItem *item);
    void clearSearchButtonClicked();
    void updatePluginUi(VeskPlugin *plugin);
    void updatePlugins();
    void settingsChanged(const QList<VeskField> &fields);
    void pluginGoing(_VeskPluginData *data);
    void updateThemes(const QString &kind, const QString &name);

private:
    VeskSettingsManagerWindow();

    void createTree();
    // Widens the tree's pane so that its longest name shows whole, within reason.
    void fitTreeToNames();
    // The splitter the tree's pane lies in, and that pane's place in it; null when none.
    QSplitter *treeSplitter(int *index) const;
    QList<VeskField> getThemeFields() const;
    void setStartAfterBoot(bool on);
    // Tells the rest of the program about the changed settings; false when this window
    // went with one of the calls.
    bool applyGlobalChanges(const QList<VeskField> &changes);
    void repaintRoster();
    // Draws every open chat view again under the current chat settings.
    void reloadChatWindowStyles();
    void clearFields();
    void clearItemData(QStandardItem *parent);
    // Takes the shown page out of the content frame, keeping its edits as pending changes
    // when keepChanges; afterwards no page is shown.
    void leaveCurrentPanel(bool keepChanges);
    // Moves the shown page's edits into the pending changes.
    void collectCurrentPanel(bool onlyWhenChanged);
    void highlight(const QRegExp &pattern);
    QStandardItem *pluginItem(const QString &key) const;
    // The first item of the tree whose text is the name, in any letter case; null when none.
    QStandardItem *sectionItem(const QString &name) const;
    // Opens the section a link names, then brings the window up unless it is active.
    void openSectionShown(const QString &name);
    // The description of that key while the plug-in manager still has it.
    _VeskPluginData *liveDescription(_VeskPluginData *data) const;

    // Guarded: the tab goes with its frame.
    QPointer<VeskShortcutsTab> shortcutsTab;
    // The accounts singleton while it sits in this window.
    QPointer<QWidget> accountsTab;
    QWidget *window = nullptr;
    VeskSettingsPanel *currentPanel = nullptr;
    QStandardItemModel *itemModel = nullptr;
    VeskSettingsSortFilterProxyModel *proxyModel = nullptr;
    QTreeView *treeView = nullptr;
    QWidget *contentFrame = nullptr;
    bool autoSave = false;
    bool fittedToPages = false;
    QList<VeskField> pendingGlobalChanges;
    QStringList themeKinds;
    QStringList themeKindLabels;
    QStandardItem *firstItem = nullptr;
    QStandardItem *lastMainItem = nullptr;
    QStandardItem *lastPluginsItem = nullptr;
    QStandardItem *pluginsItem = nullptr;
    QStandardItem *protocolsItem = nullptr;
    QLineEdit *searchEdit = nullptr;
    QHash<_VeskPluginData *, QStandardItem *> pluginItems;
    // By description key (loader id + "." + name): a description may be freed meanwhile.
    QHash<QString, QList<VeskField>> pendingPluginChanges;
    QAbstractButton *pluginsButton = nullptr;
    QAbstractButton *mainButton = nullptr;
    bool pluginsView = false;
    // The width of the tree's pane each view had when it was left; the plug-ins' longer
    // names widen it there, and the main view takes its own width back.
    int paneWidths[2] = {-1, -1};
    QStringList invalidThemes;
    QStringList rosterSettingIds;
    QStringList mainWindowSettingIds;
    QStringList chatSettingIds;
    QStringList themeSettingIds;
};
