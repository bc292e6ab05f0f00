/*
 * Concrete roster filters, matching by presence, display text, id, description, protocol, account,
 * group and tags. Each filter turns its settings into a field list in getConfiguration and reads
 * the same list back in setConfiguration, which sets the members that filter() and display() then
 * use. The text filters share VeskTextPattern, which compile() turns into a case-sensitive regular
 * expression. The protocol, account and group filters share VeskValueFilter, which compares one
 * string from valueOf() with the chosen value under an is/is-not relation. The relation combo uses
 * the id is_or_not, and the text filters also use that id for their mode combo.
 */
#include "veskrosterfilterkinds.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddyfunctions.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"

#include <QCoreApplication>

namespace {

// Upper bound on the length of text typed into the line-edit fields of the text and tag filters.
const int maxTextLength = 32767;
// Field id of the relation combo. takeRelation recognises the relation by this id, and the text
// filters reuse it for their mode combo.
const QString isOrNot = QStringLiteral("is_or_not");

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Builds the relation combo with the ids "is" and "is not" and translated labels; the argument
// picks which id is selected.
VeskField relationField(bool is)
{
    const QStringList ids {QStringLiteral("is"), QStringLiteral("is not")};
    const QStringList labels {translated("is", "nc"), translated("is not", "nc")};
    return VeskField::comboBox(QString(), isOrNot, ids, labels, is ? ids.at(0) : ids.at(1));
}

// The relation field's part of a configuration: true when the field was it.
bool takeRelation(const VeskField &field, bool *is, QString *label)
{
    // A field with any other id is left alone, so the caller can read it as the filter's value
    // field.
    if (field.getId() != isOrNot)
        return false;
    *label = field.getSelectedLabel();
    *is = field.getSelectedId() == QLatin1String("is");
    return true;
}

// removeDuplicates keeps the first occurrence of each value, so the order is preserved: [gg, xmpp,
// gg] becomes [gg, xmpp].
QStringList distinct(QStringList values)
{
    values.removeDuplicates();
    return values;
}

} // namespace

// Presence.

QString VeskPresenceFilter::id() const
{
    return QStringLiteral("presence");
}

QString VeskPresenceFilter::name() const
{
    return translated("presence", "filter name");
}

QString VeskPresenceFilter::display() const
{
    return translated("presence %1 %2", "roster filter").arg(m_relationLabel, m_presenceLabel);
}

bool VeskPresenceFilter::filter(const VeskBuddy &entry) const
{
    // Passes when the entry's presence id equals the chosen one under "is", or differs from it
    // under "is not".
    return (buddyPresence(entry).getId() == m_presenceId) == m_is;
}

QList<VeskField> VeskPresenceFilter::getConfiguration() const
{
    QStringList ids;
    QStringList labels;
    const QList<VeskProtocol *> protocols = VeskPluginManager::getInstance()->getRegisteredProtocols();
    // Collects the presences of every registered protocol, skipping invisible ones and ids already
    // seen. A presence shared by two protocols therefore appears once, with the label from the
    // first protocol.
    for (VeskProtocol *protocol : protocols) {
        const QList<VeskPresence> presences = protocol->getAllPresences();
        for (const VeskPresence &presence : presences) {
            if (presence.getFlag() == VeskPresence::Invisible || ids.contains(presence.getId()))
                continue;
            ids << presence.getId();
            labels << presence.getDisplay();
        }
    }
    return {relationField(m_is),
            VeskField::comboBox(QString(), QStringLiteral("presence_filter_presence"), ids, labels, m_presenceId)};
}

void VeskPresenceFilter::setConfiguration(const QList<VeskField> &fields)
{
    for (const VeskField &field : fields) {
        // Every field that is not the relation is taken as the presence choice, so if there are
        // several such fields the last one wins.
        if (takeRelation(field, &m_is, &m_relationLabel))
            continue;
        m_presenceId = field.getSelectedId();
        m_presenceLabel = field.getSelectedLabel();
    }
}

// Text patterns.

VeskTextPattern::VeskTextPattern()
    : pattern(QString(), Qt::CaseSensitive, QRegExp::RegExp)
{ }

void VeskTextPattern::compile(bool allowNotEmpty)
{
    // Escaping makes the text match literally, so "a.b" becomes "a\.b".
    const QString escaped = QRegExp::escape(text);
    // Padding with .* turns exactMatch into a substring test. With the text "a.b" and mode
    // contains, the pattern matches "xa.by" but not "axb".
    const QString contains = QStringLiteral(".*") + escaped + QStringLiteral(".*");
    QString source;
    bool invert = false;
    if (mode == QLatin1String("contains")) {
        source = contains;
    } else if (mode == QLatin1String("match exactly")) {
        source = escaped;
    } else if (mode == QLatin1String("does not contain")) {
        // "does not contain" uses the same pattern as "contains" and flips the result in
        // matches().
        source = contains;
        invert = true;
    } else if (allowNotEmpty && mode == QLatin1String("is not empty")) {
        source = QStringLiteral(".+");
    } else {
        // An unknown mode, or a disallowed one, leaves the previous pattern and inversion
        // unchanged.
        return;
    }
    pattern = QRegExp(source, Qt::CaseSensitive, QRegExp::RegExp);
    inverted = invert;
}

