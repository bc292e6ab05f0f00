#pragma once

#include "vesk_gui_chat_window_export.h"

// One one-to-one chat window. For now it only names the kinds of chat line that every
// producer of lines shares with the renderer.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatWindow
{
public:
    // Bit flags, passed as int. The value 8 has no name: it only occurs with
    // HistoryMessage, for archived entries of one kind, and no chat style renders it.
    enum TextStyle {
        BuddyMessage = 1,
        MyMessage = 2,
        InfoMessage = 4,
        HistoryMessage = 0x10,
        HistoryBorder = 0x20,
        PubdirInfo = 0x40
    };
};
