/*
 * Checks how fields are written to XML and read back, one at a time or as a list. toXml serialises
 * a field into a field element, or a list into a fieldlist element. fromXml reads that into a list
 * of template fields, which decide which ids and kinds are accepted. Reading only updates
 * templates whose id and type match and never adds fields. The tests cover the element layout,
 * password scrambling, clamping of stored ranges into the template's range, both combo item forms
 * and elements that must be ignored. They also check that the streaming reader gives the same
 * result as the document reader and stops at the list's end.
 */
#include "vesktest.h"

#include "standins.h"
#include "veskxmlelement.h"
#include "veskxmlnode.h"

#include "veskscrambler.h"

#include <QXmlStreamReader>

namespace {

// A document parsed from text, as a peer or a stored file delivers it.
VeskXmlNode parse(const QString &xml)
{
    // Parses text into a node tree with setContent, so reads go through the same path as stored
    // text.
    VeskXmlNode node;
    node.setContent(xml);
    return node;
}

// Builds one template per field kind, in a fixed order the tests index by position (0 combo box
// through 14 date). A fresh list per call keeps reads from touching another list's fields, and the
// button's action points at the caller's plugin.
QList<VeskField> templates(VeskPlugin &plugin)
{
    return {VeskField::comboBox("C", "combo", {"a", "b", "c"}, {"A", "B", "C"}, "a"),
            VeskField::checkBox("K", "check", false),
            VeskField::radioButton("R", "radio", true),
            VeskField::lineEdit("L", "line", "", 10),
            VeskField::dirEdit("D", "dir", "/"),
            VeskField::fileEdit("F", "file", "/"),
            VeskField::soundEdit("S", "sound", "/"),
            VeskField::passwordEdit("P", "password", "", 20),
            VeskField::textEdit("T", "text", ""),
            VeskField::spinBox("N", "spin", 100, 0, 1),
            VeskField::doubleSpinBox("X", "double", 10.0, 0.0, 1.0),
            VeskField::label("Label", "label"),
            VeskField::image("image", "old"),
            VeskField::button("B", "button", VeskPluginAction(&plugin, &VeskPlugin::record)),
            VeskField::date("Day", "date", QDate(2000, 1, 1))};
}

} // namespace

class TestFieldXml : public QObject
{
    Q_OBJECT

private slots:
    void elementForm();
    void roundTripEveryKind();
    void passwordIsScrambled();
    void passwordReadsIntoLineEdit();
    void plainPasswordIsAccepted();
    void storedSpinValueClampedToFieldRange_data();
    void storedSpinValueClampedToFieldRange();
    void lineEditWithoutMaxLengthOrString();
    void comboBoxItems();
    void foreignElementsChangeNothing();
    void listMatching();
    void notAFieldList();
    void streamedListReadsAsTheDocument();
    void readingDetaches();
    void numbersReadAsToInt();
};

