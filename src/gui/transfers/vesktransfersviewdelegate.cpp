/*
 * Paints the cells of the transfer list. Text that parses fully as a base-10 integer becomes a
 * 0–100 progress bar labelled with that number. Any other text goes to the default item painting.
 */
#include "vesktransfersviewdelegate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionProgressBar>

TransfersViewDelegate::~TransfersViewDelegate() = default;

void TransfersViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    bool number = false;
    const int value = index.data(Qt::DisplayRole).toString().toInt(&number, 10);
    if (!number) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionProgressBar bar;
    bar.state = QStyle::State_Enabled;
    bar.direction = QApplication::layoutDirection();
    bar.rect = option.rect;
    bar.fontMetrics = QApplication::fontMetrics();
    bar.minimum = 0;
    bar.maximum = 100;
    // Negative values are drawn as 0. Values above 100 are left as they are, so 150 gives the
    // label "150%".
    bar.progress = value < 0 ? 0 : value;
    bar.text = QString::asprintf("%d%%", bar.progress);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}
