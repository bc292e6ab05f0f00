/*
 * Reads, checks and writes the per-event rules files. Each file is named by the event id under
 * "notifications/" in the settings directory and holds a root element with one child per method
 * id; a child's first element, when named fieldlist, carries the method's fields as XML. Parsing
 * streams the file with limits on size and nesting, refuses a document type, and keeps each field
 * list in a reduced form that serialise also produces, so that reading and writing agree. load,
 * update, remove and store edit rule lists and files without the module; their rules have no
 * event.
 */
#include "vesknotificationrulesfile.h"

#include "veskconstrange.h"
#include "veskfilesystem.h"
#include "vesknotificationmethod.h"
#include "veskxmlnode.h"

#include <QFile>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString rulesName = QStringLiteral("rules");
const QString fieldListName = QStringLiteral("fieldlist");

// Together with isNameChar, this accepts only names without a colon, so a method id used as an
// element name never needs a namespace prefix.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Attributes in a fixed order, "type" first, so that equal rules give equal files.
QXmlStreamAttributes ordered(QXmlStreamAttributes attributes)
{
    // Example: attributes name, type, id come out as type, id, name.
    std::sort(attributes.begin(), attributes.end(), [](const QXmlStreamAttribute &a, const QXmlStreamAttribute &b) {
        const bool aType = a.qualifiedName() == QLatin1String("type");
        const bool bType = b.qualifiedName() == QLatin1String("type");
        if (aType != bType)
            return aType;
        return a.qualifiedName() < b.qualifiedName();
    });
    return attributes;
}

// Element and attribute names with a prefix would make the writer declare namespaces the
// reader never saw; the field form has none, so they are left out.
bool plainName(QStringView name)
{
    return !name.contains(QLatin1Char(':'));
}

// Prefixed attributes and xmlns are dropped so that the writer declares no namespaces.
void writeStart(QXmlStreamWriter &writer, const QXmlStreamReader &reader)
{
    writer.writeStartElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute &attribute : vesk_constRange(ordered(reader.attributes()))) {
        if (plainName(attribute.qualifiedName()) && attribute.qualifiedName() != QLatin1String("xmlns"))
            writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    }
}

// Copies the element the reader stands on, with what it holds, leaving out what the
// field form never uses (comments, processing instructions, prefixed names). False when it
// nests deeper than maxDepth.
bool copyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer, int maxDepth)
{
    // depth counts the element the reader stands on as 1, and skipped counts the open elements
    // inside a dropped subtree, so everything below a prefixed element is dropped with it. On
    // return the reader stands on the copied element's end tag. If the reader stops with an error,
    // the result is still true and the caller has to check the reader.
    writeStart(writer, reader);
    int depth = 1;
    int skipped = 0;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return false;
            if (skipped || !plainName(reader.qualifiedName()))
                ++skipped;
            else
                writeStart(writer, reader);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (skipped)
                --skipped;
            else
                writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!skipped && !reader.isWhitespace())
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            break;
        }
    }
    return true;
}

