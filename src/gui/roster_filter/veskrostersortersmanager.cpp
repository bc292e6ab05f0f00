/*
 * Keeps the profile's named sorter chains in global settings, builds the live chain that lessThan
 * walks, and works out the name each contact is shown and quick-searched under. setCurrentSorter
 * is the only place the live chain is rebuilt: it reads the chain's ids and ascending flags,
 * creates a sorter for each known id, and records the chain on the current filter stack or as the
 * default. While the chain is empty, lessThan falls back to presence and then name. The singleton
 * owns the chain's sorters and deletes them on each rebuild and on destruction.
 */
#include "veskrostersortersmanager.h"

#include "veskbuddycontact.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskfilesystem.h"
#include "veskroster.h"
#include "veskrosterfiltersmanager.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersorter.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVeskRosterFilters)

VeskRosterSortersManager *VeskRosterSortersManager::instance = nullptr;

namespace {

const QString defaultSorterKey = QStringLiteral("default_sorter");
const QString sortersKey = QStringLiteral("sorters");

// getInstance is called only for its effect, before the private instance pointer is read; every
// settings access in this file goes through here.
VeskSettingsManagerPrivate *settings()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// A chain's name inside a settings key: a "/" would make a sub-key of another chain.
QString chainKey(const char *prefix, const QString &name)
{
    return QLatin1String(prefix) + encodeFileName(name);
}

// A meta entry is read through its current buddy, so display modes and search see only that one
// contact.
VeskBuddyContact personOf(const VeskBuddy &buddy)
{
    if (buddy.getType() == VeskBuddy::Meta)
        return VeskBuddyContact(VeskBuddyMeta(buddy).getCurrentBuddy());
    return VeskBuddyContact(buddy);
}

} // namespace

VeskRosterSortersManager::VeskRosterSortersManager()
    : m_presenceSorter(std::make_unique<VeskRosterSorterByPresence>())
    , m_nameSorter(std::make_unique<VeskRosterSorterByName>())
{
    const struct
    {
        const char *id;
        const char *display;
    } table[] = {{"name", QT_TRANSLATE_NOOP("translation", "name")},
                 {"presence", QT_TRANSLATE_NOOP("translation", "presence")},
                 {"presence_priority", QT_TRANSLATE_NOOP("translation", "presence priority")},
                 {"chats_count", QT_TRANSLATE_NOOP("translation", "chats count")}};
    // m_sorterIds keeps the table's order, which getAvailableSorters hands out, and each display
    // name is translated once, here.
    for (const auto &row : table) {
        m_sorterIds << QLatin1String(row.id);
        m_sorterNames.insert(QLatin1String(row.id),
                             QCoreApplication::translate("translation", row.display, "sorting method"));
    }
    // The default chain name is read once at construction, and setDefault keeps this copy and the
    // setting in step.
    m_default =
        settings()->readGlobalSetting(VeskField::lineEdit(QString(), defaultSorterKey, QString(), 32767)).getText();
}

VeskRosterSortersManager::~VeskRosterSortersManager()
{
    // Only the live chain is deleted by hand; the two fallback sorters are owned by their
    // unique_ptrs.
    qDeleteAll(m_chain);
    if (instance == this)
        instance = nullptr;
}

VeskRosterSortersManager *VeskRosterSortersManager::getInstance()
{
    if (!instance)
        instance = new VeskRosterSortersManager;
    return instance;
}

// The caller owns the returned sorter; any id other than the four known ones gives nullptr.
VeskRosterSorter *VeskRosterSortersManager::createSorter(const QString &id)
{
    if (id == QLatin1String("name"))
        return new VeskRosterSorterByName;
    if (id == QLatin1String("presence"))
        return new VeskRosterSorterByPresence;
    if (id == QLatin1String("presence_priority"))
        return new VeskRosterSorterByPresencePriority;
    if (id == QLatin1String("chats_count"))
        return new VeskRosterSorterByChatsCount;
    return nullptr;
}

bool VeskRosterSortersManager::lessThan(const VeskBuddy &a, const VeskBuddy &b) const
{
    // Two groups are ordered by their place in the roster's group list: the result is true when a
    // sits later than b. A name missing from the list has index -1, so it compares as earlier than
    // every listed group. A group compared with a non-group falls through to the sorters.
    if (a.getType() == VeskBuddy::Group && b.getType() == VeskBuddy::Group) {
        const QStringList order = VeskRoster::getInstance()->getGroupsNames();
        return order.indexOf(a.getDisplay()) - order.indexOf(b.getDisplay()) > 0;
    }
    if (m_chain.isEmpty())
        return standardSort(a, b);
    for (const VeskRosterSorter *sorter : m_chain) {
        const int result = sorter->lessThan(a, b);
        // The first sorter that does not tie decides. Ascending keeps its sign and descending
        // flips it; when every sorter ties, the answer is false.
        if (result != 0)
            return sorter->isAscending() ? result > 0 : result < 0;
    }
    return false;
}

