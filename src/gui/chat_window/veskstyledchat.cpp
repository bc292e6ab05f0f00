/*
 * Renders one chat into a QWebView from a chat style whose sections are read once into static
 * strings shared by all instances. Emoticon sets, their patterns and their choosers are kept in
 * static hashes per protocol. setVariables fills the page's begin and end from the buddy's
 * details; clearMessages and rebuildPage build the page from these. addMessage turns each message
 * into a filled-in section and either appends it to the page's message container or queues it and
 * later rebuilds the whole page; applyLimit keeps at most messageLimit messages when that is
 * positive. markerImage decides which picture markers may show.
 */
#include "veskstyledchat.h"

#include "veskboundedpicture.h"
#include "veskchatbrowser.h"
#include "veskchattext.h"
#include "veskchatwindow.h"
#include "veskchooseemoticon.h"
#include "veskdisplaytext.h"
#include "veskemoticonset.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguiutils.h"
#include "veskmessagetext.h"
#include "vesksettingsmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

Q_LOGGING_CATEGORY(lcVeskChatStyle, "vesk.gui.chatstyle")

QString VeskStyledChat::cssSectionStyle;
QString VeskStyledChat::beginSectionStyle;
QString VeskStyledChat::endSectionStyle;
QString VeskStyledChat::infoSectionStyle;
QString VeskStyledChat::pubdirSectionStyle;
QString VeskStyledChat::myMessageSectionStyle;
QString VeskStyledChat::myFirstMessageSectionStyle;
QString VeskStyledChat::buddyMessageSectionStyle;
QString VeskStyledChat::buddyFirstMessageSectionStyle;
QString VeskStyledChat::historyMyMessageSectionStyle;
QString VeskStyledChat::historyMyFirstMessageSectionStyle;
QString VeskStyledChat::historyBuddyMessageSectionStyle;
QString VeskStyledChat::historyBuddyFirstMessageSectionStyle;
QString VeskStyledChat::searchBeginSectionStyle;
QString VeskStyledChat::searchEndSectionStyle;
QString VeskStyledChat::historyBorderSectionStyle;
// Set once the style has been read; loadStyle returns at once until reloadStyle clears it.
bool VeskStyledChat::loadedStyle = false;
// True when the begin section holds the message container, so messages can be appended to the live
// page.
bool VeskStyledChat::useJavaScript = false;
// Read from the "group_chat" setting; consecutive messages use the continuing sections only when
// it is set.
bool VeskStyledChat::isGroupChat = true;
QRegExp VeskStyledChat::endSectionStyleRx;
QRegExp VeskStyledChat::avatarRxEnabled;
QRegExp VeskStyledChat::avatarRxDisabled;
// Chats added by the main constructor and removed by the destructor.
QList<VeskStyledChat *> VeskStyledChat::styledChats;
// The hashes below are keyed by protocol name and filled by loadEmoticons.
QHash<QString, QList<VeskEmoticon>> VeskStyledChat::emoticons;
QHash<QString, QHash<QString, QString>> VeskStyledChat::emoStringToFile;
QHash<QString, QRegExp> VeskStyledChat::emoRx;
QHash<QString, QPointer<VeskChooseEmoticon>> &VeskStyledChat::emoWidget = *new QHash<QString, QPointer<VeskChooseEmoticon>>;

