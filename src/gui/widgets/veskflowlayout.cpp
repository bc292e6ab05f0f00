/*
 * Lays out its own list of items in rows at their size hints, with nothing stretched. doLayout
 * both measures for heightForWidth and places for setGeometry, so the height Qt reserves for a
 * width is the one placement then uses.
 */
#include "veskflowlayout.h"

#include <QWidget>

VeskFlowLayout::VeskFlowLayout(QWidget *parent, int margin, int spacing)
    : QLayout(parent)
    , m_insertIndex(-1)
{
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

VeskFlowLayout::VeskFlowLayout(int spacing)
    : m_insertIndex(-1)
{
    setSpacing(spacing);
}

VeskFlowLayout::~VeskFlowLayout()
{
    // Deletes each owned layout item; takeAt returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void VeskFlowLayout::insertWidget(int index, QWidget *widget)
{
    // QLayout::addWidget wraps the widget in an item and calls addItem, which reads this index;
    // resetting it afterwards makes later additions append again.
    m_insertIndex = index;
    addWidget(widget);
    m_insertIndex = -1;
}

void VeskFlowLayout::addItem(QLayoutItem *item)
{
    // The index is clamped: in a list of 3, -5 inserts first and 9 appends.
    if (m_insertIndex != -1)
        m_items.insert(qBound(0, m_insertIndex, m_items.size()), item);
    else
        m_items.append(item);
}

int VeskFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *VeskFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *VeskFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations VeskFlowLayout::expandingDirections() const
{
    return {};
}

bool VeskFlowLayout::hasHeightForWidth() const
{
    return true;
}

int VeskFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void VeskFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize VeskFlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize VeskFlowLayout::minimumSize() const
{
    // The largest minimum width and height of any item, plus margins: items 30x20 and 50x10 with
    // margins 5 give 60x30.
    QSize size(-1, -1);
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int VeskFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const int gap = spacing();
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        // nextX is where the following item would start. With the rect's right column 99, gap 6
        // and x 60, a width of 40 ends at column 99 and fits, while 41 ends at 100 and wraps.
        int nextX = x + hint.width() + gap;
        // An item wraps when its last column would pass the right edge. The first item of
        // a row never wraps, so an item wider than the row stands alone.
        if (nextX - gap - 1 > rect.right() && rowHeight > 0) {
            x = rect.x();
            y = y + rowHeight + gap;
            nextX = x + hint.width() + gap;
            rowHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        rowHeight = qMax(rowHeight, hint.height());
    }
    // The height from the rect's top to the bottom of the last row; 0 when there are no items.
    return y + rowHeight - rect.y();
}
