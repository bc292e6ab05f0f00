/*
 * Shows the avatar at 24 x 24 with a hover pop-up that holds a 4 x 4 grid of recent pictures above
 * an embedded menu of three commands. The grid is filled from the editor dialog's recent list, and
 * each change is applied to both lists, with the editor's side rewriting Recents.plist. Selections
 * in the grid run setImage, are re-announced as imageSelected and close the pop-up. editPicture
 * runs the editor modally and takes the new avatar's path from the front of its list.
 */
#include "veskavatarquicksetwidget.h"

#include "veskavatareditwidget.h"
#include "veskboundedpicture.h"
#include "veskimagelistwidget.h"
#include "veskmodalrunner.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const int recentColumns = 4;
const int recentRows = 4;
const int side = 24;

} // namespace

VeskAvatarQuickSetWidget::VeskAvatarQuickSetWidget(QWidget *parent)
    : VeskHoverLabel(parent)
    , m_recentImages(new VeskImageListWidget(recentColumns, recentRows, this))
    , m_editor(new VeskAvatarEditWidget(this))
    , m_menu(new QFrame(this))
{
    m_menu->setObjectName(QStringLiteral("QuickAvatarSet_Menu"));

    setHoverStyle(HoverOverlay);
    setPopupWidgetAlign(PopupAlignLeft);
    setPopupWidgetVerticalAlign(PopupAbove);
    setPopupWidget(m_menu);
    setArrowShown(true);
    setArrowType(ArrowDown);

    auto *layout = new QVBoxLayout(m_menu);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menu->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_recentImages);
    // A menu used as a plain widget: it stays inside the frame instead of popping up.
    auto *commands = new QMenu(m_menu);
    commands->setWindowFlags(Qt::Widget);
    commands->addAction(QCoreApplication::translate("translation", "Edit avatar...", "nc"), this,
                        &VeskAvatarQuickSetWidget::editPicture);
    commands->addAction(
        QCoreApplication::translate("translation", "Clear recent pictures", "clear recent pictures list"), this,
        &VeskAvatarQuickSetWidget::clearRecentList);
    commands->addAction(QCoreApplication::translate("translation", "Remove avatar", "remove avatar for account"), this,
                        &VeskAvatarQuickSetWidget::removeAvatar);
    layout->addWidget(commands);

    // In connection order, setImage reorders the grid before the owner hears the signal and the
    // pop-up hides.
    connect(m_recentImages, &VeskImageListWidget::imageSelected, this, &VeskAvatarQuickSetWidget::setImage);
    connect(m_recentImages, &VeskImageListWidget::imageSelected, this, &VeskAvatarQuickSetWidget::imageSelected);
    connect(m_recentImages, &VeskImageListWidget::imageSelected, m_menu, &QWidget::hide);

    setScaledContents(true);
    setFixedSize(side, side);
    setPixmap(QPixmap(VeskSettingsManagerPrivate::getInstance()->defaultAvatarPath()));
    // The editor read Recents.plist in its constructor; the grid shows its first 16 entries.
    m_recentImages->setImages(m_editor->recentImageList());
}

VeskAvatarQuickSetWidget::~VeskAvatarQuickSetWidget() = default;

void VeskAvatarQuickSetWidget::setImage(const QString &path)
{
    // A contact's picture too: read within the pixel bound, at the widget's size.
    const QPixmap picture = VeskBoundedPicture::pixmap(path, size());
    if (picture.isNull()) {
        showDefaultAvatar();
    } else {
        setPixmap(picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Both lists put the path first, and the editor's call also rewrites the file.
        m_recentImages->addImage(path);
        m_editor->addRecentImage(path);
    }
    clearFocus();
}

void VeskAvatarQuickSetWidget::clearFocus()
{
    QWidget::clearFocus();
    update();
}

void VeskAvatarQuickSetWidget::editPicture()
{
    clearFocus();
    m_menu->hide();
    // The picture shown here starts the editor's view; a null pixmap leaves the view as it was.
    m_editor->setPixmap(pixmap(Qt::ReturnByValue));
    if (VeskModalRunner::run(m_editor) != QDialog::Accepted)
        return;
    // processAvatar put the stored file's path first before accepting; value(0) gives an empty
    // path for an empty list.
    const QString path = m_editor->recentImageList().value(0);
    emit imageSelected(path);
    // The picture is then shown here and moved to the front of this grid as well.
    setImage(path);
}

void VeskAvatarQuickSetWidget::clearRecentList()
{
    clearFocus();
    m_menu->hide();
    m_editor->clearRecentList();
    // Both clear calls keep the first entry, so the current avatar stays in both lists.
    m_recentImages->clearImages();
}

void VeskAvatarQuickSetWidget::removeAvatar()
{
    m_menu->hide();
    showDefaultAvatar();
    // The front entry leaves both lists and the rest move up, and the empty path tells the owner
    // to remove the avatar.
    m_recentImages->removeFirstImage();
    m_editor->removeFirstFromRecentList();
    emit imageSelected(QString());
}

void VeskAvatarQuickSetWidget::showDefaultAvatar()
{
    const QPixmap avatar(VeskSettingsManagerPrivate::getInstance()->defaultAvatarPath());
    // A default file that does not load stays a null pixmap, which clears the label.
    setPixmap(avatar.isNull() ? avatar : avatar.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