namespace {

// The tags of END in order, each literal, with at most one white-space character between
// neighbours.
QRegExp endPattern(const QString &end)
{
    // For example, END "</div>\n</body>" gives tags "</div>" and "</body>", joined so that both
    // "</div></body>" and "</div>\n</body>" match; text between tags other than one white-space
    // character is not kept.
    QStringList tags;
    int from = 0;
    while (true) {
        const int open = end.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        // An unclosed '<' ends the scan.
        const int close = end.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        // Escaped so that the tag's characters match literally.
        tags << QRegExp::escape(end.mid(open, close - open + 1));
        from = close + 1;
    }
    return QRegExp(tags.join(QStringLiteral("(\\s)?")), Qt::CaseSensitive, QRegExp::RegExp2);
}

// Far more than any chat style or emoticon set needs; a bigger file is not read.
const qint64 MaxStyleFile = 4 * 1024 * 1024;
const qint64 MaxEmoticonFile = 8 * 1024 * 1024;

QList<VeskEmoticon> lastReadFirst(const QList<VeskEmoticon> &list)
{
    // For example [a, b, c] gives [c, b, a].
    return QList<VeskEmoticon>(list.crbegin(), list.crend());
}

// The top-level elements that `html` adds at the end of the container, when asked for.
QList<QWebElement> appendTo(QWebElement &container, const QString &html, bool keep)
{
    // The last child is noted before appending, so the siblings after it are exactly the new
    // elements; when the container was empty, collection starts at its first child. Without keep,
    // nothing is collected, because with no limit the elements are never removed.
    const QWebElement last = container.lastChild();
    container.appendInside(html);
    QList<QWebElement> added;
    if (!keep)
        return added;
    for (QWebElement e = last.isNull() ? container.firstChild() : last.nextSibling(); !e.isNull(); e = e.nextSibling())
        added.append(e);
    return added;
}

// A peer's colour only as "#" and six hexadecimal digits, its font family only as a plain
// name: neither can then carry further declarations (an address to fetch, for one).
bool safeColor(const QString &color)
{
    static const QRegularExpression rx(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return rx.match(color).hasMatch();
}

bool safeFamily(const QString &family)
{
    static const QRegularExpression rx(QStringLiteral("^[\\p{L}\\p{N} _-]{1,64}$"));
    return rx.match(family).hasMatch();
}

QString spanStyle(const QList<VeskTextFormat> &formats)
{
    // Without formats only pre-wrap is set, so the spaces and line breaks the text keeps still
    // show; when there are several formats, only the first counts.
    if (formats.isEmpty())
        return QStringLiteral("white-space: pre-wrap;");
    const VeskTextFormat &format = formats.first();
    QString style = QStringLiteral("font-size: %1pt;").arg(format.size);
    if (format.style & VeskTextFormat::Italic)
        style += QLatin1String("font-style: italic;");
    if (format.style & VeskTextFormat::Bold)
        style += QLatin1String("font-weight: bold;");
    if (format.style & VeskTextFormat::Underline)
        style += QLatin1String("text-decoration:underline;");
    if (safeColor(format.color))
        style += QStringLiteral("color: ") + format.color + QLatin1Char(';');
    if (safeFamily(format.family))
        style += QStringLiteral("font-family: ") + format.family + QLatin1Char(';');
    return style + QLatin1String(" ;white-space: pre-wrap;");
}

void fallBack(QString &section, const QString &other)
{
    // Used in chains by loadStyle, where the order of the calls decides what an empty section ends
    // up with.
    if (section.isEmpty())
        section = other;
}

} // namespace

VeskStyledChat::VeskStyledChat(QWebView *view)
    : webView(view)
{
    // After the first instance this returns at once, because the style is shared.
    loadStyle();
    styledChats.append(this);
}

VeskStyledChat::VeskStyledChat(const VeskStyledChat &other) = default;

VeskStyledChat &VeskStyledChat::operator=(const VeskStyledChat &other) = default;

VeskStyledChat::~VeskStyledChat()
{
    // removeAll drops every entry for this object, so the list keeps no pointer to it.
    styledChats.removeAll(this);
}

void VeskStyledChat::loadStyle()
{
    if (loadedStyle)
        return;
    // Cleared first and set again only at the end, from the begin section.
    useJavaScript = false;
    const QString dir = VeskSettingsManager::getInstance()->getCurrentChatThemeDir();
    QFile file(dir + QStringLiteral("chat.style"));
    // Without a theme folder the name alone would be looked up in the working folder.
    if (!dir.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text) && file.size() <= MaxStyleFile) {
        QString text = QString::fromUtf8(file.readAll());
        VeskGuiUtils::fillColors(text);
        // The theme path placeholder becomes the address of the theme folder.
        text.replace(QStringLiteral("$$THEME_PATH$$"), vesk_chatThemeAddress(dir));
        const int size =
            VeskSettingsManager::getInstance()
                ->readGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("chat_font_size"), 2147483647, 0, 12))
                .getIntValue();
        // For example, a setting of 12 gives "12px".
        text.replace(QStringLiteral("$$TEXT_SIZE$$"), QStringLiteral("%1px").arg(size));

        // Each section is cut from the text by its marker comment; sections left empty get a
        // fallback below.
        cssSectionStyle = cutSection(text, QStringLiteral("<!--CSS-->"));
        beginSectionStyle = cutSection(text, QStringLiteral("<!--BEGIN-->"));
        endSectionStyle = cutSection(text, QStringLiteral("<!--END-->"));
        endSectionStyleRx = endPattern(endSectionStyle);
        infoSectionStyle = cutSection(text, QStringLiteral("<!--INFO-->"));
        pubdirSectionStyle = cutSection(text, QStringLiteral("<!--PUBDIR-->"));
        myMessageSectionStyle = cutSection(text, QStringLiteral("<!--MY MESSAGE-->"));
        myFirstMessageSectionStyle = cutSection(text, QStringLiteral("<!--MY FIRST MESSAGE-->"));
        buddyMessageSectionStyle = cutSection(text, QStringLiteral("<!--BUDDY MESSAGE-->"));
        buddyFirstMessageSectionStyle = cutSection(text, QStringLiteral("<!--BUDDY FIRST MESSAGE-->"));
        historyMyMessageSectionStyle = cutSection(text, QStringLiteral("<!--HISTORY MY MESSAGE-->"));
        historyMyFirstMessageSectionStyle = cutSection(text, QStringLiteral("<!--HISTORY MY FIRST MESSAGE-->"));
        historyBuddyMessageSectionStyle = cutSection(text, QStringLiteral("<!--HISTORY BUDDY MESSAGE-->"));
        historyBuddyFirstMessageSectionStyle = cutSection(text, QStringLiteral("<!--HISTORY BUDDY FIRST MESSAGE-->"));
        searchBeginSectionStyle = cutSection(text, QStringLiteral("<!--SEARCH BEGIN-->"));
        searchEndSectionStyle = cutSection(text, QStringLiteral("<!--SEARCH END-->"));
        historyBorderSectionStyle = cutSection(text, QStringLiteral("<!--HISTORY BORDER-->"));
    } else {
        // Warns once per process. On failure the sections keep what an earlier read left in them,
        // or stay empty.
        static bool warned = false;
        if (!warned) {
            warned = true;
            qCWarning(lcVeskChatStyle) << "cannot read the chat style" << file.fileName() << file.errorString();
        }
    }

    // Puts the style's CSS where the begin section asks for it, so the page carries it.
    beginSectionStyle.replace(QStringLiteral("$$CSS$$"), cssSectionStyle);
    isGroupChat = VeskSettingsManager::getInstance()
                      ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("group_chat"), true))
                      .isChecked();

    // Order matters: the buddy first-message section is filled from the buddy message section
    // before the history buddy first-message section copies it. A style with only BUDDY MESSAGE
    // thus serves all four buddy kinds, and the same holds for the own-message kinds.
    fallBack(pubdirSectionStyle, infoSectionStyle);
    fallBack(buddyFirstMessageSectionStyle, buddyMessageSectionStyle);
    fallBack(historyBuddyFirstMessageSectionStyle, buddyFirstMessageSectionStyle);
    fallBack(historyBuddyMessageSectionStyle, buddyMessageSectionStyle);
    fallBack(myFirstMessageSectionStyle, myMessageSectionStyle);
    fallBack(historyMyFirstMessageSectionStyle, myFirstMessageSectionStyle);
    fallBack(historyMyMessageSectionStyle, myMessageSectionStyle);

    // Minimal matching makes each block go separately. For example, with avatars off,
    // "<AVATAR_ENABLED>a</AVATAR_ENABLED>x<AVATAR_ENABLED>b</AVATAR_ENABLED>" keeps "x", where
    // greedy matching would remove it too.
    avatarRxEnabled = QRegExp(QStringLiteral("<AVATAR_ENABLED>.*</AVATAR_ENABLED>"), Qt::CaseInsensitive);
    avatarRxEnabled.setMinimal(true);
    avatarRxDisabled = QRegExp(QStringLiteral("<AVATAR_DISABLED>.*</AVATAR_DISABLED>"), Qt::CaseInsensitive);
    avatarRxDisabled.setMinimal(true);

    useJavaScript = beginSectionStyle.contains(QLatin1String("id=\"message_container\""));
    loadedStyle = true;
}

