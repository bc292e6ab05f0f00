/*
 * Keeps the texts of one emoticon in four lists chosen by each text's language tag, plus a count
 * of every text added. firstText and texts both read the lists in the order common, preferred,
 * English, other, so the order in which texts were added holds only within one list.
 */
#include "veskemoticon.h"

VeskEmoticon::VeskEmoticon(const QString &file, const QString &language)
    : m_file(file)
    , m_language(language)
{ }

void VeskEmoticon::addText(const QString &text, const QString &lang)
{
    if (lang == QLatin1String("en"))
        m_englishTexts.append(text);
    else if (lang == QLatin1String("ALL"))
        m_allTexts.append(text);
    else if (lang == m_language)
        m_preferredTexts.append(text);
    else
        m_otherTexts.append(text);
    ++m_count;
}

QString VeskEmoticon::firstText() const
{
    for (const QStringList *list : {&m_allTexts, &m_preferredTexts, &m_englishTexts, &m_otherTexts}) {
        if (!list->isEmpty())
            return list->first();
    }
    return QString();
}

QStringList VeskEmoticon::texts() const
{
    return m_allTexts + m_preferredTexts + m_englishTexts + m_otherTexts;
}
