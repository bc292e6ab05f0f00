/*
 * Runs the updater in two stages. Started without "-u", it copies its own executable into the work
 * folder and launches that copy with "-u", "-q" if given, and "-root" pointing at the original
 * program's folder. Started with "-u", it undoes any interrupted run, checks for updates and opens
 * the first window, then runs the event loop. Exceptions from the update mode are turned into an
 * exit code of 1.
 */
#include "veskupdatermain.h"

#include "veskupdaterdialogs.h"
#include "veskupdaterengine.h"
#include "veskupdatermodals.h"
#include "veskupdaterworkfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTranslator>

#include <exception>

namespace {

QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

QString updateTitle()
{
    return tr("Update", "program update");
}

int copyStage(bool quiet)
{
    // Only the program itself: the libraries it needs are the system's.
    const QString source = QCoreApplication::applicationFilePath();
    const QString target = VeskUpdaterWorkFolder::path() + QFileInfo(source).fileName();
    QFile file(source);
    // If the first copy fails, an existing target is removed and the copy is tried again.
    // unsetError makes the error text describe the second attempt.
    if (!file.copy(target)) {
        QFile::remove(target);
        file.unsetError();
        if (!file.copy(target)) {
            VeskUpdaterModals::show(QMessageBox::Critical, updateTitle(),
                                    tr("Copy error: %1 (%2)", "program update").arg(file.errorString(), source));
            return 1;
        }
    }
    QStringList arguments {QStringLiteral("-u")};
    if (quiet)
        arguments << QStringLiteral("-q");
    // The copy then knows the original program's folder, which the engine reads through root().
    arguments << QStringLiteral("-root") << QCoreApplication::applicationDirPath();
    if (!QProcess::startDetached(target, arguments)) {
        VeskUpdaterModals::show(QMessageBox::Critical, updateTitle(), tr("Cannot run update!", "nc"));
        return 1;
    }
    return 0;
}

int updateMode(const QStringList &arguments, const VeskUpdaterConfig &config, bool quiet)
{
    VeskUpdaterEngine engine(config, arguments);
    // An interrupted earlier run is undone before any new check.
    if (!engine.rollbackInterruptedRun()) {
        VeskUpdaterModals::show(QMessageBox::Critical, updateTitle(),
                                tr("An error occured while rolling back update progress. Software may not work "
                                   "properly. Try reinstalling whole application",
                                   "nc"));
        return 1;
    }
    // A failed check exits with 0, because its message has already been shown.
    if (!engine.checkUpdates())
        return 0;
    if (engine.updates().isEmpty()) {
        if (!quiet)
            VeskUpdaterModals::show(QMessageBox::Information, updateTitle(), tr("No updates available.", "nc"));
        return 0;
    }
    // Quiet mode skips the changelog and goes straight to the download window. Each controller
    // deletes itself when its form goes away.
    if (quiet)
        new VeskDownloadDialog(&engine);
    else
        new VeskChangelogDialog(&engine);
    return QApplication::exec();
}

} // namespace

int updaterRun(const QStringList &arguments, const VeskUpdaterConfig &config)
{
    bool quiet = false;
    bool update = false;
    // The loop starts at 1, which skips the program path.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-q"))
            quiet = true;
        else if (arguments.at(i) == QLatin1String("-u"))
            update = true;
    }
    QString unsafe;
    // Both stages use the work folder, so it must be prepared first.
    if (!VeskUpdaterWorkFolder::prepare(&unsafe)) {
        VeskUpdaterModals::show(QMessageBox::Critical, updateTitle(), unsafe);
        return 1;
    }
    if (!update)
        return copyStage(quiet);
    try {
        return updateMode(arguments, config, quiet);
    } catch (const std::exception &e) {
        VeskUpdaterModals::show(QMessageBox::Critical, updateTitle(), QString::fromLatin1(e.what()));
        return 1;
    } catch (...) {
        return 1;
    }
}

int updaterMain(int argc, char *argv[], const VeskUpdaterConfig &config)
{
    QApplication app(argc, argv);
    QTranslator translator;
    // The catalogue is optional; without it, the untranslated texts are shown.
    if (translator.load(QStringLiteral(":/common/languages/vesk_pl_PL.qm")))
        app.installTranslator(&translator);
    return updaterRun(app.arguments(), config);
}
