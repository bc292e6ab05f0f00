#pragma once

#include "vesk_gui_avatar_export.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QSlider;
class VeskAvatarGraphicsView;
class VeskImageListWidget;

// The dialog in which the user picks a picture (file, drop or a recent one), zooms and
// moves it under a square and sets the square's content as the avatar: a 126 x 126 PNG in
// the cache's "avatar" folder named by the MD5 digest of its bytes, which then heads the
// recent pictures kept in that folder's "Recents.plist". Created once and reused.
class QIODevice;

class VESK_GUI_AVATAR_EXPORT VeskAvatarEditWidget : public QDialog
{
    Q_OBJECT

public:
    static const int maxRecentImages = 18;

    explicit VeskAvatarEditWidget(QWidget *parent = nullptr);
    ~VeskAvatarEditWidget() override;

    void setPixmap(const QPixmap &pixmap);
    // Newest first; after Set the first entry is the new avatar's path.
    QStringList recentImageList() const;

    void readRecentList();
    void writeRecentList();
    // The distinct paths of a "Recents.plist", newest first and at most maxRecentImages;
    // none from a file of another kind or larger than such a list can be.
    static QStringList parseRecentList(QIODevice *device);
    void addRecentImage(const QString &path);
    void removeFirstFromRecentList();
    void clearRecentList();

    // The folder of the avatar files and of "Recents.plist".
    static QString avatarDir();

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void chooseFile();
    // Sets the zoom range for a newly loaded picture that fits at `ratio`.
    void updateSlider(double ratio);
    // Set: stores the avatar and accepts the dialog; a failed write is reported and the
    // dialog stays open.
    void processAvatar();

private:
    VeskAvatarGraphicsView *m_view;
    VeskImageListWidget *m_recentImages;
    QComboBox *m_recentBox;
    QSlider *m_zoomSlider;
    QPushButton *m_setButton;
};
