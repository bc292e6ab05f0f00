/*
 * Checks VeskArg, a typed value holder that throws std::runtime_error with a fixed message
 * whenever a reader or an assignment does not match its stored type. The test class walks every
 * type through its own reader and all the others, then checks that a typed argument cannot be
 * reassigned to another type, how equality compares each kind, that copies share one record, and
 * that held pointers are not deleted. The last tests cover VeskArg::setFieldValue, which writes an
 * argument into a VeskField according to the field's kind. Expected error texts are built by
 * conversion so they match what VeskArg throws.
 */
#include "vesktest.h"

#include "standins.h"
#include "veskxmlnode.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

// QTest::addColumn and QFETCH can carry a type in data rows only once it is declared as a
// metatype.
Q_DECLARE_METATYPE(VeskArg)
Q_DECLARE_METATYPE(VeskArg::Type)
Q_DECLARE_METATYPE(VeskField)

namespace {

// The text of the error a call throws, or an empty string when it throws none.
QString errorOf(const std::function<void()> &call)
{
    // Only std::runtime_error is caught; any other exception escapes and fails the test.
    try {
        call();
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// The exact text VeskArg throws, e.g. conversion("Int", "String") gives "VeskArg: invalid
// conversion from VeskArg::Int to VeskArg::String"; the tests compare whole strings, so any change
// to that wording must be made here too.
QString conversion(const QString &from, const QString &to)
{
    return QString("VeskArg: invalid conversion from VeskArg::%1 to VeskArg::%2").arg(from, to);
}

} // namespace

class TestArg : public QObject
{
    Q_OBJECT

private slots:
    void nullArgument();
    void everyType_data();
    void everyType();
    void textLiteralIsString();
    void noNumericWidening_data();
    void noNumericWidening();
    void typeNames();
    void assignmentLocksTheType();
    void equality_data();
    void equality();
    void nanEqualsOnlyItsOwnRecord();
    void copiesShareOneRecord();
    void pointeesAreNotOwned();
    void setFieldValue_data();
    void setFieldValue();
    void setFieldValueWrongType();
};

void TestArg::nullArgument()
{
    // A default argument holds no value and has type None.
    const VeskArg none;
    QCOMPARE(none.getType(), VeskArg::None);
    // getTypeName gives an empty string for None, although typeName(None) gives "VeskArg::None".
    QCOMPARE(none.getTypeName(), QString());
    QCOMPARE(errorOf([&] { none.toString(); }), conversion("None", "String"));
    QCOMPARE(errorOf([&] { none.toInt(); }), conversion("None", "Int"));
    QCOMPARE(errorOf([&] { none.toBuddy(); }), conversion("None", "Buddy"));
    // Two null arguments compare equal.
    QVERIFY(none == VeskArg());
}

void TestArg::everyType_data()
{
    QTest::addColumn<VeskArg>("arg");
    QTest::addColumn<VeskArg::Type>("type");
    QTest::addColumn<QString>("name");

    // Statics outlive this function, so the addresses stored in the rows are still valid when
    // everyType later runs each row.
    static int target = 0;
    static VeskPlugin plugin;
    auto *account = reinterpret_cast<VeskAccountConnection *>(&target);
    const VeskField field = VeskField::lineEdit("Nick", "nick", "bob");
    VeskXmlNode node("message");

    QTest::newRow("Char") << VeskArg('c') << VeskArg::Char << "Char";
    QTest::newRow("UChar") << VeskArg(static_cast<unsigned char>(200)) << VeskArg::UChar << "UChar";
    QTest::newRow("Int") << VeskArg(-3) << VeskArg::Int << "Int";
    QTest::newRow("UInt") << VeskArg(3u) << VeskArg::UInt << "UInt";
    QTest::newRow("Int64") << VeskArg(-(qint64(1) << 40)) << VeskArg::Int64 << "Int64";
    QTest::newRow("UInt64") << VeskArg(quint64(1) << 63) << VeskArg::UInt64 << "UInt64";
    QTest::newRow("Float") << VeskArg(1.5f) << VeskArg::Float << "Float";
    QTest::newRow("Double") << VeskArg(2.25) << VeskArg::Double << "Double";
    QTest::newRow("String") << VeskArg(QString("text")) << VeskArg::String << "String";
    // The explicit length keeps the leading zero byte, which a plain C string would cut off.
    QTest::newRow("ByteArray") << VeskArg(QByteArray("\0x", 2)) << VeskArg::ByteArray << "ByteArray";
    QTest::newRow("StringList") << VeskArg(QStringList {"a", "b"}) << VeskArg::StringList << "StringList";
    QTest::newRow("Bool") << VeskArg(true) << VeskArg::Bool << "Bool";
    QTest::newRow("Pointer") << VeskArg(static_cast<void *>(&target)) << VeskArg::Pointer << "Pointer";
    QTest::newRow("PointerList") << VeskArg(QList<void *> {&target, nullptr}) << VeskArg::PointerList << "PointerList";
    QTest::newRow("Plugin") << VeskArg(&plugin) << VeskArg::Plugin << "Plugin";
    QTest::newRow("Field") << VeskArg(field) << VeskArg::Field << "Field";
    QTest::newRow("FieldList") << VeskArg(QList<VeskField> {field}) << VeskArg::FieldList << "FieldList";
    QTest::newRow("XmlNode") << VeskArg(node) << VeskArg::XmlNode << "XmlNode";
    // A default buddy still carries type Buddy.
    QTest::newRow("Buddy") << VeskArg(VeskBuddy()) << VeskArg::Buddy << "Buddy";
    QTest::newRow("BuddyResource") << VeskArg(VeskBuddyResource()) << VeskArg::BuddyResource << "BuddyResource";
    QTest::newRow("Account") << VeskArg(account) << VeskArg::Account << "Account";
    // The action binds the plugin instance to a member pointer of the same class.
    QTest::newRow("PluginAction") << VeskArg(VeskPluginAction(&plugin, &VeskPlugin::record)) << VeskArg::PluginAction
                                  << "PluginAction";
    QTest::newRow("Presence") << VeskArg(VeskPresence()) << VeskArg::Presence << "Presence";
    QTest::newRow("ArgList") << VeskArg(QList<VeskArg> {VeskArg(1), VeskArg("x")}) << VeskArg::ArgList << "ArgList";
    QTest::newRow("Service") << VeskArg(VeskService("spell", "", "", "", VeskPluginAction())) << VeskArg::Service
                             << "Service";
    // An empty list still has its list type.
    QTest::newRow("ServiceList") << VeskArg(QList<VeskService> {}) << VeskArg::ServiceList << "ServiceList";
    QTest::newRow("TextFormatList") << VeskArg(QList<VeskTextFormat> {VeskTextFormat()}) << VeskArg::TextFormatList
                                    << "TextFormatList";
}

// Each type reads back with its own reader and with no other one.
void TestArg::everyType()
{
    QFETCH(VeskArg, arg);
    QFETCH(VeskArg::Type, type);
    QFETCH(QString, name);

    QCOMPARE(arg.getType(), type);
    QCOMPARE(arg.getTypeName(), "VeskArg::" + name);

    // Each reader wraps what it read back into a VeskArg, so the result can be compared with the
    // original by type and value.
    const QList<QPair<VeskArg::Type, std::function<VeskArg(const VeskArg &)>>> readers = {
        {VeskArg::Char, [](const VeskArg &a) { return VeskArg(a.toChar()); }},
        {VeskArg::UChar, [](const VeskArg &a) { return VeskArg(a.toUChar()); }},
        {VeskArg::Int, [](const VeskArg &a) { return VeskArg(a.toInt()); }},
        {VeskArg::UInt, [](const VeskArg &a) { return VeskArg(a.toUInt()); }},
        {VeskArg::Int64, [](const VeskArg &a) { return VeskArg(a.toInt64()); }},
        {VeskArg::UInt64, [](const VeskArg &a) { return VeskArg(a.toUInt64()); }},
        {VeskArg::Float, [](const VeskArg &a) { return VeskArg(a.toFloat()); }},
        {VeskArg::Double, [](const VeskArg &a) { return VeskArg(a.toDouble()); }},
        {VeskArg::String, [](const VeskArg &a) { return VeskArg(a.toString()); }},
        {VeskArg::ByteArray, [](const VeskArg &a) { return VeskArg(a.toByteArray()); }},
        {VeskArg::StringList, [](const VeskArg &a) { return VeskArg(a.toStringList()); }},
        {VeskArg::Bool, [](const VeskArg &a) { return VeskArg(a.toBool()); }},
        {VeskArg::Pointer, [](const VeskArg &a) { return VeskArg(a.toPointer()); }},
        {VeskArg::PointerList, [](const VeskArg &a) { return VeskArg(a.toPointerList()); }},
        {VeskArg::Plugin, [](const VeskArg &a) { return VeskArg(a.toPlugin()); }},
        {VeskArg::Field, [](const VeskArg &a) { return VeskArg(a.toField()); }},
        {VeskArg::FieldList, [](const VeskArg &a) { return VeskArg(a.toFieldList()); }},
        {VeskArg::XmlNode, [](const VeskArg &a) { return VeskArg(a.toXmlNode()); }},
        {VeskArg::Buddy, [](const VeskArg &a) { return VeskArg(a.toBuddy()); }},
        {VeskArg::BuddyResource, [](const VeskArg &a) { return VeskArg(a.toBuddyResource()); }},
        {VeskArg::Account, [](const VeskArg &a) { return VeskArg(a.toAccount()); }},
        {VeskArg::PluginAction, [](const VeskArg &a) { return VeskArg(a.toPluginAction()); }},
        {VeskArg::Presence, [](const VeskArg &a) { return VeskArg(a.toPresence()); }},
        {VeskArg::ArgList, [](const VeskArg &a) { return VeskArg(a.toArgList()); }},
        {VeskArg::Service, [](const VeskArg &a) { return VeskArg(a.toService()); }},
        {VeskArg::ServiceList, [](const VeskArg &a) { return VeskArg(a.toServiceList()); }},
        {VeskArg::TextFormatList, [](const VeskArg &a) { return VeskArg(a.toTextFormatList()); }},
    };
    // Guards that the table names all 27 readable types; adding a type to VeskArg means growing
    // both this count and the table.
    QCOMPARE(readers.size(), 27);
    for (const auto &reader : readers) {
        if (reader.first == type) {
            // The matching reader must give back an equal argument of the same type.
            const VeskArg copy = reader.second(arg);
            QCOMPARE(copy.getType(), type);
            QVERIFY2(copy == arg, qPrintable(name));
        } else {
            // typeName returns "VeskArg::" plus the name; mid(9) drops that nine-character prefix,
            // e.g. "VeskArg::Int" becomes "Int".
            const QString to = VeskArg::typeName(reader.first).mid(9);
            // Every reader for another type throws, and the message names the stored type and the
            // type asked for.
            QCOMPARE(errorOf([&] { reader.second(arg); }), conversion(name, to));
        }
    }
}

void TestArg::textLiteralIsString()
{
    // A C string literal becomes a String, not a pointer or a Bool.
    const VeskArg text("text");
    QCOMPARE(text.getType(), VeskArg::String);
    QCOMPARE(text.toString(), QString("text"));
    // The literal's bytes are decoded as UTF-8, so the stored text equals what QString::fromUtf8
    // gives.
    QCOMPARE(VeskArg("zażółć").toString(), QString::fromUtf8("zażółć"));
    // A single-quoted character stays a Char rather than turning into text.
    QCOMPARE(VeskArg('t').getType(), VeskArg::Char);
}

void TestArg::noNumericWidening_data()
{
    QTest::addColumn<QString>("to");
    QTest::newRow("UInt") << "UInt";
    QTest::newRow("Int64") << "Int64";
    QTest::newRow("Double") << "Double";
    QTest::newRow("String") << "String";
    QTest::newRow("Bool") << "Bool";
}

void TestArg::noNumericWidening()
{
    QFETCH(QString, to);
    // An Int holding 1 must not be readable as any wider or related type.
    const VeskArg one(1);
    const QHash<QString, std::function<void()>> reads = {
        {"UInt", [&] { one.toUInt(); }},     {"Int64", [&] { one.toInt64(); }}, {"Double", [&] { one.toDouble(); }},
        {"String", [&] { one.toString(); }}, {"Bool", [&] { one.toBool(); }},
    };
    // The row names must match the hash keys, since the row picks which read to run.
    QCOMPARE(errorOf(reads.value(to)), conversion("Int", to));
}

void TestArg::typeNames()
{
    QCOMPARE(VeskArg::typeName(VeskArg::None), QString("VeskArg::None"));
    QCOMPARE(VeskArg::typeName(VeskArg::Undefined), QString("VeskArg::Undefined"));
    QCOMPARE(VeskArg::typeName(VeskArg::TextFormatList), QString("VeskArg::TextFormatList"));
    // A value outside the named types maps to "VeskArg::Unknown".
    QCOMPARE(VeskArg::typeName(static_cast<VeskArg::Type>(29)), QString("VeskArg::Unknown"));
}

void TestArg::assignmentLocksTheType()
{
    // A None argument accepts its first assignment and takes on that value's type; from then on
    // only values of that type may be assigned.
    VeskArg arg;
    arg = VeskArg("first");
    QCOMPARE(arg.toString(), QString("first"));
    arg = VeskArg("second");
    QCOMPARE(arg.toString(), QString("second"));

    // A rejected assignment throws and leaves the old value in place.
    QCOMPARE(errorOf([&] { arg = VeskArg(1); }), conversion("Int", "String"));
    QCOMPARE(arg.toString(), QString("second"));
    // Assigning a null argument to a typed one is rejected in the same way.
    QCOMPARE(errorOf([&] { arg = VeskArg(); }), conversion("None", "String"));
    QCOMPARE(arg.toString(), QString("second"));

    // Assignment hands back the assigned value, and a self-assignment keeps it.
    const VeskArg result = (arg = VeskArg("third"));
    QCOMPARE(result.toString(), QString("third"));
    arg = arg;
    QCOMPARE(arg.toString(), QString("third"));

    // None may still be assigned to None.
    VeskArg none;
    none = VeskArg();
    QCOMPARE(none.getType(), VeskArg::None);
}

void TestArg::equality_data()
{
    QTest::addColumn<VeskArg>("a");
    QTest::addColumn<VeskArg>("b");
    QTest::addColumn<bool>("equal");

    // Statics, as in everyType_data, so the pointers in the rows outlive this function.
    static int x = 0;
    static int y = 0;
    static VeskPlugin plugin;
    static StandardPresences types;
    VeskXmlNode node("a");

    // A QString and a C string literal are both String, so they compare by content.
    QTest::newRow("strings by content") << VeskArg(QString("abc")) << VeskArg("abc") << true;
    // Equality first requires the same type, so 1 as Int differs from 1 as UInt or Int64.
    QTest::newRow("Int 1 vs UInt 1") << VeskArg(1) << VeskArg(1u) << false;
    QTest::newRow("Int 1 vs Int64 1") << VeskArg(1) << VeskArg(qint64(1)) << false;
    QTest::newRow("Int 1 vs Int 2") << VeskArg(1) << VeskArg(2) << false;
    QTest::newRow("null vs Int") << VeskArg() << VeskArg(0) << false;
    // Doubles compare numerically, and 0.0 equals -0.0 under IEEE comparison.
    QTest::newRow("doubles numerically") << VeskArg(0.0) << VeskArg(-0.0) << true;
    QTest::newRow("same pointer") << VeskArg(static_cast<void *>(&x)) << VeskArg(static_cast<void *>(&x)) << true;
    QTest::newRow("other pointer") << VeskArg(static_cast<void *>(&x)) << VeskArg(static_cast<void *>(&y)) << false;
    QTest::newRow("pointer lists") << VeskArg(QList<void *> {&x, &y}) << VeskArg(QList<void *> {&x, &y}) << true;
    QTest::newRow("pointer lists order") << VeskArg(QList<void *> {&x, &y}) << VeskArg(QList<void *> {&y, &x}) << false;
    QTest::newRow("plugins") << VeskArg(&plugin) << VeskArg(&plugin) << true;
    QTest::newRow("byte arrays") << VeskArg(QByteArray("ab")) << VeskArg(QByteArray("abc")) << false;
    // XML nodes compare by identity: a copy of the same node is equal, while two nodes built
    // separately with the same name are not.
    QTest::newRow("xml node identity") << VeskArg(node) << VeskArg(VeskXmlNode(node)) << true;
    QTest::newRow("xml node content") << VeskArg(VeskXmlNode("a")) << VeskArg(VeskXmlNode("a")) << false;
    // Presences with the same type pointer and the same description are equal; a different
    // description makes them differ.
    QTest::newRow("presence") << VeskArg(VeskProtocol::presence(&types.away, "x"))
                              << VeskArg(VeskProtocol::presence(&types.away, "x")) << true;
    QTest::newRow("presence description") << VeskArg(VeskProtocol::presence(&types.away, "x"))
                                          << VeskArg(VeskProtocol::presence(&types.away, "y")) << false;
    // The second field has an extra trailing argument, yet both compare equal, so that argument
    // plays no part in field equality.
    QTest::newRow("field by value") << VeskArg(VeskField::checkBox("L", "id", true))
                                    << VeskArg(VeskField::checkBox("L", "id", true, "other group")) << true;
    QTest::newRow("field lists length") << VeskArg(QList<VeskField> {VeskField::label("L", "id")})
                                        << VeskArg(QList<VeskField>()) << false;
    QTest::newRow("arg lists") << VeskArg(QList<VeskArg> {VeskArg(1), VeskArg("x")})
                               << VeskArg(QList<VeskArg> {VeskArg(1), VeskArg("x")}) << true;
    // Lists compare element by element with VeskArg equality, so Int 1 against UInt 1 makes the
    // lists differ.
    QTest::newRow("arg lists elementwise")
        << VeskArg(QList<VeskArg> {VeskArg(1)}) << VeskArg(QList<VeskArg> {VeskArg(1u)}) << false;
    // The two services differ only in their second constructor argument and still compare equal.
    QTest::newRow("services by id and protocol")
        << VeskArg(QList<VeskService> {VeskService("a", "A", "", "p", VeskPluginAction())})
        << VeskArg(QList<VeskService> {VeskService("a", "B", "", "p", VeskPluginAction())}) << true;
    VeskTextFormat bold;
    // Setting style makes this format differ from a default one.
    bold.style = 1;
    QTest::newRow("text formats") << VeskArg(QList<VeskTextFormat> {VeskTextFormat()})
                                  << VeskArg(QList<VeskTextFormat> {bold}) << false;
    QTest::newRow("invalid buddies") << VeskArg(VeskBuddy()) << VeskArg(VeskBuddy()) << true;
}

void TestArg::equality()
{
    QFETCH(VeskArg, a);
    QFETCH(VeskArg, b);
    QFETCH(bool, equal);
    // Checks that equality is symmetric and that != is its exact opposite.
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void TestArg::nanEqualsOnlyItsOwnRecord()
{
    // A copy shares the same record and so equals the original, but a NaN built separately is
    // unequal, because NaN never equals NaN when compared as numbers.
    const VeskArg nan(std::numeric_limits<double>::quiet_NaN());
    const VeskArg copy = nan;
    QVERIFY(nan == copy);
    QVERIFY(nan != VeskArg(std::numeric_limits<double>::quiet_NaN()));
}

void TestArg::copiesShareOneRecord()
{
    // One pointer and nothing else: a copy is a pointer copy and a reference count.
    static_assert(sizeof(VeskArg) == sizeof(void *), "VeskArg must stay a single shared pointer");
    // The build stops here if VeskArg is no longer declared movable as raw bytes.
    static_assert(QTypeInfo<VeskArg>::isRelocatable, "lists of arguments must move them as plain memory");

    // A held handle keeps referring to the same item through every copy.
    VeskField field = VeskField::checkBox("L", "id", false);
    const VeskArg arg(field);
    const VeskArg copy = arg;
    // The change made through the original handle shows up in what the argument's copy reads back,
    // so VeskArg holds the handle rather than a snapshot of the field.
    field.setVisible(false);
    QVERIFY(!copy.toField().getVisible());
    QVERIFY(copy == arg);
}

void TestArg::pointeesAreNotOwned()
{
    // The scoped pointer owns the plugin; the arguments in the inner scope must not delete it when
    // they go away.
    QScopedPointer<VeskPlugin> plugin(new VeskPlugin);
    // A marker entry whose survival is checked after the arguments are destroyed.
    plugin->calls.append(QList<VeskArg>());
    {
        const VeskArg arg(plugin.data());
        const VeskArg pointer(static_cast<void *>(plugin.data()));
        const VeskArg list(QList<void *> {plugin.data()});
        QCOMPARE(arg.toPlugin(), plugin.data());
    }
    // Still alive and intact: the sanitizer build would report a use after free here.
    QCOMPARE(plugin->calls.size(), 1);
}

void TestArg::setFieldValue_data()
{
    QTest::addColumn<VeskField>("field");
    QTest::addColumn<VeskArg>("value");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<VeskArg>("after");

    // A combo with the ids "a", "b" and "c", an empty second list and "a" selected.
    const VeskField combo = VeskField::comboBox("C", "c", {"a", "b", "c"}, {}, "a");
    QTest::newRow("combo by id") << combo << VeskArg("b") << true << VeskArg("b");
    QTest::newRow("combo same id") << combo << VeskArg("a") << false << VeskArg("a");
    QTest::newRow("combo unknown id") << combo << VeskArg("zz") << false << VeskArg("a");
    // An Int picks by position, so 2 selects "c" and reports a change.
    QTest::newRow("combo by index") << combo << VeskArg(2) << true << VeskArg("c");
    // Index 3 is past the last of three entries, so nothing changes.
    QTest::newRow("combo index out of range") << combo << VeskArg(3) << false << VeskArg("a");
    // A Bool is neither an id nor an index; it is ignored without throwing.
    QTest::newRow("combo bool ignored") << combo << VeskArg(true) << false << VeskArg("a");
    QTest::newRow("check box") << VeskField::checkBox("L", "k", false) << VeskArg(true) << true << VeskArg(true);
    QTest::newRow("check box same") << VeskField::checkBox("L", "k", true) << VeskArg(true) << false << VeskArg(true);
    QTest::newRow("radio") << VeskField::radioButton("L", "r", true) << VeskArg(false) << true << VeskArg(false);
    QTest::newRow("line edit") << VeskField::lineEdit("L", "l", "old") << VeskArg("new") << true << VeskArg("new");
    QTest::newRow("line edit same") << VeskField::lineEdit("L", "l", "old") << VeskArg("old") << false
                                    << VeskArg("old");
    QTest::newRow("password") << VeskField::passwordEdit("L", "p", "") << VeskArg("s3cret") << true
                              << VeskArg("s3cret");
    QTest::newRow("dir") << VeskField::dirEdit("L", "d", "/a") << VeskArg("/b") << true << VeskArg("/b");
    QTest::newRow("file") << VeskField::fileEdit("L", "f", "/a") << VeskArg("/b") << true << VeskArg("/b");
    QTest::newRow("sound") << VeskField::soundEdit("L", "s", "/a") << VeskArg("/b") << true << VeskArg("/b");
    QTest::newRow("text") << VeskField::textEdit("L", "t", "a") << VeskArg("a\nb") << true << VeskArg("a\nb");
    QTest::newRow("spin box") << VeskField::spinBox("L", "n", 10, 0, 5) << VeskArg(7) << true << VeskArg(7);
    // 70 lies beyond every number given at construction, yet it is stored unchanged and no
    // clamping happens.
    QTest::newRow("spin box unclamped") << VeskField::spinBox("L", "n", 10, 0, 5) << VeskArg(70) << true << VeskArg(70);
    QTest::newRow("double spin box") << VeskField::doubleSpinBox("L", "x", 1.0, 0.0, 0.5) << VeskArg(0.25) << true
                                     << VeskArg(0.25);
    QTest::newRow("label") << VeskField::label("old", "lab") << VeskArg("new") << true << VeskArg("new");
    QTest::newRow("image") << VeskField::image("img", "ab") << VeskArg(QByteArray("cd")) << true
                           << VeskArg(QByteArray("cd"));
    // Date fields ignore the value, and their value reads back as a null argument.
    QTest::newRow("date ignored") << VeskField::date("L", "dt", QDate(2020, 1, 1)) << VeskArg("2021") << false
                                  << VeskArg();
    // A default field accepts nothing and reads back null.
    QTest::newRow("null field") << VeskField() << VeskArg("x") << false << VeskArg();
}

void TestArg::setFieldValue()
{
    QFETCH(VeskField, field);
    QFETCH(VeskArg, value);
    QFETCH(bool, changed);
    QFETCH(VeskArg, after);

    // Taken before the write so the detach check below has something to compare against.
    const VeskArg oldValue = field.getValue();
    VeskField target = field;
    // The return value tells whether the stored value actually changed.
    QCOMPARE(VeskArg::setFieldValue(target, value), changed);
    QCOMPARE(target.getValue(), after);
    // The copy written to detached: the field it was copied from keeps its value.
    QCOMPARE(field.getValue(), oldValue);
}

void TestArg::setFieldValueWrongType()
{
    VeskField check = VeskField::checkBox("L", "k", false);
    // A string is not turned into a Bool; the call throws and the box stays unchecked.
    QCOMPARE(errorOf([&] { VeskArg::setFieldValue(check, VeskArg("true")); }), conversion("String", "Bool"));
    QVERIFY(!check.isChecked());
    VeskField spin = VeskField::spinBox("L", "n", 10, 0, 5);
    // A Double is not narrowed into an Int for a spin box.
    QCOMPARE(errorOf([&] { VeskArg::setFieldValue(spin, VeskArg(5.0)); }), conversion("Double", "Int"));
    VeskField line = VeskField::lineEdit("L", "l", "x");
    // A null argument is rejected for a line edit, and its text stays as it was.
    QCOMPARE(errorOf([&] { VeskArg::setFieldValue(line, VeskArg()); }), conversion("None", "String"));
    QCOMPARE(line.getText(), QString("x"));
}

VESK_TEST_MAIN(TestArg)
#include "tst_arg.moc"
