/*
 * Builds and holds typed form controls whose state lives in one VeskFieldPrivate record, which
 * copies share through an explicitly shared pointer. Factories go through make(), which checks the
 * id, allocates the record and fills the common parts; each factory then adds its own kind's
 * values. Bad arguments throw vesk_invalid_value with a translated message. Getters read the
 * record and fall back to empty, zero or false when there is none. Value setters go through
 * write(), which detaches before changing anything, while the visibility, read-only, pressed and
 * validator setters change the record that every copy shares.
 */
#include "veskfield.h"

#include "veskfield_p.h"

#include "veskexceptions.h"

#include <QCoreApplication>

namespace {

// Looks up the source text in the "translation" context, with "exception description" as
// disambiguation; a text with no translation comes back unchanged.
QString describe(const char *message)
{
    return QCoreApplication::translate("translation", message, "exception description");
}

// Source texts of the catalogue; describe() adds the translators' comment.
const char idEmpty[] = QT_TRANSLATE_NOOP("translation", "Field id can't be empty");
const char valueBelowMinimum[] = QT_TRANSLATE_NOOP("translation", "Field value can't be less than field minimum value");
const char valueAboveMaximum[] =
    QT_TRANSLATE_NOOP("translation", "Field value can't be greater than field maximum value");
const char actionInvalid[] =
    QT_TRANSLATE_NOOP("translation", "VeskPluginAction must be valid (isValid() must return true)");

} // namespace

VeskField::VeskField() = default;

VeskField::VeskField(const VeskField &other) = default;

VeskField::~VeskField() = default;

// Copies the record itself instead of the pointer, so even setVisible, setReadOnly, setPressed and
// setValidator on the result leave this field alone; a null field gives a null copy.
VeskField VeskField::deepCopy() const
{
    VeskField copy;
    if (d)
        copy.d = new VeskFieldPrivate(*d);
    return copy;
}

// Copies only the pointer: both fields then share one record until a detaching writer runs on one
// of them.
VeskField VeskField::operator=(const VeskField &other)
{
    if (d != other.d)
        d = other.d;
    return *this;
}

// where and idArgument name the factory and the argument position in the thrown error; an
// idArgument of 0, as date passes, skips the empty-id check.
VeskField VeskField::make(Type type, const QString &where, int idArgument, const QString &label, const QString &id,
                          const QString &group)
{
    if (idArgument > 0 && id.isEmpty())
        throw vesk_invalid_value(where, idArgument, describe(idEmpty));
    VeskField field;
    field.d = new VeskFieldPrivate;
    field.d->type = type;
    field.d->label = label;
    field.d->id = id;
    field.d->group = group;
    return field;
}

VeskField VeskField::label(const QString &label, const QString &id, const QString &group)
{
    return make(Label, QStringLiteral("VeskField::label"), 2, label, id, group);
}

// Images take no label, so the id is argument 1 here.
VeskField VeskField::image(const QString &id, const QByteArray &imageData, const QString &group)
{
    VeskField field = make(Image, QStringLiteral("VeskField::image"), 1, QString(), id, group);
    field.d->imageData = imageData;
    return field;
}

// The id is checked before the action, so an empty id is the error reported even when the action
// is also invalid; make() then repeats the id check with the same argument number.
VeskField VeskField::button(const QString &label, const QString &id, VeskPluginAction action, const QString &group)
{
    const QString where = QStringLiteral("VeskField::button");
    if (id.isEmpty())
        throw vesk_invalid_value(where, 2, describe(idEmpty));
    if (!action.isValid())
        throw vesk_invalid_value(where, 3, describe(actionInvalid));
    VeskField field = make(Button, where, 2, label, id, group);
    field.d->action = action;
    return field;
}

VeskField VeskField::comboBox(const QString &label, const QString &id, const QStringList &itemIds,
                              const QStringList &itemLabels, const QString &selectedId, const QString &group)
{
    // Example: ids {"a","b"} with selectedId "c" give indexOf -1, which qMax turns into index 0;
    // combo boxes are also marked read-only.
    VeskField field = make(ComboBox, QStringLiteral("VeskField::comboBox"), 2, label, id, group);
    field.d->readOnly = true;
    field.d->value = qMax(0, itemIds.indexOf(selectedId));
    field.d->itemIds = itemIds;
    field.d->itemLabels = itemLabels.isEmpty() ? itemIds : itemLabels;
    return field;
}

