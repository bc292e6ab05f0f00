/*
 * Keeps the profile's named filter stacks, their user-chosen order and the one current stack that
 * decides which roster rows show. getInstance creates the single instance, runs readFilters to
 * load every stack file and reconcile it with the stored order, and only then runs
 * setupCurrentFilter, so the stored current name is looked up among stacks that are already
 * loaded. Adding, renaming, taking and reordering keep m_stacks and m_names in step, and changes
 * to the current stack or to the order are written to the global settings. createFilter is the
 * factory the stacks use to rebuild their members from XML element names.
 */
#include "veskrosterfiltersmanager.h"

#include "veskdefaultfilter.h"
#include "veskfilesystem.h"
#include "veskrosterfilterkinds.h"
#include "veskrosterfiltersstack.h"
#include "veskrostersortersmanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

// The category is defined in the stack's source file, so both files log under the same category.
Q_DECLARE_LOGGING_CATEGORY(lcVeskRosterFilters)

VeskRosterFiltersManager *VeskRosterFiltersManager::instance = nullptr;

namespace {

const QString defaultName = QStringLiteral("default");
const QString filtersKey = QStringLiteral("filters");
const QString currentKey = QStringLiteral("roster_filter");

// getInstance is called for its effect alone, so the settings manager exists before its private
// instance pointer is read.
VeskSettingsManagerPrivate *settings()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

} // namespace

// Maps each kind id to its translated label; getFilterName and getFilterId translate between the
// two.
VeskRosterFiltersManager::VeskRosterFiltersManager()
{
    for (const char *kind : {"presence", "display", "id", "protocol", "account", "description", "group", "tags"})
        m_kinds.insert(QLatin1String(kind), QCoreApplication::translate("translation", kind, "nc"));
}

VeskRosterFiltersManager::~VeskRosterFiltersManager()
{
    // Only stacks still registered or displaced are deleted; a stack handed out by takeStackFilter
    // belongs to whoever took it.
    qDeleteAll(m_stacks);
    qDeleteAll(m_displaced);
    if (instance == this)
        instance = nullptr;
}

VeskRosterFiltersManager *VeskRosterFiltersManager::getInstance()
{
    // readFilters must run before setupCurrentFilter: until it has, not even "default" is in
    // m_stacks, so the current stack would stay null and filter() would pass every row.
    if (!instance) {
        instance = new VeskRosterFiltersManager;
        instance->readFilters();
        instance->setupCurrentFilter();
    }
    return instance;
}

// Ids are matched exactly; type matters only for "stack_filter".
VeskRosterFilter *VeskRosterFiltersManager::createFilter(const QString &id, VeskRosterFilter::RosterFilterType type)
{
    if (id == QLatin1String("presence"))
        return new VeskPresenceFilter;
    if (id == QLatin1String("display"))
        return new VeskDisplayFilter;
    if (id == QLatin1String("id"))
        return new VeskIdFilter;
    if (id == QLatin1String("protocol"))
        return new VeskProtocolFilter;
    if (id == QLatin1String("account"))
        return new VeskAccountFilter;
    if (id == QLatin1String("description"))
        return new VeskDescriptionFilter;
    if (id == QLatin1String("group"))
        return new VeskGroupFilter;
    if (id == QLatin1String("tags"))
        return new VeskTagFilter;
    if (id == QLatin1String("stack_filter"))
        return new VeskRosterFiltersStack(QString(), type);
    return nullptr;
}

void VeskRosterFiltersManager::readFilters()
{
    const QString folder = VeskRosterFiltersStack::folderPath();
    if (!folder.isEmpty()) {
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QString &file : files) {
            // A file is accepted only if its name survives decoding and re-encoding unchanged, so
            // only names that encodeFileName could have produced are loaded.
            const QString name = decodeFileName(file);
            if (name == defaultName)
                continue; // the built-in stack reads it
            if (encodeFileName(name) != file) {
                qCWarning(lcVeskRosterFilters) << "file" << file << "in" << folder << "is no filter stack; skipped";
                continue;
            }
            // The constructor reads the file; with Undetermined passed in, the type becomes AND or
            // OR only if the file's root element says so. Anything else is treated as damaged: the
            // stack is dropped from memory but the file stays on disk.
            auto *stack = new VeskRosterFiltersStack(name, VeskRosterFilter::Undetermined);
            const VeskRosterFilter::RosterFilterType type = stack->getType();
            if (type != VeskRosterFilter::AND && type != VeskRosterFilter::OR) {
                qCWarning(lcVeskRosterFilters) << "filter stack file" << file << "is damaged; skipped and kept";
                delete stack;
                continue;
            }
            m_stacks.insert(name, stack);
        }
    }

    // The current m_names is passed as the default, so a missing setting leaves the list as it
    // was.
    m_names = settings()
                  ->readGlobalSetting(VeskField::comboBox(QString(), filtersKey, m_names, QStringList(), QString()))
                  .getComboBoxIds();

    // Any entry already under "default" is deleted and replaced by the built-in stack; take on a
    // missing key yields null, which delete ignores.
    delete m_stacks.take(defaultName);
    m_stacks.insert(defaultName, new VeskDefaultFilter);
    if (!m_names.contains(defaultName))
        m_names.prepend(defaultName);
    // Walks backwards so removeAt never shifts an index still to be visited. Example: stored
    // ["work", "gone"] with files for "work" and "home" gives ["default", "work"] here and
    // ["default", "work", "home"] after the next loop.
    for (int i = m_names.size() - 1; i >= 0; --i) {
        if (!m_stacks.contains(m_names.at(i)))
            m_names.removeAt(i);
    }
    // Stacks the stored order never named are appended in hash order, which is unspecified.
    for (auto it = m_stacks.cbegin(); it != m_stacks.cend(); ++it) {
        if (!m_names.contains(it.key()))
            m_names.append(it.key());
    }
}