void VeskStyledChat::reloadStyle()
{
    // Clearing the flag forces a fresh read; only this chat's protocol gets its emoticon set
    // reloaded.
    loadedStyle = false;
    loadStyle();
    loadEmoticons(QString());
}

void VeskStyledChat::loadEmoticons(const QString &name)
{
    // An empty name reloads the protocol this chat last used; any other name becomes this chat's
    // protocol.
    const QString protocol = name.isEmpty() ? protocolName : name;
    protocolName = protocol;
    // The old entries go first, so a failed read leaves an empty set, not the previous one.
    emoRx.remove(protocol);
    emoticons.remove(protocol);
    emoStringToFile.remove(protocol);
    // The old chooser may be on screen or inside its own click handler.
    if (VeskChooseEmoticon *old = emoWidget.take(protocol))
        old->deleteLater();

    const QString dir = VeskSettingsManager::getInstance()->getCurrentEmoticonsDir();
    QFile file(dir + QStringLiteral("emoticons.xml"));
    VeskEmoticonSet set;
    if (dir.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcVeskChatStyle) << "cannot read the emoticon set" << file.fileName() << file.errorString();
    } else if (file.size() > MaxEmoticonFile) {
        qCWarning(lcVeskChatStyle) << "the emoticon set" << file.fileName() << "is too big";
    } else {
        QString error;
        set = VeskEmoticonSet::read(file.readAll(), protocol, &error);
        if (!error.isEmpty())
            qCWarning(lcVeskChatStyle) << "the emoticon set" << file.fileName() << "is malformed:" << error;
    }
    // Entries are inserted even when reading failed: the empty set gives a pattern without
    // emoticons and an empty chooser.
    emoticons.insert(protocol, set.emoticons);
    emoStringToFile.insert(protocol, set.textToFile);
    emoRx.insert(protocol, VeskMessageText::emoticonPattern(set.texts));
    // The chooser gets the emoticons in reverse file order, as getEmoticons returns them. It has
    // no parent and is deleted later by loadEmoticons or clear.
    emoWidget.insert(protocol, new VeskChooseEmoticon(lastReadFirst(set.emoticons), nullptr));
}

