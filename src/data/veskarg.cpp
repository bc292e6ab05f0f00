/*
 * VeskArg holds one value of many types as a tagged record behind d. Each constructor calls make
 * with its own tag and value type. Each to* accessor calls value with the same pair, which checks
 * the tag and throws a conversion error on a mismatch. Copies share the record, assignment refuses
 * to change the type of a non-empty argument, and equality compares records. setFieldValue writes
 * an argument into a form field and reports whether the field changed.
 */
#include "veskarg.h"

#include "veskarg_p.h"
#include "veskbuddy.h"
#include "veskbuddyresource.h"
#include "veskfield.h"
#include "veskpluginaction.h"
#include "veskpresence.h"
#include "veskservice.h"
#include "vesktextformat.h"
#include "veskxmlnode.h"

#include "veskexceptions.h"

#include <new>

namespace {

// typeName indexes this array by Type, so the names must follow the enum's order from None to
// Undefined; values outside that range print as "Unknown".
const char *const typeNames[] = {"None",          "Char",        "UChar",          "Int",      "UInt",
                                 "Int64",         "UInt64",      "Float",          "Double",   "String",
                                 "ByteArray",     "StringList",  "Bool",           "Pointer",  "PointerList",
                                 "Plugin",        "Field",       "FieldList",      "XmlNode",  "Buddy",
                                 "BuddyResource", "Account",     "PluginAction",   "Presence", "ArgList",
                                 "Service",       "ServiceList", "TextFormatList", "Undefined"};

// The prefix of each error text raised in this file.
const QString place = QStringLiteral("VeskArg");

} // namespace

QString VeskArg::typeName(Type type)
{
    const QString name = type >= None && type <= Undefined ? QLatin1String(typeNames[type]) : QStringLiteral("Unknown");
    return QStringLiteral("VeskArg::") + name;
}

template<typename T> void VeskArg::make(Type type, const T &value)
{
    // Allocation failure is reported as the argument's own error, like every other misuse.
    VeskArgValue<T> *record = new (std::nothrow) VeskArgValue<T>(type, value);
    // d is set only once the record exists, so a failed allocation leaves the argument as it was.
    if (!record)
        throw vesk_oom(place);
    d = record;
}

template<typename T> const T &VeskArg::value(Type type) const
{
    // An empty argument reports None. For example, toInt on a String argument throws "VeskArg:
    // invalid conversion from VeskArg::String to VeskArg::Int".
    if (!d || d->type != type)
        throw vesk_conversion(place, typeName(getType()), typeName(type));
    // The cast holds because each constructor pairs one tag with one value type, and each accessor
    // asks value for that same pair.
    return static_cast<const VeskArgValue<T> *>(d.constData())->value;
}

VeskArg::VeskArg() = default;
VeskArg::VeskArg(const char &value)
{
    make(Char, value);
}
VeskArg::VeskArg(const unsigned char &value)
{
    make(UChar, value);
}
VeskArg::VeskArg(const int &value)
{
    make(Int, value);
}
VeskArg::VeskArg(const unsigned int &value)
{
    make(UInt, value);
}
VeskArg::VeskArg(const qint64 &value)
{
    make(Int64, value);
}
VeskArg::VeskArg(const quint64 &value)
{
    make(UInt64, value);
}
VeskArg::VeskArg(const float &value)
{
    make(Float, value);
}
VeskArg::VeskArg(const double &value)
{
    make(Double, value);
}
VeskArg::VeskArg(const QString &value)
{
    make(String, value);
}
VeskArg::VeskArg(const char *value)
{
    // C strings are stored as String, decoded as UTF-8, so toString reads them back and they need
    // no tag of their own.
    make(String, QString::fromUtf8(value));
}
VeskArg::VeskArg(const QByteArray &value)
{
    make(ByteArray, value);
}
VeskArg::VeskArg(const QStringList &value)
{
    make(StringList, value);
}
VeskArg::VeskArg(const bool &value)
{
    make(Bool, value);
}
VeskArg::VeskArg(void *value)
{
    // Pointer, Plugin and Account are separate tags: an argument made from a VeskPlugin pointer
    // cannot be read with toPointer.
    make(Pointer, value);
}
VeskArg::VeskArg(const QList<void *> &value)
{
    make(PointerList, value);
}
VeskArg::VeskArg(VeskPlugin *value)
{
    make(Plugin, value);
}
VeskArg::VeskArg(const VeskField &value)
{
    make(Field, value);
}
VeskArg::VeskArg(const QList<VeskField> &value)
{
    make(FieldList, value);
}
VeskArg::VeskArg(const VeskXmlNode &value)
{
    make(XmlNode, value);
}
VeskArg::VeskArg(const VeskBuddy &value)
{
    make(Buddy, value);
}
VeskArg::VeskArg(const VeskBuddyResource &value)
{
    make(BuddyResource, value);
}
VeskArg::VeskArg(VeskAccountConnection *value)
{
    make(Account, value);
}
VeskArg::VeskArg(const VeskPluginAction &value)
{
    make(PluginAction, value);
}
VeskArg::VeskArg(const VeskPresence &value)
{
    make(Presence, value);
}
VeskArg::VeskArg(const QList<VeskArg> &value)
{
    make(ArgList, value);
}
VeskArg::VeskArg(const VeskService &value)
{
    make(Service, value);
}
VeskArg::VeskArg(const QList<VeskService> &value)
{
    make(ServiceList, value);
}
VeskArg::VeskArg(const QList<VeskTextFormat> &value)
{
    make(TextFormatList, value);
}

// Copying copies d, so the copy shares the original's record.
VeskArg::VeskArg(const VeskArg &other) = default;

VeskArg::~VeskArg() = default;

