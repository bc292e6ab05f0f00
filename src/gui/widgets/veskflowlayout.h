#pragma once

#include "vesk_gui_widgets_export.h"

#include <QLayout>
#include <QList>

// Places its items left to right in their preferred sizes and starts a new row when the
// next one would pass the right edge, like words in a paragraph. One spacing value serves
// between items and between rows.
class VESK_GUI_WIDGETS_EXPORT VeskFlowLayout : public QLayout
{
    Q_OBJECT

public:
    VeskFlowLayout(QWidget *parent, int margin, int spacing);
    explicit VeskFlowLayout(int spacing = -1);
    ~VeskFlowLayout() override;

    // Puts the widget at position index of the item list.
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Lays the items out in rect and returns the height used; testOnly just measures.
    int doLayout(const QRect &rect, bool testOnly) const;

    int m_insertIndex;
    QList<QLayoutItem *> m_items;
};