QList<VeskEmoticon> VeskStyledChat::getEmoticons() const
{
    // Reverse file order; empty for a protocol with no loaded set.
    return lastReadFirst(emoticons.value(protocolName));
}

VeskChooseEmoticon *VeskStyledChat::getEmoticonWidget() const
{
    // Null when no set was loaded for the protocol, after clear, or when the chooser has already
    // been destroyed.
    return emoWidget.value(protocolName);
}

void VeskStyledChat::clear()
{
    // Deletes the choosers of every protocol, not only this chat's. Patterns and sets stay, and
    // getEmoticonWidget returns null until loadEmoticons runs again.
    for (const QPointer<VeskChooseEmoticon> &chooser : qAsConst(emoWidget)) {
        if (chooser)
            chooser->deleteLater();
    }
    emoWidget.clear();
}

void VeskStyledChat::setVariables(const QString &myId, const QString &myName, const QString &myAvatar,
                                  const QString &myDescription, const QString &buddyId, const QString &buddyName,
                                  const QString &buddyAvatar, const QString &buddyDescription, bool showEmoticons,
                                  bool showAvatars, int messageLimit)
{
    // A zero count makes the next message use a first-message section.
    messageCount = 0;
    this->myId = myId;
    this->myName = myName;
    this->myAvatar = myAvatar;
    this->myDescription = myDescription;
    this->buddyId = buddyId;
    this->buddyName = buddyName;
    this->buddyAvatar = buddyAvatar;
    this->buddyDescription = buddyDescription;
    this->showEmoticons = showEmoticons;
    this->showAvatars = showAvatars;
    this->messageLimit = messageLimit;

    // The values are escaped because they come from contact data and land in the page's HTML. The
    // begin and end sections see only the buddy's details.
    const QHash<QString, QString> values = {
        {QStringLiteral("$$AVATAR$$"), vesk_chatEscape(vesk_chatAvatarAddress(buddyAvatar))},
        {QStringLiteral("$$ID$$"), vesk_chatEscape(buddyId)},
        {QStringLiteral("$$NAME$$"), vesk_chatEscape(buddyName)},
        {QStringLiteral("$$DESCRIPTION$$"), vesk_chatEscape(buddyDescription)},
    };
    pageBegin = vesk_fillPlaceholders(beginSectionStyle, values);
    pageEnd = vesk_fillPlaceholders(endSectionStyle, values);
}

