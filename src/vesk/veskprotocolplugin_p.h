#pragma once

#include "veskcipher.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// What the plug-in keeps for one stream of one account connection. It is made when the
// stream starts and dropped when it ends, when the connection starts a new one and when
// the account is disabled, so a connection made later at the same address starts clean.
struct VeskNetConnectionState
{
    quint64 serial = 0;
    std::unique_ptr<Cipher> cipher;
    bool cipherAnswered = false;
    // The login answer counts once per stream.
    bool loginAnswered = false;
    // Ids of queries sent and not answered yet, and the id each query key waits for.
    QStringList pendingIds;
    QHash<QString, QString> queryIds;
    // Full ids whose authorization question is open.
    QSet<QString> openQuestions;
};
