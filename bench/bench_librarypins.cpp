// The inline-picture plug-in pins its library for each message it holds back and delivers,
// and for each video link it shows; the pin goes when the event loop runs again. 10,000 such
// pins with 200 widgets open (a window and 199 labels) and the application's hook before a
// library's release in place (every widget style forgets the item it laid out last, found
// through every widget), against the same pins without the hook. The plug-in stays loaded
// throughout, so no pin's release unloads its library. Times are the main thread's processor
// time; rounds of each kind alternate, which goes first changing every pair, after one pair
// out of the count; the figure is the median of the per-pair ratios. Target: at most 1.2 x.
//
// bench_librarypins (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskguiutils.h"
#include "vesklibrarypin.h"
#include "veskplugindata.h"
#include "veskpluginlibrary.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

const int heldMessages = benchSize<int>(10000, 100);
const int openWidgets = 200;
const int rounds = benchSize<int>(11, 1);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeskProfileFixture profile;
    // The standard loader scans the program's plug-ins folder, which lies beside this
    // program: it may have found and loaded the plug-in itself.
    VeskPluginLibrary library(QStringLiteral(VESK_SHOW_IMAGE_PLUGIN));
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    _VeskPluginData *record =
        VeskPluginManager::getInstance()->getPluginInfoById(QStringLiteral("VeskPluginLoader.ShowImage"));
    if (record && !record->loaded)
        manager->pluginLoad(record);
    else if (!record && library.load())
        record = library.record();
    VeskPlugin *plugin = record && record->loaded ? manager->loadedPlugins.value(record) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "the inline-picture plug-in did not load: %s\n", VESK_SHOW_IMAGE_PLUGIN);
        return 1;
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (int i = 1; i < openWidgets; ++i)
        layout->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
    window.show();
    QCoreApplication::processEvents();
    const int widgets = QApplication::allWidgets().size();

    // Each held message pins the library where the plug-in delivers it.
    const auto holdAndDeliver = [&] {
        for (int i = 0; i < heldMessages; ++i)
            VeskLibraryPin::holdUntilIdle(plugin);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto timed = [&](void (*hook)()) {
        VeskPluginLoader::beforeLibraryRelease = hook;
        const double time = threadSeconds(holdAndDeliver);
        VeskPluginLoader::beforeLibraryRelease = nullptr;
        return time;
    };
    std::vector<double> ratios, baselines, hooked;
    for (int round = -1; round < rounds; ++round) {
        double without, with;
        if (round % 2 == 0) {
            without = timed(nullptr);
            with = timed(VeskGuiUtils::dropStyleCaches);
        } else {
            with = timed(VeskGuiUtils::dropStyleCaches);
            without = timed(nullptr);
        }
        if (round < 0)
            continue;
        ratios.push_back(with / without);
        baselines.push_back(without);
        hooked.push_back(with);
    }
    manager->pluginUnload(record, true);

    std::printf("%d held messages, %d widgets open\n", heldMessages, widgets);
    std::printf("%-44s %10s\n", "figure", "value");
    std::printf("%-44s %10.2f\n", "pins without the hook, ms", median(baselines) * 1e3);
    std::printf("%-44s %10.2f\n", "pins with the application's hook, ms", median(hooked) * 1e3);
    const double ratio = median(ratios);
    std::printf("%-44s %10.3f  (target <= 1.2) %s\n", "with the hook / without", ratio, ratio <= 1.2 ? "ok" : "OVER");
    return benchVerdict(ratio <= 1.2);
}
