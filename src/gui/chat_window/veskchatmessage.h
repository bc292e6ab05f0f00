#pragma once

#include "vesk_gui_chat_window_export.h"

#include "vesktextformat.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One chat line on its way to the renderer.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatMessage
{
public:
    // parse: true when the text is plain text that the renderer escapes and turns links
    // and emoticons of into HTML; false when it is ready HTML.
    VeskChatMessage(const QString &text, const QDateTime &time, int style, const QString &sender,
                    const QList<VeskTextFormat> &formats, bool parse);
    VeskChatMessage(const VeskChatMessage &other);
    VeskChatMessage &operator=(const VeskChatMessage &other);
    ~VeskChatMessage();

    QString text;
    QDateTime time;
    int style; // VeskChatWindow::TextStyle flags
    QString sender;
    QList<VeskTextFormat> formats;
    bool parse;
};
