#include "vesklanguage.h"

#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>

namespace {

// Qt keeps every installation, so a repeated call would list the translator twice.
void install(QTranslator *catalogue)
{
    QCoreApplication::removeTranslator(catalogue);
    QCoreApplication::installTranslator(catalogue);
}

} // namespace

QTranslator VeskLanguage::translator;
QTranslator VeskLanguage::qtTranslator;

void VeskLanguage::loadLanguage()
{
    const QString code = QStringLiteral("pl_PL");
    const QString applicationDir = VeskSettingsManager::getInstance()->getApplicationDir();

    QString catalogue = applicationDir + QStringLiteral("languages/vesk_") + code + QStringLiteral(".qm");
    if (!QFile::exists(catalogue))
        catalogue = QStringLiteral(":/common/languages/vesk_") + code + QStringLiteral(".qm");
    if (translator.load(catalogue)) {
        install(&translator);
        // Dates, month and day names and numbers in the windows read in the same language.
        QLocale::setDefault(QLocale(code));
    }

    const QStringList qtFolders {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                                 applicationDir + QStringLiteral("/languages"), QStringLiteral(":/common/languages/")};
    for (const QString &folder : qtFolders) {
        const QString qtCatalogue = folder + QStringLiteral("/qt_") + code + QStringLiteral(".qm");
        if (QFile::exists(qtCatalogue)) {
            qtTranslator.load(qtCatalogue);
            install(&qtTranslator);
            return;
        }
    }
}