// Pins down the element layout: a root element named field with a type attribute, the id as first
// child, then attributes or children that depend on the kind.
void TestFieldXml::elementForm()
{
    const VeskXmlNode combo = VeskField::comboBox("C", "c", {"a", "b"}, {"A", "B"}, "b").toXml();
    QCOMPARE(combo.name(), QString("field"));
    QVERIFY(combo.isRoot());
    QCOMPARE(combo.getAttribute("type"), QString("combobox"));
    QCOMPARE(combo.getChildNodes().constFirst().name(), QString("id"));
    QCOMPARE(combo.getChild("id").getData(), QString("c"));
    // Combo items follow the id as children carrying id attributes and label text, and only the
    // selected one gets selected="1".
    const QList<VeskXmlNode> items = combo.getChildNodes().mid(1);
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).getAttribute("id"), QString("a"));
    QCOMPARE(items.at(0).getData(), QString("A"));
    QVERIFY(!items.at(0).hasAttribute("selected"));
    QCOMPARE(items.at(1).getAttribute("selected"), QString("1"));

    // Spin bounds and value are written as decimal attributes, with the sign kept for negatives.
    const VeskXmlNode spin = VeskField::spinBox("N", "n", 10, -2, 3).toXml();
    QCOMPARE(spin.getAttribute("max"), QString("10"));
    QCOMPARE(spin.getAttribute("min"), QString("-2"));
    QCOMPARE(spin.getAttribute("val"), QString("3"));

    // Directory edits are written under the generic lineedit type with maxlength 0 and their path
    // in a string child, so the stored type alone does not tell them from line edits.
    const VeskXmlNode dir = VeskField::dirEdit("D", "d", "/home").toXml();
    QCOMPARE(dir.getAttribute("type"), QString("lineedit"));
    QCOMPARE(dir.getAttribute("maxlength"), QString("0"));
    QCOMPARE(dir.getChild("string").getData(), QString("/home"));

    QCOMPARE(VeskField::checkBox("K", "k", true).toXml().getAttribute("checked"), QString("1"));
    QCOMPARE(VeskField::radioButton("R", "r", false).toXml().getAttribute("checked"), QString("0"));
    // Image data is written as hex text, two digits per byte, as bytes 0x01 and 0xab becoming 01ab
    // shows.
    QCOMPARE(VeskField::image("i", "\x01\xab").toXml().getData(), QString("01ab"));
    QCOMPARE(VeskField::label("L", "l").toXml().getAttribute("type"), QString("label"));
    VeskPlugin plugin;
    // A button element carries no type attribute at all.
    QVERIFY(!VeskField::button("B", "b", VeskPluginAction(&plugin, &VeskPlugin::record)).toXml().hasAttribute("type"));
    // Dates are written with Qt::TextDate, so the expected text is built the same way instead of
    // written out.
    QCOMPARE(VeskField::date("D", "d", QDate(2020, 3, 4)).toXml().getAttribute("date"),
             QDate(2020, 3, 4).toString(Qt::TextDate));

    // The list form wraps one field element per field, in order, under a root named fieldlist.
    const VeskXmlNode list = VeskField::toXml({VeskField::label("L", "a"), VeskField::label("M", "b")});
    QCOMPARE(list.name(), QString("fieldlist"));
    QVERIFY(list.isRoot());
    QCOMPARE(list.getChildNodes().size(), 2);
    QCOMPARE(list.getChildNodes().at(1).getChild("id").getData(), QString("b"));
}

// Changes every template, writes the list to text and reads it into fresh templates. Label, image
// and button are expected to read back as the untouched templates, since their content is not
// taken from XML, while every other kind must equal what was written.
void TestFieldXml::roundTripEveryKind()
{
    VeskPlugin plugin;
    QList<VeskField> written = templates(plugin);
    written[0].setSelectedId("c");
    written[1].setChecked(true);
    written[2].setChecked(false);
    written[3].setText("line <text> & more");
    written[3].setMaxTextLength(40);
    written[4].setText("/home/me");
    written[5].setText("/home/me/file");
    written[6].setText("/snd/ping.wav");
    written[7].setText("pa55 wörd");
    written[8].setText("two\nlines");
    // Maximum 90 is set before value 80, so the value already sits within the range that gets
    // written.
    written[9].setSpinBoxMax(90);
    written[9].setIntValue(80);
    // Two thirds has no short decimal form, so exact equality after reading shows the double keeps
    // enough digits to round-trip.
    written[10].setDoubleValue(2.0 / 3.0);
    written[11].setLabel("Changed label");
    written[12].setImgData("new");
    written[14].setDate(QDate(2024, 2, 29));

    // The list goes through text and back, as stored data would, not straight from node to node.
    const QString text = VeskField::toXml(written).toString();
    const QList<VeskField> read = VeskField::fromXml(templates(plugin), parse(text));
    const QList<VeskField> originals = templates(plugin);
    QCOMPARE(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        const VeskField::Type type = read.at(i).getType();
        if (type == VeskField::Label || type == VeskField::Image || type == VeskField::Button)
            QVERIFY2(read.at(i) == originals.at(i), qPrintable(read.at(i).getId()));
        else
            QVERIFY2(read.at(i) == written.at(i), qPrintable(read.at(i).getId()));
    }
    QCOMPARE(read.at(3).getText(), QString("line <text> & more"));
    QCOMPARE(read.at(7).getText(), QString("pa55 wörd"));
    QCOMPARE(read.at(10).getDoubleValue(), 2.0 / 3.0);
    QCOMPARE(read.at(14).getDate(), QDate(2024, 2, 29));
}