QString VeskStyledChat::resolveAvatarBlocks(const QString &html) const
{
    QString out = html;
    // Keeps the content of one kind of block and removes blocks of the other kind whole, tags and
    // all.
    if (showAvatars) {
        out.remove(avatarRxDisabled);
        out.remove(QStringLiteral("<AVATAR_ENABLED>"));
        out.remove(QStringLiteral("</AVATAR_ENABLED>"));
    } else {
        out.remove(avatarRxEnabled);
        out.remove(QStringLiteral("<AVATAR_DISABLED>"));
        out.remove(QStringLiteral("</AVATAR_DISABLED>"));
    }
    return out;
}

QString VeskStyledChat::pageHead() const
{
    return resolveAvatarBlocks(pageBegin);
}

void VeskStyledChat::clearMessages()
{
    messageCount = 0;
    shownMessages.clear();
    renderedMessages.clear();
    // The lists are cleared even when there is no view.
    if (!webView)
        return;
    // The browser forgets the whole texts it kept for shortened messages, whose links leave with
    // the page.
    if (auto *browser = qobject_cast<VeskChatBrowser *>(webView))
        browser->forgetWholeTexts();
    webView->setHtml(pageHead() + pageEnd, VeskChatBrowser::pageBase());
}

void VeskStyledChat::reloadHtml()
{
    if (!webView)
        return;
    // Queued messages join the shown ones with empty element lists; rebuildPage records their
    // elements when the container exists.
    for (const QString &html : qAsConst(pendingMessages))
        shownMessages.append({html, {}});
    pendingMessages.clear();
    applyLimit();
    rebuildPage();
    // Undoes the setUpdatesEnabled(false) of addMessage's queueing path.
    webView->setUpdatesEnabled(true);
}

QWebElement VeskStyledChat::messageContainer() const
{
    // A null element when the page has no such element.
    return webView->page()->mainFrame()->findFirstElement(QStringLiteral("#message_container"));
}

void VeskStyledChat::rebuildPage()
{
    if (useJavaScript) {
        // The page is loaded at once; the messages then go in as they do one by one, so
        // each one's elements are known when the limit drops it.
        webView->setHtml(pageHead() + pageEnd, VeskChatBrowser::pageBase());
        QWebElement container = messageContainer();
        if (!container.isNull()) {
            for (Fragment &fragment : shownMessages)
                fragment.elements = appendTo(container, fragment.html, messageLimit > 0);
            return;
        }
    }
    // When the container is not found, the page is built as one string and no fragment gets
    // elements, so applyLimit can then only drop fragments from the lists until the next rebuild.
    QString page = pageHead();
    for (const Fragment &fragment : qAsConst(shownMessages))
        page += fragment.html;
    webView->setHtml(page + pageEnd, VeskChatBrowser::pageBase());
}

