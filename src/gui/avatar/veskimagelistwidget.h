#pragma once

#include "vesk_gui_avatar_export.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;

// A grid of small thumbnails of recently used pictures, most recent first; pressing a cell
// that holds a picture announces its path. Persisting the list is up to the owner. Used by
// the avatar editor and the quick-set widget only (exported for their tests).
class VESK_GUI_AVATAR_EXPORT VeskImageListWidget : public QFrame
{
    Q_OBJECT

public:
    VeskImageListWidget(int columns, int rows, QWidget *parent);
    ~VeskImageListWidget() override;

    // Replaces the content; an empty path leaves its cell empty, paths beyond the cells are dropped.
    void setImages(const QStringList &paths);
    QStringList images() const;
    // Puts a loadable picture first: moved to the front when already held, else pushed in
    // with the last one dropped.
    void addImage(const QString &path);
    void removeFirstImage();
    // Keeps only the first picture.
    void clearImages();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void imageSelected(const QString &path);

private:
    struct Content
    {
        QString path;
        QPixmap picture;
    };
    Content content(QLabel *cell) const;
    void setContent(QLabel *cell, const Content &content);
    void setHighlighted(QLabel *cell, bool highlighted);

    QHash<QLabel *, QString> m_paths;
    QList<QLabel *> m_cells;
};