// A password is written as lineedit with its text scrambled and Base64-encoded in the string
// child, so the plain text never appears in the output, and reading into a password edit restores
// it.
void TestFieldXml::passwordIsScrambled()
{
    const VeskField password = VeskField::passwordEdit("P", "pw", "hunter2", 16);
    const QString text = password.toXml().toString();
    QVERIFY(!text.contains("hunter2"));
    QCOMPARE(password.toXml().getAttribute("type"), QString("lineedit"));

    // The same scrambled form the stored passwords use.
    QByteArray expected("hunter2");
    // codeData scrambles the bytes of expected in place before they are Base64-encoded for the
    // comparison.
    codeData(expected);
    QCOMPARE(password.toXml().getChild("string").getData(), QString::fromLatin1(expected.toBase64()));

    VeskField target = VeskField::passwordEdit("P", "pw", "", 16);
    target.fromXml(parse(text));
    QCOMPARE(target.getText(), QString("hunter2"));
}

// A line edit template reading a password element still gets the plain text back, along with the
// stored length 8.
void TestFieldXml::passwordReadsIntoLineEdit()
{
    VeskField line = VeskField::lineEdit("L", "pw", "");
    line.fromXml(VeskField::passwordEdit("P", "pw", "secret", 8).toXml());
    QCOMPARE(line.getText(), QString("secret"));
    QCOMPARE(line.getMaxTextLength(), 8);
}

// Unscrambled text in a password element is accepted as it stands.
void TestFieldXml::plainPasswordIsAccepted()
{
    VeskField password = VeskField::passwordEdit("P", "pw", "");
    password.fromXml(parse("<field type=\"lineedit\"><id>pw</id><string>plain</string></field>"));
    QCOMPARE(password.getText(), QString("plain"));
}

// Each row gives stored spin attributes and the value and range expected after reading into a
// field whose range is 0 to 100. The stored range is narrowed into the field's range and the value
// then into that result, so crossed bounds 80 and 20 collapse to 80. The not-a-number row has no
// max or min and is expected to end at 0 to 0 with value 0.
void TestFieldXml::storedSpinValueClampedToFieldRange_data()
{
    QTest::addColumn<QString>("stored"); // attributes of a "spinbox" element
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // The field's own range is 0 to 100.
    QTest::newRow("within") << "val=\"42\" max=\"100\" min=\"0\"" << 42 << 0 << 100;
    QTest::newRow("narrower range kept") << "val=\"50\" max=\"60\" min=\"10\"" << 50 << 10 << 60;
    // The stored maximum 10 wins over the field's 100, and value 50 is brought down to it.
    QTest::newRow("value over the stored range") << "val=\"50\" max=\"10\" min=\"0\"" << 10 << 0 << 10;
    // Seconds that callers turn into milliseconds: INT_MAX * 1000 would overflow.
    QTest::newRow("INT_MAX over a range of 0 to 100")
        << "val=\"2147483647\" max=\"2147483647\" min=\"0\"" << 100 << 0 << 100;
    // The stored minimum is raised to the field's 0, and the value goes up with it.
    QTest::newRow("INT_MIN under it") << "val=\"-2147483648\" max=\"100\" min=\"-2147483648\"" << 0 << 0 << 100;
    QTest::newRow("crossed stored range") << "val=\"5\" max=\"20\" min=\"80\"" << 80 << 80 << 80;
    QTest::newRow("not a number") << "val=\"x\"" << 0 << 0 << 0;
}

