/*
 * Tracks the mouse through an event filter on the label itself and on its pop-up. Hover events set
 * m_hovered through setHovered, which swaps the palette in highlight style and asks for a repaint.
 * In overlay style, paintEvent draws the translucent layer and the corner arrow. A left press
 * shows the pop-up, placed from the label's global position and the two alignment settings, or
 * emits clicked() when there is none.
 */
#include "veskhoverlabel.h"

#include "veskdrawroundrect.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

VeskHoverLabel::VeskHoverLabel(QWidget *parent)
    : QLabel(parent)
{
    setUpdatesEnabled(true);
    // Without it Qt sends no HoverEnter or HoverLeave events for the filter to read.
    setAttribute(Qt::WA_Hover, true);
    installEventFilter(this);
}

VeskHoverLabel::~VeskHoverLabel() = default;

void VeskHoverLabel::setHoverStyle(HoverStyle style)
{
    m_hoverStyle = style;
}

VeskHoverLabel::HoverStyle VeskHoverLabel::hoverStyle() const
{
    return m_hoverStyle;
}

void VeskHoverLabel::setHoverShape(HoverShape shape)
{
    m_hoverShape = shape;
}

void VeskHoverLabel::setPopupWidgetAlign(PopupWidgetAlign align)
{
    m_popupAlign = align;
}

VeskHoverLabel::PopupWidgetAlign VeskHoverLabel::popupWidgetAlign() const
{
    return m_popupAlign;
}

void VeskHoverLabel::setPopupWidgetVerticalAlign(PopupWidgetVerticalAlign align)
{
    m_popupVerticalAlign = align;
}

VeskHoverLabel::PopupWidgetVerticalAlign VeskHoverLabel::popupWidgetVerticalAlign() const
{
    return m_popupVerticalAlign;
}

void VeskHoverLabel::setArrowType(ArrowType type)
{
    m_arrowType = type;
}

VeskHoverLabel::ArrowType VeskHoverLabel::arrowType() const
{
    return m_arrowType;
}

void VeskHoverLabel::setArrowShown(bool shown)
{
    m_arrowShown = shown;
}

bool VeskHoverLabel::isArrowShown() const
{
    return m_arrowShown;
}

void VeskHoverLabel::setPopupWidget(QWidget *popup)
{
    if (!popup)
        return;
    // The previous pop-up is no longer watched but stays the label's child; it is not deleted.
    if (m_popup)
        m_popup->removeEventFilter(this);
    m_popup = popup;
    m_popup->setUpdatesEnabled(true);
    // As a Qt::Popup window it floats on top and closes when the user clicks outside it, while the
    // label still owns it.
    m_popup->setParent(this, Qt::Popup);
    m_popup->setAttribute(Qt::WA_Hover, true);
    m_popup->installEventFilter(this);
}

QWidget *VeskHoverLabel::popupWidget() const
{
    return m_popup;
}

void VeskHoverLabel::showPopupWidget()
{
    if (!m_popup)
        return;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QSize hint = m_popup->sizeHint();
    // Right-aligned, a label at global x 100 and width 80 with a pop-up 50 wide gives x 129.
    const int x = m_popupAlign == PopupAlignRight ? origin.x() + width() - 1 - hint.width() : origin.x();
    // A label at y 200 and 30 high with a pop-up 60 high: below gives y 230, above gives y 140,
    // the pop-up's bottom meeting the label's top.
    const int y = m_popupVerticalAlign == PopupBelow ? origin.y() + height() : origin.y() - hint.height();
    m_popup->move(x, y);
    m_popup->show();
    m_popup->activateWindow();
}

bool VeskHoverLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            setHovered(true);
            break;
        case QEvent::HoverLeave:
            setHovered(false);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                if (m_popup)
                    showPopupWidget();
                else
                    emit clicked();
                // The hover look is dropped on the press rather than waiting for a HoverLeave.
                setHovered(false);
            }
            break;
        default:
            break;
        }
    } else if (watched == m_popup && event->type() == QEvent::HoverEnter) {
        // Reaching the pop-up also clears the label's hover look.
        setHovered(false);
    }
    // Events are never swallowed: the label still handles each one as usual.
    return QLabel::eventFilter(watched, event);
}

void VeskHoverLabel::setHovered(bool hovered)
{
    m_hovered = hovered;
    // The highlight is a palette, so it is applied here rather than while painting, where
    // changing the palette would ask for yet another paint.
    if (m_hoverStyle == HoverHighlight) {
        if (m_hovered) {
            QPalette highlighted = palette();
            // Every colour group is changed, so the highlight stays the same when the window is
            // inactive or the label disabled.
            for (int group = 0; group < QPalette::NColorGroups; ++group) {
                const auto colorGroup = QPalette::ColorGroup(group);
                highlighted.setBrush(colorGroup, QPalette::Window, highlighted.brush(QPalette::Highlight));
                highlighted.setBrush(colorGroup, QPalette::WindowText, highlighted.brush(QPalette::HighlightedText));
            }
            setPalette(highlighted);
        } else {
            // A palette that sets nothing: the label inherits a plain label's colours again.
            setPalette(QPalette());
        }
    }
    update();
}

void VeskHoverLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The arrow, too, is drawn only in overlay style.
    if (m_hoverStyle != HoverOverlay)
        return;

    QPainter painter(this);
    if (m_hovered) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        QColor layer = palette().color(QPalette::WindowText);
        // Text colour at alpha 125 of 255, about half opaque.
        layer.setAlpha(125);
        painter.setBrush(layer);
        if (m_hoverShape == RoundedShape)
            drawRoundRect(&painter, event->rect(), 10, 10);
        else
            painter.drawRect(event->rect());
    }
    if (m_arrowShown) {
        QStyleOption option;
        option.initFrom(this);
        // A 20 by 20 square in the bottom-right corner: a 100 by 40 label puts it at (80, 20).
        option.rect = QRect(width() - 20, height() - 20, 20, 20);
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            option.palette.setBrush(QPalette::ColorGroup(group), QPalette::WindowText, palette().base());
        QStyle::PrimitiveElement arrow = QStyle::PE_IndicatorArrowLeft;
        switch (m_arrowType) {
        case ArrowDown:
            arrow = QStyle::PE_IndicatorArrowDown;
            break;
        case ArrowRight:
            arrow = QStyle::PE_IndicatorArrowRight;
            break;
        case ArrowUp:
            arrow = QStyle::PE_IndicatorArrowUp;
            break;
        default:
            break;
        }
        style()->drawPrimitive(arrow, &option, &painter, this);
    }
}