// Prefix for error messages, built from the reader's current line and column.
QString position(const QXmlStreamReader &reader)
{
    return QStringLiteral("line %1, column %2: ").arg(reader.lineNumber()).arg(reader.columnNumber());
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// The id becomes a file name inside the notifications folder. Separators and ".." anywhere are
// refused, so "../x" and also "a..b" are rejected, as is any control or format character.
bool VeskNotificationRulesFile::isValidEventId(const QString &eventId)
{
    if (eventId.isEmpty() || eventId.contains(QLatin1Char('/')) || eventId.contains(QLatin1Char('\\'))
        || eventId.contains(QLatin1String("..")))
        return false;
    return std::none_of(eventId.cbegin(), eventId.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

bool VeskNotificationRulesFile::isValidMethodId(const QString &methodId)
{
    if (methodId.isEmpty() || !isNameStart(methodId.at(0)))
        return false;
    return std::all_of(methodId.cbegin(), methodId.cend(), isNameChar);
}

// Only a lone field of type None means no rule. An empty default list still makes a rule, which
// then carries the method's own fields.
bool VeskNotificationRulesFile::makesRule(const QList<VeskField> &defaultConfig)
{
    return !(defaultConfig.size() == 1 && defaultConfig.first().getType() == VeskField::None);
}

// The settings directory is joined with no separator added, so it must end with one for the file
// to land inside it.
QString VeskNotificationRulesFile::path(const QString &settingsDir, const QString &eventId)
{
    if (settingsDir.isEmpty() || !isValidEventId(eventId))
        return QString();
    return settingsDir + QStringLiteral("notifications/") + eventId;
}

// Depth 1 is the root, whose name is not checked, depth 2 holds the method entries, and only the
// first thing inside an entry is examined. Non-whitespace text, a comment, a processing
// instruction or an entity reference also counts as content, so an entry holding only a comment
// gives a rule with an empty field list. On any failure the output list is left empty.
bool VeskNotificationRulesFile::parse(const QByteArray &bytes, QList<Element> *elements, QString *error)
{
    elements->clear();
    if (bytes.size() > MaxFileSize) {
        setError(error, QStringLiteral("larger than %1 bytes").arg(MaxFileSize));
        return false;
    }
    QList<Element> found;
    QXmlStreamReader reader(bytes);
    // With namespace processing off, prefixed names arrive as plain qualified names, and the copy
    // then drops them.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    // Whether the current rule element has shown its first child yet.
    bool firstChildSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            setError(error, position(reader) + QStringLiteral("a document type is not allowed"));
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth) {
                setError(error, position(reader) + QStringLiteral("nested deeper than %1 elements").arg(MaxDepth));
                return false;
            }
            if (depth == 2) {
                Element element;
                element.name = reader.qualifiedName().toString();
                found.append(element);
                firstChildSeen = false;
            } else if (depth == 3 && !firstChildSeen) {
                firstChildSeen = true;
                found.last().hasChildren = true;
                if (reader.qualifiedName() == fieldListName) {
                    QXmlStreamWriter writer(&found.last().fieldList);
                    // copyElement counts the field list as depth 1, so this limit caps the whole
                    // document at MaxDepth counted from the root.
                    if (!copyElement(reader, writer, MaxDepth - depth + 1)) {
                        setError(error,
                                 position(reader) + QStringLiteral("nested deeper than %1 elements").arg(MaxDepth));
                        return false;
                    }
                    // The copy consumed the field list's end tag, so the depth is lowered here in
                    // its place.
                    --depth;
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (depth == 2 && !reader.isWhitespace() && !firstChildSeen) {
                firstChildSeen = true;
                found.last().hasChildren = true;
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        setError(error, position(reader) + reader.errorString());
        return false;
    }
    *elements = found;
    return true;
}

bool VeskNotificationRulesFile::read(const QString &path, QList<Element> *elements, QString *error)
{
    elements->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // The size is checked before reading, and at most one byte over the limit is read, so a file
    // that grows after the check is still refused by parse.
    if (file.size() > MaxFileSize) {
        setError(error, QStringLiteral("larger than %1 bytes").arg(MaxFileSize));
        return false;
    }
    return parse(file.read(MaxFileSize + 1), elements, error);
}

// An empty result leaves the rule with the method's own fields, because setConfig changes nothing.
QList<VeskField> VeskNotificationRulesFile::configOf(const Element &element, const QList<VeskField> &fields)
{
    if (element.fieldList.isEmpty())
        return {};
    VeskXmlNode node;
    node.setContent(element.fieldList);
    return VeskField::fromXml(fields, node);
}

// Rules without a method are skipped. Each rule's fields are turned into XML and copied through
// copyElement, so what is written has the same reduced form that parse keeps.
QByteArray VeskNotificationRulesFile::serialise(const QList<VeskNotificationRule> &rules)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartElement(rulesName);
    for (const VeskNotificationRule &rule : rules) {
        if (!rule.getMethod())
            continue;
        writer.writeStartElement(rule.getMethod()->getId());
        QXmlStreamReader reader(VeskField::toXml(rule.getConfig()).toByteArray(-1));
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement) {
                copyElement(reader, writer, MaxDepth);
                break;
            }
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return bytes;
}

bool VeskNotificationRulesFile::write(const QString &path, const QList<VeskNotificationRule> &rules, QString *error)
{
    if (path.isEmpty()) {
        setError(error, QStringLiteral("no rules file"));
        return false;
    }
    return vesk_writeWholeFile(path, serialise(rules), error);
}

// A missing file gives each method's default rule, as the module does. Otherwise entries naming no
// given method, and empty entries, are skipped. Prepending leaves the list in reverse file order,
// the same order the module's rule list has after reading that file.
bool VeskNotificationRulesFile::load(const QString &settingsDir, const QString &eventId,
                                     const QList<VeskNotificationMethod *> &methods, QList<VeskNotificationRule> *rules,
                                     QString *error)
{
    rules->clear();
    const QString file = path(settingsDir, eventId);
    if (file.isEmpty()) {
        setError(error, QStringLiteral("no rules file for \"%1\"").arg(eventId));
        return false;
    }
    if (!QFile::exists(file)) {
        for (VeskNotificationMethod *method : methods) {
            const QList<VeskField> config = method->getDefaultNotificationConfig(eventId);
            if (makesRule(config))
                rules->prepend(VeskNotificationRule(nullptr, method, config));
        }
        return true;
    }
    QList<Element> elements;
    if (!read(file, &elements, error))
        return false;
    for (const Element &element : qAsConst(elements)) {
        const auto method = std::find_if(methods.cbegin(), methods.cend(), [&](VeskNotificationMethod *candidate) {
            return candidate->getId() == element.name;
        });
        if (method == methods.cend() || !element.hasChildren)
            continue;
        rules->prepend(
            VeskNotificationRule(nullptr, *method, configOf(element, (*method)->getNotificationsConfigFields())));
    }
    return true;
}

// The first rule with the method's id gets the new values. Without one, a new rule goes in front,
// the newest-first order the module also keeps.
void VeskNotificationRulesFile::update(QList<VeskNotificationRule> &rules, VeskNotificationMethod *method,
                                       const QList<VeskField> &config)
{
    for (VeskNotificationRule &rule : rules) {
        if (rule.getMethod() && rule.getMethod()->getId() == method->getId()) {
            rule.setConfig(config);
            return;
        }
    }
    rules.prepend(VeskNotificationRule(nullptr, method, config));
}

// Only the first rule of that method id is removed. The result tells whether one was found.
bool VeskNotificationRulesFile::remove(QList<VeskNotificationRule> &rules, const QString &methodId)
{
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        if (it->getMethod() && it->getMethod()->getId() == methodId) {
            rules.erase(it);
            return true;
        }
    }
    return false;
}

// An empty directory or a refused event id gives an empty path, which write reports as "no rules
// file".
bool VeskNotificationRulesFile::store(const QString &settingsDir, const QString &eventId,
                                      const QList<VeskNotificationRule> &rules, QString *error)
{
    return write(path(settingsDir, eventId), rules, error);
}
