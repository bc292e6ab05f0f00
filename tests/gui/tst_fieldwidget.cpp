/*
 * Builds VeskFieldWidget forms from VeskField lists and checks the widgets they produce: group
 * boxes and form rows, the object names of editors and captions, and how user edits flow back as
 * fields. Edits land at once in getFields and in the changed-field list. The widgetValueChanged
 * signal and isChanged follow per editor: line edits and file choosers after a debounce, text
 * edits and combo boxes at once, dates and fillWithFields not at once. VeskTimeScale is shrunk for
 * the whole case so debounces take tens of milliseconds, and each test gets its own profile
 * fixture through init and cleanup.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskactionrecorder.h"
#include "veskconstrange.h"
#include "veskfieldwidget.h"
#include "veskfilechoose.h"
#include "vesktimescale.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// The product waits 3 s after the last keystroke; the tests scale that down to this.
const double timeFactor = 0.01;
// 3000 ms times timeFactor; tests wait debounce * 3, 90 ms, to show that no further signal
// follows.
const int debounce = 30;

// The object name of the widget in each row: the field, or the widget spanning the row.
QStringList rowNames(QFormLayout *form)
{
    QStringList names;
    // A null form gives an empty list; a row with neither a field nor a spanning widget yields an
    // empty name so positions stay aligned with rows.
    for (int row = 0; form && row < form->rowCount(); ++row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
        if (!item)
            item = form->itemAt(row, QFormLayout::SpanningRole);
        names << (item && item->widget() ? item->widget()->objectName() : QString());
    }
    return names;
}

// Short form for ASCII ids, labels and object names.
QString id(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

class TestFieldWidget : public QObject
{
    Q_OBJECT

private slots:
    // Set once for the whole case so every debounce below runs at the scaled length;
    // cleanupTestCase puts the factor back to 1.
    void initTestCase() { VeskTimeScale::setFactor(timeFactor); }
    void cleanupTestCase() { VeskTimeScale::setFactor(1); }
    // A new fixture before each test, dropped in cleanup, so each test starts with its own.
    void init() { m_profile.reset(new VeskProfileFixture); }
    void cleanup() { m_profile.reset(); }

    void groupsGetBoxesAndTheRestFormsBetweenThem()
    {
        // b and d share group G but c sits between them: the box gathers both at the place of the
        // first, and c gets a form of its own after the box.
        const VeskField a = VeskField::lineEdit(id("A"), id("a"), QString());
        const VeskField b = VeskField::lineEdit(id("B"), id("b"), QString(), 0, id("G"));
        const VeskField c = VeskField::lineEdit(id("C"), id("c"), QString());
        const VeskField d = VeskField::spinBox(id("D"), id("d"), 10, 0, 5, id("G"));
        VeskFieldWidget form({a, b, c, d}, nullptr, VeskFieldWidget::Vertical);

        auto *main = qobject_cast<QVBoxLayout *>(form.layout());
        QVERIFY(main);
        // Form with a, the box, form with c, then a trailing spacer.
        QCOMPARE(main->count(), 4);
        QCOMPARE(rowNames(qobject_cast<QFormLayout *>(main->itemAt(0)->layout())), QStringList {id("VeskFielda")});
        auto *box = qobject_cast<QGroupBox *>(main->itemAt(1)->widget());
        QVERIFY(box);
        QCOMPARE(box->title(), id("G"));
        QCOMPARE(box->objectName(), id("VeskFieldGroupBox"));
        QCOMPARE(rowNames(qobject_cast<QFormLayout *>(box->layout())),
                 (QStringList {id("VeskFieldb"), id("VeskFieldd")}));
        QCOMPARE(rowNames(qobject_cast<QFormLayout *>(main->itemAt(2)->layout())), QStringList {id("VeskFieldc")});
        QVERIFY(main->itemAt(3)->spacerItem());

        // Captions carry the label and a colon, and are named after their field.
        auto *caption = form.findChild<QLabel *>(id("LabelVeskFieldd"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), id("D:"));
        // A grouped field's caption is parented to its box, not to the outer form.
        QCOMPARE(caption->parent(), box);

        // Grouped fields at the end leave no empty form behind the last box.
        VeskFieldWidget grouped({a, b}, nullptr, VeskFieldWidget::Vertical);
        // Just the leading form, the box and the spacer.
        QCOMPARE(grouped.layout()->count(), 3);
        QVERIFY(grouped.layout()->itemAt(1)->widget());
        QVERIFY(grouped.layout()->itemAt(2)->spacerItem());
    }

    void oneRowPutsEveryFieldInTheRow()
    {
        const VeskField a = VeskField::lineEdit(id("A"), id("a"), QString());
        const VeskField b = VeskField::checkBox(id("B"), id("b"), true, id("G"));
        VeskFieldWidget form({a, b}, nullptr, VeskFieldWidget::Horizontal);
        auto *row = qobject_cast<QHBoxLayout *>(form.layout());
        QVERIFY(row);
        QStringList names;
        for (int i = 0; i < row->count(); ++i)
            names << (row->itemAt(i)->widget() ? row->itemAt(i)->widget()->objectName() : QString());
        // Horizontal mode puts captions and editors straight into the row: the check box follows
        // its group box instead of sitting in it, has no caption, and the row ends with an item
        // that holds no widget.
        QCOMPARE(names,
                 (QStringList {id("LabelVeskFielda"), id("VeskFielda"), id("VeskFieldGroupBox"), id("VeskFieldb"),
                               QString()}));
        auto *box = form.findChild<QGroupBox *>();
        QCOMPARE(qobject_cast<QFormLayout *>(box->layout())->rowCount(), 0);
    }

    void typingSignalsOnceAfterTheLastKey()
    {
        VeskFieldWidget form({VeskField::lineEdit(id("Name"), id("name"), QString())}, nullptr,
                             VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        auto *edit = form.findChild<QLineEdit *>(id("VeskFieldname"));
        QVERIFY(edit);

        // Each keystroke appends a snapshot of the field, so three keys give entries holding a, ab
        // and abc, while getFields reads the editor's current text.
        QTest::keyClicks(edit, id("abc"));
        QCOMPARE(form.getChangedFields().size(), 3);
        QCOMPARE(form.getChangedFields().at(0).getText(), id("a"));
        QCOMPARE(form.getChangedFields().at(2).getText(), id("abc"));
        QCOMPARE(form.getFields().at(0).getText(), id("abc"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!form.isChanged());

        // The one signal arrives only after the debounce following the last key, and only then
        // does isChanged turn true.
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.isChanged());
        QVERIFY(!changed.wait(debounce * 3));

        // Clearing the recorded changes leaves isChanged set.
        form.clearChangedFields();
        QVERIFY(form.getChangedFields().isEmpty());
        QVERIFY(form.isChanged());
    }

    void textEditSignalsAtOnceAndAgainLater()
    {
        VeskFieldWidget form({VeskField::textEdit(id("Notes"), id("notes"), id("one\ntwo <b>"))}, nullptr,
                             VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        auto *edit = form.findChild<QTextEdit *>(id("VeskFieldnotes"));
        QVERIFY(edit);
        // Text edits are capped at 60 pixels high.
        QCOMPARE(edit->maximumHeight(), 60);

        // Ctrl+End moves the cursor past the initial text so the typed character is appended.
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, id("!"));
        // Unlike a line edit, the first signal comes at once; a second follows after the debounce.
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.isChanged());
        // Line breaks and markup characters survive the edit.
        QCOMPARE(form.getFields().at(0).getText(), id("one\ntwo <b>!"));
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 2);
    }

    void dateAloneDoesNotSignal()
    {
        VeskFieldWidget form({VeskField::date(id("Born"), id("born"), QDate(2000, 1, 1))}, nullptr,
                             VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        auto *edit = form.findChild<QDateEdit *>(id("VeskFieldborn"));
        QVERIFY(edit);
        // Date edits open a calendar popup.
        QVERIFY(edit->calendarPopup());
        edit->setDate(QDate(2001, 2, 3));
        // The change is recorded, but no signal follows within three debounce periods and
        // isChanged stays false.
        QCOMPARE(form.getChangedFields().size(), 1);
        QCOMPARE(form.getFields().at(0).getDate(), QDate(2001, 2, 3));
        QVERIFY(!changed.wait(debounce * 3));
        QVERIFY(!form.isChanged());
    }

    // A date nobody gave reads as none, not as the edit's earliest date, and stays none in
    // the field until a date is picked.
    void dateMayBeLeftUnset()
    {
        VeskFieldWidget form({VeskField::date(id("Born"), id("born"), QDate())}, nullptr, VeskFieldWidget::Vertical);
        auto *edit = form.findChild<QDateEdit *>(id("VeskFieldborn"));
        QVERIFY(edit);
        // A null date shows placeholder text instead of a date.
        QCOMPARE(edit->text(), id("not given"));
        QVERIFY(form.getFields().at(0).getDate().isNull());

        // The calendar opens on this month rather than on the earliest one.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The click lands near the right edge, where it opens the popup.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTRY_VERIFY(edit->calendarWidget()->isVisible());
        QCOMPARE(edit->calendarWidget()->yearShown(), QDate::currentDate().year());
        QCOMPARE(edit->calendarWidget()->monthShown(), QDate::currentDate().month());
        edit->calendarWidget()->window()->close();

        edit->setDate(QDate(1990, 5, 6));
        QCOMPARE(form.getFields().at(0).getDate(), QDate(1990, 5, 6));
        // Filling with a null date brings the placeholder back and records that null date as the
        // latest change.
        form.fillWithFields({VeskField::date(id("Born"), id("born"), QDate())});
        QCOMPARE(edit->text(), id("not given"));
        QVERIFY(form.getFields().at(0).getDate().isNull());
        QVERIFY(form.getChangedFields().constLast().getDate().isNull());
    }

    void checkBoxEnablesAndIndentsItsDependents()
    {
        // The dependents name host and direct plus ghost, which has no field and must be passed
        // over without error.
        const VeskField proxy = VeskField::checkBox(id("Use a proxy"), id("proxy"), false, QString(),
                                                    {id("host"), id("direct"), id("ghost")});
        const VeskField host = VeskField::lineEdit(id("Host"), id("host"), QString());
        const VeskField direct = VeskField::checkBox(id("Direct"), id("direct"), false);
        const VeskField other = VeskField::lineEdit(id("Other"), id("other"), QString());
        VeskFieldWidget form({proxy, host, direct, other}, nullptr, VeskFieldWidget::Vertical);

        auto *check = form.findChild<QCheckBox *>(id("VeskFieldproxy"));
        auto *hostEdit = form.findChild<QLineEdit *>(id("VeskFieldhost"));
        auto *hostCaption = form.findChild<QLabel *>(id("LabelVeskFieldhost"));
        auto *directCheck = form.findChild<QCheckBox *>(id("VeskFielddirect"));
        QVERIFY(check && hostEdit && hostCaption && directCheck);

        // Disabled and indented while the box is unchecked; both editors get the same style sheet
        // string, the line edit included.
        for (QWidget *dependent : {static_cast<QWidget *>(hostEdit), static_cast<QWidget *>(directCheck)}) {
            QVERIFY(!dependent->isEnabled());
            QCOMPARE(dependent->styleSheet(), id("QAbstractButton { margin-left: 15px;}"));
        }
        QVERIFY(!hostCaption->isEnabled());
        // The caption is indented through its contents margins, not a style sheet.
        QCOMPARE(hostCaption->contentsMargins(), QMargins(15, 0, 0, 0));
        // A field not named as a dependent stays enabled and unindented.
        QVERIFY(form.findChild<QLineEdit *>(id("VeskFieldother"))->isEnabled());
        QCOMPARE(form.findChild<QLabel *>(id("LabelVeskFieldother"))->contentsMargins(), QMargins());

        // Toggling the box enables and disables its dependents, captions included, and the state
        // is read back into the field.
        check->setChecked(true);
        QVERIFY(hostEdit->isEnabled());
        QVERIFY(hostCaption->isEnabled());
        QVERIFY(directCheck->isEnabled());
        QVERIFY(form.getFields().at(0).isChecked());
        check->setChecked(false);
        QVERIFY(!hostEdit->isEnabled());
    }

    void comboBoxStoresIdsAndShowsIdsForMissingLabels()
    {
        // Three ids but only two labels: the third item shows its id, and b is preselected.
        const VeskField mode = VeskField::comboBox(id("Mode"), id("mode"), {id("a"), id("b"), id("c")},
                                                   {id("Alpha"), id("Beta")}, id("b"));
        VeskFieldWidget form({mode}, nullptr, VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        auto *combo = form.findChild<QComboBox *>(id("VeskFieldmode"));
        QVERIFY(combo);
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), id("Beta"));
        QCOMPARE(combo->itemText(2), id("c"));
        QCOMPARE(combo->currentIndex(), 1);

        // A combo box change is recorded once and signals straight away, with no debounce.
        combo->setCurrentIndex(0);
        QCOMPARE(form.getFields().at(0).getSelectedId(), id("a"));
        QCOMPARE(form.getChangedFields().size(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.isChanged());
    }

    void editableComboBoxTakesTypedEntries()
    {
        VeskField server = VeskField::comboBox(id("Server"), id("server"), {id("one"), id("two")}, {}, id("one"));
        // Clearing read-only is what makes the combo box editable.
        server.setReadOnly(false);
        VeskFieldWidget form({server}, nullptr, VeskFieldWidget::Vertical);
        auto *combo = form.findChild<QComboBox *>(id("VeskFieldserver"));
        QVERIFY(combo && combo->isEditable());

        // A new entry becomes an item of its own, with itself as id, and is chosen.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), id("three"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemData(2).toString(), id("three"));
        QCOMPARE(form.getFields().at(0).getComboBoxIds(), (QStringList {id("one"), id("two"), id("three")}));
        QCOMPARE(form.getFields().at(0).getSelectedId(), id("three"));

        // An existing entry adds nothing.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), id("two"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), 3);

        // Emptying the field removes the current entry.
        combo->setCurrentIndex(0);
        combo->lineEdit()->clear();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(form.getFields().at(0).getComboBoxIds(), (QStringList {id("two"), id("three")}));
        QCOMPARE(form.getFields().at(0).getSelectedId(), combo->currentData().toString());
    }

    void fillingRecordsChangesWithoutSignallingAtOnce()
    {
        // Starting values the fill below overwrites, except notes, which is filled with its
        // existing text.
        const QList<VeskField> fields = {
            VeskField::lineEdit(id("Name"), id("name"), id("old")),
            VeskField::textEdit(id("Notes"), id("notes"), id("same")),
            VeskField::checkBox(id("On"), id("on"), false),
            VeskField::spinBox(id("Port"), id("port"), 100, 0, 10, QString(), id(" s")),
            VeskField::comboBox(id("Mode"), id("mode"), {id("a"), id("b")}, {}, id("a")),
        };
        VeskFieldWidget form(fields, nullptr, VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);

        // Fields are matched to editors by id, and only an editor of the field's own kind is
        // filled; nobody has no editor and is skipped.
        form.fillWithFields({
            VeskField::lineEdit(id("Name"), id("name"), id("new")),
            VeskField::textEdit(id("Notes"), id("notes"), id("same")),
            VeskField::checkBox(id("On"), id("on"), true),
            VeskField::spinBox(id("Port"), id("port"), 2000, 1, 1000, QString(), id(" ms")),
            VeskField::comboBox(id("Mode"), id("mode"), {id("x"), id("y"), id("z")}, {id("X"), id("Y")}, id("y")),
            VeskField::lineEdit(id("Nobody"), id("nobody"), id("skipped")),
            // The same id with another kind finds no editor of its class.
            VeskField::checkBox(id("Name"), id("name"), true),
        });

        const QList<VeskField> now = form.getFields();
        QCOMPARE(now.at(0).getText(), id("new"));
        QVERIFY(now.at(2).isChecked());
        // The fill replaces the spin box's value and its suffix, so port reads 1000 with suffix "
        // ms".
        QCOMPARE(now.at(3).getIntValue(), 1000);
        // The combo box's items are replaced whole: ids x, y, z with labels X and Y, so the third
        // item shows its id z.
        QCOMPARE(now.at(4).getComboBoxIds(), (QStringList {id("x"), id("y"), id("z")}));
        QCOMPARE(now.at(4).getSelectedId(), id("y"));
        auto *combo = form.findChild<QComboBox *>(id("VeskFieldmode"));
        QCOMPARE(combo->currentText(), id("Y"));
        QCOMPARE(combo->itemText(2), id("z"));
        QCOMPARE(form.findChild<QSpinBox *>(id("VeskFieldport"))->suffix(), id(" ms"));

        // Only editors whose value actually changed are recorded; notes received its existing text
        // and is absent.
        QStringList changedIds;
        for (const VeskField &field : vesk_constRange(form.getChangedFields()))
            changedIds << field.getId();
        QVERIFY(changedIds.contains(id("name")));
        QVERIFY(changedIds.contains(id("on")));
        QVERIFY(changedIds.contains(id("port")));
        QVERIFY(!changedIds.contains(id("notes")));
        // Filling signals nothing at once, even for the check box and combo box that signal at
        // once on a user change.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!form.isChanged());

        // The line edit's debounce still tells the owner afterwards.
        QVERIFY(changed.wait());
        QVERIFY(form.isChanged());
    }

    void editorsFollowTheirFields()
    {
        VeskField password = VeskField::passwordEdit(id("Password"), id("pw"), id("secret"));
        VeskField digits = VeskField::lineEdit(id("Port"), id("port"), QString());
        // The pattern lets only digits through, so typing 12ab3 leaves 123.
        digits.setValidator(id("[0-9]*"));
        VeskField hidden = VeskField::lineEdit(id("Hidden"), id("hidden"), QString());
        hidden.setVisible(false);
        VeskField hiddenCheck = VeskField::checkBox(id("Check"), id("check"), false);
        // A hidden check box still shows its extended description label, as checked below.
        hiddenCheck.setExtendedDescription(id("More about it"));
        hiddenCheck.setVisible(false);
        VeskField hiddenDouble = VeskField::doubleSpinBox(id("Ratio"), id("ratio"), 1.0, 0.0, 0.5);
        hiddenDouble.setVisible(false);
        const VeskField noLabel = VeskField::checkBox(QString(), id("nolabel"), true);
        VeskFieldWidget form({password, digits, hidden, hiddenCheck, hiddenDouble, noLabel}, nullptr,
                             VeskFieldWidget::Vertical);
        form.show();

        QCOMPARE(form.findChild<QLineEdit *>(id("VeskFieldpw"))->echoMode(), QLineEdit::Password);
        auto *port = form.findChild<QLineEdit *>(id("VeskFieldport"));
        QTest::keyClicks(port, id("12ab3"));
        QCOMPARE(port->text(), id("123"));

        // A hidden line edit hides its caption with it.
        QVERIFY(!form.findChild<QLineEdit *>(id("VeskFieldhidden"))->isVisible());
        QVERIFY(!form.findChild<QLabel *>(id("LabelVeskFieldhidden"))->isVisible());
        QVERIFY(!form.findChild<QCheckBox *>(id("VeskFieldcheck"))->isVisible());
        auto *description = form.findChild<QLabel *>(id("VeskFieldWidget_ExtendedDescription"));
        QVERIFY(description && description->isVisible());
        QCOMPARE(description->text(), id("More about it"));
        // A hidden double spin box keeps its caption visible; the caption is found by its text.
        QVERIFY(!form.findChild<QDoubleSpinBox *>(id("VeskFieldratio"))->isVisible());
        bool ratioCaptionShown = false;
        for (QLabel *label : vesk_constRange(form.findChildren<QLabel *>())) {
            if (label->text() == id("Ratio:"))
                ratioCaptionShown = label->isVisible();
        }
        QVERIFY(ratioCaptionShown);

        // A check box without a label makes nothing, and its field comes back unchanged.
        QVERIFY(!form.findChild<QWidget *>(id("VeskFieldnolabel")));
        QCOMPARE(form.getFields().at(5), noLabel);
    }

    void buttonsRunTheirActions()
    {
        VeskActionRecorder recorder;
        // The action carries one bound argument, which the recorder must receive when the button
        // is clicked.
        const VeskField go = VeskField::button(id("Go"), id("go"), recorder.action({VeskArg(id("bound"))}));
        VeskFieldWidget form({go}, nullptr, VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        // Buttons are named with a Button prefix before the field's object name.
        auto *button = form.findChild<QPushButton *>(id("ButtonVeskFieldgo"));
        QVERIFY(button);
        button->click();
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.at(0).at(0).toString(), id("bound"));
        // A click is not a value change: nothing is recorded and nothing signals.
        QVERIFY(form.getChangedFields().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void choosersAreFormRows()
    {
        VeskFieldWidget form({VeskField::soundEdit(id("Sound"), id("sound"), id("ding.wav")),
                              VeskField::dirEdit(QString(), id("dir"), QString())},
                             nullptr, VeskFieldWidget::Vertical);
        QSignalSpy changed(&form, &VeskFieldWidget::widgetValueChanged);
        auto *sound = form.findChild<VeskFileChoose *>(id("VeskFieldsound"));
        auto *dir = form.findChild<VeskFileChoose *>(id("VeskFielddir"));
        QVERIFY(sound && dir);
        // A chooser carries its own caption with the colon, so the form adds no separate caption
        // label; an empty label still gives a lone colon.
        QCOMPARE(sound->getType(), VeskFileChoose::Sound);
        QCOMPARE(sound->getLabel(), id("Sound:"));
        QCOMPARE(sound->getChoosenFile(), id("ding.wav"));
        QCOMPARE(dir->getType(), VeskFileChoose::Directory);
        QCOMPARE(dir->getLabel(), id(":"));
        QVERIFY(!form.findChild<QLabel *>(id("LabelVeskFieldsound")));

        // Setting a file behaves like typing: recorded at once, signalled only after the debounce.
        sound->setFile(id("beep.wav"));
        QCOMPARE(form.getFields().at(0).getText(), id("beep.wav"));
        QCOMPARE(form.getChangedFields().size(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(changed.wait());
        QVERIFY(form.isChanged());
    }

private:
    // Created in init and reset in cleanup, so it lives for exactly one test function.
    QScopedPointer<VeskProfileFixture> m_profile;
};

VESK_TEST_MAIN(TestFieldWidget)
#include "tst_fieldwidget.moc"
