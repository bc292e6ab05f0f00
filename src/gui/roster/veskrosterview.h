#pragma once

#include "vesk_gui_roster_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskfield.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTreeView>

class VeskRosterDelegate;
class VeskRosterFilterProxy;
class VeskRosterModel;
class VeskToolTip;

// The roster tree of the main window: the roster model seen through the filter proxy and
// painted by the roster delegate. Mouse and keys expand groups and meta contacts, open
// chats and start renaming; the expanded state lives in the roster entries. Resting the
// mouse on a contact shows its card, with its last activity and public-directory data,
// the latter kept for a while so hovering again asks the directory nothing.
class VESK_GUI_ROSTER_EXPORT VeskRosterView : public QTreeView
{
    Q_OBJECT

public:
    // Created on first use, without a parent; the main window places it.
    static VeskRosterView *getInstance();
    ~VeskRosterView() override;

    // The entry of the current row, or an invalid handle.
    VeskBuddy currentBuddy() const;
    void setupPaintingStyle();
    VeskToolTip *buddyToolTip() const { return m_toolTip; }

    static VeskRosterView *instance;
    // Seconds a public-directory result is used for the card.
    static const int PUBDIR_CACHE_TIME;

signals:
    void buddyOpened();

public slots:
    void changeBuddyGroup(const QString &groupName);
    void removeContacts();
    void mergeContacts();
    void addTemporaryContacts();
    void setExpanded(const QModelIndex &index, bool expanded);
    void updateFilter();
    void updateFilter(const QString &text);
    void updateFilterAndFocus(const QString &text);
    void selectNextIndex(bool addSelection);
    void selectNextIndex();
    void selectPreviousIndex(bool addSelection);
    void selectPreviousIndex();
    void openChatWindow();
    // The arguments of "pubdir_search_result_received" and "last_activity_received".
    void showSearchResults(const QList<VeskArg> &args);
    void showLastActivity(const QList<VeskArg> &args);
    void rename();

protected slots:
    void indexActivated(const QModelIndex &index);
    void indexSizeHintChanged(const QModelIndex &index);
    void setBuddyExpanded(const QModelIndex &index);
    // These two take rows of the roster model.
    void expandRow(const QModelIndex &index);
    void collapseRow(const QModelIndex &index);
    void invalidateFilter();

protected:
    explicit VeskRosterView(QWidget *parent = nullptr);

    void buddyActivated(const VeskBuddy &buddy);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    struct PubdirCacheEntry
    {
        QList<VeskField> fields;
        QElapsedTimer time;
    };

    VeskBuddy buddyAt(const QModelIndex &proxyIndex) const;
    // The selected entries, in selection order, without invalid ones.
    QList<VeskBuddy> selectedBuddies() const;
    void toggleExpanded(const QModelIndex &index);
    void selectSibling(const QModelIndex &next, bool addSelection);
    // Shows, moves or hides the card for a tool-tip request at a point of the viewport.
    bool toolTipRequested(const QPoint &position, const QPoint &globalPosition);
    void placeToolTip(const QPoint &globalPosition);
    void mouseMoved(const QPoint &position);
    // The stored directory fields of the entry while they are young enough, else none.
    QList<VeskField> cachedPubdirFields(const VeskBuddy &buddy) const;
    void layOutRows();

    VeskToolTip *m_toolTip = nullptr;
    VeskRosterDelegate *m_delegate = nullptr;
    QPointer<VeskRosterModel> m_model;
    VeskRosterFilterProxy *m_proxy = nullptr;
    QHash<VeskBuddy, PubdirCacheEntry> m_pubdirCache;
    bool m_forwardingKey = false;
    bool m_layoutQueued = false;
};
