#pragma once

#include "vesk_data_export.h"

#include "veskarg.h"

#include <QByteArray>
#include <QDate>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QStringList>

class QDebug;
class VeskFieldPrivate;
class VeskPluginAction;
class VeskXmlElement;
class VeskXmlNode;
class QXmlStreamReader;

// One typed form control with its current value: the common description of settings,
// account options, directory forms and plug-in preferences. Copies share one record;
// most writers detach first, so the other copies keep the old value.
//
// A null field (made by the default constructor) reads as empty text, 0 and false, and
// ignores every writer.
class VESK_DATA_EXPORT VeskField
{
public:
    enum Type {
        None = 0,
        ComboBox = 1,
        CheckBox = 2,
        RadioButton = 3,
        LineEdit = 4,
        DirEdit = 5,
        FileEdit = 6,
        SoundEdit = 7,
        PasswordEdit = 8,
        TextEdit = 9,
        SpinBox = 10,
        DoubleSpinBox = 11,
        Label = 12,
        Image = 13,
        Button = 14,
        Date = 15
    };

    VeskField();
    VeskField(const VeskField &other);
    ~VeskField();
    VeskField operator=(const VeskField &other);

    bool isNull() const { return !d; }
    // A copy with a record of its own, which not even the writers that reach every copy share.
    VeskField deepCopy() const;

    // The factories check their arguments and throw std::runtime_error naming the factory
    // and the argument number: every id must be non-empty except a date's.
    static VeskField label(const QString &label, const QString &id, const QString &group = QString());
    static VeskField image(const QString &id, const QByteArray &imageData, const QString &group = QString());
    static VeskField button(const QString &label, const QString &id, VeskPluginAction action,
                            const QString &group = QString());
    // Without labels the ids serve as labels; a selected id that is not among the ids selects the first.
    static VeskField comboBox(const QString &label, const QString &id, const QStringList &itemIds,
                              const QStringList &itemLabels, const QString &selectedId,
                              const QString &group = QString());
    // A value above the maximum is lowered to it; one below the minimum is refused.
    static VeskField spinBox(const QString &label, const QString &id, int maximum, int minimum, int value,
                             const QString &group = QString(), const QString &suffix = QString());
    static VeskField doubleSpinBox(const QString &label, const QString &id, double maximum, double minimum,
                                   double value, const QString &group = QString());
    static VeskField radioButton(const QString &label, const QString &id, bool checked,
                                 const QString &group = QString(), const QStringList &depends = QStringList());
    static VeskField checkBox(const QString &label, const QString &id, bool checked, const QString &group = QString(),
                              const QStringList &depends = QStringList());
    static VeskField lineEdit(const QString &label, const QString &id, const QString &text, int maxLength = 0,
                              const QString &group = QString());
    static VeskField passwordEdit(const QString &label, const QString &id, const QString &text, int maxLength = 0,
                                  const QString &group = QString());
    static VeskField textEdit(const QString &label, const QString &id, const QString &text,
                              const QString &group = QString());
    static VeskField dirEdit(const QString &label, const QString &id, const QString &path,
                             const QString &group = QString());
    static VeskField fileEdit(const QString &label, const QString &id, const QString &path,
                              const QString &group = QString());
    static VeskField soundEdit(const QString &label, const QString &id, const QString &path,
                               const QString &group = QString());
    static VeskField date(const QString &label, const QString &id, const QDate &date, const QString &group = QString());

    Type getType() const;
    QString getId() const;
    QString getLabel() const;
    QString getGroup() const;
    QString getSuffix() const;
    QString getExtendedDescription() const;
    bool getVisible() const;
    QString getText() const;
    QString getValidator() const;
    // The maximum, minimum and value are one slot each: a spin box's value is a combo box's
    // selected index, its maximum the line edits' maximum text length.
    int getIntValue() const;
    int getSelectedIndex() const;
    int getSpinBoxMax() const;
    int getSpinBoxMin() const;
    int getMaxTextLength() const;
    int getMaxIntValue() const;
    int getMinIntValue() const;
    double getDoubleValue() const;
    double getDoubleSpinBoxMax() const;
    double getDoubleSpinBoxMin() const;
    bool isChecked() const;
    bool isReadOnly() const;
    bool isPressed() const;
    QStringList getComboBoxIds() const;
    QStringList getComboBoxLabels() const;
    QStringList getDepends() const;
    QString getSelectedId() const;
    QString getSelectedLabel() const;
    QByteArray getImgData() const;
    QDate getDate() const;
    // The value by kind: selected id, checked flag, text, number, label or image bytes;
    // a null argument for buttons, dates and null fields.
    VeskArg getValue() const;

    void setText(const QString &text);
    void setLabel(const QString &label);
    void setExtendedDescription(const QString &description);
    void setChecked(bool checked);
    void setIntValue(int value);
    void setDoubleValue(double value);
    void setDate(const QDate &date);
    void setImgData(const QByteArray &data);
    void setMaxTextLength(int length);
    // Setting a bound pulls the value into range.
    void setSpinBoxMax(int maximum);
    void setSpinBoxMin(int minimum);
    void setDoubleSpinBoxMax(double maximum);
    void setDoubleSpinBoxMin(double minimum);
    // New items select the first one.
    void setComboBoxItems(const QStringList &ids, const QStringList &labels);
    // Ids and indexes that are not among the items are ignored.
    void setSelectedId(const QString &id);
    void setSelectedIndex(int index);

    // These change the shared record: every copy sees them.
    void setVisible(bool visible);
    void setReadOnly(bool readOnly);
    void setPressed(bool pressed);
    void setValidator(const QString &validator);

    // Runs a button's action.
    void clicked();

    bool operator==(const VeskField &other) const;
    bool operator!=(const VeskField &other) const { return !(*this == other); }

    // The XML form carries values only: it is read back onto template fields matched by id.
    // A password is written scrambled, as stored passwords are.
    VeskXmlNode toXml() const;
    // Applies a "field" element made for this field's id and kind; anything else changes nothing.
    void fromXml(const VeskXmlNode &node);
    static VeskXmlNode toXml(const QList<VeskField> &fields);
    // One entry per template, in template order, with the values of the matching elements;
    // an empty list when the node is not a "fieldlist".
    static QList<VeskField> fromXml(const QList<VeskField> &templates, const VeskXmlNode &node);
    // The same from the start tag the reader stands on, read up to its end tag without
    // building a document (large stored lists hold thousands of field lists).
    static QList<VeskField> fromXml(const QList<VeskField> &templates, QXmlStreamReader &reader);
    // The same from a "fieldlist" element read without a document.
    static QList<VeskField> fromXml(const QList<VeskField> &templates, const VeskXmlElement &list);

private:
    template<typename T> bool write(T VeskFieldPrivate::*member, const T &value);
    static VeskField make(Type type, const QString &where, int idArgument, const QString &label, const QString &id,
                          const QString &group);

    QExplicitlySharedDataPointer<VeskFieldPrivate> d;
};

Q_DECLARE_TYPEINFO(VeskField, Q_MOVABLE_TYPE);

// Fields key hashes by their id.
VESK_DATA_EXPORT uint qHash(const VeskField &field, uint seed = 0);

// A password field prints as masked, never with its text.
VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskField &field);
VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const QList<VeskField> &fields);
