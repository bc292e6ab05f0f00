/*
 * Holds the uploader's entry point and its process-wide values. faultCourierMain takes the dump
 * name from argv[1] and checks that the file it names in the temporary folder is a regular file
 * owned by this user and at most veskMaxReportFile bytes. It then fills the values: the config,
 * the dump name, the data folder and the default profile's settings folder. Last it starts a
 * QApplication with the Polish translation and the intro window. uploadDump, called from the
 * sending window, posts the dump and the filtered globals file to the configured server.
 */
#include "veskfaultcourier.h"

#include "veskdumpdialogs.h"
#include "veskglobalsfilter.h"
#include "veskmultipartpost.h"
#include "veskprofilename.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

#include <exception>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's application-data folder: $APPDATA when set, else the desktop's data folder;
// never the working folder.
QString applicationDataFolder()
{
    QString folder = qEnvironmentVariable("APPDATA");
    if (folder.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // One trailing separator is dropped unless it is the whole value, so a root of "/" stays "/".
    if (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    return QDir::fromNativeSeparators(folder);
}

bool isUsableDump(const QString &path)
{
    struct stat info;
    // lstat does not follow links, so a symlink named like the dump fails S_ISREG.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::getuid() && info.st_size <= veskMaxReportFile;
}

} // namespace

VeskFaultCourierValues &VeskFaultCourier::values()
{
    // A function-local static, created on the first call and shared by every window.
    static VeskFaultCourierValues values;
    return values;
}

bool VeskFaultCourier::isValidDumpName(const QString &name)
{
    // \A and \z anchor the whole name: "core.1" passes, "a/b" fails on the class, and "a..b" fails
    // on the extra check.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._-]{1,64}\\z"));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QString VeskFaultCourier::dumpPath(const QString &name)
{
    // No check happens here; callers pass names already accepted by isValidDumpName.
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".dmp");
}

bool uploadDump(const QString &comment)
{
    const VeskFaultCourierValues &values = VeskFaultCourier::values();
    // The user id stays out: the intro window promises an anonymous report.
    const VeskMultipartParameters parameters {{QStringLiteral("os"), QStringLiteral("Linux")},
                                              {QStringLiteral("veskid"), QStringLiteral(": ") + comment},
                                              {QStringLiteral("version"), QStringLiteral("7120")}};
    const QString logPath =
        values.settingsFolder.isEmpty() ? QString() : values.settingsFolder + QStringLiteral("/globals");
    // The home folder in the local 8-bit encoding, which the filter replaces with "~" in values.
    const QByteArray home = QFile::encodeName(QDir::homePath());
    return sendMultipartPost(values.config.serverUrl, parameters, VeskFaultCourier::dumpPath(values.dumpName),
                             QStringLiteral("dump"), logPath, QStringLiteral("dump_log"), nullptr, nullptr,
                             [home](const QByteArray &ini) { return vesk_filterGlobals(ini, home); });
}

int faultCourierMain(int argc, char *argv[], const VeskFaultCourierConfig &config)
{
    // Without an argument there is no dump to send.
    if (argc < 2)
        return -1;
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (!VeskFaultCourier::isValidDumpName(name) || !isUsableDump(VeskFaultCourier::dumpPath(name)))
        return -1;

    VeskFaultCourierValues &values = VeskFaultCourier::values();
    values.config = config;
    values.dumpName = name;
    const QString appData = applicationDataFolder();
    values.dataFolder = appData.isEmpty() ? QString() : appData + QStringLiteral("/VeskNet/");
    if (!values.dataFolder.isEmpty()) {
        const QString profilesFolder = values.dataFolder + QStringLiteral("vesk_profiles/");
        // A missing file or key gives an empty profile name.
        const QString profile = QSettings(profilesFolder + QStringLiteral("profiles.ini"), QSettings::IniFormat)
                                    .value(QStringLiteral("default"))
                                    .toString();
        if (vesk_isValidProfileName(profile))
            values.settingsFolder = profilesFolder + profile + QStringLiteral("/settings");
    }

    try {
        // Created only after the values are set, so every window reads them complete.
        QApplication app(argc, argv);
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        QTranslator translator;
        const QString own = QCoreApplication::applicationDirPath() + QStringLiteral("/languages/vesk_pl_PL.qm");
        // A copy beside the program wins over the embedded one; if neither loads, the text stays
        // untranslated.
        if (translator.load(QFile::exists(own) ? own : QStringLiteral(":/common/languages/vesk_pl_PL.qm")))
            app.installTranslator(&translator);
        // Not deleted here; it goes with its window when that window closes.
        new VeskDumpInfo;
        return QApplication::exec();
    } catch (...) {
        // Nothing leaves the machine unless the user pressed Send.
        return 1;
    }
}