bool VeskTextPattern::matches(const QString &value) const
{
    // exactMatch must cover the whole value. Comparing with inverted flips the result for "does
    // not contain".
    return pattern.exactMatch(value) != inverted;
}

VeskField VeskTextPattern::modeField(bool withNotEmpty) const
{
    QStringList ids {QStringLiteral("contains"), QStringLiteral("does not contain"), QStringLiteral("match exactly")};
    QStringList labels {translated("contains", "nc"), translated("does not contain", "nc"),
                        translated("match exactly", "nc")};
    if (withNotEmpty) {
        ids << QStringLiteral("is not empty");
        labels << translated("is not empty", "nc");
    }
    // The mode combo reuses the is_or_not id, which VeskTextFilter::setConfiguration reads as the
    // mode.
    return VeskField::comboBox(QString(), isOrNot, ids, labels, mode);
}

VeskTextFilter::VeskTextFilter(const char *textFieldId, bool withNotEmpty)
    : m_textFieldId(textFieldId)
    , m_withNotEmpty(withNotEmpty)
{ }

QList<VeskField> VeskTextFilter::getConfiguration() const
{
    return {m_match.modeField(m_withNotEmpty),
            VeskField::lineEdit(QString(), QLatin1String(m_textFieldId), m_match.text, maxTextLength)};
}

void VeskTextFilter::setConfiguration(const QList<VeskField> &fields)
{
    // Mode and text may arrive in either order. The pattern is compiled once, after the whole list
    // has been read.
    for (const VeskField &field : fields) {
        const QString fieldId = field.getId();
        if (fieldId == isOrNot)
            m_match.mode = field.getSelectedId();
        else if (fieldId == QLatin1String(m_textFieldId))
            m_match.text = field.getText();
    }
    // compile runs even when no field matched, so the pattern always follows the current mode and
    // text.
    m_match.compile(m_withNotEmpty);
}

VeskDisplayFilter::VeskDisplayFilter()
    : VeskTextFilter("display_filter_regexp", false)
{ }

QString VeskDisplayFilter::id() const
{
    return QStringLiteral("display");
}

QString VeskDisplayFilter::name() const
{
    return translated("display", "filter name");
}

QString VeskDisplayFilter::display() const
{
    return translated("display %1", "roster filter").arg(m_match.text);
}

bool VeskDisplayFilter::filter(const VeskBuddy &entry) const
{
    return m_match.matches(buddyDisplay(entry));
}

VeskIdFilter::VeskIdFilter()
    : VeskTextFilter("display_filter_regexp", false)
{ }

QString VeskIdFilter::id() const
{
    return QStringLiteral("id");
}

QString VeskIdFilter::name() const
{
    return translated("id", "filter name");
}

QString VeskIdFilter::display() const
{
    return translated("id %1", "roster filter").arg(m_match.text);
}

bool VeskIdFilter::filter(const VeskBuddy &entry) const
{
    return m_match.matches(buddyId(entry));
}

VeskDescriptionFilter::VeskDescriptionFilter()
    : VeskTextFilter("description_filter_regexp", true)
{ }

QString VeskDescriptionFilter::id() const
{
    return QStringLiteral("description");
}

QString VeskDescriptionFilter::name() const
{
    return translated("description", "filter name");
}

QString VeskDescriptionFilter::display() const
{
    return translated("description %1", "roster filter").arg(m_match.text);
}

bool VeskDescriptionFilter::filter(const VeskBuddy &entry) const
{
    // Only contacts and custom entries carry a description. Every other kind fails this filter,
    // even under "does not contain".
    switch (entry.getType()) {
    case VeskBuddy::Contact:
        // A contact's description is read from its current presence.
        return m_match.matches(VeskBuddyContact(entry).getPresence().getDescription());
    case VeskBuddy::Custom:
        return m_match.matches(VeskBuddyCustom(entry).getDescription());
    default:
        return false;
    }
}

// Protocol, account and group.

bool VeskValueFilter::filter(const VeskBuddy &entry) const
{
    QString value;
    // When valueOf yields no value, the entry passes only under "is not". For example, an entry
    // with no account fails "protocol is gg" but passes "protocol is not gg".
    if (!valueOf(entry, &value))
        return !m_is;
    // Otherwise the relation flips the equality test, as in the presence filter.
    return (value == m_value) == m_is;
}

QList<VeskField> VeskValueFilter::getConfiguration() const
{
    return {relationField(m_is), valueField()};
}

void VeskValueFilter::setConfiguration(const QList<VeskField> &fields)
{
    for (const VeskField &field : fields) {
        // Any field other than the relation is read as the selected id of the value combo.
        if (!takeRelation(field, &m_is, &m_relationLabel))
            m_value = field.getSelectedId();
    }
}

