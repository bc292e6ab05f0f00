#pragma once

#include "vesk_gui_plugin_export.h"

#include "veskbuddy.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;

// Gives several contacts the same tags, typed separated by commas. Shows itself on
// construction, is not modal and deletes itself when closed; only its button writes to
// the roster.
class VESK_GUI_PLUGIN_EXPORT VeskChangeTagsWindow : public QDialog
{
    Q_OBJECT

public:
    VeskChangeTagsWindow(const QList<VeskBuddy> &buddies, QWidget *parent = nullptr);
    ~VeskChangeTagsWindow() override;

    // The tags of the edit's text: blanks anywhere are dropped, and the pieces between
    // commas kept, empty ones too, as the contact dialog stores them.
    static QStringList tagsFromText(const QString &text);

private slots:
    void clicked();

private:
    QLineEdit *m_tags;
    QList<VeskBuddy> m_buddies;
};