VeskField VeskField::spinBox(const QString &label, const QString &id, int maximum, int minimum, int value,
                             const QString &group, const QString &suffix)
{
    const QString where = QStringLiteral("VeskField::spinBox");
    VeskField field = make(SpinBox, where, 2, label, id, group);
    // Example: maximum 10, minimum 0 and value 15 store 10; with maximum 5 and minimum 10, value 7
    // is lowered to 5 and then refused as below the minimum.
    if (value > maximum)
        value = maximum;
    if (value < minimum)
        throw vesk_invalid_value(where, 5, describe(valueBelowMinimum));
    field.d->maximum = maximum;
    field.d->minimum = minimum;
    field.d->value = value;
    field.d->suffix = suffix;
    return field;
}

VeskField VeskField::doubleSpinBox(const QString &label, const QString &id, double maximum, double minimum,
                                   double value, const QString &group)
{
    const QString where = QStringLiteral("VeskField::doubleSpinBox");
    VeskField field = make(DoubleSpinBox, where, 2, label, id, group);
    // Unlike spinBox, a value above the maximum is refused, not lowered; both range errors name
    // argument 5.
    if (value > maximum)
        throw vesk_invalid_value(where, 5, describe(valueAboveMaximum));
    if (value < minimum)
        throw vesk_invalid_value(where, 5, describe(valueBelowMinimum));
    field.d->doubleMaximum = maximum;
    field.d->doubleMinimum = minimum;
    field.d->doubleValue = value;
    return field;
}

VeskField VeskField::radioButton(const QString &label, const QString &id, bool checked, const QString &group,
                                 const QStringList &depends)
{
    VeskField field = make(RadioButton, QStringLiteral("VeskField::radioButton"), 2, label, id, group);
    // The flag goes into the integer value slot as 0 or 1, which isChecked and operator== read as
    // non-zero.
    field.d->value = checked;
    field.d->depends = depends;
    return field;
}

VeskField VeskField::checkBox(const QString &label, const QString &id, bool checked, const QString &group,
                              const QStringList &depends)
{
    // The place name is the one translators and callers have always seen.
    VeskField field = make(CheckBox, QStringLiteral("VeskField::checkButton"), 2, label, id, group);
    field.d->value = checked;
    field.d->depends = depends;
    return field;
}

VeskField VeskField::lineEdit(const QString &label, const QString &id, const QString &text, int maxLength,
                              const QString &group)
{
    VeskField field = make(LineEdit, QStringLiteral("VeskField::lineEdit"), 2, label, id, group);
    field.d->text = text;
    // The text length limit shares the spin box maximum slot; the default of 0 comes from the
    // header.
    field.d->maximum = maxLength;
    return field;
}

VeskField VeskField::passwordEdit(const QString &label, const QString &id, const QString &text, int maxLength,
                                  const QString &group)
{
    VeskField field = make(PasswordEdit, QStringLiteral("VeskField::passwordEdit"), 2, label, id, group);
    field.d->text = text;
    field.d->maximum = maxLength;
    return field;
}

VeskField VeskField::textEdit(const QString &label, const QString &id, const QString &text, const QString &group)
{
    VeskField field = make(TextEdit, QStringLiteral("VeskField::textEdit"), 2, label, id, group);
    field.d->text = text;
    return field;
}

VeskField VeskField::dirEdit(const QString &label, const QString &id, const QString &path, const QString &group)
{
    VeskField field = make(DirEdit, QStringLiteral("VeskField::dirEdit"), 2, label, id, group);
    field.d->text = path;
    return field;
}

VeskField VeskField::fileEdit(const QString &label, const QString &id, const QString &path, const QString &group)
{
    VeskField field = make(FileEdit, QStringLiteral("VeskField::fileEdit"), 2, label, id, group);
    field.d->text = path;
    return field;
}

VeskField VeskField::soundEdit(const QString &label, const QString &id, const QString &path, const QString &group)
{
    VeskField field = make(SoundEdit, QStringLiteral("VeskField::soundEdit"), 2, label, id, group);
    field.d->text = path;
    return field;
}

VeskField VeskField::date(const QString &label, const QString &id, const QDate &date, const QString &group)
{
    // No place name and argument 0, so a date is the one kind allowed an empty id.
    VeskField field = make(Date, QString(), 0, label, id, group);
    field.d->date = date;
    return field;
}

VeskField::Type VeskField::getType() const
{
    return d ? d->type : None;
}

QString VeskField::getId() const
{
    return d ? d->id : QString();
}

QString VeskField::getLabel() const
{
    return d ? d->label : QString();
}

QString VeskField::getGroup() const
{
    return d ? d->group : QString();
}

