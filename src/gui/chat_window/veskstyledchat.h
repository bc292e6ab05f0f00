#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskemoticon.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegExp>
#include <QString>
#include <QStringList>

class QWebView;
class VeskChooseEmoticon;

// Renders a conversation as one HTML page in a web view, through the chat theme's
// "chat.style". The parsed style is shared by every renderer of the process; each renderer
// keeps the state of its own page. Every string that comes from outside (names, ids,
// descriptions, message text) enters the page escaped; only the theme's sections are raw.
//
// GUI thread only.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskStyledChat
{
public:
    explicit VeskStyledChat(QWebView *view);
    // A copy shares the view and the page state, but is not registered.
    VeskStyledChat(const VeskStyledChat &other);
    VeskStyledChat &operator=(const VeskStyledChat &other);
    ~VeskStyledChat();

    // Reads "chat.style" of the current chat theme, once per process.
    static void loadStyle();
    // Reads it again; the new sections apply from each renderer's next message.
    void reloadStyle();

    void setVariables(const QString &myId, const QString &myName, const QString &myAvatar, const QString &myDescription,
                      const QString &buddyId, const QString &buddyName, const QString &buddyAvatar,
                      const QString &buddyDescription, bool showEmoticons, bool showAvatars, int messageLimit);
    // Puts the empty page on the view.
    void clearMessages();
    // Shows the collected messages, or reloads the view when none are collected.
    void reloadHtml();
    // Nothing runs in a chat page, so there is nothing to pause.
    void hideWindow();

    QString searchBeginStyle() const;
    QString searchEndStyle() const;

    static QList<VeskStyledChat *> getStyledChats();

    // (Re)builds the emoticon tables of the protocol (empty: this renderer's protocol) from
    // the current emoticon theme; this renderer then uses them. A chooser of the protocol's
    // earlier set is released once the event loop runs.
    void loadEmoticons(const QString &name);
    // The protocol's emoticons, the last one read first.
    QList<VeskEmoticon> getEmoticons() const;
    // The protocol's chooser, or null. Ask each time: a reload replaces it.
    VeskChooseEmoticon *getEmoticonWidget() const;
    // Releases every chooser; the application runs it at shutdown.
    static void clear();

    QWebView *view() const { return webView; }
    QString getProtocolName() const { return protocolName; }
    int getMessageCount() const { return messageCount; }

protected:
    // Avatar blocks of `html` shown or dropped by showAvatars.
    QString resolveAvatarBlocks(const QString &html) const;
    // The page around the messages: BEGIN (avatar blocks resolved) and END.
    QString pageHead() const;

    static QString cssSectionStyle;
    static QString beginSectionStyle;
    static QString endSectionStyle;
    static QString infoSectionStyle;
    static QString pubdirSectionStyle;
    static QString myMessageSectionStyle;
    static QString myFirstMessageSectionStyle;
    static QString buddyMessageSectionStyle;
    static QString buddyFirstMessageSectionStyle;
    static QString historyMyMessageSectionStyle;
    static QString historyMyFirstMessageSectionStyle;
    static QString historyBuddyMessageSectionStyle;
    static QString historyBuddyFirstMessageSectionStyle;
    static QString searchBeginSectionStyle;
    static QString searchEndSectionStyle;
    static QString historyBorderSectionStyle;

    static bool loadedStyle;
    static bool useJavaScript; // script-append mode: BEGIN holds id="message_container"
    static bool isGroupChat;
    static QRegExp endSectionStyleRx;
    static QRegExp avatarRxEnabled;
    static QRegExp avatarRxDisabled;
    static QList<VeskStyledChat *> styledChats;

    // Emoticon tables, by protocol name.
    static QHash<QString, QList<VeskEmoticon>> emoticons; // in file order
    static QHash<QString, QHash<QString, QString>> emoStringToFile;
    static QHash<QString, QRegExp> emoRx;
    static QHash<QString, QPointer<VeskChooseEmoticon>> emoWidget;

    QString pageBegin;
    QString pageEnd;
    QWebView *webView;
    int messageCount = 0;
    QString myId, myName, myAvatar, myDescription;
    QString buddyId, buddyName, buddyAvatar, buddyDescription;
    QHash<QString, QPair<QString, QString>> buddies;
    QString protocolName;
    bool showEmoticons = true;
    bool showAvatars = true;
    int messageLimit = 0;
    QString previousSender;
    int lastStyle = 0;
};
