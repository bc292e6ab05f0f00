#pragma once

#include "vesk_gui_context_menu_export.h"

#include "veskaction.h"

// A line between groups of menu entries; it has no label and runs nothing.
class VESK_GUI_CONTEXT_MENU_EXPORT VeskActionSeparator : public VeskAction
{
public:
    VeskActionSeparator();
    VeskActionSeparator(const VeskActionSeparator &other) = default;
    VeskActionSeparator &operator=(const VeskActionSeparator &other) = default;
    ~VeskActionSeparator() override;
};
