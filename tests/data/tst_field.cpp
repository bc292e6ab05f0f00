/*
 * Checks the field value type used by plugin forms, working only through its public interface. It
 * covers each factory's argument checks and stored values, and how a default-constructed field
 * reads as empty. It also covers the copy-on-write rules that decide which setters detach a copy
 * and which reach every copy. Further tests pin down combo selection and spin range clamping,
 * which members take part in equality and hashing, what getValue reports for each kind, and that a
 * button runs its action. Factory failures are turned into message strings by a helper, so table
 * rows compare plain text.
 */
#include "vesktest.h"

#include "standins.h"

#include <functional>
#include <limits>
#include <stdexcept>

// Lets std::function be a QTest data column, so each row of factoryErrors_data can carry the
// factory call it checks.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Runs the call and returns the runtime_error message as text, or an empty string when nothing is
// thrown; that empty result is how the table's success rows are written. Other exception types are
// not caught here and would fail the test outright.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// Builds the expected message for a rejected factory argument, counting arguments from 1, so 2 is
// the id and 5 is a spin box's value; "VeskField::label", 2 and idEmpty give one line naming the
// function, the position and the reason.
QString invalid(const QString &where, int argument, const QString &message)
{
    return QString("%1: argument %2 has invalid value: %3").arg(where).arg(argument).arg(message);
}

// Test data; no static initialiser reads it.
const QString idEmpty = "Field id can't be empty";  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QString belowMinimum = "Field value can't be less than field minimum value";  // clazy:exclude=non-pod-global-static
// Test data; no static initialiser reads it.
const QString aboveMaximum = "Field value can't be greater than field maximum value";  // clazy:exclude=non-pod-global-static

} // namespace

class TestField : public QObject
{
    Q_OBJECT

private slots:
    void factoryErrors_data();
    void factoryErrors();
    void factoriesStoreTheirArguments();
    void comboBoxFactory();
    void spinBoxFactory();
    void doubleSpinBoxBounds();
    void dateAcceptsAnEmptyId();
    void nullFieldReadsAsEmpty();
    void writersDetach();
    void sharedWritersDoNotDetach();
    void detachCopiesEverything();
    void deepCopySharesNoRecord();
    void equalWriteKeepsSharing();
    void comboBoxSelection();
    void spinBoxBounds();
    void sharedSlots();
    void equality();
    void hashById();
    void values();
    void buttonRunsItsAction();
};