QString VeskProtocolFilter::id() const
{
    return QStringLiteral("protocol");
}

QString VeskProtocolFilter::name() const
{
    return translated("protocol", "filter name");
}

QString VeskProtocolFilter::display() const
{
    return translated("protocol %1 %2", "roster filter").arg(m_relationLabel, m_value);
}

bool VeskProtocolFilter::valueOf(const VeskBuddy &entry, QString *value) const
{
    VeskAccountConnection *account = buddyAccount(entry);
    // An entry with no account has no protocol, and filter() treats that as having no value.
    if (!account)
        return false;
    *value = account->getProtocolName();
    return true;
}

VeskField VeskProtocolFilter::valueField() const
{
    QStringList names;
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    // Offers the protocol of every current account, each protocol once, using the same names for
    // ids and labels.
    for (VeskAccountConnection *account : accounts)
        names << account->getProtocolName();
    names = distinct(names);
    return VeskField::comboBox(QString(), QStringLiteral("protocol_filter_presence"), names, names, m_value);
}

QString VeskAccountFilter::id() const
{
    return QStringLiteral("account");
}

QString VeskAccountFilter::name() const
{
    return translated("account", "filter name");
}

QString VeskAccountFilter::display() const
{
    return translated("account %1 %2", "roster filter").arg(m_relationLabel, m_value);
}

bool VeskAccountFilter::valueOf(const VeskBuddy &entry, QString *value) const
{
    VeskAccountConnection *account = buddyAccount(entry);
    if (!account)
        return false;
    *value = account->getUid() + QLatin1Char('@') + account->getProtocolName();
    return true;
}

VeskField VeskAccountFilter::valueField() const
{
    QStringList keys;
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts)
        keys << account->getUid() + QLatin1Char('@') + account->getProtocolName();
    keys = distinct(keys);
    return VeskField::comboBox(QString(), QStringLiteral("account_filter_presence"), keys, keys, m_value);
}

QString VeskGroupFilter::id() const
{
    return QStringLiteral("group");
}

QString VeskGroupFilter::name() const
{
    return translated("group", "nc");
}

QString VeskGroupFilter::display() const
{
    return QStringLiteral("%1 %2").arg(m_relationLabel, m_value);
}

bool VeskGroupFilter::valueOf(const VeskBuddy &entry, QString *value) const
{
    VeskBuddy parent;
    // The parent is looked up only for contacts, temporary entries and custom entries; any other
    // kind keeps a default handle.
    switch (entry.getType()) {
    case VeskBuddy::Contact:
        parent = VeskBuddyContact(entry).getParent();
        break;
    case VeskBuddy::Temporary:
        parent = VeskBuddyTemporary(entry).getGroup();
        break;
    case VeskBuddy::Custom:
        parent = VeskBuddyCustom(entry).getParent();
        break;
    default:
        break;
    }
    // A group parent gives its own name. A meta parent gives the name of the meta contact's group.
    if (parent.getType() == VeskBuddy::Group)
        *value = VeskBuddyGroup(parent).getDisplay();
    else if (parent.getType() == VeskBuddy::Meta)
        *value = VeskBuddyMeta(parent).getGroup().getDisplay();
    // Returns true in every case. An entry with neither kind of parent is therefore compared using
    // the value as passed in, which filter() starts empty.
    return true;
}

VeskField VeskGroupFilter::valueField() const
{
    // Offered from the roster when there is one; reading a stored stack needs none.
    const QStringList names = VeskRoster::instance ? VeskRoster::instance->getGroupsNames() : QStringList();
    return VeskField::comboBox(QString(), QStringLiteral("group_filter_presence"), names, names, m_value);
}

// Tags.

QString VeskTagFilter::id() const
{
    return QStringLiteral("tags");
}

QString VeskTagFilter::name() const
{
    return translated("tags", "filter name");
}

QString VeskTagFilter::display() const
{
    // The tags are shown comma-joined, as they are stored.
    return translated("tags: %1", "filter name").arg(m_tags.join(QLatin1Char(',')));
}

bool VeskTagFilter::filter(const VeskBuddy &entry) const
{
    // Only contacts carry tags, so any other entry fails.
    if (entry.getType() != VeskBuddy::Contact)
        return false;
    const QStringList tags = VeskBuddyContact(entry).getTags();
    // Passes when any one of the contact's tags equals one of the configured tags exactly.
    for (const QString &tag : tags) {
        if (m_tags.contains(tag))
            return true;
    }
    return false;
}

QList<VeskField> VeskTagFilter::getConfiguration() const
{
    return {VeskField::lineEdit(QString(), QStringLiteral("tags_filter_tags"), m_tags.join(QLatin1Char(',')),
                                maxTextLength)};
}

void VeskTagFilter::setConfiguration(const QList<VeskField> &fields)
{
    // An empty field list keeps the current tags.
    if (fields.isEmpty())
        return;
    // Splits on commas without trimming, so "work, home" gives "work" and " home".
    m_tags = fields.first().getText().split(QLatin1Char(','));
}
