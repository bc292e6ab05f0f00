#pragma once

#include "veskstyledchat.h"

#include <QString>
#include <QUrl>

class QWebView;

// Test access to the renderer's shared style and page state.
class StyleProbe : public VeskStyledChat
{
public:
    using VeskStyledChat::VeskStyledChat;

    // The section read under this marker name ("INFO", "MY FIRST MESSAGE", ...).
    static QString section(const QString &name);
    static bool scriptMode() { return useJavaScript; }
    static bool groupChat() { return isGroupChat; }
    static QRegExp endPattern() { return endSectionStyleRx; }
    QString begin() const { return pageBegin; }
    QString end() const { return pageEnd; }
    QString head() const { return pageHead(); }
    static QRegExp pattern(const QString &protocol) { return emoRx.value(protocol); }
    static bool hasPattern(const QString &protocol) { return emoRx.contains(protocol); }
    static QString fileOf(const QString &protocol, const QString &text)
    {
        return emoStringToFile.value(protocol).value(text);
    }
};

// Makes a folder chat theme "name" holding `style` the current one and reads it.
// Returns the theme folder (ending in "/").
QString useChatTheme(const QString &dataDir, const QString &name, const QString &style);
// Back to the built-in chat theme, read again.
void useBuiltInChatTheme();
// Copies the files of `source` into a folder emoticon theme "name" and makes it current.
// Returns the theme folder.
QString useEmoticonTheme(const QString &dataDir, const QString &name, const QString &source);
void useBuiltInEmoticons();
// Runs the deletions that deleteLater asked for.
void flushDeletes();
// Loads `html` into the view and waits until it is there.
bool loadPage(QWebView *view, const QString &html, const QUrl &base = QUrl());
