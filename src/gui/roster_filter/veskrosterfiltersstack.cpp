/*
 * Combines member filters under AND or OR and stores each top-level stack as one XML file, named
 * after the encoded stack name, in the profile's roster_filters folder. Nested stacks have no file
 * of their own: writeTo serialises them as child elements of the top-level element, and
 * readMembers rebuilds them recursively through the manager's createFilter, down to maxDepth
 * levels. The constructor reads the file at once, so building a stack under an existing name loads
 * its members. The stack owns its members and deletes them whenever it is cleared or destroyed.
 * Bytes are checked for size and shape before they are parsed.
 */
#include "veskrosterfiltersstack.h"

#include "veskfilesystem.h"
#include "veskrosterfiltersmanager.h"
#include "vesksettingsmanager.h"
#include "veskxmlshape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVeskRosterFilters, "vesk.gui.rosterfilters")

namespace {

const QString stackTag = QStringLiteral("stack_filter");

// Only AND and OR have a text; any other type is written as an empty attribute, which readMembers
// does not recognise, so the type is left as it was.
QString typeText(VeskRosterFilter::RosterFilterType type)
{
    switch (type) {
    case VeskRosterFilter::AND:
        return QStringLiteral("AND");
    case VeskRosterFilter::OR:
        return QStringLiteral("OR");
    default:
        return QString();
    }
}

// Attribute values are stored with "<" and ">" escaped, and the escape is not undone by the
// XML reader: a name with angle brackets would no longer match after a restart.
QString unescapeAngles(QString text)
{
    // Example: "a%3Cb%3E" becomes "a<b>"; no other percent sequence is touched.
    text.replace(QLatin1String("%3C"), QLatin1String("<"));
    text.replace(QLatin1String("%3E"), QLatin1String(">"));
    return text;
}

QList<VeskField> unescapeComboIds(QList<VeskField> fields)
{
    for (VeskField &field : fields) {
        if (field.getType() != VeskField::ComboBox)
            continue;
        // The selected index is read before the items are replaced and set again afterwards, so
        // the choice keeps its position; labels are kept as they are and only the ids are
        // unescaped.
        const int selected = field.getSelectedIndex();
        QStringList ids = field.getComboBoxIds();
        for (QString &id : ids)
            id = unescapeAngles(id);
        field.setComboBoxItems(ids, field.getComboBoxLabels());
        field.setSelectedIndex(selected);
    }
    return fields;
}

} // namespace

VeskRosterFiltersStack::VeskRosterFiltersStack(const QString &name, RosterFilterType type)
    : m_name(name)
    , m_type(type)
{
    // A nameless stack, as createFilter builds for nesting, has no file path and so reads nothing.
    readFilterSettings();
}

VeskRosterFiltersStack::~VeskRosterFiltersStack()
{
    clearMembers();
}

VeskRosterFilter::RosterFilterType VeskRosterFiltersStack::getType() const
{
    return m_type;
}

QString VeskRosterFiltersStack::id() const
{
    return m_name;
}

QString VeskRosterFiltersStack::name() const
{
    return m_name;
}

QString VeskRosterFiltersStack::shownName() const
{
    // Only a stack named "online" is shown under a translated label.
    if (m_name == QLatin1String("online"))
        return QCoreApplication::translate("translation", "online", "filter name");
    return name();
}

QString VeskRosterFiltersStack::display() const
{
    return QString();
}

bool VeskRosterFiltersStack::filter(const VeskBuddy &entry) const
{
    // An AND stack with no members passes every row because its loop never runs; an OR stack with
    // no members is made to pass everything too. A stack whose type is neither AND nor OR rejects
    // every row.
    switch (m_type) {
    case AND:
        for (const VeskRosterFilter *member : m_filters) {
            if (!member->filter(entry))
                return false;
        }
        return true;
    case OR:
        if (m_filters.isEmpty())
            return true;
        for (const VeskRosterFilter *member : m_filters) {
            if (member->filter(entry))
                return true;
        }
        return false;
    default:
        return false;
    }
}

void VeskRosterFiltersStack::setName(const QString &name)
{
    m_name = name;
}

void VeskRosterFiltersStack::appendFilter(VeskRosterFilter *filter)
{
    if (!filter)
        return;
    // Setting the parent makes the member count as nested, so its own reads and writes go through
    // this stack.
    filter->setParent(this);
    m_filters.append(filter);
}

QString VeskRosterFiltersStack::folderPath()
{
    const QString settings = VeskSettingsManager::getInstance()->getSettingsDir();
    // Without a settings folder every path is empty, so nothing is read or written.
    if (settings.isEmpty())
        return QString();
    return settings + QStringLiteral("roster_filters/");
}

QString VeskRosterFiltersStack::filePath(const QString &name)
{
    const QString folder = folderPath();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + encodeFileName(name);
}