void TestFieldXml::storedSpinValueClampedToFieldRange()
{
    QFETCH(QString, stored);
    QFETCH(int, value);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    // Template range 0 to 100 with value 1; each row's stored attributes replace these.
    VeskField spin = VeskField::spinBox("N", "n", 100, 0, 1);
    spin.fromXml(parse("<field type=\"spinbox\" " + stored + "><id>n</id></field>"));
    QCOMPARE(spin.getIntValue(), value);
    QCOMPARE(spin.getSpinBoxMin(), minimum);
    QCOMPARE(spin.getSpinBoxMax(), maximum);

    // The same for decimal numbers, where a stored text may also be no number or infinite.
    VeskField number = VeskField::doubleSpinBox("X", "x", 100.0, 0.0, 1.0);
    QString doubleStored = stored;
    // The integer extremes become inf and -inf, so the same expected numbers also check infinite
    // stored bounds for the decimal box.
    doubleStored.replace("2147483647", "inf").replace("-2147483648", "-inf");
    number.fromXml(parse("<field type=\"doublespinbox\" " + doubleStored + "><id>x</id></field>"));
    QCOMPARE(number.getDoubleValue(), double(value));
    QCOMPARE(number.getDoubleSpinBoxMin(), double(minimum));
    QCOMPARE(number.getDoubleSpinBoxMax(), double(maximum));
}

// A missing maxlength attribute keeps the template's 12, but a missing string child clears the
// text instead of keeping "keep?".
void TestFieldXml::lineEditWithoutMaxLengthOrString()
{
    VeskField line = VeskField::lineEdit("L", "l", "keep?", 12);
    line.fromXml(parse("<field type=\"lineedit\"><id>l</id></field>"));
    QCOMPARE(line.getMaxTextLength(), 12);
    QCOMPARE(line.getText(), QString());

    VeskField text = VeskField::textEdit("T", "t", "old");
    // With several string children only the first is read, so "later" is ignored.
    text.fromXml(parse("<field type=\"textedit\"><id>t</id><string>new</string><string>later</string></field>"));
    QCOMPARE(text.getText(), QString("new"));
}

// Stored items replace the template's items. The selection comes from a selected mark or a
// selectedid attribute; without either, it survives only when the items are unchanged and
// otherwise falls to index 0.
void TestFieldXml::comboBoxItems()
{
    const VeskField combo = VeskField::comboBox("C", "c", {"a", "b"}, {"A", "B"}, "b");

    // Other items and no selection mark: the first item is selected.
    VeskField other = combo;
    other.fromXml(parse("<field type=\"combobox\"><id>c</id><item id=\"x\">X</item><item id=\"y\">Y</item>"
                        "</field>"));
    QCOMPARE(other.getComboBoxIds(), (QStringList {"x", "y"}));
    QCOMPARE(other.getComboBoxLabels(), (QStringList {"X", "Y"}));
    QCOMPARE(other.getSelectedIndex(), 0);

    // An item without text goes with its id; the older id and label lists are read as well.
    VeskField mixed = combo;
    mixed.fromXml(parse("<field type=\"combobox\" selectedid=\"q\"><id>c</id><item id=\"gone\"></item>"
                        "<string_id>p</string_id><string_label>P</string_label>"
                        "<string_id>q</string_id><string_label>Q</string_label></field>"));
    QCOMPARE(mixed.getComboBoxIds(), (QStringList {"p", "q"}));
    QCOMPARE(mixed.getComboBoxLabels(), (QStringList {"P", "Q"}));
    QCOMPARE(mixed.getSelectedId(), QString("q"));

    // The same items keep the selection unless an item is marked.
    VeskField same = combo;
    same.fromXml(parse("<field type=\"combobox\"><id>c</id><item id=\"a\">A</item><item id=\"b\">B</item></field>"));
    QCOMPARE(same.getSelectedId(), QString("b"));
    // Now the mark on item a overrides the kept selection b.
    same.fromXml(parse("<field type=\"combobox\"><id>c</id><item id=\"a\" selected=\"1\">A</item>"
                       "<item id=\"b\">B</item></field>"));
    QCOMPARE(same.getSelectedId(), QString("a"));
}