// Each row pairs a factory call with the exact message it must throw, or an empty string when it
// must succeed. Spin box arguments run label, id, maximum, minimum, value, which is why the value
// is argument 5.
void TestField::factoryErrors_data()
{
    QTest::addColumn<std::function<void()>>("make");
    QTest::addColumn<QString>("error");

    // The action is captured by value, so the button id row differs from a valid call only in its
    // empty id.
    VeskPlugin plugin;
    const VeskPluginAction action(&plugin, &VeskPlugin::record);
    QTest::newRow("label") << std::function<void()>([] { VeskField::label("L", ""); })
                           << invalid("VeskField::label", 2, idEmpty);
    QTest::newRow("image") << std::function<void()>([] { VeskField::image(QString(), "x"); })
                           << invalid("VeskField::image", 1, idEmpty);
    QTest::newRow("button id") << std::function<void()>([action] { VeskField::button("L", "", action); })
                               << invalid("VeskField::button", 2, idEmpty);
    // A default-constructed action is invalid, so with a good id it is the third argument that
    // gets rejected.
    QTest::newRow("button action") << std::function<void()>([] {
        VeskField::button("L", "b", VeskPluginAction());
    }) << invalid("VeskField::button", 3, "VeskPluginAction must be valid (isValid() must return true)");
    QTest::newRow("comboBox") << std::function<void()>([] { VeskField::comboBox("L", "", {"a"}, {}, "a"); })
                              << invalid("VeskField::comboBox", 2, idEmpty);
    QTest::newRow("spinBox id") << std::function<void()>([] { VeskField::spinBox("L", "", 10, 0, 5); })
                                << invalid("VeskField::spinBox", 2, idEmpty);
    // Value 3 under minimum 5 is rejected; a value over the maximum is clamped instead, as
    // spinBoxFactory shows.
    QTest::newRow("spinBox below") << std::function<void()>([] { VeskField::spinBox("L", "s", 10, 5, 3); })
                                   << invalid("VeskField::spinBox", 5, belowMinimum);
    QTest::newRow("spinBox max below min") << std::function<void()>([] { VeskField::spinBox("L", "s", 3, 5, 99); })
                                           << invalid("VeskField::spinBox", 5, belowMinimum);
    QTest::newRow("doubleSpinBox id") << std::function<void()>([] { VeskField::doubleSpinBox("L", "", 1, 0, 0); })
                                      << invalid("VeskField::doubleSpinBox", 2, idEmpty);
    // Unlike the integer spin box, a decimal value over the maximum is rejected: 10.5 against 10.0
    // fails on argument 5.
    QTest::newRow("doubleSpinBox above") << std::function<void()>([] {
        VeskField::doubleSpinBox("L", "d", 10.0, 0.0, 10.5);
    }) << invalid("VeskField::doubleSpinBox", 5, aboveMaximum);
    QTest::newRow("doubleSpinBox below") << std::function<void()>([] {
        VeskField::doubleSpinBox("L", "d", 10.0, 1.0, 0.5);
    }) << invalid("VeskField::doubleSpinBox", 5, belowMinimum);
    QTest::newRow("radioButton") << std::function<void()>([] { VeskField::radioButton("L", "", true); })
                                 << invalid("VeskField::radioButton", 2, idEmpty);
    QTest::newRow("checkBox") << std::function<void()>([] { VeskField::checkBox("L", "", true); })
                              << invalid("VeskField::checkButton", 2, idEmpty);
    QTest::newRow("lineEdit") << std::function<void()>([] { VeskField::lineEdit("L", "", "t"); })
                              << invalid("VeskField::lineEdit", 2, idEmpty);
    QTest::newRow("passwordEdit") << std::function<void()>([] { VeskField::passwordEdit("L", "", "t"); })
                                  << invalid("VeskField::passwordEdit", 2, idEmpty);
    QTest::newRow("textEdit") << std::function<void()>([] { VeskField::textEdit("L", "", "t"); })
                              << invalid("VeskField::textEdit", 2, idEmpty);
    QTest::newRow("dirEdit") << std::function<void()>([] { VeskField::dirEdit("L", "", "/"); })
                             << invalid("VeskField::dirEdit", 2, idEmpty);
    QTest::newRow("fileEdit") << std::function<void()>([] { VeskField::fileEdit("L", "", "/"); })
                              << invalid("VeskField::fileEdit", 2, idEmpty);
    QTest::newRow("soundEdit") << std::function<void()>([] { VeskField::soundEdit("L", "", "/"); })
                               << invalid("VeskField::soundEdit", 2, idEmpty);
    // Value equal to both bounds is accepted, so 5 within 5 to 5 passes and only values strictly
    // outside fail.
    QTest::newRow("spinBox at the bounds")
        << std::function<void()>([] { VeskField::spinBox("L", "s", 5, 5, 5); }) << QString();
    QTest::newRow("doubleSpinBox at the bounds")
        << std::function<void()>([] { VeskField::doubleSpinBox("L", "d", 2.0, 1.0, 2.0); }) << QString();
    // A NaN value is expected to pass both bound checks, since every ordered comparison with NaN
    // is false.
    QTest::newRow("doubleSpinBox NaN") << std::function<void()>([] {
        VeskField::doubleSpinBox("L", "d", 2.0, 1.0, std::numeric_limits<double>::quiet_NaN());
    }) << QString();
}

// Runs the row's call through errorOf, so a success row passes only when nothing is thrown and an
// error row only on the exact message text.
void TestField::factoryErrors()
{
    QFETCH(std::function<void()>, make);
    QFETCH(QString, error);
    QCOMPARE(errorOf(make), error);
}

