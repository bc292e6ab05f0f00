#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QString>
#include <QStringList>

// One emoticon of an emoticon set: its picture and its texts, kept apart by language so
// that the text a click inserts is the most widely understood one.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskEmoticon
{
public:
    VeskEmoticon(const QString &file, const QString &language);

    // "en" texts go to the English list, "ALL" to the common one, the preferred language
    // to its own, anything else to the other texts.
    void addText(const QString &text, const QString &lang);
    // The first common, preferred, English or other text, in that order.
    QString firstText() const;
    QStringList texts() const;
    QString file() const { return m_file; }
    int count() const { return m_count; }
    QString language() const { return m_language; }

private:
    int m_count = 0;
    QString m_file;
    QString m_language;
    QStringList m_allTexts;
    QStringList m_preferredTexts;
    QStringList m_englishTexts;
    QStringList m_otherTexts;
};