QString VeskField::getSuffix() const
{
    return d ? d->suffix : QString();
}

QString VeskField::getExtendedDescription() const
{
    return d ? d->extendedDescription : QString();
}

bool VeskField::getVisible() const
{
    // A null field reports hidden, although a new record starts visible.
    return d && d->visible;
}

QString VeskField::getText() const
{
    return d ? d->text : QString();
}

QString VeskField::getValidator() const
{
    return d ? d->validator : QString();
}

int VeskField::getIntValue() const
{
    return d ? d->value : 0;
}

int VeskField::getSelectedIndex() const
{
    return getIntValue();
}

int VeskField::getSpinBoxMax() const
{
    return d ? d->maximum : 0;
}

int VeskField::getSpinBoxMin() const
{
    return d ? d->minimum : 0;
}

int VeskField::getMaxTextLength() const
{
    return getSpinBoxMax();
}

int VeskField::getMaxIntValue() const
{
    return getSpinBoxMax();
}

int VeskField::getMinIntValue() const
{
    return getSpinBoxMin();
}

double VeskField::getDoubleValue() const
{
    return d ? d->doubleValue : 0.0;
}

double VeskField::getDoubleSpinBoxMax() const
{
    return d ? d->doubleMaximum : 0.0;
}

double VeskField::getDoubleSpinBoxMin() const
{
    return d ? d->doubleMinimum : 0.0;
}

bool VeskField::isChecked() const
{
    return d && d->value != 0;
}

bool VeskField::isReadOnly() const
{
    return d && d->readOnly;
}

bool VeskField::isPressed() const
{
    return d && d->pressed;
}

QStringList VeskField::getComboBoxIds() const
{
    return d ? d->itemIds : QStringList();
}

QStringList VeskField::getComboBoxLabels() const
{
    return d ? d->itemLabels : QStringList();
}

QStringList VeskField::getDepends() const
{
    return d ? d->depends : QStringList();
}

QString VeskField::getSelectedId() const
{
    // QStringList::value gives empty text when the index is outside the items, for example after
    // setComboBoxItems with an empty list.
    return d ? d->itemIds.value(d->value) : QString();
}

QString VeskField::getSelectedLabel() const
{
    // Indexed like the ids, so with fewer labels than ids the selected label can be empty.
    return d ? d->itemLabels.value(d->value) : QString();
}

QByteArray VeskField::getImgData() const
{
    return d ? d->imageData : QByteArray();
}

QDate VeskField::getDate() const
{
    return d ? d->date : QDate();
}

VeskArg VeskField::getValue() const
{
    // A null field reports None and lands in the default branch, so the d dereferences below only
    // run when there is a record.
    switch (getType()) {
    case ComboBox:
        return getSelectedId();
    case CheckBox:
    case RadioButton:
        return isChecked();
    case LineEdit:
    case DirEdit:
    case FileEdit:
    case SoundEdit:
    case PasswordEdit:
    case TextEdit:
        return d->text;
    case SpinBox:
        return d->value;
    case DoubleSpinBox:
        return d->doubleValue;
    case Label:
        return d->label;
    case Image:
        return d->imageData;
    default:
        return VeskArg();
    }
}

// Returns false and leaves the record shared when there is none or the member already holds the
// value; otherwise detaches first so only this copy changes, and returns true so callers can
// follow up on a real change.
template<typename T> bool VeskField::write(T VeskFieldPrivate::*member, const T &value)
{
    if (!d || d.constData()->*member == value)
        return false;
    d.detach();
    d.data()->*member = value;
    return true;
}

void VeskField::setText(const QString &text)
{
    write(&VeskFieldPrivate::text, text);
}

void VeskField::setLabel(const QString &label)
{
    write(&VeskFieldPrivate::label, label);
}

void VeskField::setExtendedDescription(const QString &description)
{
    write(&VeskFieldPrivate::extendedDescription, description);
}

void VeskField::setChecked(bool checked)
{
    // Stored as 0 or 1 in the integer slot shared with spin box values and combo indexes.
    write(&VeskFieldPrivate::value, int(checked));
}

void VeskField::setIntValue(int value)
{
    write(&VeskFieldPrivate::value, value);
}

void VeskField::setDoubleValue(double value)
{
    write(&VeskFieldPrivate::doubleValue, value);
}

void VeskField::setDate(const QDate &date)
{
    write(&VeskFieldPrivate::date, date);
}

void VeskField::setImgData(const QByteArray &data)
{
    write(&VeskFieldPrivate::imageData, data);
}

