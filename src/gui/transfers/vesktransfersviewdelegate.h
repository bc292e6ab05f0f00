#pragma once

#include "vesk_gui_transfers_export.h"

#include <QItemDelegate>

// Draws a progress cell holding a whole number as a bar with "n%"; any other text as text.
class VESK_GUI_TRANSFERS_EXPORT TransfersViewDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;
    ~TransfersViewDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
