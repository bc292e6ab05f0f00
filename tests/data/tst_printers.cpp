/*
 * Checks the exact debug text that QDebug streaming gives for the program's value types: enum
 * names, every VeskArg kind, presences, services, each buddy kind and each form field kind. Every
 * case renders a value through the local print helper into a QString and compares it with a
 * literal, so spacing, tabs and trailing blanks all matter. The data-driven slots build their rows
 * in the matching _data function, and the paired slot only fetches and compares the two strings.
 * Wherever a printer shows a raw pointer, the expected text is built with address() on the same
 * pointer, so it matches whatever format the platform uses for addresses.
 */
#include "vesktest.h"

#include "standins.h"
#include "veskxmlnode.h"

namespace {

// The QDebug temporary writes into the local string and is destroyed at the end of the statement,
// which flushes its text. Its default spacing adds one blank after each streamed item, which is
// why nearly every expected string ends in a space.
template<typename T> QString print(const T &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// nospace() stops QDebug from adding its trailing blank, so the result can be spliced into the
// middle of an expected string, for example just before a closing parenthesis.
QString address(const void *pointer)
{
    QString text;
    QDebug(&text).nospace() << pointer;
    return text;
}

} // namespace

class TestPrinters : public QObject
{
    Q_OBJECT

private slots:
    void types();
    void arguments_data();
    void arguments();
    void nestedArguments();
    void presences();
    void services();
    void buddies();
    void fields_data();
    void fields();
    void passwordIsMasked();
};

void TestPrinters::types()
{
    // Each enumerator prints as its qualified name, followed by the blank that QDebug adds.
    QCOMPARE(print(VeskArg::Int), QString("VeskArg::Int "));
    QCOMPARE(print(VeskArg::TextFormatList), QString("VeskArg::TextFormatList "));
    QCOMPARE(print(VeskArg::Undefined), QString("VeskArg::Undefined "));
    // This value matches no enumerator, so only the bare prefix is printed, with an empty name
    // after the colons.
    QCOMPARE(print(static_cast<VeskArg::Type>(30)), QString("VeskArg:: "));
    QCOMPARE(print(VeskBuddy::Invalid), QString("VeskBuddy::Invalid "));
    QCOMPARE(print(VeskBuddy::Temporary), QString("VeskBuddy::Temporary "));
}

void TestPrinters::arguments_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("expected");