void VeskStyledChat::applyLimit()
{
    if (messageLimit <= 0)
        return;
    bool removed = false;
    // Oldest first: shown messages leave before queued ones, which are dropped only once nothing
    // shown is left. For example, with a limit of 3, 2 shown and 2 queued, the oldest shown
    // message goes together with its elements.
    while (shownMessages.size() + pendingMessages.size() > messageLimit) {
        if (shownMessages.isEmpty()) {
            pendingMessages.removeFirst();
            continue;
        }
        // Empty element lists, from appending while the limit was off or from a page built as a
        // string, leave the page as it is.
        for (QWebElement &element : shownMessages.first().elements) {
            element.removeFromDocument();
            removed = true;
        }
        shownMessages.removeFirst();
    }
    // Everything below the removed lines moves up, and the engine does not repaint all of it
    // when lines come in faster than the view is painted: pieces of the old picture stayed.
    if (removed && webView)
        webView->update();
}

void VeskStyledChat::addBuddy(const QString &id, const QString &name, const QString &avatar)
{
    // Replaces the name and avatar of a buddy already known.
    buddies.insert(id, qMakePair(name, avatar));
}

void VeskStyledChat::removeBuddy(const QString &id)
{
    buddies.remove(id);
}

void VeskStyledChat::addMessage(VeskChatMessage message, bool showNow, const QString &)
{
    // The buddy id before this message changes it; parseMessage compares it to decide whether this
    // message continues the last one.
    previousSender = buddyId;
    if (!buddies.isEmpty()) {
        // With a buddy list, each message sets the current buddy from its sender. An unknown
        // sender is added with an empty name and avatar and shows under its id.
        buddyId = message.sender;
        const QPair<QString, QString> entry = buddies.value(message.sender);
        if (!buddies.contains(message.sender))
            buddies.insert(message.sender, entry);
        buddyName = entry.first.isEmpty() ? message.sender : entry.first;
        buddyAvatar = entry.second;
    }
    // The message objects are capped to the limit like the page.
    renderedMessages.append(message);
    if (messageLimit > 0)
        while (renderedMessages.size() > messageLimit)
            renderedMessages.removeFirst();
    const QString html = parseMessage(message);
    if (!webView)
        return;

    // A message is appended directly only when nothing is queued, so that messages keep their
    // order.
    if (showNow && useJavaScript && pendingMessages.isEmpty()) {
        QWebElement container = messageContainer();
        if (!container.isNull()) {
            shownMessages.append({html, appendTo(container, html, messageLimit > 0)});
            applyLimit();
            return;
        }
    }
    // Otherwise the HTML is queued and painting held off until reloadHtml rebuilds the page.
    // Without showNow, it waits for a later call.
    webView->setUpdatesEnabled(false);
    pendingMessages.append(html);
    applyLimit();
    if (showNow)
        reloadHtml();
}

