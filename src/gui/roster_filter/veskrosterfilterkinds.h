#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskrosterfilter.h"

#include <QRegExp>
#include <QStringList>

// The eight single filter kinds. Each keeps only what its configuration carries; the text
// kinds compile their pattern once, when the configuration is set, since filter() runs for
// every roster row on each re-filter.

class VESK_GUI_ROSTER_FILTER_EXPORT VeskPresenceFilter : public VeskRosterFilter
{
public:
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
    QList<VeskField> getConfiguration() const override;
    void setConfiguration(const QList<VeskField> &fields) override;

private:
    QString m_presenceId;
    QString m_presenceLabel;
    bool m_is = true;
    QString m_relationLabel;
};

// What the display, id and description kinds share: a text, its mode and the pattern
// compiled from both. "does not contain" keeps the "contains" pattern and inverts its verdict,
// so it passes exactly what "contains" rejects.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskTextPattern
{
public:
    QString text;
    QRegExp pattern;
    QString mode;
    bool inverted = false;

    VeskTextPattern();
    // Rebuilds the pattern from text and mode; an unknown mode leaves it as it was.
    void compile(bool allowNotEmpty);
    bool matches(const QString &value) const;
    VeskField modeField(bool withNotEmpty) const;
};

// The display, id and description kinds: a text and its mode.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskTextFilter : public VeskRosterFilter
{
public:
    QList<VeskField> getConfiguration() const override;
    void setConfiguration(const QList<VeskField> &fields) override;

    const VeskTextPattern &textPattern() const { return m_match; }

protected:
    // The id of the text field and whether the mode "is not empty" is offered.
    VeskTextFilter(const char *textFieldId, bool withNotEmpty);

    VeskTextPattern m_match;

private:
    const char *m_textFieldId;
    bool m_withNotEmpty;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskDisplayFilter : public VeskTextFilter
{
public:
    VeskDisplayFilter();
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskIdFilter : public VeskTextFilter
{
public:
    VeskIdFilter();
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskDescriptionFilter : public VeskTextFilter
{
public:
    VeskDescriptionFilter();
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
};

// The protocol, account and group kinds: one chosen value, "is" or "is not".
class VESK_GUI_ROSTER_FILTER_EXPORT VeskValueFilter : public VeskRosterFilter
{
public:
    bool filter(const VeskBuddy &entry) const override;
    QList<VeskField> getConfiguration() const override;
    void setConfiguration(const QList<VeskField> &fields) override;

protected:
    // The item's value for this kind; false when the item has none (no account).
    virtual bool valueOf(const VeskBuddy &entry, QString *value) const = 0;
    // The value field offered, selecting the stored value.
    virtual VeskField valueField() const = 0;

    QString m_value;
    bool m_is = true;
    QString m_relationLabel;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskProtocolFilter : public VeskValueFilter
{
public:
    QString id() const override;
    QString name() const override;
    QString display() const override;

protected:
    bool valueOf(const VeskBuddy &entry, QString *value) const override;
    VeskField valueField() const override;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskAccountFilter : public VeskValueFilter
{
public:
    QString id() const override;
    QString name() const override;
    QString display() const override;

protected:
    bool valueOf(const VeskBuddy &entry, QString *value) const override;
    VeskField valueField() const override;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskGroupFilter : public VeskValueFilter
{
public:
    QString id() const override;
    QString name() const override;
    QString display() const override;

protected:
    bool valueOf(const VeskBuddy &entry, QString *value) const override;
    VeskField valueField() const override;
};

class VESK_GUI_ROSTER_FILTER_EXPORT VeskTagFilter : public VeskRosterFilter
{
public:
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;
    QList<VeskField> getConfiguration() const override;
    void setConfiguration(const QList<VeskField> &fields) override;

    QStringList tags() const { return m_tags; }

private:
    QStringList m_tags;
};