    // Only its address is used: the pointer rows print it and compare the result with address() of
    // the same object.
    static int target = 0;
    // A default-constructed VeskArg is of kind None and shows no value.
    QTest::newRow("None") << print(VeskArg()) << "VeskArg(None) ";
    QTest::newRow("Int") << print(VeskArg(3)) << "VeskArg(Int: 3) ";
    QTest::newRow("UInt") << print(VeskArg(3u)) << "VeskArg(UInt: 3) ";
    // Both 64-bit values lie outside the 32-bit range, so these rows pass only if the full width
    // of the value is printed.
    QTest::newRow("Int64") << print(VeskArg(qint64(-5000000000))) << "VeskArg(Int64: -5000000000) ";
    QTest::newRow("UInt64") << print(VeskArg(quint64(5000000000))) << "VeskArg(UInt64: 5000000000) ";
    QTest::newRow("Char") << print(VeskArg('c')) << "VeskArg(Char: c) ";
    // The value 200 is above the signed char maximum of 127. The UChar kind prints it as a number,
    // while the Char row above prints a character.
    QTest::newRow("UChar") << print(VeskArg(static_cast<unsigned char>(200))) << "VeskArg(UChar: 200) ";
    QTest::newRow("Float") << print(VeskArg(1.5f)) << "VeskArg(Float: 1.5) ";
    QTest::newRow("Double") << print(VeskArg(2.25)) << "VeskArg(Double: 2.25) ";
    QTest::newRow("String") << print(VeskArg("hi")) << "VeskArg(String: \"hi\") ";
    // Unlike String, the ByteArray form has no blank after the colon.
    QTest::newRow("ByteArray") << print(VeskArg(QByteArray("ab"))) << "VeskArg(ByteArray:\"ab\") ";
    QTest::newRow("StringList") << print(VeskArg(QStringList {"a", "b"})) << "VeskArg(StringList: (\"a\", \"b\")) ";
    QTest::newRow("Bool") << print(VeskArg(false)) << "VeskArg(Bool: false) ";
    QTest::newRow("Pointer") << print(VeskArg(static_cast<void *>(&target)))
                             << "VeskArg(Pointer: " + address(&target) + ") ";
    QTest::newRow("PointerList") << print(VeskArg(QList<void *> {&target, &target}))
                                 << "VeskArg(PointerList: (" + address(&target) + ", " + address(&target) + ")) ";
    // The cast only gives a pointer of the connection type, so that the Account kind is chosen.
    // The object is never used as a connection; the printer just shows its address.
    QTest::newRow("Account") << print(VeskArg(reinterpret_cast<VeskAccountConnection *>(&target)))
                             << "VeskArg(Account: " + address(&target) + ") ";
    // A service list prints only its kind name, with no colon and no contents.
    QTest::newRow("ServiceList") << print(VeskArg(QList<VeskService> {VeskService()})) << "VeskArg(ServiceList) ";
    // The list holds one format, yet nothing is printed after the colon.
    QTest::newRow("TextFormatList") << print(VeskArg(QList<VeskTextFormat> {VeskTextFormat()}))
                                    << "VeskArg(TextFormatList: ) ";
    // The action keeps a pointer to this plugin. Each row's text is produced at once, so the
    // plugin only needs to live until print returns.
    VeskPlugin plugin;
    // An action prints only the count of its bound arguments: two here, for VeskArg(1) and
    // VeskArg(2).
    QTest::newRow("PluginAction") << print(
        VeskArg(VeskPluginAction(&plugin, &VeskPlugin::record, {VeskArg(1), VeskArg(2)})))
                                  << "VeskArg(PluginAction: argument count: 2) ";
}

void TestPrinters::arguments()
{
    QFETCH(QString, printed);
    QFETCH(QString, expected);
    QCOMPARE(printed, expected);
}

void TestPrinters::nestedArguments()
{
    // Nested values are printed in full, each with its own trailing blank, so the items of an
    // argument list end up separated by " , ".
    QCOMPARE(print(VeskArg(QList<VeskArg> {VeskArg(1), VeskArg("x")})),
             QString("VeskArg(ArgList: (VeskArg(Int: 1) , VeskArg(String: \"x\") )) "));
    QCOMPARE(print(VeskArg(VeskPresence())), QString("VeskArg(Presence: VeskPresence( invalid ) ) "));
    QCOMPARE(print(VeskArg(VeskBuddy())), QString("VeskArg(Buddy: VeskBuddy( Invalid ) ) "));
    // A field prints its id and kind, then data that depends on the kind. For a check box that is
    // only the checked state; the label "L" is left out.
    QCOMPARE(print(VeskArg(VeskField::checkBox("L", "c", true))),
             QString("VeskArg(Field: VeskField(id: \"c\" type: CheckBox checked: true) ) "));
    // A field list prints each field in turn, with no parentheses and nothing between them but
    // QDebug's blank.
    QCOMPARE(print(VeskArg(QList<VeskField> {VeskField::label("L", "a"), VeskField::label("M", "b")})),
             QString("VeskArg(FieldList: VeskField(id: \"a\" type: Label label: \"L\") "
                     "VeskField(id: \"b\" type: Label label: \"M\") ) "));
    // Inside a VeskArg a service shows only its name and protocol. The empty display and icon
    // leave no trace.
    QCOMPARE(print(VeskArg(VeskService("spell", "", "", "XMPP", VeskPluginAction()))),
             QString("VeskArg(Service: name=\"spell\" protocol=\"XMPP\" ) "));
    // QScopedPointer owns the resource type returned by resourceType and deletes it at the end of
    // the scope. A resource built on that type prints just the type's name.
    QScopedPointer<VeskBuddyResourceType> phone(VeskProtocol::resourceType("phone", "p.png"));
    QCOMPARE(print(VeskArg(VeskProtocol::resource(phone.data(), VeskPresence()))),
             QString("VeskArg(BuddyResource:\"phone\") "));
    // Only the prefix and the presence of the empty element are checked; the rest of the node's
    // text is not fixed by this test.
    VeskXmlNode node("x");
    QVERIFY(print(VeskArg(node)).startsWith("VeskArg(XmlNode: "));
    QVERIFY(print(VeskArg(node)).contains("<x/>"));
}

