#pragma once

#include "veskaction.h"
#include "veskbuddycontact.h"
#include "veskp2pplugin.h"
#include "vesktimer.h"
#include "vesktimerreceiver.h"

#include <QHash>
#include <QList>
#include <QPointer>

class VeskVideoVoipEngine;

// "VideoVoip": video and voice chats with contacts of the home network over P2P
// connections. Asks the peer's version first, offers, accepts, refuses or cancels with its
// own negotiation elements, shows each request in a "Transmission" window and hands the
// established transmission to a media session engine.
class VeskP2PVideoVoip : public VeskP2PPlugin, public VeskTimerReceiver
{
public:
    enum Media { Video = 1, Voice = 2 };
    // Steps of the negotiation elements ("s").
    enum Step { Request = 1, Accepted = 2, Refused = 3, Cancelled = 4 };

    struct PendingChat
    {
        VeskBuddyContact contact;
        int media = 0;
    };

    VeskP2PVideoVoip();
    ~VeskP2PVideoVoip() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QList<VeskService> getProvidedServices() const override;
    QStringList getSettingsTags() const override;
    QStringList handledKinds() const override;

    bool load() override;
    void unload() override;

    // Menu entries and protocol services.
    void newVideoChatWindow(QList<VeskArg> &args);
    void newVoiceChatWindow(QList<VeskArg> &args);
    void startVideoChat(QList<VeskArg> &args);
    void startVoiceChat(QList<VeskArg> &args);
    void startChat(const VeskBuddy &buddy, int media);

    void timerFired(QString key) override;
    void userVersionCheckedSlot(const QString &ownerId, QList<VeskArg> &args);

    VeskGui createWindow(VeskP2PSingleConnectionInfo *info, int media);
    void adjustControls(VeskGui gui, const QString &kind);

    void answerReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info) override;
    void requestReceived(VeskXmlNode element, VeskP2PSingleConnectionInfo *info) override;
    void connectionEstablished(VeskP2PSingleConnectionInfo *info, VeskP2PTransmission *transmission) override;
    void connectionFailed(VeskP2PSingleConnectionInfo *info) override;
    void connectionProgress(VeskP2PSingleConnectionInfo *info, int step, int total) override;

    void guiEvent(VeskP2PSingleConnectionInfo *info, QString widget) override;
    void transmissionClosed(VeskP2PSingleConnectionInfo *info) override;
    void guiClosed(VeskP2PSingleConnectionInfo *info) override;

    void requestEnded(VeskP2PSingleConnectionInfo *info) override;
    void accountGoing(VeskAccountConnection *account) override;

    // For tests: version checks still waiting.
    int versionChecksWaiting() const { return versionChecks.size(); }

private:
    static QString versionKey(VeskAccountConnection *account, const QString &id);
    // Whether the peer already has a request of ours waiting for the user's answer.
    bool isAsking(VeskP2PSingleConnectionInfo *info) const;
    // s="3" to the peer and the record gone, before any window is made.
    void refuse(VeskP2PSingleConnectionInfo *info);
    void sendAnswer(VeskP2PSingleConnectionInfo *info, Step step);
    void showFrames(VeskGui gui, bool asking, bool waiting, bool connecting);
    void closeWindow(VeskP2PSingleConnectionInfo *info);

    QHash<QString, PendingChat> versionChecks;
    // Every engine made, also those left to delete themselves later.
    QList<QPointer<VeskVideoVoipEngine>> engines;
    VeskAction videoAction;
    VeskAction voiceAction;
    VeskTimer timer;
    bool unloading = false;
};
