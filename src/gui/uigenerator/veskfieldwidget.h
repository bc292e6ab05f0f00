#pragma once

#include "vesk_uigenerator_export.h"

#include "veskfield.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QTimer;

// A working form over a list of typed fields: one editor per field, in a form layout or in
// one row, grouped into titled boxes, with check boxes and radio buttons enabling the fields
// that depend on them. Every edit goes into the form's own copy of the list at once and is
// recorded; the owner hears of changes through widgetValueChanged(), which text editors
// send only once the user has stopped typing for a while.
//
// Editors are named "VeskField" + id (buttons "ButtonVeskField" + id), their captions
// "LabelVeskField" + id.
class VESK_UIGENERATOR_EXPORT VeskFieldWidget : public QWidget
{
    Q_OBJECT

public:
    enum Layout { Vertical = 0, Horizontal = 1 };

    VeskFieldWidget(const QList<VeskField> &fields, QWidget *parent, VeskFieldWidget::Layout layout);
    ~VeskFieldWidget() override;

    // The fields with their values as edited.
    QList<VeskField> getFields() const;
    // A copy of the field after each edit, oldest first; a field can occur many times.
    QList<VeskField> getChangedFields() const;
    void clearChangedFields();
    // Whether the form has signalled a change since it was built; never goes back to false.
    bool isChanged();

    // Puts the values of these fields into the editors of the same ids. The form's own
    // signal is held meanwhile, but the edits are recorded as the user's would be.
    void fillWithFields(const QList<VeskField> &fields);
    // Replaces the stored field of the same id; the editors stay as they are.
    void updateVeskField(const VeskField &field);

signals:
    void widgetValueChanged();

protected slots:
    void setStringValue(const QString &text);
    void setStringValue();
    void setDoubleValue(double value);
    void setIntValue(int value);
    void setSelectedIndex(int index);
    void setBoolValue(bool value);
    void setDateValue(const QDate &date);
    void clicked();
    void valueChanged();
    void editTextChanged();

private:
    // The stored field that the editor sending the current signal edits; null when none.
    VeskField *senderField();
    void recordChange(const VeskField &field);
    void restartTimer(QObject *editor);
    QTimer *addDebounceTimer(QObject *editor);

    QList<VeskField> m_fields;
    QList<VeskField> m_changedFields;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QLabel *> m_labels;
    QHash<QObject *, int> m_editorIndex;
    QHash<QObject *, QTimer *> m_timers;
    bool m_changed = false;
};
