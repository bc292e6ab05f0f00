#pragma once

#include "vesk_archive_backend_export.h"

#include "veskarchivebackendconversation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A filter for listing and removing archived conversations. Empty fields set no
// condition.
class VESK_ARCHIVE_BACKEND_EXPORT VeskArchiveBackendSearchCriteria
{
public:
    enum RecipientsMode { AnyRecipient = 0, AllRecipients = 1 };
    enum WordsMode { AllWords = 4 };

    QString protocolId;
    QString ownerId;
    QStringList recipients;
    int recipientsMode = AnyRecipient;
    QStringList words;
    int wordsMode = AllWords;
    QList<VeskArchiveBackendConversation::Type> types;
    // Conversations starting at or after, at or before these times; null is open.
    QDateTime fromTime;
    QDateTime toTime;

    // Times compare to the second, whatever their time spec.
    bool operator==(const VeskArchiveBackendSearchCriteria &other) const;
    bool operator!=(const VeskArchiveBackendSearchCriteria &other) const { return !(*this == other); }
    // Equal in every field but the recipients, which may or may not differ.
    bool onlyRecipientsDiffer(const VeskArchiveBackendSearchCriteria &other);

private:
    bool equalApartFromRecipients(const VeskArchiveBackendSearchCriteria &other) const;
};