// Each element is read into every template and must change nothing. The elements have a differing,
// empty or missing id, a differing or missing type, or are label, image or button elements whose
// content is never taken. Label text and image data are compared as well.
void TestFieldXml::foreignElementsChangeNothing()
{
    VeskPlugin plugin;
    const QList<VeskField> originals = templates(plugin);
    const QStringList elements = {
        "<field type=\"checkbox\" checked=\"1\"><id>other</id></field>",
        "<field type=\"radiobutton\" checked=\"1\"><id>check</id></field>",
        "<field checked=\"1\"><id>check</id></field>",
        "<field type=\"checkbox\" checked=\"1\"><id></id></field>",
        "<field type=\"checkbox\" checked=\"1\"></field>",
        "<field type=\"label\"><id>label</id></field>",
        "<field type=\"image\"><id>image</id>6e6577</field>",
        "<field><id>button</id></field>",
    };
    for (const QString &element : elements) {
        for (const VeskField &original : originals) {
            VeskField field = original;
            field.fromXml(parse(element));
            QVERIFY2(field == original, qPrintable(element));
            QCOMPARE(field.getLabel(), original.getLabel());
            QCOMPARE(field.getImgData(), original.getImgData());
        }
    }
    // Reading does not turn a null field into anything, even from an element that claims type
    // none.
    VeskField null;
    null.fromXml(parse("<field type=\"none\"><id>x</id></field>"));
    QVERIFY(null.isNull());
}

// Fields are matched by id, and only the first field with that id is updated. Both a elements go
// to entry 0, so "second" wins and entry 1 keeps "two" and its label. Unknown ids and non-field
// elements are skipped, so "kept" stays and the list keeps four entries.
void TestFieldXml::listMatching()
{
    const QList<VeskField> list = {VeskField::lineEdit("L", "a", "one"), VeskField::lineEdit("L2", "a", "two"),
                                   VeskField::checkBox("K", "k", false), VeskField::lineEdit("L", "b", "kept")};
    const VeskXmlNode node = parse("<fieldlist>"
                                   "<field type=\"lineedit\"><id>a</id><string>first</string></field>"
                                   "<field type=\"checkbox\" checked=\"1\"><id>k</id></field>"
                                   "<field type=\"lineedit\"><id>a</id><string>second</string></field>"
                                   "<field type=\"lineedit\"><id>unknown</id><string>x</string></field>"
                                   "<other><id>b</id></other>"
                                   "</fieldlist>");
    const QList<VeskField> read = VeskField::fromXml(list, node);
    QCOMPARE(read.size(), 4);
    QCOMPARE(read.at(0).getText(), QString("second"));
    QCOMPARE(read.at(1).getText(), QString("two"));
    QVERIFY(read.at(2).isChecked());
    QCOMPARE(read.at(3).getText(), QString("kept"));
    QCOMPARE(read.at(1).getLabel(), QString("L2"));
}

// Anything but a fieldlist root, including a null node, yields an empty list, while an empty
// fieldlist returns the templates unchanged; so an empty result means a wrong document, not a list
// without fields.
void TestFieldXml::notAFieldList()
{
    const QList<VeskField> list = {VeskField::lineEdit("L", "a", "one")};
    QVERIFY(VeskField::fromXml(list, parse("<fields><field type=\"lineedit\"><id>a</id></field></fields>")).isEmpty());
    QVERIFY(VeskField::fromXml(list, VeskXmlNode()).isEmpty());
    QCOMPARE(VeskField::fromXml(list, parse("<fieldlist/>")), list);
}