// Checks that each factory keeps its optional trailing arguments (group, dependencies, maximum
// length, suffix) and that a fresh field starts visible, editable and not pressed.
void TestField::factoriesStoreTheirArguments()
{
    const VeskField check = VeskField::checkBox("Sound", "sound", true, "General", {"volume"});
    QCOMPARE(check.getType(), VeskField::CheckBox);
    QCOMPARE(check.getLabel(), QString("Sound"));
    QCOMPARE(check.getId(), QString("sound"));
    QCOMPARE(check.getGroup(), QString("General"));
    QVERIFY(check.isChecked());
    QCOMPARE(check.getDepends(), QStringList {"volume"});
    QVERIFY(check.getVisible());
    QVERIFY(!check.isReadOnly());
    QVERIFY(!check.isPressed());

    const VeskField line = VeskField::lineEdit("Nick", "nick", "bob", 32, "Account");
    QCOMPARE(line.getType(), VeskField::LineEdit);
    QCOMPARE(line.getText(), QString("bob"));
    QCOMPARE(line.getMaxTextLength(), 32);

    // The image factory takes only an id and data, so its label reads empty.
    const VeskField image = VeskField::image("avatar", QByteArray("\x89PNG", 4));
    QCOMPARE(image.getLabel(), QString());
    QCOMPARE(image.getImgData(), QByteArray("\x89PNG", 4));

    const VeskField spin = VeskField::spinBox("Port", "port", 65535, 1, 5222, "Net", " (TCP)");
    QCOMPARE(spin.getSuffix(), QString(" (TCP)"));
    // A text edit built without a length reports 0 as its maximum.
    QCOMPARE(VeskField::textEdit("L", "t", "x").getMaxTextLength(), 0);
    QCOMPARE(VeskField::soundEdit("L", "s", "/a.wav").getType(), VeskField::SoundEdit);
    QCOMPARE(VeskField::dirEdit("L", "d", "/tmp").getText(), QString("/tmp"));
}

void TestField::comboBoxFactory()
{
    // Selection is matched by id: "missing" is not in the list, so the selection falls back to
    // index 0.
    const VeskField combo = VeskField::comboBox("Pick", "pick", {"a", "b"}, {}, "missing");
    QCOMPARE(combo.getType(), VeskField::ComboBox);
    QCOMPARE(combo.getComboBoxLabels(), (QStringList {"a", "b"}));
    QCOMPARE(combo.getSelectedIndex(), 0);
    QCOMPARE(combo.getSelectedId(), QString("a"));
    // A combo box comes out read-only from the factory, unlike the check box above.
    QVERIFY(combo.isReadOnly());

    // With duplicate ids the first match wins: "b" selects index 1 and label "B", not "B2".
    const VeskField labelled = VeskField::comboBox("Pick", "pick", {"a", "b", "b"}, {"A", "B", "B2"}, "b");
    QCOMPARE(labelled.getSelectedIndex(), 1);
    QCOMPARE(labelled.getSelectedLabel(), QString("B"));
    // Matching is case-sensitive, so "A" does not find id "a" and index 0 is the fallback, not a
    // match.
    QCOMPARE(VeskField::comboBox("P", "p", {"a"}, {}, "A").getSelectedIndex(), 0);

    // With no items there is nothing to select, so id and label both read empty instead of
    // failing.
    const VeskField empty = VeskField::comboBox("P", "p", {}, {}, "x");
    QCOMPARE(empty.getSelectedId(), QString());
    QCOMPARE(empty.getSelectedLabel(), QString());
}

void TestField::spinBoxFactory()
{
    // Value 15 over maximum 10 is clamped down to 10 instead of raising an error, while the bounds
    // stay as given.
    const VeskField clamped = VeskField::spinBox("L", "s", 10, 0, 15);
    QCOMPARE(clamped.getIntValue(), 10);
    QCOMPARE(clamped.getSpinBoxMax(), 10);
    QCOMPARE(clamped.getSpinBoxMin(), 0);
}

void TestField::doubleSpinBoxBounds()
{
    // Arguments are maximum, minimum, value, so 0.75 is the value and -1.5 the minimum.
    const VeskField field = VeskField::doubleSpinBox("L", "d", 2.5, -1.5, 0.75);
    QCOMPARE(field.getDoubleValue(), 0.75);
    QCOMPARE(field.getDoubleSpinBoxMax(), 2.5);
    QCOMPARE(field.getDoubleSpinBoxMin(), -1.5);
}

// Unlike the factories in factoryErrors_data, the date factory accepts an empty id and a null
// date, and the result is still a non-null field.
void TestField::dateAcceptsAnEmptyId()
{
    const VeskField date = VeskField::date("Birthday", QString(), QDate());
    QVERIFY(!date.isNull());
    QCOMPARE(date.getType(), VeskField::Date);
    QCOMPARE(date.getId(), QString());
    QVERIFY(date.getDate().isNull());
}