VeskRosterFiltersStack *VeskRosterFiltersManager::addStackFilter(const QString &name,
                                                                 VeskRosterFilter::RosterFilterType type)
{
    // The new stack's constructor reads the file of that name if one exists.
    return addStackFilter(new VeskRosterFiltersStack(name, type));
}

VeskRosterFiltersStack *VeskRosterFiltersManager::addStackFilter(VeskRosterFiltersStack *stack)
{
    const QString name = stack->name();
    // The earlier stack is not deleted, since callers may still hold it; m_displaced keeps it
    // until the manager is destroyed.
    if (VeskRosterFiltersStack *earlier = m_stacks.value(name))
        m_displaced.append(earlier);
    m_stacks.insert(name, stack);
    m_names.append(name);
    return stack;
}

VeskRosterFiltersStack *VeskRosterFiltersManager::takeStackFilter(const QString &name)
{
    if (name == defaultName)
        return nullptr;
    VeskRosterFiltersStack *stack = m_stacks.take(name);
    // The current stack falls back to the built-in one directly, so neither the stored setting nor
    // the sorter changes here.
    if (stack && stack == m_current)
        m_current = m_stacks.value(defaultName);
    // The name leaves the order even when no stack was registered under it.
    m_names.removeAll(name);
    return stack;
}

void VeskRosterFiltersManager::removeStackFilter(const QString &name)
{
    if (name == defaultName)
        return;
    takeStackFilter(name);
    const QString path = VeskRosterFiltersStack::filePath(name);
    // The file is removed only if it exists; a failure is logged, not reported to the caller.
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        qCWarning(lcVeskRosterFilters) << "cannot remove" << path;
}

VeskRosterFiltersStack *VeskRosterFiltersManager::getStackFilter(const QString &name) const
{
    return m_stacks.value(name);
}

void VeskRosterFiltersManager::rename(const QString &oldName, const QString &newName)
{
    VeskRosterFiltersStack *stack = m_stacks.value(oldName);
    // The built-in stack keeps its name; the manager relies on it.
    if (!stack || oldName == newName || oldName == defaultName || newName == defaultName)
        return;
    // A stack already registered under the new name is displaced, not deleted, and its name leaves
    // the order, so the renamed stack keeps its own position.
    if (VeskRosterFiltersStack *taken = m_stacks.take(newName)) {
        m_displaced.append(taken);
        m_names.removeAll(newName);
    }
    m_stacks.remove(oldName);
    m_stacks.insert(newName, stack);
    const int position = m_names.indexOf(oldName);
    if (position >= 0)
        m_names[position] = newName;
    stack->setName(newName);
    if (m_current == stack) {
        m_current = nullptr; // so that the new name is stored as the current one
        setCurrentFilter(newName);
    }
}

void VeskRosterFiltersManager::setCurrentFilter(const QString &name)
{
    // An unknown name is ignored and the current stack stays as it was.
    VeskRosterFiltersStack *stack = m_stacks.value(name);
    if (!stack)
        return;
    // The setting is written only when the name changes, but the sorter is switched on every call.
    if (!m_current || m_current->name() != name)
        settings()->writeGlobalSetting(VeskField::lineEdit(QString(), currentKey, name, 32767));
    m_current = stack;
    VeskRosterSortersManager::getInstance()->setCurrentSorter(stack->getSorter());
}

void VeskRosterFiltersManager::setupCurrentFilter()
{
    QString name =
        settings()->readGlobalSetting(VeskField::lineEdit(QString(), currentKey, defaultName, 32767)).getText();
    // A stored name whose stack no longer exists falls back to "default".
    if (!m_stacks.contains(name))
        name = defaultName;
    setCurrentFilter(name);
}

VeskRosterFilter *VeskRosterFiltersManager::getCurrentFilter() const
{
    return m_current;
}

QString VeskRosterFiltersManager::getCurrentFilterName() const
{
    // For a stack, id() is its name.
    return m_current ? m_current->id() : QString();
}

bool VeskRosterFiltersManager::filter(const VeskBuddy &entry) const
{
    // With no current stack every row passes.
    return !m_current || m_current->filter(entry);
}

QStringList VeskRosterFiltersManager::getFilterNames() const
{
    return m_names;
}

QStringList VeskRosterFiltersManager::getAvailableFilters() const
{
    // QHash keys come in no defined order.
    return m_kinds.keys();
}

QString VeskRosterFiltersManager::getFilterName(const QString &id) const
{
    return m_kinds.value(id);
}

QString VeskRosterFiltersManager::getFilterId(const QString &name) const
{
    // A linear search; if two kinds share a label, whichever the hash yields first wins, and an
    // unknown label gives an empty string.
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return QString();
}

void VeskRosterFiltersManager::upFilter(const QString &name)
{
    const int position = m_names.indexOf(name);
    // The first name or an unknown name stays where it is, yet the order is written anyway.
    if (position > 0)
        m_names.swapItemsAt(position, position - 1);
    writeOrder();
}

void VeskRosterFiltersManager::downFilter(const QString &name)
{
    const int position = m_names.indexOf(name);
    // The last name or an unknown name stays where it is, yet the order is written anyway.
    if (position >= 0 && position < m_names.size() - 1)
        m_names.swapItemsAt(position, position + 1);
    writeOrder();
}

void VeskRosterFiltersManager::writeOrder()
{
    // The names are stored as the ids of a combo-box field under "filters".
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), filtersKey, m_names, QStringList(), QString()));
}
