#pragma once

// The widget attributes a plug-in window can be told to change.
class VeskGuiWidgetAttribute
{
public:
    enum Type {
        // With an empty widget name: the window.
        Show = 0,
        Enabled = 1,
        Icon = 2,
        // List items, tree header labels and rows, a file chooser's file and label.
        Content = 3,
        Maximum = 4,
        Checked = 5,
        ItemCheckState = 6,
        Minimum = 7,
        Focus = 8,
        // With an empty widget name: of the whole window.
        StyleSheet = 9
    };
};
