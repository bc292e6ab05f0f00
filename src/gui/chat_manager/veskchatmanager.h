#pragma once

#include "vesk_gui_chat_manager_export.h"

#include <QList>

class VeskBuddy;
class VeskChatManagerPrivate;
class VeskChatWindow;

// The one registry of the profile's one-to-one chat windows: at most one window per buddy,
// created, re-keyed and deleted only here. The main window deletes the manager when it goes.
class VESK_GUI_CHAT_MANAGER_EXPORT VeskChatManager
{
    friend class VeskChatManagerPrivate;
    friend class VeskMainWindow;
    friend class VeskMainWindowPrivate;
    friend class VeskChatManagerTestAccess;
    // The test kit's world of the GUI plug-in, which stands in for the main window.
    friend class VeskGuiFixture;

public:
    static VeskChatManager *getInstance();

    // The buddy's window, made when there is none; null for anything but a roster or a
    // temporary contact. The window is not shown.
    VeskChatWindow *createChatWindow(const VeskBuddy &buddy);
    // The registered window of the buddy, or null; makes nothing.
    VeskChatWindow *getChatWindow(const VeskBuddy &buddy);
    // Unregisters and deletes the window; a window not registered here is left alone.
    void removeChatWindow(VeskChatWindow *window);
    QList<VeskChatWindow *> getExistingChatWindows();

    static VeskChatManager *instance;

    VeskChatManager(const VeskChatManager &) = delete;
    VeskChatManager &operator=(const VeskChatManager &) = delete;

private:
    VeskChatManager();
    ~VeskChatManager();

    VeskChatManagerPrivate *d;
};
