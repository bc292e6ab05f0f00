#pragma once

#include "vesk_gui_tooltip_export.h"

#include "veskbuddy.h"
#include "veskfield.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

// The rich tool-tip of a roster entry: avatar, name, presence description, id, protocol,
// account, subscription, when the contact was last seen and its public-directory data. The
// look comes from the tool-tip theme's "ToolTip" form and "ToolTip.css". It can also show
// the avatar alone. Placement and timing are the caller's: it shows at once where it was
// last moved to, and hides when the mouse leaves it.
class VESK_GUI_TOOLTIP_EXPORT VeskToolTip : public QObject
{
public:
    explicit VeskToolTip(QWidget *parent = nullptr);
    ~VeskToolTip() override;

    // Fills the window for the entry (a meta contact shows its current contact); `fields`
    // are the public-directory values to list. `avatarOnly` is the mode of the next show().
    void setBuddy(const VeskBuddy &buddy, const QList<VeskField> &fields, bool avatarOnly);
    void setShowOnlyAvatar(bool avatarOnly);
    // The entry's reported last activity, in seconds, in the last-seen row.
    void setLastActivity(int seconds);

    void show();
    void hide();
    bool isVisible() const;
    void move(const QPoint &position);
    void move(int x, int y);
    VeskBuddy getBuddy() const;
    QSize size();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillDirectoryTable(VeskAccountConnection *account, const QList<VeskField> &fields);
    void showAvatar(const QString &path, bool ownSize);

    QPointer<QWidget> m_window;
    QWidget *m_contents = nullptr;
    VeskBuddy m_buddy;
    QLabel *m_display = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_id = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_protocol = nullptr;
    QLabel *m_protocolLabel = nullptr;
    QLabel *m_subscription = nullptr;
    QLabel *m_subscriptionLabel = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_accountLabel = nullptr;
    QLabel *m_account = nullptr;
    QLabel *m_lastSeen = nullptr;
    QLabel *m_lastSeenLabel = nullptr;
    QWidget *m_pubDirResults = nullptr;
    QWidget *m_pubDirTable = nullptr;
    QLabel *m_avatarOnlyLabel = nullptr;
    QPoint m_position;
    bool m_showing = false;
    bool m_avatarOnly = false;
    // The protocols report a last activity only when asked for it, so a report is worth showing.
    bool m_lastActivityShown = true;
    QString m_styleSheet;
};
