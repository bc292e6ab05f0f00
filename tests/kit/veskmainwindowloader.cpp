/*
 * Loads the main window from the form resource with a loader whose only plug-in path is the
 * program folder, so the program's own widget plug-ins build its widgets; a top widget that is not
 * the window is deleted and null returned.
 */
#include "veskmainwindowloader.h"

#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainwindowprivate.h"

#include <QFile>
#include <QUiLoader>

VeskMainWindowPrivate *loadMainWindow(VeskGuiFixture &world)
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QStringLiteral(VESK_PROGRAM_DIR));
    QFile form(QStringLiteral(":/windows/ui/MainWindow.ui"));
    if (!form.open(QIODevice::ReadOnly))
        return nullptr;
    QWidget *top = loader.load(&form);
    auto *window = qobject_cast<VeskMainWindowPrivate *>(top);
    if (!window) {
        delete top;
        return nullptr;
    }
    window->initWindow();
    world.plugin->helper->setMainWindow(window);
    return window;
}
