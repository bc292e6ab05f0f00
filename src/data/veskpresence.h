#pragma once

#include "vesk_data_export.h"

#include <QString>

class QDebug;
class VeskPresenceType;
class VeskProtocol;

// The status of an account or a contact: a registered presence type plus a free
// description. Only the protocol base creates presences with a type.
class VESK_DATA_EXPORT VeskPresence
{
public:
    enum Flag { NoFlag = 0, Extra = 1, Available = 2, Away = 3, Invisible = 4, Unavailable = 5 };

    VeskPresence();
    VeskPresence(const VeskPresence &other) = default;
    VeskPresence &operator=(const VeskPresence &other) = default;
    ~VeskPresence() = default;

    bool isValid() const { return m_type != nullptr; }
    QString getDescription() const { return m_description; }
    QString getDisplay() const;
    QString getId() const;
    QString getIcon() const;
    unsigned int getPriority() const;
    Flag getFlag() const;

    bool operator==(const VeskPresence &other) const;
    bool operator!=(const VeskPresence &other) const { return !(*this == other); }
    // Ranks by priority alone.
    bool operator<(const VeskPresence &other) const { return getPriority() < other.getPriority(); }

private:
    friend class VeskProtocol;
    VeskPresence(VeskPresenceType *type, const QString &description);

    VeskPresenceType *m_type = nullptr;
    QString m_description;
    bool m_marker = false;
};

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskPresence &presence);
