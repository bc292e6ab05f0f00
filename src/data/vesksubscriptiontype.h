#pragma once

#include "vesk_data_export.h"

#include <QString>

// The authorisation relation between the user and a contact, as a protocol names it.
class VESK_DATA_EXPORT VeskSubscriptionType
{
public:
    VeskSubscriptionType(const QString &display = QString(), const QString &id = QString(), unsigned int priority = 0,
                         const QString &icon = QString());
    VeskSubscriptionType(const VeskSubscriptionType &other) = default;
    VeskSubscriptionType &operator=(const VeskSubscriptionType &other) = default;
    ~VeskSubscriptionType() = default;

    QString getDisplay() const { return m_display; }
    QString getId() const { return m_id; }
    QString getIcon() const { return m_icon; }
    unsigned int getPriority() const { return m_priority; }
    bool isValid() const { return !m_id.isEmpty() && !m_display.isEmpty(); }

    // Display name and icon are only how the type looks; they do not make it another type.
    bool operator==(const VeskSubscriptionType &other) const
    {
        return m_id == other.m_id && m_priority == other.m_priority;
    }
    bool operator!=(const VeskSubscriptionType &other) const { return !(*this == other); }

private:
    QString m_display;
    QString m_id;
    unsigned int m_priority;
    QString m_icon;
};