// A default-constructed field has type None and every getter returns an empty or zero value;
// getVisible reads false here although factories start visible.
void TestField::nullFieldReadsAsEmpty()
{
    VeskField field;
    QVERIFY(field.isNull());
    QCOMPARE(field.getType(), VeskField::None);
    QCOMPARE(field.getId(), QString());
    QCOMPARE(field.getText(), QString());
    QCOMPARE(field.getIntValue(), 0);
    QCOMPARE(field.getDoubleValue(), 0.0);
    QVERIFY(!field.isChecked());
    QVERIFY(!field.getVisible());
    QCOMPARE(field.getSelectedId(), QString());
    QVERIFY(field.getComboBoxIds().isEmpty());
    QVERIFY(field.getDate().isNull());
    QCOMPARE(field.getValue().getType(), VeskArg::None);

    // Writers leave a null field null; comparing and hashing are fine.
    field.setText("x");
    field.setVisible(true);
    field.setReadOnly(true);
    field.setComboBoxItems({"a"}, {"a"});
    // Even a click on the null field does nothing and does not throw.
    field.clicked();
    QVERIFY(field.isNull());
    // Null fields compare equal and hash alike, so they can sit in hashed containers together.
    QVERIFY(field == VeskField());
    QCOMPARE(qHash(field), qHash(VeskField()));
}

// Content setters such as setText, setChecked, setLabel and setExtendedDescription detach the
// written copy first, so a copy taken earlier, by assignment or by construction, keeps its old
// content.
void TestField::writersDetach()
{
    VeskField first = VeskField::lineEdit("L", "l", "old");
    VeskField second;
    second = first;
    QVERIFY(second == first);
    second.setText("new");
    QCOMPARE(first.getText(), QString("old"));
    QCOMPARE(second.getText(), QString("new"));

    VeskField check = VeskField::checkBox("L", "c", false);
    const VeskField held = check;
    check.setChecked(true);
    check.setLabel("Other");
    check.setExtendedDescription("longer");
    QVERIFY(!held.isChecked());
    QCOMPARE(held.getLabel(), QString("L"));
    QCOMPARE(held.getExtendedDescription(), QString());
}

// Flag-like setters (read-only, visible, pressed, validator) write state that all copies share, so
// the untouched copy sees every change; code that needs an independent flag has to detach or
// deepCopy first.
void TestField::sharedWritersDoNotDetach()
{
    VeskField first = VeskField::lineEdit("L", "l", "text");
    const VeskField second = first;
    first.setReadOnly(true);
    first.setVisible(false);
    first.setPressed(true);
    first.setValidator("[0-9]+");
    QVERIFY(second.isReadOnly());
    QVERIFY(!second.getVisible());
    QVERIFY(second.isPressed());
    QCOMPARE(second.getValidator(), QString("[0-9]+"));
}

// A detach triggered by setLabel must carry over every member, both content and shared flags, not
// only the one being written.
void TestField::detachCopiesEverything()
{
    VeskField field = VeskField::date("L", "d", QDate(2024, 2, 29), "G");
    field.setValidator("v");
    field.setExtendedDescription("e");
    field.setVisible(false);
    const VeskField original = field;
    field.setLabel("L2");
    QCOMPARE(field.getValidator(), QString("v"));
    QCOMPARE(field.getDate(), QDate(2024, 2, 29));
    QCOMPARE(field.getGroup(), QString("G"));
    QCOMPARE(field.getExtendedDescription(), QString("e"));
    QVERIFY(!field.getVisible());
    // From here on the two are apart: a shared writer no longer reaches the other.
    field.setValidator("w");
    QCOMPARE(original.getValidator(), QString("v"));
}

// deepCopy yields an equal field that shares no state at all, and a null field deep-copies to
// null.
void TestField::deepCopySharesNoRecord()
{
    VeskField combo = VeskField::comboBox(QStringLiteral("Label"), QStringLiteral("combo"), {QStringLiteral("a")},
                                          {QStringLiteral("A")}, QStringLiteral("a"), QStringLiteral("Group"));
    combo.setValidator(QStringLiteral("[a-z]"));
    combo.setVisible(false);
    const VeskField copy = combo.deepCopy();
    QVERIFY(copy == combo);
    QCOMPARE(copy.getGroup(), QStringLiteral("Group"));
    QCOMPARE(copy.getValidator(), QStringLiteral("[a-z]"));
    QVERIFY(!copy.getVisible());
    // Not even the writers that reach every copy cross over.
    combo.setVisible(true);
    QVERIFY(!copy.getVisible());
    QVERIFY(VeskField().deepCopy().isNull());
}

// Writing a value the field already holds does not detach: value 5 and maximum 10 are unchanged,
// so the later setVisible still reaches second. A detaching write here would leave second visible
// and fail the check.
void TestField::equalWriteKeepsSharing()
{
    VeskField first = VeskField::spinBox("L", "s", 10, 0, 5);
    const VeskField second = first;
    first.setIntValue(5);
    first.setSpinBoxMax(10);
    first.setVisible(false);
    QVERIFY(!second.getVisible());
}

