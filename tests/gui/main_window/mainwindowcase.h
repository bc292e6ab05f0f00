#pragma once

#include <memory>

class VeskGuiFixture;
class VeskMainWindowPrivate;
class VeskScriptedModals;

// What every main-window test does around each case: a fast clock, a fresh GUI world and
// scripted modals first; at the end the window goes before the world it lives in, and the
// plug-in manager is left ready for the next case.
void beginMainWindowCase(std::unique_ptr<VeskGuiFixture> &world, std::unique_ptr<VeskScriptedModals> &modals);
void endMainWindowCase(VeskMainWindowPrivate *&window, std::unique_ptr<VeskGuiFixture> &world,
                       std::unique_ptr<VeskScriptedModals> &modals);
