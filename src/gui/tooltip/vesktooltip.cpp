/*
 * Builds a themed roster tool-tip window from the tool-tip theme's "ToolTip" form and its
 * "ToolTip.css", then fills it for one entry on each setBuddy(). Parts are looked up by object
 * name once in the constructor; a theme may leave any of them out, so every use is null-checked.
 * Which rows show depends on global settings read on each fill and on the entry's own data. Remote
 * text goes in either as plain text or, for descriptions and directory values, escaped with only
 * web and mail addresses made into links. show() places the window at the last move() position,
 * and a Leave event hides it.
 */
#include "vesktooltip.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskboundedpicture.h"
#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskconstrange.h"
#include "veskguiutils.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskuiloader.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

namespace {

// Global setting keys read on each setBuddy(). All default to on except the avatar's own size,
// which defaults to off.
const char *const keyShowAvatar = "tooltip_show_avatar";
const char *const keyShowId = "tooltip_show_id";
const char *const keyShowProtocol = "tooltip_show_protocol";
const char *const keyShowAccount = "tooltip_show_account";
const char *const keyShowSubscription = "tooltip_show_subscription";
const char *const keyShowLastSeen = "tooltip_show_last_seen";
const char *const keyShowPubdirInfo = "tooltip_show_pubdir_info";
const char *const keyAvatarsOwnSize = "avatars_oryginal_size";

// The scheme is lowered first, so "HTTPS:" passes as well. Every other scheme is refused.
bool isSafeLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// Remote text as text: markup shows as typed; only web and mail addresses become links.
QString linkedText(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("(?:https?://|mailto:)[^\\s<>\"]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString html;
    int done = 0;
    QRegularExpressionMatchIterator found = address.globalMatch(text);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        // The link is escaped once and used both as href and as text, so an '&' in the address
        // reads back as itself.
        const QString link = match.captured().toHtmlEscaped();
        html += text.mid(done, match.capturedStart() - done).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%1</a>").arg(link);
        done = match.capturedEnd();
    }
    html += text.mid(done).toHtmlEscaped();
    // Newlines become breaks only after escaping, so the inserted "<br>" is not escaped itself.
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

// A theme may ask for links to open by themselves; they open here, and only the safe kinds.
void setLinkedText(QLabel *label, const QString &text)
{
    // Turns off the form's own link opening, so the handler below is the only way a click opens
    // anything.
    label->setOpenExternalLinks(false);
    label->setTextFormat(Qt::RichText);
    label->setText(linkedText(text));
    // setBuddy() runs again for every entry, and the property keeps it to one handler per label
    // rather than one per fill.
    if (!label->property("vesk_safe_links").toBool()) {
        label->setProperty("vesk_safe_links", true);
        QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) {
            const QUrl url(link);
            if (isSafeLink(url))
                QDesktopServices::openUrl(url);
        });
    }
}

// Null-tolerant because any part may be absent from the theme's form.
void setVisible(QWidget *widget, bool visible)
{
    if (widget)
        widget->setVisible(visible);
}

// Null when the form has no child of that name and type.
template<typename T> T *part(QWidget *window, const char *name)
{
    return window->findChild<T *>(QLatin1String(name));
}

} // namespace

