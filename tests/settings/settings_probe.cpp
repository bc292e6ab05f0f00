// Prints the folders the settings manager finds for the arguments and the environment it
// is started with, one "name=value" line each. The data-root test runs it as a child.
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    QTextStream out(stdout);
    out << "data=" << settings->getVeskDataDir() << '\n'
        << "cache=" << settings->getCacheDir() << '\n'
        << "profiles=" << settings->getProfilesDir() << '\n'
        << "plugins=" << settings->getPluginsDir() << '\n'
        << "themes=" << settings->getThemesDir() << '\n'
        << "application=" << settings->getApplicationDir() << '\n';
    out.flush();
    delete settings;
    return 0;
}