VeskArg VeskArg::operator=(const VeskArg &other)
{
    // An empty target takes any type. A typed target takes only its own type: assigning a String
    // to an Int argument throws, and so does assigning an empty argument, whose None differs.
    if (d && other.getType() != d->type)
        throw vesk_conversion(place, typeName(other.getType()), typeName(d->type));
    if (d != other.d)
        d = other.d;
    return *this;
}

VeskArg::Type VeskArg::getType() const
{
    return d ? d->type : None;
}

QString VeskArg::getTypeName() const
{
    // An empty argument gives a null string here, unlike typeName(None), which gives
    // "VeskArg::None".
    return d ? typeName(d->type) : QString();
}

char VeskArg::toChar() const
{
    // There is no widening between numeric tags: toInt64 on an Int argument throws.
    return value<char>(Char);
}
unsigned char VeskArg::toUChar() const
{
    return value<unsigned char>(UChar);
}
int VeskArg::toInt() const
{
    return value<int>(Int);
}
unsigned int VeskArg::toUInt() const
{
    return value<unsigned int>(UInt);
}
qint64 VeskArg::toInt64() const
{
    return value<qint64>(Int64);
}
quint64 VeskArg::toUInt64() const
{
    return value<quint64>(UInt64);
}
float VeskArg::toFloat() const
{
    return value<float>(Float);
}
double VeskArg::toDouble() const
{
    return value<double>(Double);
}
QString VeskArg::toString() const
{
    return value<QString>(String);
}
QByteArray VeskArg::toByteArray() const
{
    return value<QByteArray>(ByteArray);
}
QStringList VeskArg::toStringList() const
{
    return value<QStringList>(StringList);
}
bool VeskArg::toBool() const
{
    return value<bool>(Bool);
}
void *VeskArg::toPointer() const
{
    return value<void *>(Pointer);
}
QList<void *> VeskArg::toPointerList() const
{
    return value<QList<void *>>(PointerList);
}
VeskPlugin *VeskArg::toPlugin() const
{
    return value<VeskPlugin *>(Plugin);
}
VeskField VeskArg::toField() const
{
    return value<VeskField>(Field);
}
QList<VeskField> VeskArg::toFieldList() const
{
    return value<QList<VeskField>>(FieldList);
}
VeskXmlNode VeskArg::toXmlNode() const
{
    return value<VeskXmlNode>(XmlNode);
}
VeskBuddy VeskArg::toBuddy() const
{
    return value<VeskBuddy>(Buddy);
}
VeskBuddyResource VeskArg::toBuddyResource() const
{
    return value<VeskBuddyResource>(BuddyResource);
}
VeskAccountConnection *VeskArg::toAccount() const
{
    return value<VeskAccountConnection *>(Account);
}
VeskPluginAction VeskArg::toPluginAction() const
{
    return value<VeskPluginAction>(PluginAction);
}
VeskPresence VeskArg::toPresence() const
{
    return value<VeskPresence>(Presence);
}
QList<VeskArg> VeskArg::toArgList() const
{
    return value<QList<VeskArg>>(ArgList);
}
VeskService VeskArg::toService() const
{
    return value<VeskService>(Service);
}
QList<VeskService> VeskArg::toServiceList() const
{
    return value<QList<VeskService>>(ServiceList);
}
QList<VeskTextFormat> VeskArg::toTextFormatList() const
{
    return value<QList<VeskTextFormat>>(TextFormatList);
}

bool VeskArg::operator==(const VeskArg &other) const
{
    // Two empty arguments both have a null d and compare equal.
    if (d == other.d)
        return true;
    if (getType() != other.getType())
        return false;
    // This is reached only with the same non-None type and distinct records, so both records
    // exist.
    return d->equals(*other.d);
}

// Returns whether the field changed. Apart from the combo box, a value of the wrong type throws
// from its to* accessor instead of returning false.
bool VeskArg::setFieldValue(VeskField &field, const VeskArg &value)
{
    switch (field.getType()) {
    case VeskField::ComboBox: {
        // The change is judged by index, so choosing an id that maps to the already selected index
        // returns false; values that are neither String nor Int leave the field untouched.
        const int before = field.getSelectedIndex();
        if (value.getType() == String)
            field.setSelectedId(value.toString());
        else if (value.getType() == Int)
            field.setSelectedIndex(value.toInt());
        return field.getSelectedIndex() != before;
    }
    case VeskField::CheckBox:
    case VeskField::RadioButton: {
        // Throws when the value is not a Bool.
        const bool checked = value.toBool();
        if (field.isChecked() == checked)
            return false;
        field.setChecked(checked);
        return true;
    }
    case VeskField::LineEdit:
    case VeskField::DirEdit:
    case VeskField::FileEdit:
    case VeskField::SoundEdit:
    case VeskField::PasswordEdit:
    case VeskField::TextEdit: {
        const QString text = value.toString();
        if (field.getText() == text)
            return false;
        field.setText(text);
        return true;
    }
    case VeskField::SpinBox: {
        const int number = value.toInt();
        if (field.getIntValue() == number)
            return false;
        field.setIntValue(number);
        return true;
    }
    case VeskField::DoubleSpinBox: {
        const double number = value.toDouble();
        // The comparison is exact, so a value that differs only by rounding still counts as a
        // change.
        if (field.getDoubleValue() == number)
            return false;
        field.setDoubleValue(number);
        return true;
    }
    case VeskField::Label: {
        const QString label = value.toString();
        if (field.getLabel() == label)
            return false;
        field.setLabel(label);
        return true;
    }
    case VeskField::Image: {
        const QByteArray data = value.toByteArray();
        if (field.getImgData() == data)
            return false;
        field.setImgData(data);
        return true;
    }
    // Other field types are left unchanged and report no change.
    default:
        return false;
    }
}