VeskToolTip::VeskToolTip(QWidget *parent)
    : QObject(parent)
{
    // The directory is joined to file names without a separator, so it is expected to end with
    // one.
    const QString dir = VeskSettingsManager::getInstance()->getCurrentToolTipThemeDir();
    m_window = VeskUILoader::getInstance()->loadUI(QStringLiteral("ToolTip"), dir);
    // Without a form every public method returns early or reports empty. m_window is a QPointer,
    // so it also reads null if the window is deleted elsewhere.
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    m_window->setFocusPolicy(Qt::NoFocus);

    QFile style(dir + QStringLiteral("ToolTip.css"));
    if (style.open(QIODevice::ReadOnly)) {
        QTextStream stream(&style);
        m_styleSheet = stream.readAll();
    }
    // The token lets the stylesheet refer to images by the theme's path.
    m_styleSheet.replace(QStringLiteral("$$THEME_PATH$$"), dir);
    m_window->setStyleSheet(m_styleSheet);
    // Reparented as a frameless tool-tip window, so it floats above the parent rather than inside
    // it.
    m_window->setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint);

    m_display = part<QLabel>(m_window, "ToolTip_Display");
    m_avatar = part<QLabel>(m_window, "ToolTip_Avatar");
    m_id = part<QLabel>(m_window, "ToolTip_Id");
    m_idLabel = part<QLabel>(m_window, "ToolTip_IdLabel");
    m_protocol = part<QLabel>(m_window, "ToolTip_Protocol");
    m_protocolLabel = part<QLabel>(m_window, "ToolTip_ProtocolLabel");
    m_subscription = part<QLabel>(m_window, "ToolTip_Subscription");
    m_subscriptionLabel = part<QLabel>(m_window, "ToolTip_SubscriptionLabel");
    m_description = part<QLabel>(m_window, "ToolTip_Description");
    m_descriptionLabel = part<QLabel>(m_window, "ToolTip_DescriptionLabel");
    m_account = part<QLabel>(m_window, "ToolTip_Account");
    m_accountLabel = part<QLabel>(m_window, "ToolTip_AccountLabel");
    m_pubDirResults = part<QWidget>(m_window, "ToolTip_PubDirResults");
    m_lastSeen = part<QLabel>(m_window, "ToolTip_LastSeen");
    m_lastSeenLabel = part<QLabel>(m_window, "ToolTip_LastSeenLabel");
    m_contents = part<QWidget>(m_window, "ToolTip_Contents");
    if (m_description)
        m_description->setWordWrap(true);

    // The extra label carries the unscaled avatar for avatar-only mode. It stays hidden otherwise.
    m_avatarOnlyLabel = new QLabel(m_window);
    if (QLayout *layout = m_window->layout())
        layout->addWidget(m_avatarOnlyLabel);
    m_avatarOnlyLabel->hide();
}

VeskToolTip::~VeskToolTip()
{
    delete m_window;
}

void VeskToolTip::show()
{
    if (!m_window)
        return;
    // Avatar-only mode drops the theme's stylesheet, so only the picture shows.
    m_window->setStyleSheet(m_avatarOnly ? QString() : m_styleSheet);
    setVisible(m_contents, !m_avatarOnly);
    m_avatarOnlyLabel->setVisible(m_avatarOnly);

    // The window appearing under the mouse may report a leave before it settles.
    m_showing = true;
    // Sizing follows show(), and the stored position is reapplied afterwards. Events are processed
    // while m_showing is set, so eventFilter() ignores any Leave they bring.
    m_window->show();
    m_window->adjustSize();
    m_window->move(m_position);
    QCoreApplication::processEvents();
    m_showing = false;
}

void VeskToolTip::hide()
{
    if (m_window)
        m_window->hide();
}

bool VeskToolTip::isVisible() const
{
    return m_window && m_window->isVisible();
}

void VeskToolTip::move(const QPoint &position)
{
    if (!m_window)
        return;
    m_window->move(position);
    // Stored so the next show() puts the window back here after resizing it.
    m_position = position;
}

void VeskToolTip::move(int x, int y)
{
    move(QPoint(x, y));
}

VeskBuddy VeskToolTip::getBuddy() const
{
    return m_buddy;
}

QSize VeskToolTip::size()
{
    // The hint, not the current size; an empty size when there is no window.
    return m_window ? m_window->sizeHint() : QSize();
}

bool VeskToolTip::eventFilter(QObject *watched, QEvent *event)
{
    // The Leave is consumed after hiding, so nothing else sees it.
    if (watched == m_window && event->type() == QEvent::Leave && !m_showing) {
        m_window->hide();
        return true;
    }
    return false;
}