bool VeskRosterSortersManager::standardSort(const VeskBuddy &a, const VeskBuddy &b) const
{
    // This is the fallback used while no chain is live: presence, then name, both ascending.
    const int result = m_presenceSorter->lessThan(a, b);
    if (result != 0)
        return result > 0;
    return m_nameSorter->lessThan(a, b) > 0;
}

QString VeskRosterSortersManager::getDisplay(const VeskBuddy &buddy) const
{
    const VeskBuddy::Type type = buddy.getType();
    if (m_mode == DisplayName || (type != VeskBuddy::Contact && type != VeskBuddy::Meta))
        return buddyDisplay(buddy);
    const VeskBuddyContact contact = personOf(buddy);
    switch (m_mode) {
    case Id:
        return contact.getId();
    case FirstName: {
        const QList<VeskField> extra = contact.getExtraInfo();
        // The first field with id "first" wins, even if its text is empty; when there is none, the
        // plain display is used.
        for (const VeskField &field : extra) {
            if (field.getId() == QLatin1String("first"))
                return field.getText();
        }
        return buddyDisplay(buddy);
    }
    case FirstNameSurname:
    case SurnameFirstName: {
        const bool firstLeads = m_mode == FirstNameSurname;
        QString name;
        const QList<VeskField> extra = contact.getExtraInfo();
        // The leading part is prepended and the other is appended after a space, so the order of
        // the fields does not matter. With first "Ann" and surname "Lee", FirstNameSurname gives
        // "Ann Lee" and SurnameFirstName gives "Lee Ann".
        for (const VeskField &field : extra) {
            const QString id = field.getId();
            const bool first = id == QLatin1String("first");
            if (!first && id != QLatin1String("surname"))
                continue;
            if (first == firstLeads)
                name.prepend(field.getText());
            else
                name += QLatin1Char(' ') + field.getText();
        }
        return name.isEmpty() ? buddyDisplay(buddy) : name;
    }
    default:
        return buddyDisplay(buddy);
    }
}

bool VeskRosterSortersManager::filter(const VeskBuddy &buddy, const QRegExp &pattern, bool onlyDisplay) const
{
    const VeskBuddy::Type type = buddy.getType();
    if (type != VeskBuddy::Contact && type != VeskBuddy::Meta)
        return buddyDisplay(buddy).contains(pattern);
    // With onlyDisplay, the pattern is tried only against what the current display mode shows.
    if (onlyDisplay)
        return getDisplay(buddy).contains(pattern);
    const VeskBuddyContact contact = personOf(buddy);
    // Otherwise the contact's display, id, tags, and first and surname fields are all tried, and
    // any single match is enough.
    if (contact.getDisplay().contains(pattern) || contact.getId().contains(pattern))
        return true;
    const QStringList tags = contact.getTags();
    for (const QString &tag : tags) {
        if (tag.contains(pattern))
            return true;
    }
    const QList<VeskField> extra = contact.getExtraInfo();
    for (const VeskField &field : extra) {
        const QString id = field.getId();
        if ((id == QLatin1String("first") || id == QLatin1String("surname")) && field.getText().contains(pattern))
            return true;
    }
    return false;
}

void VeskRosterSortersManager::setCurrentSorter(const QString &name)
{
    // Making the filters manager may make its current stack's chain live first; the chain
    // asked for here is built afterwards, so it is the one left live.
    VeskRosterFiltersManager *filters = VeskRosterFiltersManager::getInstance();

    // The old sorters are deleted and the list is cleared before rebuilding, so no freed pointer
    // stays in the chain.
    qDeleteAll(m_chain);
    m_chain.clear();
    const QString chain = name.isEmpty() ? getDefault() : name;
    const QStringList ids = getSorters(chain);
    const QStringList flags = getSortersAscending(chain);
    for (int i = 0; i < ids.size(); ++i) {
        VeskRosterSorter *sorter = createSorter(ids.at(i));
        if (!sorter) {
            qCWarning(lcVeskRosterFilters) << "sorter chain" << chain << "names an unknown sorter" << ids.at(i);
            continue;
        }
        // Flags are matched by position with the stored ids, counting ids skipped as unknown, so a
        // skip does not shift them. A missing flag, or "t", means ascending; any other value means
        // descending.
        sorter->setAscending(i >= flags.size() || flags.at(i) == QLatin1String("t"));
        m_chain.append(sorter);
    }
    // The name is recorded even when none of its sorters could be created; lessThan then uses the
    // standard order.
    m_currentName = chain;

    // Nothing is stored when the current filter is absent or is not a stack.
    if (auto *stack = dynamic_cast<VeskRosterFiltersStack *>(filters->getCurrentFilter())) {
        if (stack->id() == QLatin1String("default"))
            setDefault(chain);
        else
            stack->setSorter(chain);
    }
}

