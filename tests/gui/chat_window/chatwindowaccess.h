#pragma once

#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskstyledchat.h"

// The renderer's page variables, read through member pointers its subclass may name.
struct RendererState : VeskStyledChat
{
    static QString ownName(const VeskStyledChat *chat) { return chat->*(&RendererState::myName); }
    static int limit(const VeskStyledChat *chat) { return chat->*(&RendererState::messageLimit); }
    static bool emoticonsShown(const VeskStyledChat *chat) { return chat->*(&RendererState::showEmoticons); }
};