bool VeskRosterFiltersStack::writeFilterSettings()
{
    // A nested stack lives in its top-level stack's file.
    if (auto *parent = dynamic_cast<VeskRosterFiltersStack *>(m_parent))
        return parent->writeFilterSettings();

    // The node is rebuilt from scratch each time, so a removed member leaves no trace in the file.
    m_node = VeskXmlNode(stackTag);
    m_node.setAttribute(QStringLiteral("type"), typeText(m_type));
    for (VeskRosterFilter *member : qAsConst(m_filters)) {
        if (auto *nested = dynamic_cast<VeskRosterFiltersStack *>(member))
            nested->writeTo(m_node);
        else
            m_node.addChild(member->id()).appendChild(VeskField::toXml(member->getConfiguration()));
    }
    // sort, advanced and enabled are written only on the top-level element; writeTo gives nested
    // stacks just their type and members.
    m_node.setAttribute(QStringLiteral("sort"), m_sorter);
    m_node.setAttribute(QStringLiteral("advanced"), m_advanced ? QStringLiteral("t") : QStringLiteral("f"));
    m_node.setAttribute(QStringLiteral("enabled"), m_enabled ? QStringLiteral("t") : QStringLiteral("f"));

    // Returns false with a warning when there is no profile or no name, when the folder cannot be
    // made, or when the file cannot be written.
    const QString path = filePath(m_name);
    if (path.isEmpty()) {
        qCWarning(lcVeskRosterFilters) << "filter stack" << m_name << "not stored: no profile or no name";
        return false;
    }
    if (!QDir().mkpath(folderPath())) {
        qCWarning(lcVeskRosterFilters) << "cannot create" << folderPath();
        return false;
    }
    QString error;
    if (!vesk_writeWholeFile(path, m_node.toByteArray(-1), &error)) {
        qCWarning(lcVeskRosterFilters) << "cannot write" << path << error;
        return false;
    }
    return true;
}

void VeskRosterFiltersStack::writeTo(VeskXmlNode &parentNode)
{
    m_node = parentNode.addChild(stackTag);
    m_node.setAttribute(QStringLiteral("type"), typeText(m_type));
    for (VeskRosterFilter *member : qAsConst(m_filters)) {
        if (auto *nested = dynamic_cast<VeskRosterFiltersStack *>(member))
            nested->writeTo(m_node);
        else
            m_node.addChild(member->id()).appendChild(VeskField::toXml(member->getConfiguration()));
    }
}

void VeskRosterFiltersStack::readFilterSettings()
{
    // Members are cleared before any early return, so a nested stack, a nameless one or one
    // without a file ends up empty.
    clearMembers();
    if (m_parent)
        return;
    const QString path = filePath(m_name);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // One byte beyond the limit is read, so readFromBytes also rejects a file that grew after this
    // size check.
    if (file.size() > maxFileSize) {
        qCWarning(lcVeskRosterFilters) << "filter stack file too large, not read:" << path;
        return;
    }
    if (!readFromBytes(file.read(maxFileSize + 1)))
        qCWarning(lcVeskRosterFilters) << "filter stack file is not well-formed:" << path;
}

bool VeskRosterFiltersStack::readFromBytes(const QByteArray &bytes)
{
    clearMembers();
    // Nested elements add a level each for a single filter's field list and its fields.
    const bool acceptable = bytes.size() <= maxFileSize && VeskXmlShape::isAcceptable(bytes, maxDepth * 2 + 8, VeskXmlShape::AllowDocumentType);
    // Bytes that fail the checks leave the node null, so the reads below give an empty sorter,
    // advanced false and enabled true, readMembers adds nothing, and false is returned.
    m_node = VeskXmlNode();
    if (acceptable)
        m_node.setContent(bytes);
    m_sorter = unescapeAngles(m_node.getAttribute(QStringLiteral("sort")));
    // advanced is true only for "t", while enabled is false only for "f", so a file without that
    // attribute loads enabled.
    m_advanced = m_node.getAttribute(QStringLiteral("advanced")) == QLatin1String("t");
    m_enabled = m_node.getAttribute(QStringLiteral("enabled")) != QLatin1String("f");
    readMembers(0);
    return acceptable && !m_node.isNull();
}

void VeskRosterFiltersStack::readMembers(int depth)
{
    if (m_node.isNull())
        return;
    const QString type = m_node.getAttribute(QStringLiteral("type"));
    // Any other value leaves the type as it was, which is how the manager tells a damaged file
    // from a good one.
    if (type == QLatin1String("AND"))
        m_type = AND;
    else if (type == QLatin1String("OR"))
        m_type = OR;
    // A nameless nested stack takes its type text as name, so a nested OR stack is named "OR".
    if (id().isEmpty())
        m_name = type;
    // At the limit the stack keeps its type but gets no members.
    if (depth >= maxDepth) {
        qCWarning(lcVeskRosterFilters) << "filter stack nested too deeply; inner stacks not read";
        return;
    }

    const QList<VeskXmlNode> children = m_node.getChildNodes();
    for (const VeskXmlNode &child : children) {
        // Empty elements are skipped: a single filter needs its field list and a nested stack
        // needs members.
        if (child.isNull() || !child.hasChildNodes())
            continue;
        VeskRosterFilter *member = VeskRosterFiltersManager::createFilter(child.name(), Undetermined);
        if (!member) {
            qCWarning(lcVeskRosterFilters)
                << "unknown member" << child.name() << "in filter stack" << m_name << "skipped";
            continue;
        }
        // The parent is set before the member is read, so a nested stack never falls back to a
        // file of its own.
        member->setParent(this);
        if (member->getType() == Single) {
            const VeskXmlNode fieldList = child.getChildNodes().value(0);
            // The stored fields are read over the filter's default configuration, so a field
            // missing from the file keeps its default.
            member->setConfiguration(unescapeComboIds(VeskField::fromXml(member->getConfiguration(), fieldList)));
        } else if (auto *nested = dynamic_cast<VeskRosterFiltersStack *>(member)) {
            nested->m_node = child;
            nested->readMembers(depth + 1);
        }
        m_filters.append(member);
    }
}

void VeskRosterFiltersStack::clearMembers()
{
    // m_filters is emptied before any member is deleted, so it never holds a deleted pointer while
    // the deletions run.
    const QList<VeskRosterFilter *> members = m_filters;
    m_filters.clear();
    qDeleteAll(members);
}
