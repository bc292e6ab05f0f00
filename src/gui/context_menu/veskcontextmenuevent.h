#pragma once

#include "vesk_gui_context_menu_export.h"

#include <QEvent>

class VeskContextMenu;

// Carries a menu model to the widget that shows it. Always sent synchronously; the event
// does not own the menu, the receiver does once it has it.
class VESK_GUI_CONTEXT_MENU_EXPORT VeskContextMenuEvent : public QEvent
{
public:
    static const QEvent::Type EventType = QEvent::Type(1217);

    VeskContextMenuEvent(VeskContextMenu *menu, int x, int y);
    VeskContextMenuEvent(const VeskContextMenuEvent &other) = default;
    VeskContextMenuEvent &operator=(const VeskContextMenuEvent &other) = default;

    VeskContextMenu *getMenu() const { return m_menu; }
    // The screen position, or -1 each where the shower chooses.
    int getX() const { return m_x; }
    int getY() const { return m_y; }

private:
    VeskContextMenu *m_menu;
    int m_x;
    int m_y;
};
