#pragma once

#include "vesk_gui_avatar_export.h"

#include "veskhoverlabel.h"

#include <QString>

class QFrame;
class VeskAvatarEditWidget;
class VeskImageListWidget;

// The small avatar picture beside an account or a contact. A click opens a menu of the
// recent pictures with "Edit avatar...", "Clear recent pictures" and "Remove avatar"; the
// choice is announced by imageSelected, whose owner sets the avatar, or removes it for an
// empty path. The recent list is the avatar editor's, kept on disk.
class VESK_GUI_AVATAR_EXPORT VeskAvatarQuickSetWidget : public VeskHoverLabel
{
    Q_OBJECT

public:
    explicit VeskAvatarQuickSetWidget(QWidget *parent = nullptr);
    ~VeskAvatarQuickSetWidget() override;

public slots:
    // Shows the picture and makes it the most recent one; a path that does not load shows
    // the default avatar and changes no list.
    void setImage(const QString &path);
    void clearFocus();
    void editPicture();
    void clearRecentList();
    void removeAvatar();

signals:
    void imageSelected(const QString &path);

private:
    void showDefaultAvatar();

    VeskImageListWidget *m_recentImages;
    VeskAvatarEditWidget *m_editor;
    QFrame *m_menu;
};
