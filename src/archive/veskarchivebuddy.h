#pragma once

#include "vesk_archive_backend_export.h"

#include <QString>

// One archived correspondent: its id, the protocol id and the uid of the own account it
// talked to. The display name is for readers to fill in; the archive never stores it.
class VESK_ARCHIVE_BACKEND_EXPORT VeskArchiveBuddy
{
public:
    VeskArchiveBuddy() = default;
    VeskArchiveBuddy(const QString &id, const QString &protocolId, const QString &ownerId);

    QString getID() const { return m_id; }
    QString getProtocolID() const { return m_protocolId; }
    QString getOwnerId() const { return m_ownerId; }
    QString getDisplay() const { return m_display; }
    void setDisplay(const QString &display) { m_display = display; }

    // Ignores the display name.
    bool operator==(const VeskArchiveBuddy &other) const;
    bool operator!=(const VeskArchiveBuddy &other) const { return !(*this == other); }

private:
    QString m_id;
    QString m_protocolId;
    QString m_ownerId;
    QString m_display;
};

// The hash of id, protocol id and owner id joined without a separator.
VESK_ARCHIVE_BACKEND_EXPORT uint qHash(const VeskArchiveBuddy &buddy);
