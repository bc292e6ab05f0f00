#pragma once

#include "vesk_gui_editor_export.h"

#include <QImage>
#include <QWidget>

class QAction;
class QActionGroup;
class VeskAction;
class VeskContextMenu;
class VeskEditorCanvas;
class VeskPluginAction;

// A small window for working on a picture before it goes anywhere: crop, pen and text tools
// with undo, the entries of a menu and a Properties entry. Choosing an entry runs its action
// with a Pointer to a new QImage of the picture as it is now, followed by the entry's
// arguments (the menu's when the entry has none); Properties runs its action with that
// Pointer alone. The receiver owns the new picture. The window owns the picture, the menu
// and the properties action it was given, and deletes itself when closed.
class VESK_GUI_EDITOR_EXPORT VeskEditorGui : public QWidget
{
    Q_OBJECT

public:
    // Takes over all three; any may be null.
    VeskEditorGui(QImage *image, VeskContextMenu *menu, VeskPluginAction *properties);
    ~VeskEditorGui() override;

    // The picture with the edits so far.
    QImage image() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Entries run from the event loop, never inside the click that chose them: what they call
    // may close this window.
    void runLater(VeskAction *entry);
    void run(VeskAction *entry);
    void runProperties();
    void addEntries(VeskContextMenu *menu, QWidget *into);

    VeskEditorCanvas *m_canvas = nullptr;
    VeskContextMenu *m_menu = nullptr;
    VeskPluginAction *m_properties = nullptr;
    QActionGroup *m_tools = nullptr;
    // Entries chosen before the window closed do not run after.
    bool m_closed = false;
};
