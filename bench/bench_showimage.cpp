// The inline-picture plug-in's search of a message for links (what processLinks runs on the
// text) against one QRegExp::indexIn of the default image pattern over the first message.
// Two messages of 64 KB: ordinary words with one image link at the end, and "http://a"
// repeated without blanks. Each figure is the median of several runs, as a ratio to the
// baseline measured in the same run.
//
// bench_showimage

#include "benchtiming.h"
#include "veskshowimagelinks.h"

#include <QCoreApplication>
#include <QRegExp>

#include <cstdio>
#include <vector>

namespace {

const int messageSize = benchSize<int>(64 * 1024, 1024);
const int runs = benchSize<int>(15, 1);

QString wordsWithLinkAtTheEnd()
{
    const QString link = QStringLiteral(" http://example.com/pictures/holiday.png");
    QString text;
    while (text.size() < messageSize - link.size())
        text += QStringLiteral("lorem ipsum dolor sit amet, consectetur adipiscing elit ");
    text.truncate(messageSize - link.size());
    return text + link;
}

double medianSeconds(const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds(run));
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace VeskShowImageLinks;
    const QString words = wordsWithLinkAtTheEnd();
    const QString repeated = QStringLiteral("http://a").repeated(messageSize / 8);
    const QString host = QStringLiteral("www.youtube.com");

    int found = 0;
    QRegExp pattern = compile(defaultImagePattern());
    const double baseline = medianSeconds([&] { found += pattern.indexIn(words) >= 0; });
    // An image link ends the search; without one the video links are sought too.
    const double withLink = medianSeconds([&] { found += findImageLink(words, defaultImagePattern()).found(); });
    const double withoutBlanks = medianSeconds([&] {
        found += findImageLink(repeated, defaultImagePattern()).found();
        found += videoIds(repeated, host).size();
    });

    std::printf("baseline: one indexIn of the default pattern over 64 KB of words: %.3f ms\n", baseline * 1e3);
    std::printf("%-44s %8s %8s\n", "case", "ratio", "target");
    std::printf("%-44s %8.2f %8.2f %s\n", "64 KB of words, image link at the end", withLink / baseline, 1.5,
                withLink / baseline <= 1.5 ? "ok" : "OVER");
    std::printf("%-44s %8.2f %8.2f %s\n", "64 KB of \"http://a\" without blanks", withoutBlanks / baseline, 3.0,
                withoutBlanks / baseline <= 3.0 ? "ok" : "OVER");
    // Keeps the searches from being optimised away.
    return found < 0;
}
