/*
 * Builds one editor for each field description and keeps the field list in step with what the user
 * does. The constructor places editors in form layouts (one per group box, plus ungrouped forms
 * between boxes), or in a single row in horizontal mode. Each editor gets the object name
 * "VeskField"+id and is mapped back to its field's index. Each editor signal runs a slot that
 * finds its field through the sender, stores the new value and appends a copy to the changed list.
 * Most slots then emit widgetValueChanged, which sets the changed flag; line edits and file
 * choosers instead restart a single-shot timer that emits it after the quiet time. fillWithFields
 * pushes values back into the editors while this widget's own signals are blocked.
 */
#include "veskfieldwidget.h"

#include "veskconstrange.h"
#include "veskfilechoose.h"
#include "vesktimescale.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Quiet time after the last keystroke before a text editor tells the owner.
const int debounceMsec = 3000;

// The editor's object name and its key in m_editors and m_labels; fillWithFields finds editors by
// it. With two fields of the same id, the maps keep the later editor.
const QString editorKey(const QString &id)
{
    return QStringLiteral("VeskField") + id;
}

QFormLayout *newFormLayout(QWidget *parent)
{
    // Forms are top-left aligned with zero margins, so nested forms add no spacing of their own
    // and line up with the outer layout.
    auto *form = new QFormLayout(parent);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

QLabel *extendedDescription(const QString &text, QWidget *parent)
{
    // Word wrap lets a long description grow downwards instead of widening the whole form.
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("VeskFieldWidget_ExtendedDescription"));
    return label;
}

// A missing label shows the item's id.
QString itemLabel(const QStringList &ids, const QStringList &labels, int i)
{
    // For example, ids a, b, c with labels X, Y give X, Y, c.
    return i < labels.size() ? labels.at(i) : ids.at(i);
}

void fillComboBox(QComboBox *combo, const QStringList &ids, const QStringList &labels)
{
    // Each item's user data is its id, and setSelectedIndex reads that id back; the labels only
    // change what is shown.
    for (int i = 0; i < ids.size(); ++i)
        combo->addItem(itemLabel(ids, labels, i), ids.at(i));
}

// A date edit that may hold no date: the earliest date it takes stands for none and reads
// as the special text. Its calendar then opens on today's month, not on that earliest one.
class OptionalDateEdit : public QDateEdit
{
public:
    OptionalDateEdit(const QDate &date, const QString &noDate, QWidget *parent)
        : QDateEdit(parent)
    {
        // The special text appears whenever the date equals minimumDate, which is how "no date" is
        // shown.
        setSpecialValueText(noDate);
        setCalendarPopup(true);
        calendarWidget()->setFirstDayOfWeek(Qt::Monday);
        setOptionalDate(date);
    }

    // An invalid date is stored as minimumDate, the mirror of optionalDate, so a real date equal
    // to minimumDate reads back as none.
    void setOptionalDate(const QDate &date) { setDate(date.isValid() ? date : minimumDate()); }
    QDate optionalDate() const { return date() == minimumDate() ? QDate() : date(); }

protected:
    // The popup can be opened by a click or by a key, so both handlers check afterwards whether it
    // is showing.
    void mousePressEvent(QMouseEvent *event) override
    {
        QDateEdit::mousePressEvent(event);
        turnCalendarToToday();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        QDateEdit::keyPressEvent(event);
        turnCalendarToToday();
    }

private:
    void turnCalendarToToday()
    {
        QCalendarWidget *calendar = calendarWidget();
        // Acts only while no date is held and the popup is open; with a date, the calendar keeps
        // that date's month.
        if (!optionalDate().isValid() && calendar->isVisible()) {
            const QDate today = QDate::currentDate();
            calendar->setCurrentPage(today.year(), today.month());
        }
    }
};

