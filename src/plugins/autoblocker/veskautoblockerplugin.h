#pragma once

#include "veskheldmessage.h"
#include "veskplugin.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class VeskAccountConnection;

// Keeps strangers out of the user's conversations with a question. The first message of a
// sender the roster does not hold as a contact is held back and answered with the question;
// until the sender answers right, every message, alert and typing notice of theirs is
// swallowed. The right answer admits the sender for good (per own account), brings the
// welcome text and the held message. Admissions are kept in a hidden preference.
class VeskAutoBlockerPlugin : public VeskPlugin
{
public:
    // Held events beyond this drop the oldest: strangers cannot grow the table for ever.
    static constexpr int MaxHeldEvents = 1000;

    VeskAutoBlockerPlugin();
    ~VeskAutoBlockerPlugin() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;

    bool load() override;
    void unload() override;

    // Receiver of "protocol_loaded": the new protocol's events pass the gate too.
    void protocolLoaded(const QString &ownerId, QList<VeskArg> &args);
    // The gate, for one event of one of the three signals.
    void challengeEvent(const QString &signal, QList<VeskArg> &args);

private:
    void challengeMessage(const QString &ownerId, QList<VeskArg> &args);
    void challengeAlert(const QString &ownerId, QList<VeskArg> &args);
    void challengeTyping(const QString &ownerId, QList<VeskArg> &args);
    void subscribe(const QString &protocolId);
    void hold(const QString &key, const QString &signal, QList<VeskArg> &args);
    void admit(const QString &key);
    // Sends a preference's text to the sender; false when the call out ended the plug-in
    // or the account.
    bool answer(VeskAccountConnection *account, const QString &sender, const QString &preference);
    QString pref(const QString &id) const;

    QStringList authorizedBuddies;
    QHash<QString, VeskHeldMessage> heldEvents;
    // The keys of heldEvents, oldest first.
    QStringList heldOrder;
    bool loaded = false;
};
