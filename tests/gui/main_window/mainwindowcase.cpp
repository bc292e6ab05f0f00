/*
 * Brackets one main-window test case: begin runs from init, end from cleanup, and the window is
 * passed by reference so it is deleted and nulled.
 */
#include "mainwindowcase.h"

#include "veskguifixture.h"
#include "veskmainwindowprivate.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskscriptedmodals.h"
#include "vesktimescale.h"

void beginMainWindowCase(std::unique_ptr<VeskGuiFixture> &world, std::unique_ptr<VeskScriptedModals> &modals)
{
    VeskTimeScale::setFactor(0.1);
    world = std::make_unique<VeskGuiFixture>();
    modals = std::make_unique<VeskScriptedModals>();
}

void endMainWindowCase(VeskMainWindowPrivate *&window, std::unique_ptr<VeskGuiFixture> &world,
                       std::unique_ptr<VeskScriptedModals> &modals)
{
    delete window;
    window = nullptr;
    VeskGuiFixture::closeTransientWindows();
    modals.reset();
    world.reset();
    // Makes sure the private instance exists before its quitting flag, which a confirmed quit
    // sets, is cleared for the next case.
    VeskPluginManager::getInstance();
    VeskPluginManagerPrivate::instance->quitting = false;
    VeskTimeScale::setFactor(1);
}
