#pragma once

#include "vesktextformat.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class VeskAccountConnection;
class VeskConferenceChatWindow;

// The conference manager's registry and the receiver of its windows' signals.
class VeskConferenceChatManagerPrivate : public QObject
{
    Q_OBJECT

public:
    VeskConferenceChatManagerPrivate();
    ~VeskConferenceChatManagerPrivate() override;

    QHash<QString, VeskConferenceChatWindow *> windows;

    // Unregistered at once, deleted on the next turn of the event loop: the window may be
    // the one whose signal is being delivered.
    void retire(VeskConferenceChatWindow *window);

public slots:
    void messageAboutToBeSend(VeskAccountConnection *acc, const QString &confId, const QString &msg,
                              const QList<VeskTextFormat> &params);
    void openChatWindowWithBuddy(QString buddyId, VeskAccountConnection *acc, QString chatId);
    void leaveConference(VeskAccountConnection *acc, const QString &confId);

private:
    void deleteRetired();

    QList<VeskConferenceChatWindow *> m_retired;
};
