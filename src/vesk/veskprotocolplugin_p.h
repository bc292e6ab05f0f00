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
// One service link of the server's configuration answer, or the avatar token.
struct ConfigurationEntry
{
    QString method;
    QString url;
};

// The chat rooms of one account: users still to invite by start request and nicks present
// by room; the own privilege value and nick by room; the nick and room name waiting for a
// request's reply. Unlike the stream's state they outlive a logout, so a conference window
// still open knows the user's own nick and standing after a reconnect.
struct VeskNetRoomTables
{
    QHash<QString, QStringList> conferenceUsers;
    QHash<QString, int> roomPrivileges;
    QHash<QString, QString> roomNicks;
    QHash<QString, QString> pendingNicks;
    QHash<QString, QString> pendingRoomNames;
};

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
    // Storage requests without an answer yet, oldest first: reads, and writes and deletes.
    QStringList storageReads;
    QStringList storageWrites;
    // The configuration answer's links by key, and the avatar token.
    QHash<QString, ConfigurationEntry> serverConfiguration;
    // Whether the last request on the own directory entry was an update.
    bool pubdirEditPending = false;
    // Full ids whose authorization question is open.
    QSet<QString> openQuestions;
};
