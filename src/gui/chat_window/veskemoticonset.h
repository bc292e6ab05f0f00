#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskemoticon.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The emoticons of one protocol, read from an emoticon theme's "emoticons.xml".
struct VESK_GUI_CHAT_WINDOW_EXPORT VeskEmoticonSet
{
    QList<VeskEmoticon> emoticons; // in file order
    QHash<QString, QString> textToFile; // lower-cased text -> picture file
    QStringList texts; // every text of the set, in file order

    // Reads the emoticons whose texts belong to "ALL" or to `protocol` (letter case
    // ignored). Bad XML gives the empty set and, in `error`, where it went wrong.
    static VeskEmoticonSet read(const QByteArray &xml, const QString &protocol, QString *error = nullptr);
};
