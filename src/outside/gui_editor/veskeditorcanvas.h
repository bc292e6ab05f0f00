#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

// The picture of the editor at one to one, with the tool that acts on it.
class VeskEditorCanvas : public QWidget
{
    Q_OBJECT

public:
    enum Tool { Crop, Pen, Text };

    explicit VeskEditorCanvas(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setTool(Tool tool) { m_tool = tool; }
    bool canUndo() const { return !m_history.isEmpty(); }
    void undo();
    // The tool's work at a point of the picture, as the mouse would do it.
    void writeText(const QPoint &at, const QString &text);

    QSize sizeHint() const override { return m_image.size(); }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void remember();
    void replace(const QImage &image);

    QImage m_image;
    QList<QImage> m_history;
    Tool m_tool = Crop;
    bool m_pressed = false;
    QPoint m_from;
    QRect m_cropRect;
};
