// Debug-stream printers of the bus value types. Each writes its pieces back to back and
// leaves the stream with automatic spaces on, followed by one space.

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskfield.h"
#include "veskpluginaction.h"
#include "veskpresence.h"
#include "veskservice.h"
#include "vesktextformat.h"
#include "veskxmlnode.h"

#include <QDebug>

namespace {

// Every printer below ends through this one except the field-list printer, which returns the
// stream as the last field printer left it.
QDebug finish(QDebug debug)
{
    debug.space();
    return debug;
}

// Plain text, not quoted like a QString.
const char *plain(const QString &text, QByteArray &storage)
{
    storage = text.toUtf8();
    return storage.constData();
}

// Writes a label for the kind, then the value through that value's own printer. It runs with
// spaces off, so the labels carry their own trailing space. None, Undefined and ServiceList print
// only the label, and TextFormatList prints its label with nothing after it. PluginAction prints
// only its argument count and BuddyResource only the name.
void writeArgValue(QDebug &debug, const VeskArg &arg)
{
    switch (arg.getType()) {
    case VeskArg::None:
        debug << "None";
        break;
    case VeskArg::Char:
        debug << "Char: " << arg.toChar();
        break;
    case VeskArg::UChar:
        // Widened to int so the byte prints as a number rather than as a character.
        debug << "UChar: " << int(arg.toUChar());
        break;
    case VeskArg::Int:
        debug << "Int: " << arg.toInt();
        break;
    case VeskArg::UInt:
        debug << "UInt: " << arg.toUInt();
        break;
    case VeskArg::Int64:
        debug << "Int64: " << arg.toInt64();
        break;
    case VeskArg::UInt64:
        debug << "UInt64: " << arg.toUInt64();
        break;
    case VeskArg::Float:
        debug << "Float: " << arg.toFloat();
        break;
    case VeskArg::Double:
        debug << "Double: " << arg.toDouble();
        break;
    case VeskArg::String:
        debug << "String: " << arg.toString();
        break;
    case VeskArg::ByteArray:
        debug << "ByteArray:" << arg.toByteArray();
        break;
    case VeskArg::StringList:
        debug << "StringList: " << arg.toStringList();
        break;
    case VeskArg::Bool:
        debug << "Bool: " << arg.toBool();
        break;
    case VeskArg::Pointer:
        debug << "Pointer: " << arg.toPointer();
        break;
    case VeskArg::PointerList:
        debug << "PointerList: " << arg.toPointerList();
        break;
    case VeskArg::Plugin:
        // Cast to const void * so only the address is printed.
        debug << "Plugin: " << static_cast<const void *>(arg.toPlugin());
        break;
    case VeskArg::Field:
        debug << "Field: " << arg.toField();
        break;
    case VeskArg::FieldList:
        debug << "FieldList: " << arg.toFieldList();
        break;
    case VeskArg::XmlNode:
        debug << "XmlNode: " << arg.toXmlNode();
        break;
    case VeskArg::Buddy:
        debug << "Buddy: " << arg.toBuddy();
        break;
    case VeskArg::BuddyResource:
        debug << "BuddyResource:" << arg.toBuddyResource().getName();
        break;
    case VeskArg::Account:
        debug << "Account: " << static_cast<const void *>(arg.toAccount());
        break;
    case VeskArg::PluginAction:
        debug << "PluginAction: argument count: " << arg.toPluginAction().getActionData().size();
        break;
    case VeskArg::Presence:
        debug << "Presence: " << arg.toPresence();
        break;
    // Each element is printed by the VeskArg printer again, so lists nest to any depth. Example
    // with two ints: ArgList: (VeskArg(Int: 1) , VeskArg(Int: 2) ). The space before each comma
    // and before the last parenthesis is the one each element's printer leaves.
    case VeskArg::ArgList: {
        debug << "ArgList: (";
        const QList<VeskArg> args = arg.toArgList();
        for (int i = 0; i < args.size(); ++i) {
            if (i > 0)
                debug.nospace() << ", ";
            debug << args.at(i);
        }
        debug.nospace() << ")";
        break;
    }
    case VeskArg::Service:
        debug << "Service: " << arg.toService();
        break;
    case VeskArg::ServiceList:
        debug << "ServiceList";
        break;
    case VeskArg::TextFormatList:
        debug << "TextFormatList: ";
        break;
    case VeskArg::Undefined:
        debug << "Undefined";
        break;
    }
    // A nested printer switches spaces back on.
    debug.nospace();
}

// Writes the field kind and its kind-specific values. A password field never prints its text, and
// a type outside these cases writes nothing before the caller's closing parenthesis.
void writeFieldValue(QDebug &debug, const VeskField &field)
{
    // Declared before the switch so the bytes that plain points at stay alive while the Date case
    // writes them.
    QByteArray storage;
    switch (field.getType()) {
    case VeskField::None:
        debug << "None";
        break;
    case VeskField::ComboBox:
        debug << "ComboBox"
              << " option ids: " << field.getComboBoxIds() << " option labels: " << field.getComboBoxLabels()
              << " selected: " << field.getSelectedId();
        break;
    case VeskField::CheckBox:
        debug << "CheckBox checked: " << field.isChecked();
        break;
    case VeskField::RadioButton:
        debug << "RadioButton checked: " << field.isChecked();
        break;
    case VeskField::LineEdit:
        debug << "LineEdit text: " << field.getText() << " max length: " << field.getMaxTextLength();
        break;
    case VeskField::DirEdit:
        debug << "DirEdit path: " << field.getText();
        break;
    case VeskField::FileEdit:
        debug << "FileEdit path: " << field.getText();
        break;
    case VeskField::SoundEdit:
        debug << "SoundEdit path: " << field.getText();
        break;
    case VeskField::PasswordEdit:
        debug << "PasswordEdit password: masked";
        break;
    case VeskField::TextEdit:
        debug << "TextEdit text: " << field.getText();
        break;
    case VeskField::SpinBox:
        debug << "SpinBox max: " << field.getSpinBoxMax() << " min: " << field.getSpinBoxMin()
              << " val: " << field.getIntValue();
        break;
    case VeskField::DoubleSpinBox:
        debug << "DoubleSpinBox max: " << field.getDoubleSpinBoxMax() << " min: " << field.getDoubleSpinBoxMin()
              << " val: " << field.getDoubleValue();
        break;
    case VeskField::Label:
        debug << "Label label: " << field.getLabel();
        break;
    case VeskField::Image:
        debug << "Image size: " << field.getImgData().size();
        break;
    case VeskField::Button:
        debug << "Button label: " << field.getLabel();
        break;
    case VeskField::Date:
        // Formatted with Qt::TextDate and passed through plain, so the date appears without
        // QString quotes.
        debug << "Date date: " << plain(field.getDate().toString(Qt::TextDate), storage);
        break;
    }
}

// Indexed by the VeskArg::Type value, so the order must follow that enum from None to Undefined.
const char *const argTypeNames[] = {"None",          "Char",        "UChar",          "Int",      "UInt",
                                    "Int64",         "UInt64",      "Float",          "Double",   "String",
                                    "ByteArray",     "StringList",  "Bool",           "Pointer",  "PointerList",
                                    "Plugin",        "Field",       "FieldList",      "XmlNode",  "Buddy",
                                    "BuddyResource", "Account",     "PluginAction",   "Presence", "ArgList",
                                    "Service",       "ServiceList", "TextFormatList", "Undefined"};

// Indexed by the VeskBuddy::Type value, in enum order from Invalid to Custom.
const char *const buddyTypeNames[] = {"Invalid", "Group", "Meta", "Contact", "Temporary", "Custom"};

} // namespace

