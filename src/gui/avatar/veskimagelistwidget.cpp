/*
 * Keeps an ordered grid of picture cells, newest first, inside a pop-up frame. Each cell is a
 * fixed 30 x 30 label, and m_paths holds a path only for the cells that have one, so images()
 * lists those paths in cell order and skips empty cells. addImage, removeFirstImage and
 * clearImages shift contents between cells through content and setContent. The event filter
 * highlights a held cell under the mouse and emits imageSelected on a left click.
 */
#include "veskimagelistwidget.h"

#include "veskboundedpicture.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const int cellSide = 30;

// Gives the text and background roles one color: gray marks an idle cell and dark blue a
// highlighted one.
QPalette cellPalette(const QPalette &base, Qt::GlobalColor color)
{
    QPalette palette = base;
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color));
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    return palette;
}

} // namespace

VeskImageListWidget::VeskImageListWidget(int columns, int rows, QWidget *parent)
    : QFrame(parent)
{
    // As a top-level pop-up it closes on a click outside, and its owner positions it.
    setWindowFlags(Qt::Popup);
    auto *layout = new QVBoxLayout(this);
    const QPalette gray = cellPalette(palette(), Qt::gray);
    for (int row = 0; row < rows; ++row) {
        auto *rowLayout = new QHBoxLayout;
        for (int column = 0; column < columns; ++column) {
            auto *cell = new QLabel(this);
            cell->setAutoFillBackground(true);
            cell->installEventFilter(this);
            cell->setFrameShape(QFrame::Box);
            // Hover events are turned on so the filter receives HoverEnter and HoverLeave.
            cell->setAttribute(Qt::WA_Hover);
            cell->setFixedSize(cellSide, cellSide);
            cell->setLineWidth(2);
            cell->setScaledContents(true);
            cell->setPalette(gray);
            rowLayout->addWidget(cell);
            m_cells.append(cell);
        }
        layout->addLayout(rowLayout);
    }
}

VeskImageListWidget::~VeskImageListWidget() = default;

void VeskImageListWidget::setImages(const QStringList &paths)
{
    m_paths.clear();
    for (int i = 0; i < m_cells.size(); ++i) {
        QLabel *cell = m_cells.at(i);
        // Past the end of paths, value gives an empty string, so any extra cells are emptied.
        const QString path = paths.value(i);
        if (path.isEmpty()) {
            cell->setPixmap(QPixmap());
            continue;
        }
        m_paths.insert(cell, path);
        // A file that does not load is still held: its cell stays empty but can be picked.
        const QPixmap picture = VeskBoundedPicture::pixmap(path, cell->size());
        cell->setPixmap(picture.isNull() ? picture
                                         : picture.scaled(cell->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

QStringList VeskImageListWidget::images() const
{
    QStringList paths;
    for (QLabel *cell : m_cells) {
        const auto held = m_paths.constFind(cell);
        if (held != m_paths.constEnd())
            paths << held.value();
    }
    return paths;
}

void VeskImageListWidget::addImage(const QString &path)
{
    if (m_cells.isEmpty())
        return;
    // A path that does not load is not added and leaves the grid unchanged.
    const QPixmap picture = VeskBoundedPicture::pixmap(path, m_cells.first()->size());
    if (picture.isNull())
        return;

    // held is the index of the cell already showing this path, or -1 if none does.
    int held = -1;
    for (int i = 0; i < m_cells.size() && held < 0; ++i) {
        if (m_paths.value(m_cells.at(i)) == path)
            held = i;
    }
    if (held == 0)
        return;
    // Without a copy of its own the picture would be dropped with the last cell.
    const int last = held > 0 ? held : m_cells.size() - 1;
    // For example, adding C to [A, B, C, D] shifts B and A down one place to give [C, A, B, D],
    // while adding a new E shifts every cell, drops D and gives [E, A, B, C].
    for (int i = last; i > 0; --i)
        setContent(m_cells.at(i), content(m_cells.at(i - 1)));
    setContent(m_cells.first(), {path, picture});
}

void VeskImageListWidget::removeFirstImage()
{
    // Each cell takes its successor's content and the last cell is emptied, so [A, B, C] becomes
    // [B, C, empty].
    for (int i = 0; i + 1 < m_cells.size(); ++i)
        setContent(m_cells.at(i), content(m_cells.at(i + 1)));
    if (!m_cells.isEmpty())
        setContent(m_cells.last(), Content());
}

void VeskImageListWidget::clearImages()
{
    // Starts at 1, so the first picture stays and only the others are removed.
    for (int i = 1; i < m_cells.size(); ++i)
        setContent(m_cells.at(i), Content());
}

VeskImageListWidget::Content VeskImageListWidget::content(QLabel *cell) const
{
    // The pixmap is taken by value, so a moved content does not depend on the cell it came from.
    return {m_paths.value(cell), cell->pixmap(Qt::ReturnByValue)};
}

void VeskImageListWidget::setContent(QLabel *cell, const Content &content)
{
    if (content.path.isEmpty()) {
        m_paths.remove(cell);
        cell->setPixmap(QPixmap());
        // An empty cell no longer reacts, so it could not lose a highlight it has now.
        if (cell->hasFocus())
            setHighlighted(cell, false);
        return;
    }
    m_paths.insert(cell, content.path);
    cell->setPixmap(content.picture);
}

void VeskImageListWidget::setHighlighted(QLabel *cell, bool highlighted)
{
    // Focus marks the highlighted cell, which the Hide and setContent checks read back.
    cell->setPalette(cellPalette(cell->palette(), highlighted ? Qt::darkBlue : Qt::gray));
    if (highlighted)
        cell->setFocus(Qt::OtherFocusReason);
    else
        cell->clearFocus();
}

bool VeskImageListWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *cell = qobject_cast<QLabel *>(watched);
    // Cells without a path, and any object that is not a label, pass straight to the base class.
    const auto held = cell ? m_paths.constFind(cell) : m_paths.constEnd();
    if (held != m_paths.constEnd()) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            setHighlighted(cell, true);
            break;
        case QEvent::HoverLeave:
            setHighlighted(cell, false);
            break;
        case QEvent::Hide:
            // The pop-up closed under the mouse: the next opening starts without a highlight.
            if (cell->hasFocus())
                setHighlighted(cell, false);
            break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // A copy: receivers may reorder the grid while the signal is delivered.
                const QString path = held.value();
                emit imageSelected(path);
                // Consumed, so the label does not also handle the press.
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
