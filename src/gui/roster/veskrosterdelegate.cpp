/*
 * Paints the roster tree's rows: group rows with an icon, a name and an online/total count, and
 * contact rows with a status icon, a name, optional phone and expand icons, a word-wrapped
 * description, an avatar and a protocol icon. setupPaintingStyle reads the global settings once,
 * at construction, into flags and limits that both sizeHint and paint lay rows out from. paint
 * writes the size it computes into the model's SizeHintRole and records, per index, where expand
 * icons and avatars were drawn; watch drops those rectangles whenever the painted model reorders,
 * resets or loses rows. Pictures go through the global QPixmapCache: plain icons under their path,
 * scaled avatars under a key that also holds size and framing. Renaming uses a plain line edit
 * that writes back only non-empty, changed text.
 */
#include "veskrosterdelegate.h"

#include "veskboundedpicture.h"
#include "veskformat.h"
#include "veskpresence.h"
#include "veskrostermodel.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QTreeView>

namespace {

// Every picture is shared through the global cache under its path.
QPixmap cachedPixmap(const QString &path)
{
    // An empty path gives a null pixmap without touching the cache; a failed load gives a null
    // pixmap and caches nothing, so the next call tries the file again.
    QPixmap pixmap;
    if (path.isEmpty() || QPixmapCache::find(path, &pixmap))
        return pixmap;
    if (pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

// Only the Unavailable flag counts as offline here.
bool isOffline(const QModelIndex &index)
{
    return index.data(VeskRosterModel::PresenceRole).value<VeskPresence>().getFlag() == VeskPresence::Unavailable;
}

// Height of the text word-wrapped at the given width, 0 for empty text. The width is held at 1 or
// more so narrow rows still measure, and the 1 << 20 bound is tall enough that the wrapped height
// is not cut short.
int textHeight(const QFont &font, int width, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), Qt::TextWordWrap, text).height();
}

} // namespace

VeskRosterDelegate::VeskRosterDelegate(QTreeView *view)
    : QItemDelegate(view)
    , m_viewport(view ? view->viewport() : nullptr)
{
    // The limit is in kilobytes and applies to the whole application's pixmap cache, not just this
    // delegate.
    QPixmapCache::setCacheLimit(15360);
    setupPaintingStyle();
}

VeskRosterDelegate::~VeskRosterDelegate() = default;