// Invalid selection writes are ignored: an unknown id and indices 3 and -1 all leave the selection
// on "b" at index 1.
void TestField::comboBoxSelection()
{
    VeskField combo = VeskField::comboBox("L", "c", {"a", "b", "c"}, {"A", "B", "C"}, "b");
    combo.setSelectedId("zz");
    QCOMPARE(combo.getSelectedId(), QString("b"));
    combo.setSelectedIndex(3);
    QCOMPARE(combo.getSelectedIndex(), 1);
    combo.setSelectedIndex(-1);
    QCOMPARE(combo.getSelectedIndex(), 1);
    combo.setSelectedIndex(2);
    QCOMPARE(combo.getSelectedLabel(), QString("C"));

    // Resetting identical ids and labels keeps index 2; changing only the labels resets the
    // selection to index 0.
    combo.setComboBoxItems({"a", "b", "c"}, {"A", "B", "C"});
    QCOMPARE(combo.getSelectedIndex(), 2);
    combo.setComboBoxItems({"a", "b", "c"}, {"1", "2", "3"});
    QCOMPARE(combo.getSelectedIndex(), 0);
    QCOMPARE(combo.getComboBoxLabels(), (QStringList {"1", "2", "3"}));

    // The selection and a spin box's value are one slot.
    combo.setIntValue(1);
    QCOMPARE(combo.getSelectedId(), QString("b"));
}

// Moving a bound pulls the value along: minimum 20 raises value 10 to 20, then maximum 15 lowers
// it to 15 even though the minimum now exceeds the maximum. setIntValue itself does not clamp, so
// 500 is kept.
void TestField::spinBoxBounds()
{
    VeskField spin = VeskField::spinBox("L", "s", 100, 0, 10);
    spin.setSpinBoxMin(20);
    QCOMPARE(spin.getIntValue(), 20);
    spin.setSpinBoxMax(15);
    QCOMPARE(spin.getIntValue(), 15);
    spin.setIntValue(500);
    QCOMPARE(spin.getIntValue(), 500);
    QCOMPARE(spin.getMaxIntValue(), 15);
    QCOMPARE(spin.getMinIntValue(), 20);

    // The decimal setters clamp the same way: minimum 0.75 lifts value 0.5, then maximum 0.6
    // lowers it.
    VeskField real = VeskField::doubleSpinBox("L", "d", 1.0, 0.0, 0.5);
    real.setDoubleSpinBoxMin(0.75);
    QCOMPARE(real.getDoubleValue(), 0.75);
    real.setDoubleSpinBoxMax(0.6);
    QCOMPARE(real.getDoubleValue(), 0.6);
}

// A line edit's maximum length and a spin box's maximum are one stored slot, readable and writable
// under either name.
void TestField::sharedSlots()
{
    VeskField line = VeskField::lineEdit("L", "l", "", 8);
    QCOMPARE(line.getSpinBoxMax(), 8);
    line.setMaxTextLength(12);
    QCOMPARE(line.getMaxIntValue(), 12);
}

