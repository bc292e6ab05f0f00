// The XML form of fields: "fieldlist" elements holding one "field" element per field.

#include "veskfield.h"

#include "veskfield_p.h"

#include "veskscrambler.h"
#include "veskxmlelement.h"
#include "veskxmlnode.h"

#include <QXmlStreamReader>

#include <vector>

namespace {

const QString fieldName = QStringLiteral("field");
const QString fieldListName = QStringLiteral("fieldlist");
const QString idName = QStringLiteral("id");
const QString typeName = QStringLiteral("type");
const QString stringName = QStringLiteral("string");
const QString itemName = QStringLiteral("item");
// Marks a "string" whose text is scrambled and Base64-encoded.
const QString scrambledName = QStringLiteral("scrambled");

// The "type" word of each kind, by kind number; a button has none.
const char *const kindWords[] = {"none",     "combobox", "checkbox", "radiobutton", "lineedit", "lineedit",
                                 "lineedit", "lineedit", "lineedit", "textedit",    "spinbox",  "doublespinbox",
                                 "label",    "image",    nullptr,    "date"};

// Runs codeData over the UTF-8 bytes and then Base64-encodes them, so the stored text is plain
// Latin-1; unscramble takes the same steps in reverse order.
QString scramble(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    codeData(bytes);
    return QString::fromLatin1(bytes.toBase64());
}

QString unscramble(const QString &text)
{
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    codeData(bytes);
    return QString::fromUtf8(bytes);
}

// The text of the first "string" child, unscrambled when it says so; empty without one.
template<typename Node> QString stringOf(const Node &node)
{
    const auto &string = node.getChild(stringName);
    if (string.isNull())
        return QString();
    const QString text = string.getData();
    // Only the attribute value "1" marks scrambled text; an unmarked password string is taken as
    // written.
    return string.getAttribute(scrambledName) == QLatin1String("1") ? unscramble(text) : text;
}

template<typename Node> int intAttribute(const Node &node, const QString &name)
{
    const QString value = node.getAttribute(name);
    // Plain decimal numbers (lengths, limits) read without QString::toInt's locale machinery,
    // which costs more than the rest of a field; anything else is left to it.
    const int size = value.size();
    // A lone "-" does not count as negative, so it fails the digit loop and goes to toInt.
    const bool negative = size > 1 && value.at(0) == QLatin1Char('-');
    // At most nine digits, with or without a minus sign, so the running number cannot overflow
    // int. Example: "-42" skips the sign, builds 4 and then 42, and returns -42; "1e3" stops at
    // 'e' and falls through.
    if (size > (negative ? 1 : 0) && size <= (negative ? 10 : 9)) {
        int number = 0;
        int i = negative ? 1 : 0;
        for (; i < size; ++i) {
            const ushort c = value.at(i).unicode();
            if (c < '0' || c > '9')
                break;
            number = number * 10 + (c - '0');
        }
        if (i == size)
            return negative ? -number : number;
    }
    // Empty text and text that toInt cannot parse give 0.
    return value.toInt();
}

template<typename Node> double doubleAttribute(const Node &node, const QString &name)
{
    return node.getAttribute(name).toDouble();
}

// The id an element names, or a null string when it names none.
// A template's range; one whose ends are crossed bounds nothing.
template<typename T> struct Range
{
    T minimum;
    T maximum;
    T clamp(T value) const
    {
        // Crossed ends, or a NaN end, make the comparison false, so the value passes through
        // unchanged; {10, 0}.clamp(15) returns 15, while {0, 10}.clamp(15) returns 10.
        if (!(minimum <= maximum))
            return value;
        // A number that is none (NaN) takes the lower end.
        return value >= minimum ? (value <= maximum ? value : maximum) : minimum;
    }
};

// The stored range kept within the template's: callers scale the value (seconds to
// milliseconds) trusting the range they declared.
template<typename T> Range<T> storedRange(const Range<T> &declared, T minimum, T maximum)
{
    const T low = declared.clamp(minimum);
    // Example: declared 1..60 with stored 0..120 gives 1..60; stored 50..20 gives 50..50, since
    // the maximum never drops below the clamped minimum.
    return {low, qMax(low, declared.clamp(maximum))};
}

template<typename Node> QString idOf(const Node &node)
{
    const auto &id = node.getChild(idName);
    // An id child with no data counts as no id, so readFields never pools such an element and
    // readField ignores it.
    return id.isNull() || !id.hasData() ? QString() : id.getData();
}

// Fills an empty "field" element; list elements are made inside the list's own document.
void writeField(const VeskField &field, VeskXmlNode &node)
{
    // The id child is written before the kind check, so every element names its id, a button's
    // included.
    node.addChild(idName).insertData(field.getId());
    const VeskField::Type type = field.getType();
    if (type < VeskField::None || type > VeskField::Date)
        return;
    // Button's entry is null, so its element carries no type attribute and readField never accepts
    // one back.
    if (const char *word = kindWords[type])
        node.setAttribute(typeName, QLatin1String(word));

    switch (type) {
    case VeskField::ComboBox: {
        const QString selected = field.getSelectedId();
        const QStringList ids = field.getComboBoxIds();
        const QStringList labels = field.getComboBoxLabels();
        for (int i = 0; i < ids.size(); ++i) {
            VeskXmlNode item = node.addChild(itemName);
            item.setAttribute(idName, ids.at(i));
            // Every item whose id equals the selected one is marked; the reader keeps the last
            // mark, and setSelectedId then picks the first item with that id.
            if (ids.at(i) == selected)
                item.setAttribute(QStringLiteral("selected"), QStringLiteral("1"));
            // labels.value(i) gives empty text for ids that have no label.
            item.insertData(labels.value(i));
        }
        break;
    }
    case VeskField::CheckBox:
    case VeskField::RadioButton:
        node.setAttribute(QStringLiteral("checked"), field.isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case VeskField::LineEdit:
    case VeskField::DirEdit:
    case VeskField::FileEdit:
    case VeskField::SoundEdit:
    case VeskField::PasswordEdit: {
        // Written for every line-edit kind, 0 included; readField takes a stored 0 as no limit and
        // keeps the template's.
        node.setAttribute(QStringLiteral("maxlength"), field.getMaxTextLength());
        VeskXmlNode string = node.addChild(stringName);
        if (type == VeskField::PasswordEdit) {
            string.setAttribute(scrambledName, QStringLiteral("1"));
            string.insertData(scramble(field.getText()));
        } else {
            string.insertData(field.getText());
        }
        break;
    }
    case VeskField::TextEdit:
        node.addChild(stringName).insertData(field.getText());
        break;
    case VeskField::SpinBox:
        node.setAttribute(QStringLiteral("max"), field.getSpinBoxMax());
        node.setAttribute(QStringLiteral("min"), field.getSpinBoxMin());
        node.setAttribute(QStringLiteral("val"), field.getIntValue());
        break;
    case VeskField::DoubleSpinBox:
        node.setAttribute(QStringLiteral("max"), QString::number(field.getDoubleSpinBoxMax(), 'g', 17));
        node.setAttribute(QStringLiteral("min"), QString::number(field.getDoubleSpinBoxMin(), 'g', 17));
        node.setAttribute(QStringLiteral("val"), QString::number(field.getDoubleValue(), 'g', 17));
        break;
    case VeskField::Image:
        // The hex bytes go straight into the field element's data; nothing reads them back.
        node.insertData(QString::fromLatin1(field.getImgData().toHex()));
        break;
    case VeskField::Date:
        // Written and read with Qt::TextDate, so both sides must use that same format.
        node.setAttribute(QStringLiteral("date"), field.getDate().toString(Qt::TextDate));
        break;
    default:
        break;
    }
}

// Applies a "field" element made for the field's id and kind; anything else changes nothing.
template<typename Node> void readField(VeskField &field, const Node &node)
{
    if (field.isNull())
        return;
    const QString id = idOf(node);
    // A null field, an element without an id, or one that names another id leaves the field as it
    // was.
    if (id.isEmpty() || id != field.getId())
        return;
    using Type = VeskField::Type;
    const Type type = field.getType();
    const char *word = type >= VeskField::None && type <= VeskField::Date ? kindWords[type] : nullptr;
    // The kinds that share "lineedit" accept each other's elements, so a file edit template takes
    // a value written by a dir edit with the same id.
    if (!word || node.getAttribute(typeName) != QLatin1String(word))
        return;

    switch (type) {
    case VeskField::ComboBox: {
        // The selectedid attribute is a fallback; any item later in the element marked
        // selected="1" overrides it.
        QString selected = node.getAttribute(QStringLiteral("selectedid"));
        QStringList ids;
        QStringList labels;
        for (const auto &child : node.getChildNodes()) {
            if (child.isNull() || !child.hasData())
                continue;
            const QString name = child.name();
            // Three layouts are read: string_label and string_id children paired by position, and
            // item elements that hold the id as an attribute and the label as data. Children
            // without data are skipped.
            if (name == QLatin1String("string_label")) {
                labels.append(child.getData());
            } else if (name == QLatin1String("string_id")) {
                ids.append(child.getData());
            } else if (name == itemName && child.hasAttribute(idName)) {
                ids.append(child.getAttribute(idName));
                labels.append(child.getData());
                if (child.getAttribute(QStringLiteral("selected")) == QLatin1String("1"))
                    selected = child.getAttribute(idName);
            }
        }
        // When the stored items equal the template's, setComboBoxItems keeps the template's
        // selection and an unknown selected id changes nothing; otherwise the selection first
        // resets to 0. Example: template a,b with b selected, stored a,b,c with selected z, ends
        // at index 0.
        field.setComboBoxItems(ids, labels);
        field.setSelectedId(selected);
        break;
    }
    case VeskField::CheckBox:
    case VeskField::RadioButton:
        field.setChecked(node.getAttribute(QStringLiteral("checked")) == QLatin1String("1"));
        break;
    case VeskField::LineEdit:
    case VeskField::DirEdit:
    case VeskField::FileEdit:
    case VeskField::SoundEdit:
    case VeskField::PasswordEdit: {
        const int maxLength = intAttribute(node, QStringLiteral("maxlength"));
        // A stored 0 keeps the template's length.
        if (maxLength != 0)
            field.setMaxTextLength(maxLength);
        // A missing string child sets empty text.
        field.setText(stringOf(node));
        break;
    }
    case VeskField::TextEdit:
        field.setText(stringOf(node));
        break;
    case VeskField::SpinBox: {
        // The stored bounds are narrowed to the template's declared bounds, then the stored value
        // is clamped into the result; template 1..60 with stored 0..120 and val 90 ends as 1..60
        // with value 60.
        const Range<int> range = storedRange(Range<int> {field.getSpinBoxMin(), field.getSpinBoxMax()},
                                             intAttribute(node, QStringLiteral("min")),
                                             intAttribute(node, QStringLiteral("max")));
        // Each bound setter pulls the current value into range; the stored value, already clamped,
        // is set last.
        field.setSpinBoxMin(range.minimum);
        field.setSpinBoxMax(range.maximum);
        field.setIntValue(range.clamp(intAttribute(node, QStringLiteral("val"))));
        break;
    }
    case VeskField::DoubleSpinBox: {
        const Range<double> range =
            storedRange(Range<double> {field.getDoubleSpinBoxMin(), field.getDoubleSpinBoxMax()},
                        doubleAttribute(node, QStringLiteral("min")), doubleAttribute(node, QStringLiteral("max")));
        // Same narrowing as spin boxes, with double bounds.
        field.setDoubleSpinBoxMin(range.minimum);
        field.setDoubleSpinBoxMax(range.maximum);
        field.setDoubleValue(range.clamp(doubleAttribute(node, QStringLiteral("val"))));
        break;
    }
    case VeskField::Date:
        // Text that Qt::TextDate cannot parse stores an invalid date.
        field.setDate(QDate::fromString(node.getAttribute(QStringLiteral("date")), Qt::TextDate));
        break;
    default:
        // Labels and images are never read back.
        break;
    }
}

// One entry per template, in template order, with the values of the matching elements.
template<typename Node> QList<VeskField> readFields(const QList<VeskField> &templates, const Node &node)
{
    // The "field" elements that name an id, each with it (looked up once, not per template).
    struct Candidate
    {
        const Node *node;
        QString id;
    };
    // Holds pointers into children, which stays alive for the whole function.
    std::vector<Candidate> pool;
    const auto &children = node.getChildNodes();
    for (const Node &child : children) {
        if (child.isNull() || child.name() != fieldName)
            continue;
        QString id = idOf(child);
        if (!id.isEmpty())
            pool.push_back({&child, std::move(id)});
    }
    QList<VeskField> result;
    result.reserve(templates.size());
    for (const VeskField &fieldTemplate : templates) {
        // The copy shares the template's record, but every setter that readField calls detaches
        // first, so the templates passed in stay unchanged.
        VeskField field = fieldTemplate;
        const QString id = field.getId();
        // Every pooled element with this id is applied in document order, so the last one wins.
        // Each one is then erased, so a second template with the same id finds none and comes back
        // unchanged. Elements of the wrong kind are consumed as well.
        for (auto it = pool.begin(); it != pool.end();) {
            if (it->id == id) {
                readField(field, *it->node);
                it = pool.erase(it);
            } else {
                ++it;
            }
        }
        // A template with no matching element is returned as given.
        result.append(field);
    }
    return result;
}

} // namespace

VeskXmlNode VeskField::toXml() const
{
    VeskXmlNode node(fieldName);
    writeField(*this, node);
    return node;
}

VeskXmlNode VeskField::toXml(const QList<VeskField> &fields)
{
    VeskXmlNode list(fieldListName);
    for (const VeskField &field : fields) {
        VeskXmlNode node = list.addChild(fieldName);
        writeField(field, node);
    }
    return list;
}

void VeskField::fromXml(const VeskXmlNode &node)
{
    readField(*this, node);
}

QList<VeskField> VeskField::fromXml(const QList<VeskField> &templates, const VeskXmlNode &node)
{
    // Any element other than fieldlist gives an empty list, not a copy of the templates.
    if (node.name() != fieldListName)
        return QList<VeskField>();
    return readFields(templates, node);
}

QList<VeskField> VeskField::fromXml(const QList<VeskField> &templates, QXmlStreamReader &reader)
{
    // When not on a start tag, returns an empty list and leaves the reader where it is.
    if (!reader.isStartElement())
        return QList<VeskField>();
    if (reader.qualifiedName() != fieldListName) {
        // Moves past the whole foreign element, so the caller's reader continues after it.
        reader.skipCurrentElement();
        return QList<VeskField>();
    }
    // A list, its fields and their parts: nothing deeper is read.
    VeskXmlElement list;
    list.read(reader, 2);
    return readFields(templates, list);
}

QList<VeskField> VeskField::fromXml(const QList<VeskField> &templates, const VeskXmlElement &list)
{
    if (list.name() != fieldListName)
        return QList<VeskField>();
    return readFields(templates, list);
}