void VeskToolTip::setShowOnlyAvatar(bool avatarOnly)
{
    m_avatarOnly = avatarOnly;
    if (!m_window)
        return;
    setVisible(m_contents, !avatarOnly);
    m_avatarOnlyLabel->setVisible(avatarOnly);
    if (avatarOnly) {
        m_window->setStyleSheet(QString());
        // Fits the window to the avatar label alone, which showAvatar() has sized to the picture.
        m_window->resize(m_avatarOnlyLabel->size());
    } else {
        m_window->setStyleSheet(m_styleSheet);
        m_window->adjustSize();
    }
}

void VeskToolTip::setLastActivity(int seconds)
{
    // While m_lastActivityShown is set, a report always fills and shows the last-seen row,
    // whatever the setting.
    if (!m_lastActivityShown)
        return;
    if (m_lastSeen) {
        setPlainText(m_lastSeen, QCoreApplication::translate("translation", "%1s", "last activity").arg(seconds));
        m_lastSeen->show();
    }
    setVisible(m_lastSeenLabel, true);
}

void VeskToolTip::setBuddy(const VeskBuddy &buddy, const QList<VeskField> &fields, bool avatarOnly)
{
    // Stored before the window check, so getBuddy() and the next show() reflect this call even
    // with no form.
    m_buddy = buddy;
    m_avatarOnly = avatarOnly;
    if (!m_window)
        return;

    VeskBuddy entry = buddy;
    // A meta contact is shown through its current contact; every value below comes from that one.
    if (entry.getType() == VeskBuddy::Meta)
        entry = VeskBuddyMeta(entry).getCurrentBuddy();
    VeskAccountConnection *account = buddyAccount(entry);
    QString avatarPath = buddyAvatarPath(entry);
    const QString id = buddyId(entry);
    const VeskPresence presence = buddyPresence(entry);
    const VeskBuddyContact contact(entry);

    bool lastSeen = false;
    if (contact.isValid() && m_lastSeen) {
        const VeskArg lastOnline = contact.getAttrib(QStringLiteral("last_online_time"));
        // Filled only for an unavailable contact with a string "last_online_time". The row still
        // needs the show-last-seen setting to appear.
        if (lastOnline.getType() == VeskArg::String && contact.getPresence().getFlag() == VeskPresence::Unavailable) {
            setPlainText(m_lastSeen, lastOnline.toString());
            lastSeen = true;
        }
    }

    QList<VeskField> templates;
    for (const char *key : {keyShowAvatar, keyShowId, keyShowProtocol, keyShowAccount, keyShowSubscription,
                            keyShowLastSeen, keyShowPubdirInfo})
        templates << VeskField::checkBox(QString(), QLatin1String(key), true);
    templates << VeskField::checkBox(QString(), QLatin1String(keyAvatarsOwnSize), false);
    VeskSettingsManager::getInstance();
    const QHash<QString, VeskField> settings =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readGlobalSettings(templates);
    const auto setting = [&settings](const char *key) { return settings.value(QLatin1String(key)).isChecked(); };
    lastSeen = lastSeen && setting(keyShowLastSeen);

    setVisible(m_lastSeen, lastSeen);
    setVisible(m_lastSeenLabel, lastSeen);
    setVisible(m_protocol, setting(keyShowProtocol));
    setVisible(m_protocolLabel, setting(keyShowProtocol));
    setVisible(m_avatar, setting(keyShowAvatar));
    setVisible(m_subscription, setting(keyShowSubscription));
    setVisible(m_subscriptionLabel, setting(keyShowSubscription));
    setVisible(m_pubDirResults, setting(keyShowPubdirInfo));

    // Rebuilt on each fill, even when the setting hides the section.
    if (m_pubDirResults)
        fillDirectoryTable(account, fields);

    // Names and ids come from outside: one line each, in their own direction, and elided.
    if (m_display)
        setPlainText(m_display, VeskGuiUtils::singleLineRemoteText(entry.getDisplay(), m_display->fontMetrics()));

    // A missing avatar falls back to the default avatar path before loading.
    if (setting(keyShowAvatar) && m_avatar) {
        if (avatarPath.isEmpty())
            avatarPath = VeskSettingsManagerPrivate::getInstance()->defaultAvatarPath();
        showAvatar(avatarPath, setting(keyAvatarsOwnSize));
    }

    setVisible(m_id, setting(keyShowId));
    setVisible(m_idLabel, setting(keyShowId));
    if (m_id)
        setPlainText(m_id, VeskGuiUtils::singleLineRemoteText(id, m_id->fontMetrics()));

    if (m_protocol) {
        VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
        setPlainText(m_protocol, protocol ? protocol->name() : QString());
    }

    // With no valid contact the subscription rows are hidden, whatever the setting says.
    if (contact.isValid()) {
        if (m_subscription)
            setPlainText(m_subscription, contact.getSubscription().getDisplay());
    } else {
        setVisible(m_subscription, false);
        setVisible(m_subscriptionLabel, false);
    }

    const QString description = presence.getDescription();
    setVisible(m_description, !description.isEmpty());
    setVisible(m_descriptionLabel, !description.isEmpty());
    if (m_description && !description.isEmpty())
        setLinkedText(m_description, description);

    // The account row needs the setting, a known account, and at least one account in the manager.
    if (m_account && m_accountLabel) {
        const bool shown =
            setting(keyShowAccount) && account && !VeskAccountManager::getInstance()->getAccounts().isEmpty();
        m_account->setVisible(shown);
        m_accountLabel->setVisible(shown);
        if (shown)
            setPlainText(m_account, account->getUid());
    }

    // Resized last, after every row's visibility and text is settled.
    m_window->adjustSize();
}