QString VeskRosterSortersManager::getCurrentSorter() const
{
    return m_currentName.isEmpty() ? getDefault() : m_currentName;
}

QString VeskRosterSortersManager::getDefault() const
{
    return m_default;
}

void VeskRosterSortersManager::setDefault(const QString &name)
{
    // An unchanged name writes nothing.
    if (name == m_default)
        return;
    m_default = name;
    settings()->writeGlobalSetting(VeskField::lineEdit(QString(), defaultSorterKey, name, 32767));
}

QStringList VeskRosterSortersManager::readIds(const QString &key) const
{
    // Read through a combo-box field whose default id and label lists are empty.
    return settings()
        ->readGlobalSetting(VeskField::comboBox(QString(), key, QStringList(), QStringList(), QString()))
        .getComboBoxIds();
}

void VeskRosterSortersManager::writeIds(const QString &key, const QStringList &ids, const QStringList &labels)
{
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), key, ids, labels, QString()));
}

QStringList VeskRosterSortersManager::getSorters() const
{
    return readIds(sortersKey);
}

QStringList VeskRosterSortersManager::getSorters(const QString &name) const
{
    return readIds(chainKey("sorter_", name));
}

QStringList VeskRosterSortersManager::getSortersAscending(const QString &name) const
{
    return readIds(chainKey("sorter_asc_", name));
}

void VeskRosterSortersManager::addSorter(const QString &name, const QStringList &sorterIds)
{
    // The chain's ids are written first; its name joins the "sorters" list once only, stored as
    // both id and label.
    writeIds(chainKey("sorter_", name), sorterIds);
    QStringList chains = getSorters();
    if (!chains.contains(name)) {
        chains << name;
        writeIds(sortersKey, chains, chains);
    }
}

void VeskRosterSortersManager::setSorterAscending(const QString &name, const QStringList &flags)
{
    writeIds(chainKey("sorter_asc_", name), flags);
}

void VeskRosterSortersManager::removeSorter(const QString &name)
{
    // The chain's id key is removed. The name goes from the list wherever it appears, and the list
    // is rewritten even when it did not hold the name.
    settings()->removeKey(chainKey("sorter_", name));
    QStringList chains = getSorters();
    chains.removeAll(name);
    writeIds(sortersKey, chains, chains);
}

QStringList VeskRosterSortersManager::getAvailableSorters() const
{
    return m_sorterIds;
}

QString VeskRosterSortersManager::getSorterDisplay(const QString &id) const
{
    return m_sorterNames.value(id);
}

QString VeskRosterSortersManager::getSorterName(const QString &display) const
{
    // Reverse lookup by the translated display; empty when no sorter shows that text.
    for (const QString &id : m_sorterIds) {
        if (m_sorterNames.value(id) == display)
            return id;
    }
    return QString();
}

void VeskRosterSortersManager::createDefaultSorters()
{
    // Chains already stored are left as they are.
    if (!getSorters().isEmpty())
        return;
    const struct
    {
        const char *name;
        QStringList ids;
    } chains[] = {
        {QT_TRANSLATE_NOOP("translation", "Presence first then name"),
         {QStringLiteral("presence"), QStringLiteral("name")}},
        {QT_TRANSLATE_NOOP("translation", "Presence by priority first then name"),
         {QStringLiteral("presence_priority"), QStringLiteral("name")}},
        {QT_TRANSLATE_NOOP("translation", "Presence first then chats count"),
         {QStringLiteral("presence"), QStringLiteral("chats_count")}},
        {QT_TRANSLATE_NOOP("translation", "By name"), {QStringLiteral("name")}},
        {QT_TRANSLATE_NOOP("translation", "By chats count"), {QStringLiteral("chats_count")}},
    };
    for (const auto &chain : chains) {
        // Chain names are stored translated, so they keep the language in use when the profile
        // first gets them. Each chain gets one "t" per sorter, so all are ascending.
        const QString name = QCoreApplication::translate("translation", chain.name, "sortowanie");
        addSorter(name, chain.ids);
        QStringList flags;
        for (int i = 0; i < chain.ids.size(); ++i)
            flags << QStringLiteral("t");
        setSorterAscending(name, flags);
    }
    // Making the first chain live also ties it to the current filter stack, or to the default, as
    // setCurrentSorter does.
    setCurrentSorter(QCoreApplication::translate("translation", chains[0].name, "sortowanie"));
}