// A line edit without a maximum text length takes text of any length.
void setMaxTextLength(QLineEdit *edit, int maximum)
{
    // Zero or a negative number keeps the line edit's current limit, so a later 0 in
    // fillWithFields leaves any earlier limit in place.
    if (maximum > 0)
        edit->setMaxLength(maximum);
}

} // namespace

VeskFieldWidget::VeskFieldWidget(const QList<VeskField> &fields, QWidget *parent, VeskFieldWidget::Layout layout)
    : QWidget(parent)
    , m_fields(fields)
{
    // Each emission of widgetValueChanged, whether from a slot or from a debounce timer, sets
    // m_changed through valueChanged.
    connect(this, &VeskFieldWidget::widgetValueChanged, this, &VeskFieldWidget::valueChanged);

    // Any layout value other than Horizontal gives the form-based vertical arrangement.
    const bool vertical = layout != Horizontal;
    // In horizontal mode, captions and editors go straight into this one box and not into forms.
    QBoxLayout *mainLayout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(this)) : new QHBoxLayout(this);
    // One form per group name, made at the group's first field; later fields of that group join it
    // wherever they stand in the list.
    QHash<QString, QFormLayout *> groupLayouts;
    // Every ungrouped form that is made, so that the ones left empty can be deleted after the
    // loop.
    QList<QFormLayout *> ungroupedLayouts;
    QFormLayout *ungrouped = nullptr;

    for (int index = 0; index < m_fields.size(); ++index) {
        const VeskField field = m_fields.at(index);
        const QString key = editorKey(field.getId());
        // A label "Port" becomes "Port:"; an empty label gives a null caption text, not a lone
        // colon.
        const QString captionText = field.getLabel().isEmpty() ? QString() : field.getLabel() + QLatin1Char(':');

        QFormLayout *target = nullptr;
        if (!field.getGroup().isEmpty()) {
            target = groupLayouts.value(field.getGroup());
            if (!target) {
                // This is the group's first field, so its box and form are made here and placed
                // after everything added so far.
                auto *box = new QGroupBox(field.getGroup(), this);
                box->setObjectName(QStringLiteral("VeskFieldGroupBox"));
                target = newFormLayout(box);
                groupLayouts.insert(field.getGroup(), target);
                mainLayout->addWidget(box);
                // Ungrouped fields after the box go below it.
                ungrouped = newFormLayout(nullptr);
                mainLayout->addLayout(ungrouped);
                ungroupedLayouts << ungrouped;
            }
        } else {
            // In horizontal mode no form is made and target stays null; target is only used in
            // vertical mode.
            if (!ungrouped && vertical) {
                ungrouped = newFormLayout(nullptr);
                mainLayout->addLayout(ungrouped);
                ungroupedLayouts << ungrouped;
            }
            target = ungrouped;
        }

        QWidget *editor = nullptr;
        QLabel *caption = nullptr;
        bool captionRegistered = true;
        QWidget *description = nullptr;
        bool debounced = false;

        switch (field.getType()) {
        case VeskField::ComboBox: {
            auto *combo = new QComboBox(this);
            // A combo that is not read-only lets the user type new entries, which editTextChanged
            // handles; a read-only one has a fixed list.
            combo->setEditable(!field.isReadOnly());
            const QStringList ids = field.getComboBoxIds();
            fillComboBox(combo, ids, field.getComboBoxLabels());
            // The last item whose id matches is chosen; with no match, the combo keeps the first
            // item that addItem made current. This runs before the signal is connected, so the
            // initial choice is not recorded as a change.
            for (int i = 0; i < ids.size(); ++i) {
                if (ids.at(i) == field.getSelectedId())
                    combo->setCurrentIndex(i);
            }
            // The popup is as tall as the list, so no entry needs scrolling.
            combo->setMaxVisibleItems(combo->count());
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &VeskFieldWidget::setSelectedIndex);
            if (combo->isEditable()) {
                // Typed entries are added by editTextChanged, with their id as item data.
                combo->setInsertPolicy(QComboBox::NoInsert);
                // Fires on Enter or when focus leaves, not on each keystroke.
                connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &VeskFieldWidget::editTextChanged);
            }
            editor = combo;
            break;
        }
        case VeskField::CheckBox: {
            // A check box shows its label as its text; without a label no editor is made, and the
            // field is skipped further down.
            if (field.getLabel().isEmpty())
                break;
            auto *check = new QCheckBox(field.getLabel(), this);
            check->setFocusPolicy(Qt::StrongFocus);
            check->setChecked(field.isChecked());
            connect(check, &QCheckBox::toggled, this, &VeskFieldWidget::setBoolValue);
            // Horizontal mode has no row for a description, so none is made there.
            if (vertical && !field.getExtendedDescription().isEmpty())
                description = extendedDescription(field.getExtendedDescription(), this);
            editor = check;
            break;
        }
        case VeskField::RadioButton: {
            auto *radio = new QRadioButton(field.getLabel(), this);
            radio->setFocusPolicy(Qt::StrongFocus);
            radio->setChecked(field.isChecked());
            connect(radio, &QRadioButton::toggled, this, &VeskFieldWidget::setBoolValue);
            editor = radio;
            break;
        }
        case VeskField::LineEdit:
        case VeskField::PasswordEdit: {
            auto *edit = new QLineEdit(this);
            if (field.getType() == VeskField::PasswordEdit)
                edit->setEchoMode(QLineEdit::Password);
            setMaxTextLength(edit, field.getMaxTextLength());
            edit->setText(field.getText());
            edit->setReadOnly(field.isReadOnly());
            // The pattern is a case-sensitive QRegExp, and the edit owns the validator.
            if (!field.getValidator().isEmpty())
                edit->setValidator(
                    new QRegExpValidator(QRegExp(field.getValidator(), Qt::CaseSensitive, QRegExp::RegExp), edit));
            // Each keystroke stores the text and restarts the timer; the owner is told only after
            // the quiet time.
            connect(edit, &QLineEdit::textChanged, this,
                    QOverload<const QString &>::of(&VeskFieldWidget::setStringValue));
            debounced = true;
            editor = edit;
            break;
        }
        case VeskField::DirEdit:
        case VeskField::FileEdit:
        case VeskField::SoundEdit: {
            // DirEdit and FileEdit map to their own kinds; SoundEdit is the remaining case.
            const VeskFileChoose::Type kind = field.getType() == VeskField::DirEdit ? VeskFileChoose::Directory
                : field.getType() == VeskField::FileEdit                            ? VeskFileChoose::File
                                                                                    : VeskFileChoose::Sound;
            // The chooser carries its own caption, so no caption label is made; it is built
            // without a parent and reparented on the next line.
            auto *chooser = new VeskFileChoose(kind, field.getLabel() + QLatin1Char(':'), field.getText());
            chooser->setParent(this);
            connect(chooser, &VeskFileChoose::currentFileChanged, this,
                    QOverload<const QString &>::of(&VeskFieldWidget::setStringValue));
            debounced = true;
            editor = chooser;
            break;
        }
        case VeskField::TextEdit: {
            // Shown as plain text: its value is read back as plain text, so markup or line
            // breaks must not be lost on the first edit.
            auto *edit = new QTextEdit(this);
            edit->setPlainText(field.getText());
            // Height is capped at 60 pixels; 16777215 is Qt's largest widget size, so the width
            // stays free.
            edit->setMaximumSize(16777215, 60);
            edit->setReadOnly(field.isReadOnly());
            connect(edit, &QTextEdit::textChanged, this, QOverload<>::of(&VeskFieldWidget::setStringValue));
            debounced = true;
            editor = edit;
            break;
        }
        case VeskField::SpinBox: {
            auto *spin = new QSpinBox(this);
            spin->setMaximum(field.getSpinBoxMax());
            spin->setMinimum(field.getSpinBoxMin());
            // The value is set after the range, so it is clamped to it: 150 with a range of 0 to
            // 100 shows 100. The signal is connected afterwards, so this is not recorded.
            spin->setValue(field.getIntValue());
            spin->setFrame(false);
            spin->setSuffix(field.getSuffix());
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, &VeskFieldWidget::setIntValue);
            // This caption is made here and, unlike the one for the double spin box, registered in
            // m_labels.
            caption = new QLabel(captionText, this);
            editor = spin;
            break;
        }
        case VeskField::DoubleSpinBox: {
            auto *spin = new QDoubleSpinBox(this);
            spin->setFrame(false);
            spin->setMaximum(field.getDoubleSpinBoxMax());
            spin->setMinimum(field.getDoubleSpinBoxMin());
            spin->setValue(field.getDoubleValue());
            connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &VeskFieldWidget::setDoubleValue);
            caption = new QLabel(captionText, this);
            caption->setWordWrap(true);
            // Left out of m_labels and unnamed, so no check box dependency enables or disables it,
            // and setVisible below never reaches it.
            captionRegistered = false;
            // In vertical mode the description becomes a row under the field; in horizontal mode,
            // which has no such row, it becomes the caption's tool-tip.
            if (!field.getExtendedDescription().isEmpty()) {
                if (vertical)
                    description = extendedDescription(field.getExtendedDescription(), this);
                else
                    caption->setToolTip(field.getExtendedDescription());
            }
            editor = spin;
            break;
        }
        case VeskField::Label: {
            auto *label = new QLabel(field.getLabel(), this);
            label->setWordWrap(true);
            editor = label;
            break;
        }
        case VeskField::Image: {
            auto *image = new QLabel(this);
            QPixmap pixmap;
            // The image format is detected from the bytes; data that cannot be loaded leaves a
            // null pixmap and an empty label.
            pixmap.loadFromData(field.getImgData());
            image->setPixmap(pixmap);
            editor = image;
            break;
        }
        case VeskField::Button: {
            auto *button = new QPushButton(field.getLabel(), this);
            // A button holds no value: the slot only calls the field's clicked and records no
            // change.
            connect(button, &QPushButton::clicked, this, &VeskFieldWidget::clicked);
            editor = button;
            break;
        }
        case VeskField::Date: {
            // The text shown for the empty date is translatable, with a disambiguation note.
            auto *date = new OptionalDateEdit(field.getDate(), tr("not given", "date field without a date"), this);
            date->setReadOnly(field.isReadOnly());
            connect(date, &QDateEdit::dateChanged, this, &VeskFieldWidget::setDateValue);
            editor = date;
            break;
        }
        default:
            break;
        }
        // A field with no editor (an unknown type, or a check box without a label) adds no row, no
        // map entry and no timer.
        if (!editor)
            continue;

        // Captions for these types are made only once an editor exists; an empty label still gives
        // a blank caption label.
        switch (field.getType()) {
        case VeskField::ComboBox:
        case VeskField::LineEdit:
        case VeskField::PasswordEdit:
        case VeskField::TextEdit:
        case VeskField::Date:
            caption = new QLabel(captionText, this);
            caption->setWordWrap(true);
            break;
        default:
            break;
        }

        if (vertical) {
            // Fields without a caption (check boxes, radio buttons, labels, images, buttons and
            // choosers) span the whole row.
            if (caption)
                target->addRow(caption, editor);
            else
                target->addRow(editor);
            if (description)
                target->addRow(description);
        } else {
            if (caption)
                mainLayout->addWidget(caption);
            mainLayout->addWidget(editor);
        }
        // Only line edits, file choosers and text edits get a timer; restartTimer ignores all
        // other editors.
        if (debounced)
            addDebounceTimer(editor);

        // Buttons get a "Button" prefix on their object name, but m_editors still stores them
        // under the plain key.
        editor->setObjectName(field.getType() == VeskField::Button ? QStringLiteral("Button") + key : key);
        editor->setVisible(field.getVisible());
        // m_editorIndex maps an editor back to its position in m_fields; each slot finds the field
        // it changes through this map.
        m_editorIndex.insert(editor, index);
        m_editors.insert(key, editor);
        if (caption && captionRegistered) {
            caption->setObjectName(QStringLiteral("Label") + key);
            caption->setVisible(field.getVisible());
            m_labels.insert(key, caption);
        }
    }

    // Ungrouped layouts that got no field would only add spacing.
    for (QFormLayout *form : qAsConst(ungroupedLayouts)) {
        if (form->rowCount() == 0)
            delete form;
    }
    // The closing stretch keeps the rows packed at the top, or at the left in horizontal mode.
    mainLayout->addStretch(0);

    // Runs after every editor exists, so a check box can have dependents listed after it.
    for (const VeskField &field : qAsConst(m_fields)) {
        if (field.getType() != VeskField::CheckBox && field.getType() != VeskField::RadioButton)
            continue;
        auto *button = qobject_cast<QAbstractButton *>(m_editors.value(editorKey(field.getId())));
        if (!button)
            continue;
        // A dependent is enabled only while the button is checked and follows its later toggles. A
        // dependent that is itself a button is indented by the style sheet; a registered caption
        // is indented through its margins.
        for (const QString &dependent : vesk_constRange(field.getDepends())) {
            const QString key = editorKey(dependent);
            if (QWidget *editor = m_editors.value(key)) {
                editor->setStyleSheet(QStringLiteral("QAbstractButton { margin-left: 15px;}"));
                editor->setEnabled(button->isChecked());
                connect(button, &QAbstractButton::toggled, editor, &QWidget::setEnabled);
            }
            if (QLabel *caption = m_labels.value(key)) {
                caption->setContentsMargins(15, 0, 0, 0);
                caption->setEnabled(button->isChecked());
                connect(button, &QAbstractButton::toggled, caption, &QWidget::setEnabled);
            }
        }
    }
}

