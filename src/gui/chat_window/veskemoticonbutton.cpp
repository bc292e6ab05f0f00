/*
 * A tool button that shows an emoticon's still picture and, while the mouse is over it, plays the
 * same file as a movie. Entering creates the QMovie and each new frame becomes the icon; leaving
 * deletes the movie and restores the still icon. The file is fixed in the constructor, with a
 * fallback to a built-in picture.
 */
#include "veskemoticonbutton.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMovie>
#include <QPixmap>

VeskEmoticonButton::VeskEmoticonButton(QWidget *parent, const QString &file)
    : QToolButton(parent)
    , m_file(file)
{
    if (!QImageReader(m_file).canRead()) {
        const QString builtIn = QStringLiteral(":/emoticons/") + QFileInfo(m_file).fileName();
        m_file = QImageReader(builtIn).canRead() ? builtIn : QStringLiteral(":/emoticons/empty.gif");
    }
    const QPixmap picture(m_file);
    // The icon size follows the picture, so each cell fits its own emoticon.
    setIconSize(picture.size());
    setIcon(QIcon(picture));
}

VeskEmoticonButton::~VeskEmoticonButton() = default;

void VeskEmoticonButton::enterEvent(QEvent *e)
{
    if (!m_movie) {
        m_movie = new QMovie(m_file, QByteArray(), this);
        connect(m_movie, &QMovie::frameChanged, this, &VeskEmoticonButton::frameChanged);
        m_movie->start();
    }
    QToolButton::enterEvent(e);
}

void VeskEmoticonButton::leaveEvent(QEvent *e)
{
    if (m_movie) {
        m_movie->stop();
        delete m_movie;
        m_movie = nullptr;
        setIcon(QIcon(m_file));
    }
    QToolButton::leaveEvent(e);
}

void VeskEmoticonButton::frameChanged(int)
{
    if (auto *movie = qobject_cast<QMovie *>(sender()))
        setIcon(QIcon(movie->currentPixmap()));
}
