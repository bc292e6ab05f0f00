/*
 * Reads a notification theme file into a VeskNotifyTheme, using defaults for anything missing or
 * refused. load() reads at most one byte past MaxFileSize from the folder's "vesk.notify", and
 * parse() refuses anything over the limit. screen() then walks the text with a stream reader and
 * refuses a document type, excess nesting or a malformed document before VeskXmlNode sees it.
 * After that, each setting is looked up by child path through integer(), text(), numbers() or
 * box(), and each helper has its own rule for absent or non-numeric text. A refusal leaves an
 * error text, which load() logs before returning the defaults.
 */
#include "vesknotifytheme.h"

#include "veskxmlnode.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QXmlStreamReader>

Q_DECLARE_LOGGING_CATEGORY(lcVeskNotify)

namespace {

// Base 10; what is not a number is 0.
int integer(const VeskXmlNode &root, const QString &path, int missing = 0)
{
    const VeskXmlNode node = root.getChild(path);
    if (node.isNull())
        return missing;
    // A present element that is not a number gives 0, not the missing value: " 12 " reads 12,
    // "12px" reads 0.
    return node.getData().trimmed().toInt();
}

QString text(const VeskXmlNode &root, const QString &path)
{
    const VeskXmlNode node = root.getChild(path);
    // A missing element gives a null string, which numbers() turns into an empty list.
    return node.isNull() ? QString() : node.getData();
}

// The first four parts of a comma-separated list as integers; fewer parts leave the rest
// out of the result.
QList<int> numbers(const QString &list)
{
    QList<int> result;
    if (list.isNull())
        return result;
    // Parts after the fourth are ignored and bad parts read 0: "3, 4,x,9,7" gives 3, 4, 0, 9.
    const QStringList parts = list.split(QLatin1Char(','));
    for (int i = 0; i < parts.size() && i < 4; ++i)
        result.append(parts.at(i).trimmed().toInt());
    return result;
}

QRect box(const QString &list, const QRect &fallback)
{
    const QList<int> values = numbers(list);
    // Only the width is checked: "5,5,100" (three numbers) and "5,5,0,20" (no width) both take the
    // fallback.
    if (values.size() < 4 || values.at(2) <= 0)
        return fallback;
    return QRect(values.at(0), values.at(1), values.at(2), values.at(3));
}

// Refuses what the element reader should never see: a document type, or nesting that
// would make the reader recurse deeply.
bool screen(const QString &document, QString *error)
{
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (error)
                *error = QStringLiteral("line %1: a document type is not allowed").arg(reader.lineNumber());
            return false;
        case QXmlStreamReader::StartElement:
            // Depth counts open start tags, so with MaxDepth 16 the seventeenth nested element is
            // refused.
            if (++depth > VeskNotifyTheme::MaxDepth) {
                if (error)
                    *error = QStringLiteral("line %1: nested deeper than %2 elements")
                                 .arg(reader.lineNumber())
                                 .arg(VeskNotifyTheme::MaxDepth);
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // readNext() makes atEnd() true on the first error as well as at the real end, so the loop
    // stops there and hasError() tells the two apart.
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("line %1, column %2: %3")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString());
        return false;
    }
    return true;
}

} // namespace

QRect VeskNotifyTheme::defaultTitleRect()
{
    return QRect(45, 3, 130, 40);
}

QRect VeskNotifyTheme::defaultTextRect()
{
    return QRect(4, 50, 250, 200);
}

VeskNotifyTheme VeskNotifyTheme::parse(const QByteArray &bytes, QString *error)
{
    VeskNotifyTheme theme;
    // Checked before any conversion; load() reads one byte past the limit so that a larger file is
    // caught here.
    if (bytes.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(MaxFileSize);
        return theme;
    }
    // One character per byte, whatever the file declares.
    const QString document = QString::fromLatin1(bytes);
    if (!screen(document, error))
        return theme;
    VeskXmlNode root;
    root.setContent(document);
    // Returns the defaults without adding an error text.
    if (root.isNull())
        return theme;

    theme.background = text(root, QStringLiteral("background/file"));
    // Parts go top, bottom, left, right, and missing ones read 0: "7,8" sets top 7 and bottom 8.
    const QList<int> cut = numbers(text(root, QStringLiteral("background/cut")));
    theme.cutTop = cut.value(0);
    theme.cutBottom = cut.value(1);
    theme.cutLeft = cut.value(2);
    theme.cutRight = cut.value(3);
    theme.closeIcon = text(root, QStringLiteral("close_icon/file"));
    theme.closePosition =
        QPoint(integer(root, QStringLiteral("close_icon/x")), integer(root, QStringLiteral("close_icon/y")));
    theme.nextIcon = text(root, QStringLiteral("next_icon/file"));
    theme.nextPosition =
        QPoint(integer(root, QStringLiteral("next_icon/x")), integer(root, QStringLiteral("next_icon/y")));
    theme.prevIcon = text(root, QStringLiteral("prev_icon/file"));
    theme.prevPosition =
        QPoint(integer(root, QStringLiteral("prev_icon/x")), integer(root, QStringLiteral("prev_icon/y")));
    // A missing alpha reads 0, and values outside 0 to 1 are clamped: "1.5" gives 1.
    theme.alpha = qBound(0.0, text(root, QStringLiteral("alpha")).trimmed().toDouble(), 1.0);
    theme.iconPosition = QPoint(integer(root, QStringLiteral("icon/x")), integer(root, QStringLiteral("icon/y")));
    // A missing width or height stays -1, so the size is invalid and the widget uses the icon
    // picture's own dimension on that axis.
    theme.iconSize =
        QSize(integer(root, QStringLiteral("icon/width"), -1), integer(root, QStringLiteral("icon/height"), -1));
    theme.counterPosition =
        QPoint(integer(root, QStringLiteral("counter/x")), integer(root, QStringLiteral("counter/y")));
    theme.counterStyle = text(root, QStringLiteral("counter/style"));
    theme.trayOffset = integer(root, QStringLiteral("tray_offset"));
    // A missing element gives 200, but a present non-number gives 0.
    theme.maxLength = integer(root, QStringLiteral("text/max_length"), 200);
    theme.titleStyle = text(root, QStringLiteral("title/style"));
    theme.textStyle = text(root, QStringLiteral("text/style"));
    // Only the exact text "true" counts; " true" or "TRUE" is false.
    theme.plainEmail = text(root, QStringLiteral("plain_email")) == QLatin1String("true");
    theme.titleRect = box(text(root, QStringLiteral("title/rect")), defaultTitleRect());
    theme.textRect = box(text(root, QStringLiteral("text/rect")), defaultTextRect());
    return theme;
}

VeskNotifyTheme VeskNotifyTheme::load(const QString &themeDir)
{
    QFile file(themeDir + QStringLiteral("vesk.notify"));
    if (!file.open(QIODevice::ReadOnly))
        return VeskNotifyTheme();
    QString error;
    const VeskNotifyTheme theme = parse(file.read(MaxFileSize + 1), &error);
    // parse() writes an error only on refusal, and the returned theme then holds the defaults.
    if (!error.isEmpty())
        qCWarning(lcVeskNotify).noquote() << "ignoring the notification theme" << file.fileName() << "-" << error;
    return theme;
}