// The streaming overload starts with the reader on the list's start element, inside other content.
// For each input it must give the same fields as the document overload and stop on the list's end
// element, so the sibling after the list is the next start element.
void TestFieldXml::streamedListReadsAsTheDocument()
{
    VeskPlugin plugin;
    QList<VeskField> written = templates(plugin);
    written[0].setSelectedId("b");
    written[3].setText("line <text> & more");
    written[7].setText("pa55 wörd");
    written[8].setText("two\nlines");
    written[9].setIntValue(42);
    written[14].setDate(QDate(2024, 2, 29));
    const QStringList lists = {
        VeskField::toXml(written).toString(),
        "<fieldlist><field type=\"lineedit\"><id>line</id><string>first</string></field>"
        "<field type=\"checkbox\" checked=\"1\"><id>check</id></field>"
        "<field type=\"lineedit\"><id>line</id><string>second</string></field><other><id>text</id></other>"
        "</fieldlist>",
        // Only the text before a child element counts.
        "<fieldlist><field type=\"textedit\"><id>text</id><string>a &amp; &lt;b&gt;<i/>d</string>"
        "</field></fieldlist>",
        "<fieldlist><field type=\"combobox\" selectedid=\"q\"><id>combo</id><item id=\"gone\"></item>"
        "<string_id>p</string_id><string_label>P</string_label><string_id>q</string_id>"
        "<string_label>Q</string_label></field></fieldlist>",
        // Elements nested deeper than a field's parts are never read.
        "<fieldlist><field type=\"lineedit\"><id>line</id><string>s<deep><id>x</id></deep></string>"
        "</field></fieldlist>",
        "<fieldlist/>",
        "<fields><field type=\"lineedit\"><id>line</id><string>x</string></field></fields>",
    };
    for (const QString &list : lists) {
        const QList<VeskField> fromDocument = VeskField::fromXml(templates(plugin), parse(list));
        // Wrapping the list and adding a sibling after it shows the reader consumed exactly the
        // list, no more and no less.
        QXmlStreamReader reader("<stored>" + list + "<after/></stored>");
        QVERIFY(reader.readNextStartElement());
        // The second start element is the list root itself, whatever its name, which is where the
        // reader is handed over.
        QVERIFY(reader.readNextStartElement());
        const QList<VeskField> streamed = VeskField::fromXml(templates(plugin), reader);
        QVERIFY2(reader.isEndElement(), qPrintable(list));
        QVERIFY(reader.readNextStartElement());
        QCOMPARE(reader.name().toString(), QString("after"));
        QCOMPARE(streamed.size(), fromDocument.size());
        for (int i = 0; i < streamed.size(); ++i) {
            QVERIFY2(streamed.at(i) == fromDocument.at(i), qPrintable(list + " " + streamed.at(i).getId()));
            QCOMPARE(streamed.at(i).getText(), fromDocument.at(i).getText());
            QCOMPARE(streamed.at(i).getComboBoxIds(), fromDocument.at(i).getComboBoxIds());
            QCOMPARE(streamed.at(i).getSelectedId(), fromDocument.at(i).getSelectedId());
        }
    }
}

// The list overload works on copies: the result gets the new text while the passed-in field still
// reads "one".
void TestFieldXml::readingDetaches()
{
    const VeskField original = VeskField::lineEdit("L", "a", "one");
    const QList<VeskField> read = VeskField::fromXml(
        {original}, parse("<fieldlist><field type=\"lineedit\"><id>a</id><string>two</string></field></fieldlist>"));
    QCOMPARE(read.first().getText(), QString("two"));
    QCOMPARE(original.getText(), QString("one"));
}

// Numbers in attributes mean what QString::toInt makes of them, however they are read.
void TestFieldXml::numbersReadAsToInt()
{
    // Covers signs, leading zeros, values at and just past the int range, surrounding spaces,
    // trailing junk, empty text and other notations; each must read exactly as toInt reads it.
    const QStringList numbers = {"7",           "-7",         "0012",       "-0",         "999999999",
                                 "-999999999",  "1000000000", "2147483647", "2147483648", "-2147483648",
                                 "-2147483649", " 5",         "5 ",         "+5",         "5x",
                                 "-",           "",           "\u0663",     "1e3",        "0x10"};
    for (const QString &number : numbers) {
        const QString xml = "<field type=\"lineedit\" maxlength=\"" + number + "\"><id>l</id></field>";
        VeskField line = VeskField::lineEdit("L", "l", "", 3);
        line.fromXml(parse(xml));
        // toInt returns 0 for text it rejects or that overflows, and a zero length keeps the
        // template's 3, so a failed parse and a stored 0 or -0 both leave 3.
        const int expected = number.toInt();
        QVERIFY2(line.getMaxTextLength() == (expected != 0 ? expected : 3), qPrintable(number));
        VeskXmlElement list;
        // The VeskXmlElement path reads the same text through readPlain and must reach the same
        // length as the node path.
        QVERIFY(list.readPlain(("<fieldlist>" + xml + "</fieldlist>").toUtf8(), 2));
        const QList<VeskField> read = VeskField::fromXml({VeskField::lineEdit("L", "l", "", 3)}, list);
        QCOMPARE(read.first().getMaxTextLength(), line.getMaxTextLength());
    }
}

// Expands to the test runner's main for this class.
VESK_TEST_MAIN(TestFieldXml)
#include "tst_fieldxml.moc"
