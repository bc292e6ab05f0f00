#pragma once

#include "vesk_gui_widgets_export.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// One form row for a path: a caption, the path field and a browse button. A sound chooser
// also gets a play button, enabled while the chosen sound exists; relative sound paths are
// taken within the current sound theme.
class VESK_GUI_WIDGETS_EXPORT VeskFileChoose : public QWidget
{
    Q_OBJECT

public:
    enum Type { File = 0, Directory = 1, Sound = 2 };

    explicit VeskFileChoose(Type kind);
    VeskFileChoose(Type kind, QString caption, QString path);
    ~VeskFileChoose() override;

    // Puts the path into the path field, as if typed.
    void setFile(const QString &path);
    QString getChoosenFile() const;
    // Changes the caption shown; the browse dialog keeps the title given to the constructor.
    void setLabel(const QString &text);
    QString getLabel() const;
    Type getType() const;

public slots:
    // Opens the browse dialog.
    void clicked();
    void textChanged(const QString &text);
    // Plays the chosen sound; nothing for other kinds or an empty path.
    void playFile();

signals:
    void currentFileChanged(const QString &path);

private:
    void build();
    // A sound path as the player needs it: absolute, or inside the current sound theme.
    QString fullSoundPath() const;
    static QString soundThemeDir();

    QLineEdit *m_pathEdit = nullptr;
    QLabel *m_captionLabel = nullptr;
    QToolButton *m_browseButton = nullptr;
    Type m_type;
    QString m_caption;
    QString m_currentPath;
    QToolButton *m_playButton = nullptr;
};
