#pragma once

#include <QString>

class QWidget;
class VeskScriptedModals;

// Pieces of the programs that take the client through a session for a test.

// One line of the output the test reads, written at once: the program may die after it.
void vesk_hostSay(const QString &line);
// Paints every shown window now, as the screen would ask.
void vesk_hostPaintShown();
// Closes every shown window but the main one (the first-run assistant of a profile without
// accounts) and shows the main window.
void vesk_hostShowMainWindowAlone(QWidget *main);
// Once the loop runs again, quits from the main window's menu and answers its question Yes.
void vesk_hostQuitFromMainWindow(QWidget *main, VeskScriptedModals &modals);