void VeskToolTip::fillDirectoryTable(VeskAccountConnection *account, const QList<VeskField> &fields)
{
    // The old layout and table go before a new grid is inserted, so rows never pile up across
    // fills.
    delete m_pubDirResults->layout();
    delete m_pubDirTable;
    m_pubDirTable = new QWidget;
    auto *grid = new QGridLayout(m_pubDirTable);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    VeskUILoader::insertWidget(m_pubDirResults, m_pubDirTable);

    QHash<QString, QString> captions;
    VeskProtocol *protocol = account ? account->getProtocol() : nullptr;
    // Captions come from the protocol's directory result columns, keyed by field id. With no
    // account or protocol every field is skipped.
    if (protocol) {
        for (const VeskField &column : vesk_constRange(protocol->getPubdirResultColumns()))
            captions.insert(column.getId(), column.getLabel());
    }

    int row = 0;
    // A field shows only if its id has a caption and it is a line edit or a date with non-empty
    // text. For example, a caption "City" with a line edit "Oslo" gives the row "City:" "Oslo".
    // Fields of other types are dropped.
    for (const VeskField &field : fields) {
        const QString caption = captions.value(field.getId());
        if (caption.isEmpty())
            continue;
        QString value;
        if (field.getType() == VeskField::LineEdit)
            value = field.getText();
        else if (field.getType() == VeskField::Date)
            value = field.getDate().toString(Qt::TextDate);
        if (value.isEmpty())
            continue;
        auto *captionLabel = new QLabel(m_pubDirTable);
        setPlainText(captionLabel, caption + QLatin1Char(':'));
        auto *valueLabel = new QLabel(m_pubDirTable);
        setLinkedText(valueLabel, value);
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(valueLabel, row, 1);
        ++row;
    }
    // With no rows the empty table is hidden rather than left as a gap.
    if (row == 0)
        m_pubDirTable->hide();
}

void VeskToolTip::showAvatar(const QString &path, bool ownSize)
{
    // Shown at its own size too: read whole, within the pixel bound.
    const QPixmap picture = VeskBoundedPicture::pixmap(path);
    // At its own size the label is fixed to the picture. Otherwise the picture is scaled into the
    // label's current size, keeping its aspect. A null picture is set as is.
    if (ownSize) {
        m_avatar->setFixedSize(picture.size());
        m_avatar->setPixmap(picture);
    } else {
        m_avatar->setPixmap(picture.isNull()
                                ? picture
                                : picture.scaled(m_avatar->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // The avatar-only label always gets the unscaled picture.
    m_avatarOnlyLabel->setFixedSize(picture.size());
    m_avatarOnlyLabel->setPixmap(picture);
}
