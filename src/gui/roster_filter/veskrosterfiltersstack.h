#pragma once

#include "vesk_gui_roster_filter_export.h"

#include "veskrosterfilter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A named filter of filters joined with AND or OR; members are single filters or nested
// stacks, owned by the stack. A top-level stack is stored in the file
// "roster_filters/<name>" of the profile's settings folder (the name encoded so that it
// stays a plain file of that folder); a nested one inside its parent's document.
class VESK_GUI_ROSTER_FILTER_EXPORT VeskRosterFiltersStack : public VeskRosterFilter
{
public:
    // Stored files larger than this are refused unread.
    static const qint64 maxFileSize = 1024 * 1024;
    // Deeper nesting than this in a stored form is not read.
    static const int maxDepth = 32;

    // Reads the stack's file when there is one; the stored type replaces the one given.
    VeskRosterFiltersStack(const QString &name, RosterFilterType type);
    ~VeskRosterFiltersStack() override;

    RosterFilterType getType() const override;
    QString id() const override;
    QString name() const override;
    QString display() const override;
    bool filter(const VeskBuddy &entry) const override;

    // The name users read: the stored one, except for the stack every new profile gets,
    // stored as "online" (profiles keep that name), which reads in the user's language.
    QString shownName() const;
    void setName(const QString &name);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isAdvancedMode() const { return m_advanced; }
    void setAdvancedMode(bool advanced) { m_advanced = advanced; }

    // The stack owns the filter from now on.
    void appendFilter(VeskRosterFilter *filter);
    QList<VeskRosterFilter *> getFilters() const { return m_filters; }

    // Writes the stored form; false (and logged) when the file could not be written, and
    // when no profile is loaded.
    bool writeFilterSettings();

    // Where a top-level stack of that name is stored; empty while no profile is loaded.
    static QString filePath(const QString &name);
    // The folder of the stored stacks, ending with "/"; empty while no profile is loaded.
    static QString folderPath();

    // Takes the stored form from the bytes of a stack file, as reading the file does:
    // false when they are not a well-formed document; the members read are appended.
    bool readFromBytes(const QByteArray &bytes);

protected:
    void readFilterSettings();

private:
    // Reads members from the stack's node; depth counts the nesting levels above.
    void readMembers(int depth);
    void clearMembers();
    void writeTo(VeskXmlNode &parentNode);

    QString m_name;
    QList<VeskRosterFilter *> m_filters;
    RosterFilterType m_type;
    bool m_advanced = false;
    bool m_enabled = true;
};