QString VeskStyledChat::parseMessage(VeskChatMessage message, const QString &)
{
    const int style = message.style;
    QString name = buddyName;
    QString id = buddyId;
    QString avatar = buddyAvatar;
    QString description = buddyDescription;
    // A message continues the previous one only when style and sender match, the group setting is
    // on, and it is not the first message since setVariables or clearMessages.
    const bool continues = style == lastStyle && messageCount != 0 && previousSender == buddyId && isGroupChat;
    const bool history = style & VeskChatWindow::HistoryMessage;
    QString section;
    // Buddy is tested before own, so a style with both bits uses the buddy sections; a style with
    // none of the tested bits leaves the section empty.
    if (style & VeskChatWindow::BuddyMessage) {
        section = history ? (continues ? historyBuddyMessageSectionStyle : historyBuddyFirstMessageSectionStyle)
                          : (continues ? buddyMessageSectionStyle : buddyFirstMessageSectionStyle);
    } else if (style & VeskChatWindow::MyMessage) {
        name = myName;
        id = myId;
        avatar = myAvatar;
        description = myDescription;
        section = history ? (continues ? historyMyMessageSectionStyle : historyMyFirstMessageSectionStyle)
                          : (continues ? myMessageSectionStyle : myFirstMessageSectionStyle);
    } else if (style & VeskChatWindow::InfoMessage) {
        section = infoSectionStyle;
    } else if (style & VeskChatWindow::PubdirInfo) {
        section = pubdirSectionStyle;
    } else if (style & VeskChatWindow::HistoryBorder) {
        section = historyBorderSectionStyle;
    }

    QString text = message.text;
    if (message.parse) {
        // Info messages never show emoticons; the setting is restored after parsing.
        const bool emoticonsWere = showEmoticons;
        if (style & VeskChatWindow::InfoMessage)
            showEmoticons = false;
        // markerImage reads this flag while the text is parsed.
        ownLine = style & VeskChatWindow::MyMessage;
        // Formatting and laying out cost with the length: a huge message shows its start.
        text = parseMessageText(VeskDisplayText::bounded(message.text));
        if (VeskDisplayText::isShortened(message.text))
            text += shortenedNotice(message);
        showEmoticons = emoticonsWere;
    }
    // The text, parsed or as given, goes in a span with the message's own style.
    text = QStringLiteral("<span style=\"") + spanStyle(message.formats) + QStringLiteral("\">") + text
        + QStringLiteral("</span>");

    // Counted after the section is chosen, so the first message still sees zero.
    ++messageCount;
    lastStyle = style;

    const QDateTime &time = message.time;
    // All values except the message are escaped, because the message is already HTML. For example,
    // at 09:05:03 h gives "9", hh "09", m "5" and mm "05".
    QHash<QString, QString> values = {
        {QStringLiteral("$$NAME$$"), vesk_chatEscape(name)},
        {QStringLiteral("$$ID$$"), vesk_chatEscape(id)},
        {QStringLiteral("$$DATETIME_ss$$"), time.toString(QStringLiteral("ss"))},
        {QStringLiteral("$$DATETIME_s$$"), time.toString(QStringLiteral("s"))},
        {QStringLiteral("$$DATETIME_mm$$"), time.toString(QStringLiteral("mm"))},
        {QStringLiteral("$$DATETIME_m$$"), time.toString(QStringLiteral("m"))},
        {QStringLiteral("$$DATETIME_hh$$"), time.toString(QStringLiteral("HH"))},
        {QStringLiteral("$$DATETIME_h$$"), time.toString(QStringLiteral("H"))},
        {QStringLiteral("$$DATETIME_dd$$"), time.toString(QStringLiteral("dd"))},
        {QStringLiteral("$$DATETIME_d$$"), time.toString(QStringLiteral("d"))},
        {QStringLiteral("$$DATETIME_MM$$"), time.toString(QStringLiteral("MM"))},
        {QStringLiteral("$$DATETIME_M$$"), time.toString(QStringLiteral("M"))},
        {QStringLiteral("$$DATETIME_y$$"), time.toString(QStringLiteral("yyyy"))},
        {QStringLiteral("$$DESCRIPTION$$"), vesk_chatEscape(description)},
        {QStringLiteral("$$MESSAGE$$"), text},
    };
    // The avatar value is filled in only when avatars are shown.
    if (showAvatars)
        values.insert(QStringLiteral("$$AVATAR$$"), vesk_chatEscape(vesk_chatAvatarAddress(avatar)));
    return vesk_fillPlaceholders(resolveAvatarBlocks(section), values);
}