VeskFieldWidget::~VeskFieldWidget() = default;

QList<VeskField> VeskFieldWidget::getFields() const
{
    return m_fields;
}

QList<VeskField> VeskFieldWidget::getChangedFields() const
{
    return m_changedFields;
}

void VeskFieldWidget::clearChangedFields()
{
    m_changedFields.clear();
}

bool VeskFieldWidget::isChanged()
{
    return m_changed;
}

// Single-shot, so each restart pushes the timeout back; only a pause of the whole interval emits
// widgetValueChanged. The 3000 ms pass through VeskTimeScale::interval before use.
QTimer *VeskFieldWidget::addDebounceTimer(QObject *editor)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(VeskTimeScale::interval(debounceMsec));
    connect(timer, &QTimer::timeout, this, &VeskFieldWidget::widgetValueChanged);
    m_timers.insert(editor, timer);
    return timer;
}

void VeskFieldWidget::restartTimer(QObject *editor)
{
    if (QTimer *timer = m_timers.value(editor))
        timer->start();
}

// Returns a pointer into m_fields that stays valid until the list changes. It is null when the
// sender is not a mapped editor, for example when the slot is called directly and sender() is
// null.
VeskField *VeskFieldWidget::senderField()
{
    const int index = m_editorIndex.value(sender(), -1);
    return index >= 0 && index < m_fields.size() ? &m_fields[index] : nullptr;
}

