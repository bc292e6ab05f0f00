#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskchatmessage.h"
#include "veskemoticon.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QWebElement>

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

    // Group-chat participants; a renderer with any is in group-chat mode.
    void addBuddy(const QString &id, const QString &name, const QString &avatar);
    void removeBuddy(const QString &id);
    // Renders one line and puts it on the page now, or collects it for the next
    // reloadHtml. With a message limit the page keeps only the newest messages. The last
    // argument is not read.
    void addMessage(VeskChatMessage message, bool showNow, const QString &unused = QString());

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
    // The messages the view was given since it was last cleared, oldest first, at most as
    // many as it shows: what a new style draws again when the archive holds none of them.
    QList<VeskChatMessage> getRenderedMessages() const { return renderedMessages; }

protected:
    // The filled section for the message; advances the message count and the last style.
    QString parseMessage(VeskChatMessage message, const QString &unused = QString());
    // The message text as page HTML: escaped, with links, emoticons and pictures.
    QString parseMessageText(const QString &text);
    // The line below a shortened message: what is shown, and a link that copies it whole.
    QString shortenedNotice(const VeskChatMessage &message) const;
    // The address a picture marker of the line being rendered may show, or empty.
    QString markerImage(const QString &path) const;
    // Puts the page together again from the messages it holds.
    void rebuildPage();
    // Drops the oldest messages beyond the limit, from the page too.
    void applyLimit();
    QWebElement messageContainer() const;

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
    // Kept for the life of the process: its choosers are top-level widgets, and a table freed
    // with the other statics at exit would leave them behind unreachable.
    static QHash<QString, QPointer<VeskChooseEmoticon>> &emoWidget;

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
    QList<VeskChatMessage> renderedMessages;
    QString previousSender;
    int lastStyle = 0;

    // The messages on the page, oldest first, with the top-level elements each added to
    // the message container (kept only while a limit applies); and the messages collected
    // for the next reloadHtml.
    struct Fragment
    {
        QString html;
        QList<QWebElement> elements;
    };
    QList<Fragment> shownMessages;
    QStringList pendingMessages;
    bool ownLine = false; // the line being rendered is the user's own
};
