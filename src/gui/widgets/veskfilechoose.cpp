/*
 * Shows a path chooser row and keeps m_currentPath equal to the path field. Every change of the
 * field's text goes through textChanged, whether typed, set by setFile or picked in the browse
 * dialog. textChanged stores the path, re-checks a sound chooser's play button and emits
 * currentFileChanged. The browse dialog runs through VeskModalRunner and starts at the current
 * path. For sounds, a relative path is joined to the sound theme's directory, both for the
 * dialog's start and for playing.
 */
#include "veskfilechoose.h"

#include "veskaudio.h"
#include "veskmodalrunner.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

VeskFileChoose::VeskFileChoose(Type kind)
    : m_type(kind)
{
    build();
}

VeskFileChoose::VeskFileChoose(Type kind, QString caption, QString path)
    : m_type(kind)
    , m_caption(caption)
    , m_currentPath(path)
{
    build();
    setFile(path);
    // The caption is also the browse dialog's title; the one-argument constructor leaves both
    // empty.
    setLabel(caption);
}

VeskFileChoose::~VeskFileChoose() = default;

void VeskFileChoose::build()
{
    m_browseButton = new QToolButton(this);
    switch (m_type) {
    case File:
        m_browseButton->setText(QCoreApplication::translate("translation", "Choose file", "file choose button"));
        break;
    case Directory:
        m_browseButton->setText(
            QCoreApplication::translate("translation", "Choose directory", "directory choose button"));
        break;
    case Sound:
        m_browseButton->setText(QCoreApplication::translate("translation", "Choose sound", "sound choose button"));
        break;
    }

    m_captionLabel = new QLabel(this);
    m_pathEdit = new QLineEdit(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    if (m_type == Sound) {
        m_playButton = new QToolButton(this);
        m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        m_playButton->setShortcut(QKeySequence(tr("Ctrl+P")));
        // Stays disabled until textChanged finds the sound file.
        m_playButton->setEnabled(false);
        connect(m_playButton, &QToolButton::clicked, this, &VeskFileChoose::playFile);
        row->addWidget(m_playButton);
    }
    row->addWidget(m_captionLabel);
    row->addWidget(m_pathEdit);
    row->addWidget(m_browseButton);

    // The field's signal is connected before the initial text is set, so a non-empty starting path
    // already goes through textChanged and can enable the play button.
    connect(m_browseButton, &QToolButton::clicked, this, &VeskFileChoose::clicked);
    connect(m_pathEdit, &QLineEdit::textChanged, this, &VeskFileChoose::textChanged);
    m_pathEdit->setText(m_currentPath);
}

void VeskFileChoose::setFile(const QString &path)
{
    m_pathEdit->setText(path);
}

QString VeskFileChoose::getChoosenFile() const
{
    return m_currentPath;
}

void VeskFileChoose::setLabel(const QString &text)
{
    m_captionLabel->setText(text);
}

QString VeskFileChoose::getLabel() const
{
    return m_caption;
}

VeskFileChoose::Type VeskFileChoose::getType() const
{
    return m_type;
}

QString VeskFileChoose::soundThemeDir()
{
    return VeskSettingsManager::getInstance()->getCurrentSoundThemeDir();
}

QString VeskFileChoose::fullSoundPath() const
{
    if (QDir::isAbsolutePath(m_currentPath))
        return m_currentPath;
    // Joined as they are, with no separator added: theme directory "/s/" and "beep.wav" give
    // "/s/beep.wav".
    return soundThemeDir() + m_currentPath;
}

void VeskFileChoose::textChanged(const QString &text)
{
    m_currentPath = text;
    // The empty test comes first because an empty relative path would give the theme directory
    // itself, which exists.
    if (m_type == Sound)
        m_playButton->setEnabled(!m_currentPath.isEmpty() && QFile::exists(fullSoundPath()));
    emit currentFileChanged(m_currentPath);
}

void VeskFileChoose::clicked()
{
    QString start = m_currentPath;
    if (m_type == Sound) {
        const QString themeDir = soundThemeDir();
        // A theme inside Qt's resources, starting ":/", is not joined, so the dialog then opens on
        // the relative path unchanged.
        if (QDir::isRelativePath(m_currentPath) && !themeDir.startsWith(QLatin1String(":/")))
            start = themeDir + m_currentPath;
    }
    const QFileDialog::FileMode mode = m_type == Directory ? QFileDialog::Directory : QFileDialog::ExistingFile;
    // A cancelled dialog returns no paths, so value(0) is empty and the field is left as it was.
    const QString chosen =
        VeskModalRunner::runFileDialog(this, mode, QFileDialog::AcceptOpen, m_caption, start).value(0);
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen);
}

void VeskFileChoose::playFile()
{
    if (m_type != Sound || m_currentPath.isEmpty())
        return;
    VeskAudio::getInstance()->playFile(fullSoundPath());
}