void VeskFieldWidget::recordChange(const VeskField &field)
{
    // Appends a copy on every call, so a field edited three times appears three times, each copy
    // with the value it had then.
    m_changedFields.append(field);
}

void VeskFieldWidget::setStringValue(const QString &text)
{
    // Serves line edits and file choosers; the timer is looked up by the sending editor.
    VeskField *field = senderField();
    if (!field)
        return;
    field->setText(text);
    restartTimer(sender());
    recordChange(*field);
}

// textChanged on a text edit carries no text, so the text is read back with toPlainText. This path
// emits at once and also restarts the timer, so the owner hears of the edit again after the quiet
// time.
void VeskFieldWidget::setStringValue()
{
    VeskField *field = senderField();
    auto *edit = qobject_cast<QTextEdit *>(sender());
    if (!field || !edit)
        return;
    field->setText(edit->toPlainText());
    restartTimer(edit);
    recordChange(*field);
    emit widgetValueChanged();
}

void VeskFieldWidget::setDoubleValue(double value)
{
    if (VeskField *field = senderField()) {
        field->setDoubleValue(value);
        recordChange(*field);
        emit widgetValueChanged();
    }
}

void VeskFieldWidget::setIntValue(int value)
{
    if (VeskField *field = senderField()) {
        field->setIntValue(value);
        recordChange(*field);
        emit widgetValueChanged();
    }
}

