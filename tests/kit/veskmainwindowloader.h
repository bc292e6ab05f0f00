#pragma once

class VeskGuiFixture;
class VeskMainWindowPrivate;

// The main window as the program makes it: the theme's form loaded by a form loader whose
// plug-in path is the program folder, wired by initWindow and handed to the GUI plug-in.
// Null when the form does not give the window; the caller deletes it.
VeskMainWindowPrivate *loadMainWindow(VeskGuiFixture &world);