QDebug operator<<(QDebug debug, VeskArg::Type type)
{
    const int code = type;
    debug.nospace() << "VeskArg::";
    // An out-of-range code prints only the VeskArg:: prefix instead of reading past the table.
    if (code >= VeskArg::None && code <= VeskArg::Undefined)
        debug << argTypeNames[code];
    return finish(debug);
}

// Example for an Int of 5: VeskArg(Int: 5) followed by the space that finish adds.
QDebug operator<<(QDebug debug, const VeskArg &arg)
{
    debug.nospace() << "VeskArg(";
    writeArgValue(debug, arg);
    debug << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, VeskBuddy::Type type)
{
    const int code = type;
    debug.nospace() << "VeskBuddy::";
    if (code >= VeskBuddy::Invalid && code <= VeskBuddy::Custom)
        debug << buddyTypeNames[code];
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskPresence &presence)
{
    debug.nospace() << "VeskPresence(";
    // An invalid presence prints VeskPresence( invalid ); a valid one prints one tab-indented line
    // each for id, display, priority and description.
    if (presence.isValid()) {
        debug << "\n\tid          : " << presence.getId() << "\n\tdisplay     : " << presence.getDisplay()
              << "\n\tpriority    : " << presence.getPriority() << "\n\tdescription : " << presence.getDescription()
              << "\n";
    } else {
        debug << " invalid ";
    }
    debug << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskService &service)
{
    // Prints the name and protocol only, with no type label around them.
    debug.nospace() << "name=" << service.getService() << " protocol=" << service.getProtocol();
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddyGroup &group)
{
    // Uses the group's own accessors, so an invalid group shows child count -1 and expanded false.
    debug.nospace() << "VeskBuddyGroup(\n\t"
                    << "valid       :" << group.isValid() << "\n\t"
                    << "display     :" << group.getDisplay() << "\n\t"
                    << "child count :" << group.childCount() << "\n\t"
                    << "expanded    :" << group.isExpanded() << "\n"
                    << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddyMeta &meta)
{
    // As with groups, an invalid meta-contact shows child count -1 and expanded false.
    debug.nospace() << "VeskBuddyMeta(\n\t"
                    << "valid       :" << meta.isValid() << "\n\t"
                    << "display     :" << meta.getDisplay() << "\n\t"
                    << "child count :" << meta.childCount() << "\n\t"
                    << "expanded    :" << meta.isExpanded() << "\n"
                    << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddyContact &contact)
{
    debug.nospace() << "VeskBuddyContact(\n\t"
                    << "valid   :" << contact.isValid() << "\n\t"
                    << "display :" << contact.getDisplay() << "\n\t"
                    << "id      :" << contact.getId() << "\n"
                    << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddyTemporary &temporary)
{
    debug.nospace() << "VeskBuddyTemporary(\n\t"
                    << "valid   :" << temporary.isValid() << "\n\t"
                    << "display :" << temporary.getDisplay() << "\n\t"
                    << "id      :" << temporary.getId() << "\n\t"
                    << "account :" << static_cast<const void *>(temporary.getAccount()) << "\n"
                    << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddyCustom &custom)
{
    debug.nospace() << "VeskBuddyCustom(\n\t"
                    << "valid   :" << custom.isValid() << "\n\t"
                    << "display :" << custom.getDisplay() << "\n\t"
                    << ")";
    return finish(debug);
}

QDebug operator<<(QDebug debug, const VeskBuddy &buddy)
{
    // Builds the typed handle that matches the type, so each kind prints its own fields. Invalid
    // and any unlisted type print a fixed text.
    switch (buddy.getType()) {
    case VeskBuddy::Group:
        return debug << VeskBuddyGroup(buddy);
    case VeskBuddy::Meta:
        return debug << VeskBuddyMeta(buddy);
    case VeskBuddy::Contact:
        return debug << VeskBuddyContact(buddy);
    case VeskBuddy::Temporary:
        return debug << VeskBuddyTemporary(buddy);
    case VeskBuddy::Custom:
        return debug << VeskBuddyCustom(buddy);
    default:
        debug.nospace() << "VeskBuddy( Invalid )";
        return finish(debug);
    }
}

QDebug operator<<(QDebug debug, const VeskField &field)
{
    debug.nospace() << "VeskField(id: " << field.getId() << " type: ";
    writeFieldValue(debug, field);
    debug << ")";
    return finish(debug);
}

// Prints the fields one after another, separated only by the space each field printer leaves; an
// empty list writes nothing.
QDebug operator<<(QDebug debug, const QList<VeskField> &fields)
{
    for (const VeskField &field : fields)
        debug << field;
    return debug;
}