void VeskFieldWidget::setSelectedIndex(int index)
{
    VeskField *field = senderField();
    auto *combo = qobject_cast<QComboBox *>(sender());
    // The index is -1 when the combo is cleared, and nothing is recorded then. The stored id comes
    // from the item's data, not from its text.
    if (index < 0 || !field || !combo)
        return;
    field->setSelectedId(combo->itemData(index, Qt::UserRole).toString());
    recordChange(*field);
    emit widgetValueChanged();
}

void VeskFieldWidget::setBoolValue(bool value)
{
    if (VeskField *field = senderField()) {
        field->setChecked(value);
        recordChange(*field);
        emit widgetValueChanged();
    }
}

void VeskFieldWidget::setDateValue(const QDate &)
{
    // A date alone does not signal the owner.
    VeskField *field = senderField();
    // dynamic_cast is used because qobject_cast needs Q_OBJECT, which OptionalDateEdit lacks;
    // optionalDate turns minimumDate back into an invalid date.
    auto *edit = dynamic_cast<OptionalDateEdit *>(sender());
    if (field && edit) {
        field->setDate(edit->optionalDate());
        recordChange(*field);
    }
}

void VeskFieldWidget::clicked()
{
    // Passes the click on to the field; m_changed and the changed list stay as they are.
    if (VeskField *field = senderField())
        field->clicked();
}