void TestPrinters::presences()
{
    // The presence types come from StandardPresences; this test uses only the away type.
    StandardPresences types;
    QCOMPARE(print(VeskPresence()), QString("VeskPresence( invalid ) "));
    // A valid presence prints one tab-indented line per attribute, with the names padded to one
    // width, and puts the closing parenthesis on a line of its own.
    QCOMPARE(print(VeskProtocol::presence(&types.away, "out")),
             QString("VeskPresence(\n\tid          : \"away\"\n\tdisplay     : \"Away\"\n\tpriority    : 5"
                     "\n\tdescription : \"out\"\n) "));
}

void TestPrinters::services()
{
    // A service printed on its own has no surrounding type name. Only its name and protocol
    // appear; the display, icon and action do not.
    QCOMPARE(print(VeskService("picsend", "Send", "i.png", "VeskNet", VeskPluginAction())),
             QString("name=\"picsend\" protocol=\"VeskNet\" "));
}

void TestPrinters::buddies()
{
    // slot is never used as a connection. Its address only fills the account line of the temporary
    // buddy, which is later matched through address().
    int slot = 0;
    auto *account = reinterpret_cast<VeskAccountConnection *>(&slot);
    const VeskBuddyGroup group = VeskRoster::group("Friends");
    // The group is expanded before printing so that the expanded line reads true.
    VeskRoster::setExpanded(group, true);
    const QString groupText("VeskBuddyGroup(\n\tvalid       :true\n\tdisplay     :\"Friends\"\n\tchild count :0"
                            "\n\texpanded    :true\n) ");
    QCOMPARE(print(group), groupText);
    // A VeskBuddy wrapping the group prints exactly the group's own text.
    QCOMPARE(print(VeskBuddy(group)), groupText);
    // An invalid group shows a child count of -1, where a valid empty group shows 0. Its display
    // is an empty quoted string.
    QCOMPARE(print(VeskBuddyGroup()),
             QString("VeskBuddyGroup(\n\tvalid       :false\n\tdisplay     :\"\""
                     "\n\tchild count :-1\n\texpanded    :false\n) "));
    // A meta buddy uses the same four-line layout as a group, under its own type name.
    QCOMPARE(print(VeskRoster::meta("Bob")),
             QString("VeskBuddyMeta(\n\tvalid       :true\n\tdisplay     :\"Bob\""
                     "\n\tchild count :0\n\texpanded    :false\n) "));

    const VeskBuddyContact contact = VeskRoster::contact("bob@x");
    // Contacts use narrower name padding than groups and add an id line.
    QCOMPARE(print(VeskBuddy(contact)),
             QString("VeskBuddyContact(\n\tvalid   :true\n\tdisplay :\"bob@x\"\n\tid      :\"bob@x\"\n) "));

    const VeskBuddyTemporary temporary = VeskRoster::temporary("who@x", VeskBuddyGroup(), VeskPresence(), account);
    // The temporary buddy adds an account line. It holds a raw pointer, so its expected text is
    // spliced in from address().
    QCOMPARE(print(VeskBuddy(temporary)),
             "VeskBuddyTemporary(\n\tvalid   :true\n\tdisplay :\"who@x\"\n\tid      :"
             "\"who@x\"\n\taccount :"
                 + address(account) + "\n) ");
    // A custom buddy has no id line, and its text ends with a tab before the closing parenthesis.
    QCOMPARE(print(VeskBuddy(VeskRoster::custom("Mom"))),
             QString("VeskBuddyCustom(\n\tvalid   :true\n\tdisplay :\"Mom\"\n\t) "));
    QCOMPARE(print(VeskBuddy()), QString("VeskBuddy( Invalid ) "));
}

