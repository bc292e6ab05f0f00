/*
 * Translates a licence page's own texts while keeping the rest of the markup as it was. Each match
 * of the pattern is one of three kinds: quoted text, a part marked translate="no", or a heading,
 * paragraph, list item or table cell. Only the last kind is looked up in the catalogue, and text
 * between matches is copied unchanged.
 */
#include "vesklicencepage.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

QString VeskLicencePage::translated(const QString &page)
{
    // Quoted parts and names first, so that their own paragraphs are passed over whole.
    static const QRegularExpression parts(QStringLiteral("<(pre|blockquote)\\b[^>]*>.*?</\\1>"
                                                         "|<(\\w+)\\b[^>]*\\btranslate=\"no\"[^>]*>.*?</\\2>"
                                                         "|(<(h[1-6]|p|li|th|td)\\b[^>]*>)(.*?)(</\\4>)"),
                                          QRegularExpression::DotMatchesEverythingOption
                                              | QRegularExpression::CaseInsensitiveOption);
    QString shown;
    int from = 0;
    QRegularExpressionMatchIterator found = parts.globalMatch(page);
    while (found.hasNext()) {
        const QRegularExpressionMatch part = found.next();
        shown += page.mid(from, part.capturedStart() - from);
        // Group 5 is the element's content with its inner markup, whitespace collapsed, so the
        // catalogue key is the same however the page wraps its lines.
        const QString text = part.captured(5).simplified();
        // No group 3 means a quoted or untranslated part matched, and an element with no text has
        // nothing to look up; both are copied whole.
        if (part.capturedLength(3) == 0 || text.isEmpty()) {
            shown += part.captured();
        } else {
            shown += part.captured(3)
                + QCoreApplication::translate("translation", text.toUtf8().constData(), "licence page")
                + part.captured(6);
        }
        from = part.capturedEnd();
    }
    // Whatever follows the last match, or the whole page when nothing matched.
    return shown + page.mid(from);
}

QString VeskLicencePage::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return translated(QString::fromUtf8(file.readAll()));
}