void VeskFieldWidget::valueChanged()
{
    m_changed = true;
}

void VeskFieldWidget::editTextChanged()
{
    // The sender is the combo's line edit, whose parent is the combo box; any other sender, or a
    // combo without a mapped index, is ignored.
    auto *edit = qobject_cast<QLineEdit *>(sender());
    auto *combo = edit ? qobject_cast<QComboBox *>(edit->parent()) : nullptr;
    const int index = combo ? m_editorIndex.value(combo, -1) : -1;
    if (index < 0)
        return;
    // m_fields is not touched again before the combo box's own signals run, so the reference holds.
    VeskField &field = m_fields[index];
    QStringList ids = field.getComboBoxIds();
    const QString text = edit->text();
    if (!text.isEmpty()) {
        // Leaving the field with an item's own text shown is no new entry.
        if (ids.contains(text) || combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            return;
        ids.append(text);
        // A typed entry serves as both id and label: typing x into ids [a, b] stores ids and
        // labels [a, b, x], so labels set earlier are replaced by ids.
        field.setComboBoxItems(ids, ids);
        // The item's data is the text, so setSelectedIndex stores it as the selected id when the
        // next line moves the current index.
        combo->addItem(text, text);
        // The user typed the entry to choose it.
        combo->setCurrentIndex(combo->count() - 1);
        return;
    }
    // An empty text removes the current item: with ids [a, b, c] and b current, clearing the text
    // leaves [a, c]. Combo rows and ids share positions because both were filled in the same
    // order.
    const int current = combo->currentIndex();
    if (current < 0 || current >= ids.size())
        return;
    ids.removeAt(current);
    field.setComboBoxItems(ids, ids);
    combo->removeItem(current);
}

void VeskFieldWidget::updateVeskField(const VeskField &field)
{
    // Replaces the first stored field with the same id; the editors are not touched, and an
    // unknown id changes nothing.
    for (VeskField &stored : m_fields) {
        if (stored.getId() == field.getId()) {
            stored = field;
            return;
        }
    }
}

void VeskFieldWidget::fillWithFields(const QList<VeskField> &fields)
{
    // Blocks only this widget's signals: the editors still emit, and the slots still record
    // changes and restart timers, but widgetValueChanged is not delivered until unblocking.
    const bool wasBlocked = blockSignals(true);
    for (const VeskField &field : fields) {
        const QString key = editorKey(field.getId());
        switch (field.getType()) {
        case VeskField::ComboBox: {
            // Editors are found by object name, so fields whose editor was never made, or was
            // renamed as buttons are, change nothing.
            auto *combo = findChild<QComboBox *>(key);
            const int index = combo ? m_editorIndex.value(combo, -1) : -1;
            if (index < 0)
                break;
            const QStringList ids = field.getComboBoxIds();
            // Combo boxes write their items and selection straight into m_fields; the other types
            // change only the editor and rely on its signal to update the field.
            m_fields[index].setComboBoxItems(ids, field.getComboBoxLabels());
            // Disconnected during the refill, because clear() and the first addItem move the
            // current index, and the slot would then record selections nobody made.
            disconnect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                       &VeskFieldWidget::setSelectedIndex);
            combo->clear();
            fillComboBox(combo, ids, field.getComboBoxLabels());
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &VeskFieldWidget::setSelectedIndex);
            // indexOf gives -1 for an unknown id, which leaves no current item and records
            // nothing; the id is still stored on the next line.
            combo->setCurrentIndex(ids.indexOf(field.getSelectedId()));
            m_fields[index].setSelectedId(field.getSelectedId());
            break;
        }
        case VeskField::CheckBox:
            if (auto *check = findChild<QCheckBox *>(key))
                check->setCheckState(field.isChecked() ? Qt::Checked : Qt::Unchecked);
            break;
        case VeskField::RadioButton:
            if (auto *radio = findChild<QRadioButton *>(key))
                radio->setChecked(field.isChecked());
            break;
        case VeskField::LineEdit:
        case VeskField::PasswordEdit:
            if (auto *edit = findChild<QLineEdit *>(key)) {
                setMaxTextLength(edit, field.getMaxTextLength());
                edit->setText(field.getText());
            }
            break;
        case VeskField::DirEdit:
        case VeskField::FileEdit:
        case VeskField::SoundEdit:
            if (auto *chooser = findChild<VeskFileChoose *>(key))
                chooser->setFile(field.getText());
            break;
        case VeskField::TextEdit:
            // Setting the same text again would still count as an edit.
            if (auto *edit = findChild<QTextEdit *>(key)) {
                if (edit->toPlainText() != field.getText())
                    edit->setPlainText(field.getText());
            }
            break;
        case VeskField::SpinBox:
            if (auto *spin = findChild<QSpinBox *>(key)) {
                spin->setMaximum(field.getSpinBoxMax());
                spin->setMinimum(field.getSpinBoxMin());
                spin->setValue(field.getIntValue());
                spin->setSuffix(field.getSuffix());
            }
            break;
        case VeskField::DoubleSpinBox:
            if (auto *spin = findChild<QDoubleSpinBox *>(key)) {
                spin->setMaximum(field.getDoubleSpinBoxMax());
                spin->setMinimum(field.getDoubleSpinBoxMin());
                spin->setValue(field.getDoubleValue());
            }
            break;
        case VeskField::Date:
            // A date edit that is not an OptionalDateEdit is skipped.
            if (auto *date = dynamic_cast<OptionalDateEdit *>(findChild<QDateEdit *>(key)))
                date->setOptionalDate(field.getDate());
            break;
        default:
            break;
        }
    }
    // Restores the earlier state instead of simply unblocking, so a caller that had blocked
    // signals keeps them blocked.
    blockSignals(wasBlocked);
}
