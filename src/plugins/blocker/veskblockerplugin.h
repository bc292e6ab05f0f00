#pragma once

#include "veskblockerlists.h"
#include "veskblockinginterface.h"
#include "veskplugin.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QListWidget;
class VeskAction;
class VeskBuddy;

// Keeps unwanted buddies out: five lists (blocked, ignored, history blocked, notifications
// disabled, status hidden) that swallow events, mark roster contacts and ask protocols to
// block or hide. The lists live in "blocker.config" in the profile's settings folder and
// on the plug-in's settings page. VeskPlugin comes first: the bus and the menus call its
// members through VeskPlugin pointers. The page's signals reach it through a QObject it owns,
// so they end with the plug-in object when its library is released.
class VeskBlockerPlugin : public VeskPlugin, public VeskBlockingInterface
{
public:
    enum List { Blocked = 0, Ignored = 1, Archive = 2, Notify = 3, HideStatus = 4 };

    VeskBlockerPlugin();
    ~VeskBlockerPlugin() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QList<VeskService> getProvidedServices() const override;
    void setSttingsUi(QWidget *page) override;

    bool load() override;
    void unload() override;
    void pluginPrefsUpdated() override;

    // Only the blocked list counts.
    bool isBlocked(VeskAccountConnection *account, const QString &contactId) override;

    // Bus receivers.
    void filterEvent(const QString &ownerId, QList<VeskArg> &args);
    void protocolLoaded(const QString &ownerId, QList<VeskArg> &args);
    void addBlockerMenu(const QString &ownerId, QList<VeskArg> &args);
    void addToolbarEntries(const QString &ownerId, QList<VeskArg> &args);

    // Menu and tool bar actions: argument 0 a buddy or a chat window.
    void blockBuddy(QList<VeskArg> &args);
    void ignoreBuddy(QList<VeskArg> &args);
    void blockHistory(QList<VeskArg> &args);
    void disableNotifications(QList<VeskArg> &args);
    void hideStatus(QList<VeskArg> &args);

    void toggleEntry(QList<VeskArg> args, int list);
    void toggleBuddy(const VeskBuddy &buddy, int list);

    void loadLists();
    void saveLists();

protected:
    // The settings page: the contacts-only check box was clicked; a Remove button was.
    void blockTempChecked(bool checked);
    void remove(const QAbstractButton *button);

private:
    void subscribe(const QString &protocolId);
    // Marks the buddy and tells its protocol, after the pair went in (state) or out of list.
    // False when a call out unloaded the plug-in.
    bool applyChange(const VeskBuddy &buddy, int list, const QString &protocolName, const QString &id, bool state);
    VeskAction toolbarAction(const VeskBuddy &buddy, int list) const;
    QString entryLabel(int list, bool present) const;
    QString entryIcon() const;
    void refreshToolbars();
    void fillPage();

    VeskBlockerLists m_lists;
    QMap<int, QPointer<QListWidget>> m_listWidgets;
    QMap<int, QPointer<QAbstractButton>> m_removeButtons;
    bool m_loaded = false;
    // The contacts-only preference, read once per change rather than on every event.
    bool m_blockTemporary = false;
    QObject m_pageConnections;
};
