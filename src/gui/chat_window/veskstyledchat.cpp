#include "veskstyledchat.h"

#include "veskchatbrowser.h"
#include "veskchattext.h"
#include "veskchooseemoticon.h"
#include "veskemoticonset.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguiutils.h"
#include "veskmessagetext.h"
#include "vesksettingsmanager.h"

#include <QFile>
#include <QLoggingCategory>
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
bool VeskStyledChat::loadedStyle = false;
bool VeskStyledChat::useJavaScript = false;
bool VeskStyledChat::isGroupChat = true;
QRegExp VeskStyledChat::endSectionStyleRx;
QRegExp VeskStyledChat::avatarRxEnabled;
QRegExp VeskStyledChat::avatarRxDisabled;
QList<VeskStyledChat *> VeskStyledChat::styledChats;
QHash<QString, QList<VeskEmoticon>> VeskStyledChat::emoticons;
QHash<QString, QHash<QString, QString>> VeskStyledChat::emoStringToFile;
QHash<QString, QRegExp> VeskStyledChat::emoRx;
QHash<QString, QPointer<VeskChooseEmoticon>> VeskStyledChat::emoWidget;

namespace {

// The tags of END in order, each literal, with at most one white-space character between
// neighbours.
QRegExp endPattern(const QString &end)
{
    QStringList tags;
    int from = 0;
    while (true) {
        const int open = end.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        const int close = end.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        tags << QRegExp::escape(end.mid(open, close - open + 1));
        from = close + 1;
    }
    return QRegExp(tags.join(QStringLiteral("(\\s)?")), Qt::CaseSensitive, QRegExp::RegExp2);
}

// Far more than any emoticon set needs; a bigger file is not read.
const qint64 MaxEmoticonFile = 8 * 1024 * 1024;

QList<VeskEmoticon> lastReadFirst(const QList<VeskEmoticon> &list)
{
    return QList<VeskEmoticon>(list.crbegin(), list.crend());
}

void fallBack(QString &section, const QString &other)
{
    if (section.isEmpty())
        section = other;
}

} // namespace

VeskStyledChat::VeskStyledChat(QWebView *view)
    : webView(view)
{
    loadStyle();
    styledChats.append(this);
}

VeskStyledChat::VeskStyledChat(const VeskStyledChat &other) = default;

VeskStyledChat &VeskStyledChat::operator=(const VeskStyledChat &other) = default;

VeskStyledChat::~VeskStyledChat()
{
    styledChats.removeAll(this);
}

void VeskStyledChat::loadStyle()
{
    if (loadedStyle)
        return;
    useJavaScript = false;
    const QString dir = VeskSettingsManager::getInstance()->getCurrentChatThemeDir();
    QFile file(dir + QStringLiteral("chat.style"));
    // Without a theme folder the name alone would be looked up in the working folder.
    if (!dir.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString text = QString::fromUtf8(file.readAll());
        VeskGuiUtils::fillColors(text);
        text.replace(QStringLiteral("$$THEME_PATH$$"), vesk_chatThemeAddress(dir));
        const int size =
            VeskSettingsManager::getInstance()
                ->readGlobalSetting(VeskField::spinBox(QString(), QStringLiteral("chat_font_size"), 2147483647, 0, 12))
                .getIntValue();
        text.replace(QStringLiteral("$$TEXT_SIZE$$"), QStringLiteral("%1px").arg(size));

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
        static bool warned = false;
        if (!warned) {
            warned = true;
            qCWarning(lcVeskChatStyle) << "cannot read the chat style" << file.fileName() << file.errorString();
        }
    }

    beginSectionStyle.replace(QStringLiteral("$$CSS$$"), cssSectionStyle);
    isGroupChat = VeskSettingsManager::getInstance()
                      ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("group_chat"), true))
                      .isChecked();

    fallBack(pubdirSectionStyle, infoSectionStyle);
    fallBack(buddyFirstMessageSectionStyle, buddyMessageSectionStyle);
    fallBack(historyBuddyFirstMessageSectionStyle, buddyFirstMessageSectionStyle);
    fallBack(historyBuddyMessageSectionStyle, buddyMessageSectionStyle);
    fallBack(myFirstMessageSectionStyle, myMessageSectionStyle);
    fallBack(historyMyFirstMessageSectionStyle, myFirstMessageSectionStyle);
    fallBack(historyMyMessageSectionStyle, myMessageSectionStyle);

    avatarRxEnabled = QRegExp(QStringLiteral("<AVATAR_ENABLED>.*</AVATAR_ENABLED>"), Qt::CaseInsensitive);
    avatarRxEnabled.setMinimal(true);
    avatarRxDisabled = QRegExp(QStringLiteral("<AVATAR_DISABLED>.*</AVATAR_DISABLED>"), Qt::CaseInsensitive);
    avatarRxDisabled.setMinimal(true);

    useJavaScript = beginSectionStyle.contains(QLatin1String("id=\"message_container\""));
    loadedStyle = true;
}

void VeskStyledChat::reloadStyle()
{
    loadedStyle = false;
    loadStyle();
    loadEmoticons(QString());
}

void VeskStyledChat::loadEmoticons(const QString &name)
{
    const QString protocol = name.isEmpty() ? protocolName : name;
    protocolName = protocol;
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
    emoticons.insert(protocol, set.emoticons);
    emoStringToFile.insert(protocol, set.textToFile);
    emoRx.insert(protocol, VeskMessageText::emoticonPattern(set.texts));
    emoWidget.insert(protocol, new VeskChooseEmoticon(lastReadFirst(set.emoticons), nullptr));
}

QList<VeskEmoticon> VeskStyledChat::getEmoticons() const
{
    return lastReadFirst(emoticons.value(protocolName));
}

VeskChooseEmoticon *VeskStyledChat::getEmoticonWidget() const
{
    return emoWidget.value(protocolName);
}

void VeskStyledChat::clear()
{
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
    if (!webView)
        return;
    webView->setHtml(pageHead() + pageEnd, VeskChatBrowser::pageBase());
}

void VeskStyledChat::reloadHtml()
{
    if (!webView)
        return;
    webView->setHtml(pageHead() + pageEnd, VeskChatBrowser::pageBase());
    webView->setUpdatesEnabled(true);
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
