/*
 * Wraps a menu pointer and a position in an event of the fixed custom type.
 */
#include "veskcontextmenuevent.h"

VeskContextMenuEvent::VeskContextMenuEvent(VeskContextMenu *menu, int x, int y)
    : QEvent(EventType)
    , m_menu(menu)
    , m_x(x)
    , m_y(y)
{ }
