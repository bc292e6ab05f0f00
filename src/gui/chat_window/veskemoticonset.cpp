/*
 * Parses an emoticon theme's XML into a VeskEmoticonSet. Each child of the root element is one
 * emoticon named by its file attribute, and each of that element's children describes one text. A
 * text is kept only when its protocol child names ALL or the requested protocol. Kept texts fill
 * the set's text list, its lower-cased lookup table and the emoticon's language lists.
 */
#include "veskemoticonset.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// The first text node of the named child, as the file gives it (entities resolved).
QString childText(const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    for (QDomNode node = child.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isText())
            return node.toText().data();
    }
    return QString();
}

} // namespace

VeskEmoticonSet VeskEmoticonSet::read(const QByteArray &xml, const QString &protocol, QString *error)
{
    VeskEmoticonSet set;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, false, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
        return set;
    }
    const QDomElement root = document.documentElement();
    for (QDomElement icon = root.firstChildElement(); !icon.isNull(); icon = icon.nextSiblingElement()) {
        // Every emoticon prefers "pl", so texts whose lang attribute is "pl" go to its preferred
        // list.
        VeskEmoticon emoticon(icon.attribute(QStringLiteral("file")), QStringLiteral("pl"));
        for (QDomElement desc = icon.firstChildElement(); !desc.isNull(); desc = desc.nextSiblingElement()) {
            const QString owner = childText(desc, QStringLiteral("protocol"));
            if (owner.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0
                && owner.compare(protocol, Qt::CaseInsensitive) != 0)
                continue;
            const QString text = childText(desc, QStringLiteral("text"));
            set.texts.append(text);
            // Keys are lower-cased so that a matched token, lowered the same way, finds its file
            // whatever its case; a text repeated by a later emoticon maps to the later file.
            set.textToFile.insert(text.toLower(), emoticon.file());
            emoticon.addText(text, desc.attribute(QStringLiteral("lang")));
        }
        // Emoticons with no text for this protocol are left out of the set.
        if (emoticon.count() > 0)
            set.emoticons.append(emoticon);
    }
    return set;
}