void VeskField::setMaxTextLength(int length)
{
    write(&VeskFieldPrivate::maximum, length);
}

void VeskField::setSpinBoxMax(int maximum)
{
    // The value is pulled down only when the bound really changed; example: value 8 with a new
    // maximum of 5 becomes 5. The write lands after the detach, so only this copy changes.
    if (write(&VeskFieldPrivate::maximum, maximum) && d->value > maximum)
        d->value = maximum;
}

void VeskField::setSpinBoxMin(int minimum)
{
    // Same rule for the lower end: value 2 with a new minimum of 4 becomes 4.
    if (write(&VeskFieldPrivate::minimum, minimum) && d->value < minimum)
        d->value = minimum;
}

void VeskField::setDoubleSpinBoxMax(double maximum)
{
    // The double value follows the integer rule and is clamped only after a changed bound.
    if (write(&VeskFieldPrivate::doubleMaximum, maximum) && d->doubleValue > maximum)
        d->doubleValue = maximum;
}

void VeskField::setDoubleSpinBoxMin(double minimum)
{
    if (write(&VeskFieldPrivate::doubleMinimum, minimum) && d->doubleValue < minimum)
        d->doubleValue = minimum;
}

void VeskField::setComboBoxItems(const QStringList &ids, const QStringList &labels)
{
    // Both lists are compared before detaching, so repeating the current items keeps the
    // selection; any change resets it to index 0. The lengths of the two lists are not checked
    // against each other.
    if (!d || (d->itemIds == ids && d->itemLabels == labels))
        return;
    d.detach();
    d->itemIds = ids;
    d->itemLabels = labels;
    d->value = 0;
}

void VeskField::setSelectedId(const QString &id)
{
    if (d) {
        const int index = d->itemIds.indexOf(id);
        // An unknown id leaves the selection as it was.
        if (index >= 0)
            setIntValue(index);
    }
}

void VeskField::setSelectedIndex(int index)
{
    // Bounded by the ids, not the labels.
    if (d && index >= 0 && index < d->itemIds.size())
        setIntValue(index);
}

void VeskField::setVisible(bool visible)
{
    // No detach: the change reaches every copy that shares this record.
    if (d)
        d->visible = visible;
}

void VeskField::setReadOnly(bool readOnly)
{
    if (d)
        d->readOnly = readOnly;
}

void VeskField::setPressed(bool pressed)
{
    if (d)
        d->pressed = pressed;
}

void VeskField::setValidator(const QString &validator)
{
    if (d)
        d->validator = validator;
}

void VeskField::clicked()
{
    // A null field does nothing; otherwise the stored action runs, which only button() sets.
    if (d)
        d->action();
}

bool VeskField::operator==(const VeskField &other) const
{
    if (d == other.d)
        return true;
    // The same record, or two null fields, counts as equal; a null side or a different type, label
    // or id counts as unequal. Group, suffix, description, visibility, read-only state, validator
    // and combo labels are never compared.
    if (!d || !other.d || d->type != other.d->type || d->label != other.d->label || d->id != other.d->id)
        return false;
    const VeskFieldPrivate &a = *d;
    const VeskFieldPrivate &b = *other.d;
    switch (a.type) {
    case None:
    case Label:
        return true;
    case ComboBox:
        // Compares selected ids rather than indexes, plus the item ids; labels play no part.
        return getSelectedId() == other.getSelectedId() && a.itemIds == b.itemIds;
    case CheckBox:
    case RadioButton:
        return (a.value != 0) == (b.value != 0) && a.depends == b.depends;
    case LineEdit:
    case DirEdit:
    case FileEdit:
    case SoundEdit:
    case PasswordEdit:
        // maximum here is the text length limit, which text edits below leave out.
        return a.text == b.text && a.maximum == b.maximum;
    case TextEdit:
        return a.text == b.text;
    case SpinBox:
        return a.value == b.value && a.maximum == b.maximum && a.minimum == b.minimum;
    case DoubleSpinBox:
        return a.doubleValue == b.doubleValue && a.doubleMaximum == b.doubleMaximum
            && a.doubleMinimum == b.doubleMinimum;
    case Image:
        return a.imageData == b.imageData;
    case Button:
        return a.action == b.action;
    case Date:
        return a.date == b.date;
    }
    // Reached only for type values outside the enum.
    return false;
}

uint qHash(const VeskField &field, uint seed)
{
    // Hashes the id alone: fields equal under operator== share an id, so equal fields hash alike.
    return qHash(field.getId(), seed);
}
