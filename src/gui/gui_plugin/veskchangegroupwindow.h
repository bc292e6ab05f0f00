#pragma once

#include "vesk_gui_plugin_export.h"

#include "veskbuddy.h"

#include <QDialog>
#include <QList>

class QComboBox;

// Moves several roster entries to one group, chosen from the roster's groups or typed.
// Shows itself on construction, is not modal and deletes itself when closed; only its
// button writes to the roster.
class VESK_GUI_PLUGIN_EXPORT VeskChangeGroupWindow : public QDialog
{
    Q_OBJECT

public:
    VeskChangeGroupWindow(const QList<VeskBuddy> &buddies, QWidget *parent = nullptr);
    ~VeskChangeGroupWindow() override;

private slots:
    void clicked();

private:
    QComboBox *m_groups;
    QList<VeskBuddy> m_buddies;
};