// Equality compares type, label, id and kind-specific content: values, bounds, selected id,
// dependencies, length, text, image data, date and action. Group, suffix and combo labels do not
// take part.
void TestField::equality()
{
    const VeskField spin = VeskField::spinBox("L", "s", 10, 0, 5, "group A", "px");
    QVERIFY(spin == VeskField::spinBox("L", "s", 10, 0, 5, "group B"));
    QVERIFY(spin != VeskField::spinBox("L", "s", 10, 0, 6));
    QVERIFY(spin != VeskField::spinBox("L", "s", 11, 0, 5));
    QVERIFY(spin != VeskField::spinBox("L2", "s", 10, 0, 5));
    QVERIFY(spin != VeskField::spinBox("L", "s2", 10, 0, 5));
    QVERIFY(spin != VeskField());

    QVERIFY(VeskField::comboBox("L", "c", {"a", "b"}, {"A", "B"}, "b")
            == VeskField::comboBox("L", "c", {"a", "b"}, {"x", "y"}, "b"));
    QVERIFY(VeskField::comboBox("L", "c", {"a", "b"}, {}, "a") != VeskField::comboBox("L", "c", {"a", "b"}, {}, "b"));
    QVERIFY(VeskField::checkBox("L", "c", true) != VeskField::checkBox("L", "c", true, "", {"x"}));
    QVERIFY(VeskField::lineEdit("L", "l", "t", 5) != VeskField::lineEdit("L", "l", "t", 6));
    QVERIFY(VeskField::lineEdit("L", "l", "t") != VeskField::passwordEdit("L", "l", "t"));
    QVERIFY(VeskField::textEdit("L", "t", "a") != VeskField::textEdit("L", "t", "b"));
    QVERIFY(VeskField::label("L", "l", "g1") == VeskField::label("L", "l", "g2"));
    QVERIFY(VeskField::image("i", "a") != VeskField::image("i", "b"));
    QVERIFY(VeskField::date("L", "d", QDate(2020, 1, 1)) != VeskField::date("L", "d", QDate(2020, 1, 2)));

    VeskPlugin plugin;
    const VeskField button = VeskField::button("L", "b", VeskPluginAction(&plugin, &VeskPlugin::record));
    QVERIFY(button == VeskField::button("L", "b", VeskPluginAction(&plugin, &VeskPlugin::record)));
    QVERIFY(button != VeskField::button("L", "b", VeskPluginAction(&plugin, &VeskPlugin::other)));

    // Two separately built NaN fields differ because NaN never equals NaN, while one field is
    // still expected to equal itself.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const VeskField notANumber = VeskField::doubleSpinBox("L", "d", 1.0, 0.0, nan);
    QVERIFY(notANumber == notANumber);
    QVERIFY(notANumber != VeskField::doubleSpinBox("L", "d", 1.0, 0.0, nan));

    // Flags do not take part.
    VeskField hidden = VeskField::textEdit("L", "t", "a");
    hidden.setVisible(false);
    hidden.setReadOnly(true);
    QVERIFY(hidden == VeskField::textEdit("L", "t", "a"));
}

// The hash uses only the id, so fields of different kinds with the same id collide, while set
// lookup still needs full equality: text "y" makes a different field.
void TestField::hashById()
{
    QCOMPARE(qHash(VeskField::lineEdit("A", "key", "x")), qHash(VeskField::checkBox("B", "key", true)));
    QSet<VeskField> fields {VeskField::lineEdit("A", "one", "x"), VeskField::lineEdit("A", "two", "x")};
    QVERIFY(fields.contains(VeskField::lineEdit("A", "one", "x")));
    QVERIFY(!fields.contains(VeskField::lineEdit("A", "one", "y")));
}

// getValue reports the kind's main content (selected id, checked state, text, spin value, label
// text or image bytes), and an empty VeskArg for date and button.
void TestField::values()
{
    QCOMPARE(VeskField::comboBox("L", "c", {"a", "b"}, {}, "b").getValue(), VeskArg("b"));
    QCOMPARE(VeskField::checkBox("L", "c", true).getValue(), VeskArg(true));
    QCOMPARE(VeskField::radioButton("L", "r", false).getValue(), VeskArg(false));
    QCOMPARE(VeskField::passwordEdit("L", "p", "pw").getValue(), VeskArg("pw"));
    QCOMPARE(VeskField::spinBox("L", "s", 9, 0, 4).getValue(), VeskArg(4));
    QCOMPARE(VeskField::doubleSpinBox("L", "d", 9, 0, 4.5).getValue(), VeskArg(4.5));
    QCOMPARE(VeskField::label("Hello", "l").getValue(), VeskArg("Hello"));
    QCOMPARE(VeskField::image("i", "ab").getValue(), VeskArg(QByteArray("ab")));
    QCOMPARE(VeskField::date("L", "d", QDate(2020, 1, 1)).getValue().getType(), VeskArg::None);
    VeskPlugin plugin;
    QCOMPARE(VeskField::button("L", "b", VeskPluginAction(&plugin, &VeskPlugin::record)).getValue().getType(),
             VeskArg::None);
}

// clicked invokes the button's action once with the arguments bound when it was made; the plugin
// records each call's argument list in calls.
void TestField::buttonRunsItsAction()
{
    VeskPlugin plugin;
    VeskField button = VeskField::button("Go", "go", VeskPluginAction(&plugin, &VeskPlugin::record, {VeskArg(3)}));
    button.clicked();
    QCOMPARE(plugin.calls.size(), 1);
    QCOMPARE(plugin.calls.first(), QList<VeskArg> {VeskArg(3)});
}

// Expands to the test runner's main for this class; the moc include below supplies the slot
// metadata QtTest needs.
VESK_TEST_MAIN(TestField)
#include "tst_field.moc"
