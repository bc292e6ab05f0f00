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
};

// Makes a folder chat theme "name" holding `style` the current one and reads it.
// Returns the theme folder (ending in "/").
QString useChatTheme(const QString &dataDir, const QString &name, const QString &style);
// Back to the built-in chat theme, read again.
void useBuiltInChatTheme();
// Loads `html` into the view and waits until it is there.
bool loadPage(QWebView *view, const QString &html, const QUrl &base = QUrl());