void VeskRosterDelegate::setupPaintingStyle()
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // The templates name the keys and field types to read; readGlobalSettings hands back the read
    // fields by key.
    const QList<VeskField> templates {
        VeskField::checkBox(QString(), QStringLiteral("show_avatars"), true),
        VeskField::checkBox(QString(), QStringLiteral("show_online_avatars"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_default_avatar"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_selected_avatars"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_subcontact_avatar"), true),
        VeskField::checkBox(QString(), QStringLiteral("frame_avatars"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_roster_lines"), true),
        VeskField::checkBox(QString(), QStringLiteral("show_roster_alternate"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_roster_bold"), false),
        VeskField::checkBox(QString(), QStringLiteral("show_roster_middle"), true),
        VeskField::checkBox(QString(), QStringLiteral("show_avatar_middle"), true),
        VeskField::spinBox(QString(), QStringLiteral("avatar_size"), 128, 0, 32),
        VeskField::spinBox(QString(), QStringLiteral("descriptions_limit"), 2147483647, 0, 0),
        VeskField::spinBox(QString(), QStringLiteral("descriptions_lines_limit"), 2147483647, 0, 0),
    };
    const QHash<QString, VeskField> read = settings->d->readGlobalSettings(templates);
    auto checked = [&read](const char *key) { return read.value(QLatin1String(key)).isChecked(); };
    m_showAvatars = checked("show_avatars");
    // show_avatars gates every other avatar option: with it off, these stay false whatever their
    // own settings say.
    m_showOnlineAvatars = m_showAvatars && checked("show_online_avatars");
    m_showDefaultAvatar = m_showAvatars && checked("show_default_avatar");
    m_showSelectedAvatars = m_showAvatars && checked("show_selected_avatars");
    m_showSubcontactAvatar = m_showAvatars && checked("show_subcontact_avatar");
    m_frameAvatars = m_showAvatars && checked("frame_avatars");
    m_showRosterLines = checked("show_roster_lines");
    m_showRosterAlternate = checked("show_roster_alternate");
    m_showRosterBold = checked("show_roster_bold");
    m_showRosterMiddle = checked("show_roster_middle");
    m_showAvatarMiddle = checked("show_avatar_middle");
    m_avatarSize = read.value(QStringLiteral("avatar_size")).getIntValue();
    m_descriptionsLimit = read.value(QStringLiteral("descriptions_limit")).getIntValue();
    m_descriptionsLinesLimit = read.value(QStringLiteral("descriptions_lines_limit")).getIntValue();

    // The current background colour is handed to the reader; on the call from the constructor it
    // is whatever the style starts with.
    m_style = veskReadRosterStyle(settings->getCurrentRosterThemeDir(), settings->getCurrentThemeDir(),
                                  m_style.colors[VeskRosterStyle::Background]);
}

// Called from paint, hence const with mutable state. It rewires only when a different, non-null
// model arrives, and clears the rectangles because their keys are indexes of the model that came
// before.
void VeskRosterDelegate::watch(const QAbstractItemModel *model) const
{
    if (!model || m_watched == model)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    forgetRectangles();
    m_watched = model;
    // Stored indexes go stale when the layout changes, the model resets or rows go, so each of
    // these empties both rectangle maps.
    connect(model, &QAbstractItemModel::layoutChanged, this, &VeskRosterDelegate::forgetRectangles);
    connect(model, &QAbstractItemModel::modelReset, this, &VeskRosterDelegate::forgetRectangles);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &VeskRosterDelegate::forgetRectangles);
}

void VeskRosterDelegate::forgetRectangles() const
{
    m_expandRects.clear();
    m_avatarRects.clear();
}

// Temporary buddies are always italic. Bold applies only with show_roster_bold on and a valid
// presence that is not Unavailable.
QFont VeskRosterDelegate::nameFont(const QModelIndex &index) const
{
    QFont font = m_style.displayFont;
    const int fontStyle = index.data(VeskRosterModel::FontStyleRole).toInt();
    if ((fontStyle & VeskRosterModel::Italic) || index.data(VeskRosterModel::TypeRole).toInt() == VeskBuddy::Temporary)
        font.setItalic(true);
    if (fontStyle & VeskRosterModel::StrikeOut)
        font.setStrikeOut(true);
    const VeskPresence presence = index.data(VeskRosterModel::PresenceRole).value<VeskPresence>();
    if (m_showRosterBold && presence.isValid() && presence.getFlag() != VeskPresence::Unavailable)
        font.setWeight(75);
    return font;
}

// A limit of 0 turns its cut off. Example with a character limit of 10: "hello world again"
// becomes "hello worl..."; with a line limit of 2, "a\nb\nc" becomes "a\nb", plus "..." when
// withEllipsis is set. sizeHint measures without that ellipsis, paint draws with it.
QString VeskRosterDelegate::cutDescription(const QString &text, bool withEllipsis) const
{
    QString cut = text;
    if (m_descriptionsLimit > 0 && cut.length() > m_descriptionsLimit)
        cut = cut.left(m_descriptionsLimit) + QStringLiteral("...");
    if (m_descriptionsLinesLimit > 0) {
        QStringList lines = cut.split(QLatin1Char('\n'));
        while (lines.size() > m_descriptionsLinesLimit)
            lines.removeLast();
        const QString joined = lines.join(QLatin1Char('\n'));
        if (joined != cut)
            cut = withEllipsis ? joined + QStringLiteral("...") : joined;
    }
    return cut;
}

// The key joins path, size and framing with newlines, so one file at several sizes or framings
// gets separate entries, none clashing with cachedPixmap's path-only key.
QPixmap VeskRosterDelegate::avatar(const QString &path, int size) const
{
    // Scaled pictures have keys of their own: others cache the same file at its natural size.
    const QString key = QStringLiteral("%1\n%2\n%3").arg(path).arg(size).arg(m_frameAvatars ? 1 : 0);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Avatars come from contacts: read within the pixel bound, already near the row's size.
    pixmap = VeskBoundedPicture::pixmap(path, QSize(size, size),
                                        m_frameAvatars ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // A picture that cannot be read is not cached, so it is read again on the next paint.
    if (pixmap.isNull())
        return QPixmap();
    // The edge that must match the size is the smaller one when framed and the larger one
    // otherwise. Example at size 32 with an 80x40 picture: unframed, 80 ≠ 32, so it scales to
    // 32x16; framed, 40 ≠ 32, so it scales to 64x32.
    const int edge = m_frameAvatars ? qMin(pixmap.width(), pixmap.height()) : qMax(pixmap.width(), pixmap.height());
    if (edge != size)
        pixmap = pixmap.scaled(size, size, m_frameAvatars ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QSize VeskRosterDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows take the viewport's full width when there is one.
    const int width = m_viewport ? m_viewport->width() : option.rect.width();
    const int type = index.data(VeskRosterModel::TypeRole).toInt();
    if (type == VeskBuddy::Group) {
        const QPixmap icon = cachedPixmap(index.data(Qt::DecorationRole).toString());
        // Group rows are the taller of the group font and the icon, plus 12 px of padding.
        return QSize(width, qMax(QFontMetrics(m_style.groupFont).height(), icon.height()) + 12);
    }
    // Types that are neither groups nor in the Meta..Custom range get an invalid size, leaving the
    // size to the view.
    if (type < VeskBuddy::Meta || type > VeskBuddy::Custom)
        return QSize(-1, -1);

    bool selected = option.state & QStyle::State_Selected;
    // The view asks for sizes without the selection state: its own selection tells.
    if (auto *view = qobject_cast<QTreeView *>(parent())) {
        if (view->selectionModel() && view->selectionModel()->model() == index.model())
            selected = selected || view->selectionModel()->isSelected(index);
    }
    const QPixmap protocol = cachedPixmap(index.data(VeskRosterModel::ProtocolIconRole).toString());
    const QPixmap icon = cachedPixmap(index.data(Qt::DecorationRole).toString());
    const QPixmap phone = cachedPixmap(index.data(VeskRosterModel::PhoneIconRole).toString());
    int a = m_avatarSize;
    // No room is kept for an avatar when avatars are off, the contact is offline with
    // show_online_avatars set, there is no avatar and no default one is shown, only selected rows
    // show avatars and this one is not, or a meta contact's subcontact has show_subcontact_avatar
    // off.
    if (!m_showAvatars || (isOffline(index) && m_showOnlineAvatars)
        || (index.data(VeskRosterModel::AvatarRole).toString().isEmpty() && !m_showDefaultAvatar)
        || (m_showSelectedAvatars && !selected)
        || (index.data(VeskRosterModel::ParentTypeRole).toInt() == VeskBuddy::Meta && !m_showSubcontactAvatar))
        a = 0;
    const int lineH = qMax(QFontMetrics(nameFont(index)).height(), phone.height());
    const QString description = cutDescription(index.data(VeskRosterModel::DescriptionRole).toString(), false);
    // 8 px of margins, and each picture present takes its width plus a 4 px gap.
    const int descriptionWidth = width - 8 - (a > 0 ? a + 4 : 0) - (protocol.isNull() ? 0 : protocol.width() + 4)
        - (icon.isNull() ? 0 : icon.width() + 4);
    const int descriptionPart =
        description.isEmpty() ? 0 : textHeight(m_style.descriptionFont, descriptionWidth, description) + 3;
    // Example: a 32 px avatar, a 16 px name line and a description wrapping to 28 px (plus the 3
    // px gap) give max(32, 16 + 31) + 6 = 53.
    const int height = qMax(qMax(a, protocol.height()), qMax(icon.height(), lineH + descriptionPart)) + 6;
    return QSize(width, height);
}

void VeskRosterDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Called first so rectangles from a previous model are dropped before any are recorded for
    // this one.
    watch(index.model());
    const int type = index.data(VeskRosterModel::TypeRole).toInt();
    const QSize size = sizeHint(option, index);
    const QSize stored = index.data(Qt::SizeHintRole).toSize();
    // The computed size is stored in the model through a const_cast; sizeHintChanged is emitted
    // only when the height differs, since the width just follows the viewport, and it makes the
    // view lay the rows out again.
    if (size != stored) {
        const_cast<QAbstractItemModel *>(index.model())->setData(index, size, Qt::SizeHintRole);
        if (size.height() != stored.height())
            emit const_cast<VeskRosterDelegate *>(this)->sizeHintChanged(index);
    }

    // save and restore keep the opacity, font and pen changes below from reaching other rows.
    painter->save();
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // Selection and alternate fills are drawn at the style's selection opacity, which is then set
    // back to 1 so later drawing is opaque. A background is filled only when the style gives a
    // valid colour.
    if (selected) {
        painter->setOpacity(m_style.selectionOpacity);
        painter->fillRect(row, m_style.color(VeskRosterStyle::Selected));
        painter->setOpacity(1.0);
    } else if ((option.features & QStyleOptionViewItem::Alternate) && m_showRosterAlternate) {
        painter->setOpacity(m_style.selectionOpacity);
        painter->fillRect(row, m_style.color(VeskRosterStyle::Alternate));
        painter->setOpacity(1.0);
    } else if (m_style.color(VeskRosterStyle::Background).isValid()) {
        painter->fillRect(row, m_style.color(VeskRosterStyle::Background));
    }

    if (type == VeskBuddy::Group) {
        paintGroup(painter, option, index);
    } else if (type >= VeskBuddy::Meta && type <= VeskBuddy::Custom) {
        int a = m_avatarSize;
        // paint's own set of avatar conditions; a width of 0 tells paintContact to draw no avatar.
        if (!m_showAvatars || (isOffline(index) && m_showOnlineAvatars) || (m_showSelectedAvatars && !selected))
            a = 0;
        paintContact(painter, option, index, a);
    }
    painter->restore();
}

void VeskRosterDelegate::paintGroup(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect row = option.rect;
    const int L = row.left(), T = row.top(), Rt = row.right(), B = row.bottom(), H = row.height();
    const bool selected = option.state & QStyle::State_Selected;
    const QFontMetrics fm0 = option.fontMetrics;
    const int yMid = T + H / 2;
    // Baseline centring the option font's text in the row less its 12 px padding. Example: height
    // 28, font height 16, ascent 13: T + 6 + 13 + 0 = T + 19.
    const int base0 = T + 6 + fm0.ascent() + (H - 12 - fm0.height()) / 2;

    const QString count = QStringLiteral("%1/%2")
                              .arg(index.data(VeskRosterModel::OnlineChildCountRole).toInt())
                              .arg(index.data(VeskRosterModel::ChildCountRole).toInt());
    painter->setFont(m_style.groupDescriptionFont);
    painter->setPen(
        m_style.color(selected ? VeskRosterStyle::SelectedGroupDescription : VeskRosterStyle::GroupDescription));
    // The count ends 3 px inside the row's right edge; the name is elided to the space left before
    // it.
    const int countX = Rt + 1 - 3 - fm0.horizontalAdvance(count);
    painter->drawText(countX, base0, count);

    const QPixmap icon = cachedPixmap(index.data(Qt::DecorationRole).toString());
    const QRect iconRect(L + 3, yMid - icon.height() / 2, icon.width(), icon.height());
    painter->drawPixmap(iconRect.topLeft(), icon);
    // The group icon's rectangle is kept as the group's expand rectangle.
    m_expandRects.insert(index, iconRect);

    const int nameX = L + 3 + icon.width() + 3;
    const QFontMetrics fmG(m_style.groupFont);
    painter->setFont(m_style.groupFont);
    painter->setPen(m_style.color(selected ? VeskRosterStyle::SelectedGroup : VeskRosterStyle::Group));
    const QString name = fmG.elidedText(singleLineText(index.data().toString()), Qt::ElideRight, countX - nameX);
    // Shifts base0 by the difference between the two fonts so the group name is centred in its own
    // font.
    painter->drawText(nameX, base0 - fm0.ascent() + fmG.ascent() + (H - 12 - fmG.height()) / 2, name);

    // The underline is drawn only under unselected, expanded groups with roster lines on.
    if (!selected && m_showRosterLines && index.data(VeskRosterModel::ExpandRole).toBool()) {
        painter->setPen(m_style.color(VeskRosterStyle::Line));
        painter->drawLine(L + 3, B, Rt - 2, B);
    }
}

void VeskRosterDelegate::paintContact(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                      int a) const
{
    const QRect row = option.rect;
    const int L = row.left(), T = row.top(), B = row.bottom(), W = row.width(), H = row.height();
    const bool selected = option.state & QStyle::State_Selected;
    const int type = index.data(VeskRosterModel::TypeRole).toInt();
    // Subcontacts are indented 10 px.
    const int x0 = L + (index.data(VeskRosterModel::SubcontactRole).toBool() ? 10 : 0);

    const QPixmap icon = cachedPixmap(index.data(Qt::DecorationRole).toString());
    const QPixmap protocol = cachedPixmap(index.data(VeskRosterModel::ProtocolIconRole).toString());
    const QPixmap expand =
        type == VeskBuddy::Meta ? cachedPixmap(index.data(VeskRosterModel::ExpandIconRole).toString()) : QPixmap();
    const QPixmap phone = cachedPixmap(index.data(VeskRosterModel::PhoneIconRole).toString());

    const QFont font = nameFont(index);
    const QFontMetrics fmN(font);
    const QString description = cutDescription(index.data(VeskRosterModel::DescriptionRole).toString(), true);

    const QString avatarPath = index.data(VeskRosterModel::AvatarRole).toString();
    const QPixmap picture = a > 0 && !avatarPath.isEmpty() ? avatar(avatarPath, a) : QPixmap();

    const int protocolReserve = protocol.isNull() ? 0 : protocol.width() + 4;
    const QPoint protocolAt(W - 4 - protocol.width(), T + H / 2 - protocol.height() / 2);
    int avatarReserve = 0;
    QPoint avatarAt;
    if (!picture.isNull()) {
        avatarReserve = a + 4;
        // A framed avatar takes a square of side a; an unframed one uses its real width so a
        // narrower picture sits against the protocol icon. Vertically it is centred or kept 3 px
        // from the top.
        avatarAt.setX(m_frameAvatars ? W - protocolReserve - 4 - a + 1 : W - protocolReserve - 4 - picture.width());
        avatarAt.setY(m_showAvatarMiddle ? T + H / 2 - (m_frameAvatars ? a : picture.height()) / 2 : T + 3);
    }

    // The name line is the tallest of the name font, phone icon and expand icon; without middle
    // alignment the status icon counts too.
    int lineH = qMax(qMax(fmN.height(), phone.height()), expand.height());
    if (!m_showRosterMiddle)
        lineH = qMax(lineH, icon.height());
    const int iconReserve = icon.isNull() ? 0 : icon.width() + 4;
    const int textW = W - x0 - 8 - iconReserve - avatarReserve - protocolReserve;
    const int descH = textHeight(m_style.descriptionFont, textW, description);
    const int contentH = lineH + (description.isEmpty() ? 0 : descH + 3);
    // The status icon is centred in the row, or otherwise on the name line inside the centred
    // content block.
    const int iconY =
        m_showRosterMiddle ? T + H / 2 - icon.height() / 2 : T + H / 2 - contentH / 2 + lineH / 2 - icon.height() / 2;
    const int nameLeft = x0 + 4 + iconReserve;
    // The name line and the description below it are centred together in the row.
    const int nameTop = T + H / 2 - contentH / 2;
    const int nameW = textW - (expand.isNull() ? 0 : expand.width() + 4) - (phone.isNull() ? 0 : phone.width() + 4);
    const QString name = fmN.elidedText(singleLineText(index.data().toString()), Qt::ElideRight, nameW);
    // The expand and phone icons follow 4 px after the drawn name.
    const int nameEnd = nameLeft + 4 + fmN.horizontalAdvance(name);

    if (!protocol.isNull())
        painter->drawPixmap(protocolAt, protocol);
    if (!icon.isNull())
        painter->drawPixmap(x0 + 4, iconY, icon);
    if (!picture.isNull()) {
        QRect target;
        if (m_frameAvatars) {
            target = QRect(avatarAt, QSize(a, a));
            // Crops the middle a×a square of the expanded picture.
            const QRect source((picture.width() - 1) / 2 - a / 2, (picture.height() - 1) / 2 - a / 2, a, a);
            painter->drawPixmap(target, picture, source);
        } else {
            target = QRect(avatarAt, picture.size());
            painter->drawPixmap(avatarAt, picture);
        }
        // Recorded per index until forgetRectangles clears them.
        m_avatarRects.insert(index, target);
    }

    const bool offline = isOffline(index);
    VeskRosterStyle::ColorRole nameColor;
    if (offline)
        nameColor = selected ? VeskRosterStyle::SelectedOfflineDisplay : VeskRosterStyle::OfflineDisplay;
    else
        nameColor = selected ? VeskRosterStyle::SelectedOnlineDisplay : VeskRosterStyle::OnlineDisplay;
    painter->setFont(font);
    painter->setPen(m_style.color(nameColor));
    painter->drawText(QRect(nameLeft, nameTop, nameW, lineH), Qt::AlignVCenter | Qt::AlignLeft, name);

    if (!phone.isNull()) {
        // When both are present, the phone icon goes after the expand icon.
        const int x = nameEnd + (expand.isNull() ? 0 : expand.width() + 4);
        painter->drawPixmap(x, nameTop + lineH / 2 - phone.height() / 2, phone);
    }
    if (!expand.isNull()) {
        const QRect expandRect(nameEnd, nameTop + lineH / 2 - expand.height() / 2, expand.width(), expand.height());
        painter->drawPixmap(expandRect.topLeft(), expand);
        m_expandRects.insert(index, expandRect);
    }
    if (!description.isEmpty()) {
        painter->setFont(m_style.descriptionFont);
        painter->setPen(m_style.color(selected ? VeskRosterStyle::SelectedDescription : VeskRosterStyle::Description));
        // Wrapped in the name's width, 3 px below the name line, in the description font.
        painter->drawText(QRect(nameLeft, nameTop + lineH + 3, nameW, descH), Qt::TextWordWrap, description);
    }
    // Separator lines are drawn only under unselected rows.
    if (!selected && m_showRosterLines) {
        painter->setPen(m_style.color(VeskRosterStyle::Line));
        painter->drawLine(x0 + 4, B, x0 + W - 4, B);
    }
}

QWidget *VeskRosterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return new QLineEdit(parent);
}

void VeskRosterDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.data(Qt::DisplayRole).toString());
}

void VeskRosterDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !model)
        return;
    const QString text = line->text();
    // Empty or unchanged text writes nothing, so clearing the field cannot blank a name.
    if (!text.isEmpty() && text != index.data(Qt::DisplayRole).toString())
        model->setData(index, text, Qt::DisplayRole);
}

void VeskRosterDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    // The editor covers the whole row.
    editor->setGeometry(option.rect);
}