QString VeskStyledChat::shortenedNotice(const VeskChatMessage &message) const
{
    QString notice = QStringLiteral("<br /><span class=\"shortened\" style=\"font-style: italic;\">")
        + vesk_chatEscape(VeskDisplayText::shortenedNotice(message.text));
    // Only a VeskChatBrowser view gets the link. It keeps the whole text with its time and returns
    // the address the link points to.
    if (auto *browser = qobject_cast<VeskChatBrowser *>(webView)) {
        notice += QStringLiteral(" <a href=\"")
            + vesk_chatEscape(browser->keepWholeText(message.text, message.time).toString()) + QStringLiteral("\">")
            + vesk_chatEscape(VeskDisplayText::copyWholeLabel()) + QStringLiteral("</a>");
    }
    return notice + QStringLiteral("</span>");
}

QString VeskStyledChat::parseMessageText(const QString &text)
{
    // Emoticons also need a pattern loaded for this chat's protocol; the operator[] calls below
    // then find that entry and insert nothing.
    const bool emoticonsOn = showEmoticons && emoRx.contains(protocolName);
    // The plain pattern is passed as the static object itself, which mayMatch recognises by its
    // address.
    const QRegExp &pattern = emoticonsOn ? emoRx[protocolName] : VeskMessageText::plainPattern();
    static const QHash<QString, QString> none;
    const QHash<QString, QString> &files = emoticonsOn ? emoStringToFile[protocolName] : none;
    return VeskMessageText::parse(text, pattern, files, VeskSettingsManager::getInstance()->getCurrentEmoticonsDir(),
                                  [this](const QString &path) { return markerImage(path); });
}

QString VeskStyledChat::markerImage(const QString &marker) const
{
    QString path = marker;
    // For example, "qrc/a.png" and "qrc:/a.png" both become ":/a.png".
    if (path.startsWith(QLatin1String("qrc/")))
        path = QStringLiteral(":/") + path.mid(4);
    else if (path.startsWith(QLatin1String("qrc:")))
        path = path.mid(3);
    if (path.startsWith(QLatin1Char(':'))) {
        // A compiled-in picture.
        if (QFileInfo(path).isFile() && QImageReader(path).canRead())
            return QStringLiteral("qrc") + path;
        return QString();
    }
    if (path.startsWith(QLatin1String("file:"))) {
        const QUrl url(path);
        if (!url.isLocalFile() || !url.host().isEmpty())
            return QString();
        path = url.toLocalFile();
    }
    // Relative paths are refused.
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    // Resolves links and "..", and is empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The page decodes the picture whole: one that declares more pixels shows as its marker.
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile() || !VeskBoundedPicture::isWithinBound(canonical))
        return QString();
    if (!ownLine) {
        // Someone else's line names only pictures of the themes or the received ones.
        VeskSettingsManager *settings = VeskSettingsManager::getInstance();
        const QStringList roots = {settings->getCurrentThemeDir(), settings->getCurrentChatThemeDir(),
                                   settings->getCurrentEmoticonsDir(), settings->getCacheDir()};
        bool inside = false;
        for (const QString &root : roots) {
            // Empty roots and resource roots are skipped; compiled-in pictures were handled above.
            if (root.isEmpty() || root.startsWith(QLatin1Char(':')))
                continue;
            const QString folder = QFileInfo(root).canonicalFilePath();
            // The root is followed by "/" so that "/themes2/a.png" does not count as inside
            // "/themes".
            if (!folder.isEmpty() && canonical.startsWith(folder + QLatin1Char('/')))
                inside = true;
        }
        if (!inside)
            return QString();
    }
    // The page gets the resolved file as a fully encoded file URL.
    return QUrl::fromLocalFile(canonical).toString(QUrl::FullyEncoded);
}

void VeskStyledChat::hideWindow() { }

QString VeskStyledChat::searchBeginStyle() const
{
    return searchBeginSectionStyle;
}

QString VeskStyledChat::searchEndStyle() const
{
    return searchEndSectionStyle;
}

QList<VeskStyledChat *> VeskStyledChat::getStyledChats()
{
    return styledChats;
}
