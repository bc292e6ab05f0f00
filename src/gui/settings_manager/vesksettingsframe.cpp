/*
 * Builds the frame of a settings page from its generated form and keeps the plug-in information
 * block fitted to the frame's width. Every resize runs the base handling first and then
 * fitInfoToWidth, which sets the block's minimum to its wider column and switches its box layout
 * between side by side and stacked.
 */
#include "vesksettingsframe.h"

#include "ui_vesksettingsframe.h"

#include <QBoxLayout>

VeskSettingsFrame::VeskSettingsFrame(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_Preferences_SettingsPanel_MainWindow>())
{
    m_ui->setupUi(this);
}

VeskSettingsFrame::~VeskSettingsFrame() = default;

void VeskSettingsFrame::fitInfoToWidth()
{
    QFrame *info = m_ui->Preferences_SettingsPanel_ExtraInfoFrame;
    auto *columns = qobject_cast<QBoxLayout *>(info->layout());
    if (!columns || info->isHidden())
        return;
    const int left = m_ui->Preferences_SettingsPanel_ExtraInfoFrameLeft->sizeHint().width();
    const int right = m_ui->Preferences_SettingsPanel_ExtraInfoFrameRight->sizeHint().width();
    const QMargins margins = columns->contentsMargins() + info->contentsMargins();
    const int edges = margins.left() + margins.right();
    // Its own minimum: the two columns side by side would make the page scroll sideways.
    info->setMinimumWidth(qMax(left, right) + edges);
    // Side by side needs both columns, the gap between them and the margins. Columns of 200 and
    // 150 with spacing 6 and edges of 20 need a frame at least 376 wide, so at 375 they stack.
    const QBoxLayout::Direction wanted =
        width() >= left + columns->spacing() + right + edges ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (columns->direction() != wanted)
        columns->setDirection(wanted);
}

void VeskSettingsFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitInfoToWidth();
}
