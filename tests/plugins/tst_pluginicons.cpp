/*
 * Opens every plug-in library in the plug-ins folder with dlopen and, when its API version
 * matches, takes its plug-in object. It then loads each icon path that object names at sizes 0 to
 * 2 as an image. A library that gives no plug-in fails the test. Paths that do not load are
 * collected and reported together. The total number of named icons must reach at least the number
 * of libraries.
 */
#include "vesktest.h"

#include "veskplugin.h"
#include "veskstandardpluginloader.h"

#include <QDir>
#include <QImage>

#include <dlfcn.h>

// The icons a plug-in names are its library's resources: the add-account menu, the protocol
// lists and the plug-in list show them while the library is loaded.
class TestPluginIcons : public QObject
{
    Q_OBJECT

private slots:
    void everyNamedIconLoads();
};

void TestPluginIcons::everyNamedIconLoads()
{
    const QDir folder(QStringLiteral(VESK_PLUGINS_FOLDER));
    const QStringList libraries = folder.entryList({QStringLiteral("*.jvx")}, QDir::Files);
    QVERIFY(libraries.size() >= 14);
    QStringList broken;
    int named = 0;
    for (const QString &library : libraries) {
        void *handle = dlopen(QFile::encodeName(folder.filePath(library)).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        const auto version = reinterpret_cast<int (*)()>(dlsym(handle, "get_api_version"));
        const auto pluginHandle = reinterpret_cast<VeskPlugin *(*)()>(dlsym(handle, "get_plugin_handle"));
        // The plug-in handle is called only when the version function exists and returns the
        // loader's API version; otherwise plugin stays null.
        VeskPlugin *plugin = version && version() == VeskStandardPluginLoader::apiVersion && pluginHandle
            ? pluginHandle()
            : nullptr;
        // A null plugin skips the loop, so only the QVERIFY2 below reports that library.
        for (int size = 0; plugin && size < 3; ++size) {
            const QString path = plugin->icon(size);
            named += !path.isEmpty();
            // The path is read while the library is still open, because dlclose comes after this
            // loop.
            if (!path.isEmpty() && QImage(path).isNull())
                broken << library + QStringLiteral(": ") + path;
        }
        // The handle is closed before QVERIFY2, which leaves the function on failure, so a failing
        // library is not left open.
        dlclose(handle);
        QVERIFY2(plugin, qPrintable(library));
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String(", "))));
    QVERIFY(named >= libraries.size());
}

VESK_TEST_MAIN(TestPluginIcons)
#include "tst_pluginicons.moc"
