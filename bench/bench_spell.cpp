// The Hunspell checker's check over Polish text against direct Hunspell::spell calls on
// the same words already encoded in the dictionary's encoding. The two runs alternate;
// the figure is the median of the per-pair ratios of their times.
//
// bench_spell    (needs Debian's hunspell-pl)

#include "benchtiming.h"
#include "veskhunspellcheckerplugin.h"

#include <hunspell/hunspell.hxx>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The first value is the full word count; the second is the smaller one benchSize can pick
// instead.
const int wordCount = benchSize<int>(10000, 100);

// Without its Polish letters: what a hurried typist writes.
QString plain(const QString &word)
{
    // from and to are parallel strings: the letter at position k of from becomes the letter at
    // position k of to. For example, 'ł' at position 3 becomes 'l'. Both 'ź' and 'ż' become 'z',
    // and letters not in from are kept.
    static const QString from = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    static const QString to = QStringLiteral("acelnoszzACELNOSZZ");
    QString result = word;
    for (QChar &c : result) {
        const int at = from.indexOf(c);
        if (at >= 0)
            c = to.at(at);
    }
    return result;
}

// Words spread over the whole dictionary; every third one misspelt (letters stripped of
// their diacritics, or two letters swapped).
QStringList polishWords(const QString &dicPath, QTextCodec *codec)
{
    QFile file(dicPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList stems;
    // The first line of a Hunspell .dic file is the entry count, so it is skipped. Each entry is a
    // stem optionally followed by "/" and flags. Only the stem is kept, and empty lines are
    // dropped.
    file.readLine();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const int slash = line.indexOf('/');
        const QByteArray stem = slash >= 0 ? line.left(slash) : line;
        if (!stem.isEmpty())
            stems.append(codec->toUnicode(stem));
    }
    QStringList words;
    // For example, 300,000 stems give a step of 30, taking stems 0, 30, 60 and so on. Fewer stems
    // than wordCount give a step of 1, which takes all of them.
    const int step = std::max(1, int(stems.size() / wordCount));
    for (int i = 0; words.size() < wordCount && i < stems.size(); i += step) {
        QString word = stems.at(i);
        // Changes the third, sixth and every later third word. If stripping diacritics changes
        // nothing and the word has more than two letters, the second and third letters are
        // swapped: "kot" becomes "kto". Shorter words stay as they are.
        if (words.size() % 3 == 2) {
            const QString stripped = plain(word);
            if (stripped != word)
                word = stripped;
            else if (word.size() > 2)
                word = word.left(1) + word.at(2) + word.at(1) + word.mid(3);
        }
        words.append(word);
    }
    return words;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dataRoot;
    qputenv("APPDATA", dataRoot.path().toLocal8Bit());
    QCoreApplication app(argc, argv);

    const QString folder = VeskHunSpellCheckerPlugin::systemDictionaryDir();
    const QString affix = folder + QStringLiteral("pl_PL.aff");
    const QString dic = folder + QStringLiteral("pl_PL.dic");
    if (!QFile::exists(affix) || !QFile::exists(dic)) {
        std::fprintf(stderr, "no pl_PL dictionary in %s (install hunspell-pl)\n", qPrintable(folder));
        return 1;
    }

    VeskHunSpellCheckerPlugin checker;
    checker.load();
    Hunspell direct(QFile::encodeName(affix).constData(), QFile::encodeName(dic).constData());
    // The words are encoded before timing, so the direct run times spell alone.
    QTextCodec *codec = QTextCodec::codecForName(direct.get_dic_encoding());
    const QStringList words = polishWords(dic, codec);
    std::vector<std::string> encoded;
    for (const QString &word : words)
        encoded.push_back(codec->fromUnicode(word).toStdString());

    int checkerMisspelt = 0;
    int directMisspelt = 0;
    std::vector<double> ratios;
    double checkerNs = 0;
    double directNs = 0;
    for (int run = 0; run < benchSize(15, 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        int misspelt = 0;
        // A word counts as misspelt when check returns true, while spell counts one as misspelt
        // when it returns false. The two counts must agree below.
        for (const QString &word : words)
            misspelt += checker.check(word) ? 1 : 0;
        const qint64 checkerTime = timer.nsecsElapsed();
        checkerMisspelt = misspelt;

        timer.restart();
        misspelt = 0;
        for (const std::string &word : encoded)
            misspelt += direct.spell(word) ? 0 : 1;
        const qint64 directTime = timer.nsecsElapsed();
        directMisspelt = misspelt;

        // One ratio per pair of runs: 5 ms against 4 ms gives 1.25. The ns-per-word figures keep
        // only the last run.
        ratios.push_back(double(checkerTime) / double(directTime));
        checkerNs = double(checkerTime) / words.size();
        directNs = double(directTime) / words.size();
    }
    // The times are compared only if both judged the same number of words misspelt.
    if (checkerMisspelt != directMisspelt) {
        std::fprintf(stderr, "the answers differ: %d against %d misspelt\n", checkerMisspelt, directMisspelt);
        return 1;
    }
    // After sorting, the middle element is the median: with 15 runs that is index 7.
    std::sort(ratios.begin(), ratios.end());
    std::printf("%d words, %d misspelt\n\n", int(words.size()), checkerMisspelt);
    std::printf("| check                                  | ns/word (last run) |  ratio |\n");
    std::printf("|----------------------------------------|--------------------|--------|\n");
    std::printf("| Hunspell::spell on encoded words       | %18.1f |   1.00 |\n", directNs);
    std::printf("| VeskHunSpellCheckerPlugin::check       | %18.1f | %6.2f |\n", checkerNs, ratios[ratios.size() / 2]);
    checker.unload();
    return 0;
}
