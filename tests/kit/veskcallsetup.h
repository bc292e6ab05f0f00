#pragma once

#include <QString>
#include <QWidget>

class Veskd;
class VeskBuddy;
class VeskNatTestServer;
class VeskPlugin;

// What a video or voice chat between two accounts of veskd needs, for the chat plug-in's
// tests and the client's whole sessions alike.

// The P2P core's NAT discovery asks the kit's test servers (global settings of the profile).
void vesk_useNatTestServer(const VeskNatTestServer &nat);
// The two accounts (full ids) have each other in their rosters and answer version queries
// with these versions (0: unanswered).
void vesk_makeCallPartners(Veskd &server, const QString &first, int firstVersion, const QString &second,
                           int secondVersion);
// Runs the chat plug-in's service ("video" or "voip") for the contact, as its menu entry does.
void vesk_runChatService(VeskPlugin *chat, const char *service, const VeskBuddy &contact);

// The shown chat window whose peer has that bare id; null when none.
QWidget *vesk_chatWindow(const QString &peer);
// A part of a chat window by its name without the window's prefix; null when none.
QWidget *vesk_chatWindowPart(QWidget *window, const char *name);
template<typename Widget> Widget *vesk_chatWindowPart(QWidget *window, const char *name)
{
    return qobject_cast<Widget *>(vesk_chatWindowPart(window, name));
}
// The window's status line; empty without a window.
QString vesk_chatStatus(QWidget *window);
void vesk_pressInChatWindow(QWidget *window, const char *button);
