#pragma once

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// Finding links in message text: image links by the user's patterns, video watch links,
// and the player snippet. Patterns are sought only inside runs of characters without white
// space of at most MaxRunLength characters: no link is longer, and the greedy patterns
// would take quadratic time on a long run. Takes any text and any pattern; the fuzz target
// and the benchmark call it directly.
namespace VeskShowImageLinks {

constexpr int MaxRunLength = 2048;
constexpr int MaxVideoIdLength = 64;

struct Match
{
    int position = -1;
    QString raw; // the text as it stands in the message

    bool found() const { return position >= 0; }
};

// One text prepared for several searches.
class Scanner
{
public:
    explicit Scanner(const QString &text);

    // The first match of a non-empty text at or after from; zero-length matches are skipped.
    Match find(QRegExp &pattern, int from = 0) const;

private:
    struct Stretch
    {
        int start;
        int end;
    };
    Match findInRun(QRegExp &pattern, const Stretch &run, int from) const;
    const QString &segmentText(int index) const;

    QString m_text;
    // Runs without white space, in order; only the short ones.
    QVector<Stretch> m_runs;
    // Stretches of consecutive short runs not interrupted by a long one.
    QVector<Stretch> m_segments;
    mutable QVector<QString> m_segmentTexts;
};

const QString &defaultImagePattern();
const QString &videoLinkPattern();
// Every pattern is compiled this way.
QRegExp compile(const QString &pattern);

// The first image link of the first pattern (one per line) that matches; empty and invalid
// patterns are skipped.
Match findImageLink(const QString &text, const QString &patterns);
// A link as it is requested: the raw match as UTF-8, percent-decoded.
QString decoded(const QString &raw);

// The link with its host replaced by an address (text form, IPv6 without brackets), for
// a request that must reach the address a name was checked for.
QUrl pinnedUrl(const QUrl &url, const QString &address);
// The Host header the named link has: its host (ASCII form) and any port it names.
QByteArray hostHeader(const QUrl &url);

// The identifiers of the watch links ("http://<host>/watch?v=<id>") in the text, in order;
// links whose identifier is not [A-Za-z0-9_-]{1,64} (after cutting at the first "&") give none.
QStringList videoIds(const QString &text, const QString &host);
bool isVideoId(const QString &id);
// The embedded player of one video; the identifier must pass isVideoId.
QString playerSnippet(const QString &host, const QString &id);

} // namespace VeskShowImageLinks
