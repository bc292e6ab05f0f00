/*
 * Wraps a Hunspell dictionary as the spell checker plug-in. load() looks for pl_PL.aff and
 * pl_PL.dic in the application folder first, then in the system folder (the default or the one set
 * by setSystemDictionaryDir). When it finds both, it builds the Hunspell object and a text codec
 * for the dictionary's own encoding. check() and suggest() encode each word with that codec before
 * asking Hunspell, and suggestions are decoded back. unload() drops the dictionary, the codec and
 * the converter state together, and while no dictionary is held no word is marked and none gets
 * suggestions.
 */
#include "veskhunspellcheckerplugin.h"

#include "vesksettingsmanager.h"

#include <hunspell/hunspell.hxx>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// Ends with "/" as systemDictionaryDir() promises, because load() appends the file names straight
// onto it.
const char *const defaultSystemDir = "/usr/share/hunspell/";
// Used only after main(); no static initialiser reads it.
QString systemDirOverride;  // clazy:exclude=non-pod-global-static

QString translated(const char *source, const char *comment)
{
    return QCoreApplication::translate("translation", source, comment);
}

// A folder, or a file that cannot be read, counts as absent, so load() moves on to the next
// folder.
bool isReadableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

VeskHunSpellCheckerPlugin::VeskHunSpellCheckerPlugin() = default;

VeskHunSpellCheckerPlugin::~VeskHunSpellCheckerPlugin() = default;

QString VeskHunSpellCheckerPlugin::name() const
{
    return QStringLiteral("HunSpellChecker");
}

QString VeskHunSpellCheckerPlugin::friendlyName() const
{
    return translated("Hunspell checker", "friendly plugin name");
}

QString VeskHunSpellCheckerPlugin::icon(int size) const
{
    Q_UNUSED(size)
    return QStringLiteral(":/checker_icon.png");
}

QString VeskHunSpellCheckerPlugin::author() const
{
    return QStringLiteral("VeskTeam");
}

QString VeskHunSpellCheckerPlugin::description() const
{
    return translated("Hunspell spell checker.", "plugin description");
}

int VeskHunSpellCheckerPlugin::version() const
{
    return 1;
}

QString VeskHunSpellCheckerPlugin::web() const
{
    return QStringLiteral("https://www.vesk.example");
}

QString VeskHunSpellCheckerPlugin::email() const
{
    return QStringLiteral("support@vesk.example");
}

QList<VeskService> VeskHunSpellCheckerPlugin::getProvidedServices() const
{
    // The service only marks the plug-in as a spell checker: nothing performs it.
    return {VeskService(QStringLiteral("spell"), translated("spell", "service name"), QString(), QString(),
                        VeskPluginAction())};
}

QString VeskHunSpellCheckerPlugin::systemDictionaryDir()
{
    // An empty override means none was set or it was cleared, so the default folder applies.
    return systemDirOverride.isEmpty() ? QString::fromLatin1(defaultSystemDir) : systemDirOverride;
}

void VeskHunSpellCheckerPlugin::setSystemDictionaryDir(const QString &folder)
{
    // Adds the slash that load() needs when it joins folder and file name: "/tmp/dicts" becomes
    // "/tmp/dicts/", while "/tmp/dicts/" and "" are kept as given.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        systemDirOverride = folder;
    else
        systemDirOverride = folder + QLatin1Char('/');
}

bool VeskHunSpellCheckerPlugin::load()
{
    // Every load starts from nothing, so a dictionary from an earlier load never survives a search
    // that finds none.
    unload();
    // The application folder comes first; the first folder holding both files wins and later ones
    // are not looked at.
    const QStringList folders {VeskSettingsManager::getInstance()->getApplicationDir(), systemDictionaryDir()};
    for (const QString &folder : folders) {
        const QString affix = folder + QStringLiteral("pl_PL.aff");
        const QString words = folder + QStringLiteral("pl_PL.dic");
        // Both files must be readable; a folder holding only one of them is skipped.
        if (!isReadableFile(affix) || !isReadableFile(words))
            continue;
        dictionary =
            std::make_unique<Hunspell>(QFile::encodeName(affix).constData(), QFile::encodeName(words).constData());
        // The encoding named by the dictionary decides how words become bytes; a name Qt does not
        // know gives a null codec.
        const char *encoding = dictionary->get_dic_encoding();
        codec = QTextCodec::codecForName(encoding);
        // No byte-order mark in front of the words.
        encoderState = std::make_unique<QTextCodec::ConverterState>(QTextCodec::IgnoreHeader);
        if (!codec) {
            qWarning() << "HunSpellChecker: no text codec for the dictionary's encoding" << encoding << "of" << affix
                       << "- spell checking is off";
            // Without a codec no word can be encoded, so the dictionary goes too, and check() and
            // suggest() then mark and suggest nothing.
            dictionary.reset();
        }
        // The search ends at the first folder with both files, even when its codec was missing,
        // and the load still reports success.
        return true;
    }
    qWarning() << "HunSpellChecker: no pl_PL dictionary in" << folders << "- spell checking is off";
    // A missing dictionary does not fail the load: the plug-in stays loaded and marks no word.
    return true;
}

void VeskHunSpellCheckerPlugin::unload()
{
    dictionary.reset();
    codec = nullptr;
    encoderState.reset();
}

bool VeskHunSpellCheckerPlugin::check(const QString &word)
{
    // A true result means the word is to be marked as wrong; with no dictionary nothing is marked.
    if (!dictionary)
        return false;
    // A half character would wait in the converter, kept between words, for the next word.
    if (!word.isEmpty() && word.back().isHighSurrogate())
        return true;
    // The converter is kept between words; nothing else carries over.
    encoderState->invalidChars = 0;
    encoderState->remainingChars = 0;
    // Converting through the state makes invalidChars count the characters that have no place in
    // the encoding.
    const QByteArray encoded = codec->fromUnicode(word.constData(), word.size(), encoderState.get());
    // A letter the dictionary's encoding cannot hold is in none of its words.
    if (encoderState->invalidChars > 0)
        return true;
    // Hunspell's spell() is non-zero for a known word, so the result is negated to mean
    // misspelled.
    return !dictionary->spell(encoded.toStdString());
}

QStringList VeskHunSpellCheckerPlugin::suggest(const QString &word)
{
    QStringList result;
    // No dictionary, or a word longer than MaxSuggestedWordLength, gives an empty list: 64
    // characters still get suggestions, 65 do not.
    if (!dictionary || word.size() > MaxSuggestedWordLength)
        return result;
    // Suggestions come back in the dictionary's encoding and are turned back into Unicode with the
    // same codec.
    const std::vector<std::string> suggestions = dictionary->suggest(codec->fromUnicode(word).toStdString());
    for (const std::string &suggestion : suggestions)
        result.append(codec->toUnicode(suggestion.data(), int(suggestion.size())));
    return result;
}
