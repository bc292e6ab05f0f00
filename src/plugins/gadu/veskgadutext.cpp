/*
 * Converts message text between the forms the protocol carries and plain Unicode: escaped HTML on
 * one side, Windows-1250 bytes on the other. It also gives the translated heading of a graphic
 * status. Both code-page helpers share one codec that is looked up once, and they fall back to
 * Latin-1 when the platform has no Windows-1250 codec.
 */
#include "veskgadutext.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCodec>

namespace {

QTextCodec *windows1250()
{
    // Looked up once on first use; it may be null, and both callers handle that.
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1250");
    return codec;
}

} // namespace

QString veskGaduEscapeHtml(const QString &text)
{
    QString html = text;
    // The ampersand goes first so the entities added below are not escaped again: "a<b&c" becomes
    // "a&lt;b&amp;c".
    html.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    html.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    html.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    html.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return html;
}

QByteArray veskGaduToWindows1250(const QString &text)
{
    QTextCodec *codec = windows1250();
    // Without the codec Latin-1 is used, and characters outside it are not kept.
    if (!codec)
        return text.toLatin1();
    QTextCodec::ConverterState state;
    state.invalidChars = 0;
    return codec->fromUnicode(text.constData(), text.size(), &state);
}

QString veskGaduFromWindows1250(const QByteArray &bytes)
{
    QTextCodec *codec = windows1250();
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

QString veskGaduPlainFromHtml(const QString &html)
{
    // The shortest run from "<" to the next ">" is a tag, line breaks inside it included.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Runs before the tags are removed, since "<br>" would otherwise vanish with them; "<br/>"
    // does not match here and is removed as a tag.
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    text.remove(tag);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Ampersands are decoded last, so "&amp;lt;" ends as the text "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The third argument is the disambiguation translators see, in the "translation" context.
QString veskGaduGraphicStatusHeading()
{
    //: Put before the description of a contact's graphic status; the description follows on the next line
    return QCoreApplication::translate("translation", "Graphic status:\n", "gg");
}