void TestPrinters::fields_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("expected");

    VeskPlugin plugin;
    // The Date row builds its expected text with QDate::toString(Qt::TextDate) instead of using a
    // literal.
    const QDate date(2020, 1, 1);
    QTest::newRow("None") << print(VeskField()) << "VeskField(id: \"\" type: None) ";
    // A combo box prints its option ids, its option labels and the selected id. The field label
    // "L" is not printed.
    QTest::newRow("ComboBox") << print(VeskField::comboBox("L", "c", {"a", "b"}, {"A", "B"}, "b"))
                              << "VeskField(id: \"c\" type: ComboBox option ids: (\"a\", \"b\") option labels: "
                                 "(\"A\", \"B\") selected: \"b\") ";
    QTest::newRow("RadioButton") << print(VeskField::radioButton("L", "r", false))
                                 << "VeskField(id: \"r\" type: RadioButton checked: false) ";
    QTest::newRow("LineEdit") << print(VeskField::lineEdit("L", "l", "text", 5))
                              << "VeskField(id: \"l\" type: LineEdit text: \"text\" max length: 5) ";
    QTest::newRow("DirEdit") << print(VeskField::dirEdit("L", "d", "/tmp"))
                             << "VeskField(id: \"d\" type: DirEdit path: \"/tmp\") ";
    QTest::newRow("FileEdit") << print(VeskField::fileEdit("L", "f", "/a"))
                              << "VeskField(id: \"f\" type: FileEdit path: \"/a\") ";
    QTest::newRow("SoundEdit") << print(VeskField::soundEdit("L", "s", "/b.wav"))
                               << "VeskField(id: \"s\" type: SoundEdit path: \"/b.wav\") ";
    QTest::newRow("TextEdit") << print(VeskField::textEdit("L", "t", "x"))
                              << "VeskField(id: \"t\" type: TextEdit text: \"x\") ";
    // The printed text shows the arguments in the order max, min, value: 10, 0 and 5.
    QTest::newRow("SpinBox") << print(VeskField::spinBox("L", "n", 10, 0, 5))
                             << "VeskField(id: \"n\" type: SpinBox max: 10 min: 0 val: 5) ";
    QTest::newRow("DoubleSpinBox") << print(VeskField::doubleSpinBox("L", "x", 1.5, 0, 0.5))
                                   << "VeskField(id: \"x\" type: DoubleSpinBox max: 1.5 min: 0 val: 0.5) ";
    // An image prints only the size of its data: 3 for the three characters of "abc".
    QTest::newRow("Image") << print(VeskField::image("i", "abc")) << "VeskField(id: \"i\" type: Image size: 3) ";
    // A button prints its label, but not its bound action.
    QTest::newRow("Button") << print(VeskField::button("Go", "b", VeskPluginAction(&plugin, &VeskPlugin::record)))
                            << "VeskField(id: \"b\" type: Button label: \"Go\") ";
    QTest::newRow("Date") << print(VeskField::date("L", "dt", date))
                          << "VeskField(id: \"dt\" type: Date date: " + date.toString(Qt::TextDate) + ") ";
}

void TestPrinters::fields()
{
    QFETCH(QString, printed);
    QFETCH(QString, expected);
    QCOMPARE(printed, expected);
}

void TestPrinters::passwordIsMasked()
{
    // The password must be shown as masked in every printed form: on its own, inside a field list
    // and inside a VeskArg.
    const VeskField password = VeskField::passwordEdit("Password", "pw", "hunter2", 16);
    const QString text = print(password);
    QCOMPARE(text, QString("VeskField(id: \"pw\" type: PasswordEdit password: masked) "));
    QVERIFY(!print(QList<VeskField> {password}).contains("hunter2"));
    QVERIFY(!print(VeskArg(password)).contains("hunter2"));
}

VESK_TEST_MAIN(TestPrinters)
#include "tst_printers.moc"
