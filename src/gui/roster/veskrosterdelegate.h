#pragma once

#include "vesk_gui_roster_export.h"

#include "veskrosterstyle.h"

#include <QHash>
#include <QItemDelegate>
#include <QModelIndex>
#include <QPointer>
#include <QRect>

class QTreeView;

// Paints the roster rows in the look of the roster theme and the display settings, and
// remembers where it drew each row's expand icon and avatar for the view's mouse handling.
// Names and descriptions are painted as plain text.
class VESK_GUI_ROSTER_EXPORT VeskRosterDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit VeskRosterDelegate(QTreeView *view);
    ~VeskRosterDelegate() override;

    void setupPaintingStyle();
    QRect getExpandRect(const QModelIndex &index) const { return m_expandRects.value(index); }
    QRect getAvatarRect(const QModelIndex &index) const { return m_avatarRects.value(index); }
    const VeskRosterStyle &style() const { return m_style; }
    // The description as painted (cut to the length and line limits); the size of a row is
    // measured without the "..." that marks the line cut.
    QString cutDescription(const QString &text, bool withEllipsis = true) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    void paintGroup(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintContact(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      int avatarSize) const;
    QFont nameFont(const QModelIndex &index) const;
    QPixmap avatar(const QString &path, int size) const;
    // Rectangles of an old layout may name other rows now: forgotten when the model re-lays out.
    void watch(const QAbstractItemModel *model) const;
    void forgetRectangles() const;

    QPointer<QWidget> m_viewport;
    bool m_showAvatars = true;
    bool m_showOnlineAvatars = false;
    bool m_showDefaultAvatar = false;
    bool m_showSelectedAvatars = false;
    bool m_showSubcontactAvatar = true;
    bool m_frameAvatars = false;
    bool m_showRosterLines = true;
    bool m_showRosterAlternate = false;
    bool m_showRosterBold = false;
    bool m_showRosterMiddle = true;
    bool m_showAvatarMiddle = true;
    int m_avatarSize = 32;
    int m_descriptionsLimit = 0;
    int m_descriptionsLinesLimit = 0;
    VeskRosterStyle m_style;

    mutable QHash<QModelIndex, QRect> m_expandRects;
    mutable QHash<QModelIndex, QRect> m_avatarRects;
    mutable QPointer<const QAbstractItemModel> m_watched;
};
