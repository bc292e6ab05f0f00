#pragma once

#include "vesk_gui_widgets_export.h"

#include <QLabel>

// A label that changes its look while the mouse is over it and acts as a button: a left
// click opens its pop-up widget beside it when it has one, and emits clicked() otherwise.
class VESK_GUI_WIDGETS_EXPORT VeskHoverLabel : public QLabel
{
    Q_OBJECT

public:
    enum HoverStyle {
        // Drawn normally, under a translucent layer while hovered.
        HoverOverlay = 0,
        // Drawn in the highlight colours while hovered.
        HoverHighlight = 1
    };
    enum HoverShape { RectangleShape = 0, RoundedShape = 1 };
    enum ArrowType { ArrowDown = 0, ArrowLeft = 1, ArrowRight = 2, ArrowUp = 3 };
    enum PopupWidgetAlign {
        // The pop-up's left edge at the label's left edge.
        PopupAlignLeft = 0,
        // The pop-up's right edge at the label's right edge.
        PopupAlignRight = 1
    };
    enum PopupWidgetVerticalAlign { PopupAbove = 0, PopupBelow = 1 };

    explicit VeskHoverLabel(QWidget *parent = nullptr);
    ~VeskHoverLabel() override;

    // The setters below store only; the next paint shows them.
    void setHoverStyle(HoverStyle style);
    HoverStyle hoverStyle() const;
    void setHoverShape(HoverShape shape);
    void setPopupWidgetAlign(PopupWidgetAlign align);
    PopupWidgetAlign popupWidgetAlign() const;
    void setPopupWidgetVerticalAlign(PopupWidgetVerticalAlign align);
    PopupWidgetVerticalAlign popupWidgetVerticalAlign() const;
    void setArrowType(ArrowType type);
    ArrowType arrowType() const;
    void setArrowShown(bool shown);
    bool isArrowShown() const;

    // The label takes the pop-up (not null) as its child and shows it as a pop-up window.
    void setPopupWidget(QWidget *popup);
    QWidget *popupWidget() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void showPopupWidget();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    HoverStyle m_hoverStyle = HoverHighlight;
    HoverShape m_hoverShape = RectangleShape;
    bool m_hovered = false;
    PopupWidgetAlign m_popupAlign = PopupAlignLeft;
    PopupWidgetVerticalAlign m_popupVerticalAlign = PopupAbove;
    ArrowType m_arrowType = ArrowDown;
    bool m_arrowShown = false;
    QWidget *m_popup = nullptr;
};
