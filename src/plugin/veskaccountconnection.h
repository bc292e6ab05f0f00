#pragma once

#include "vesk_plugin_export.h"

#include "veskcallout.h"
#include "veskfield.h"
#include "veskpresence.h"
#include "vesksocket.h"
#include "vesktextformat.h"

#include <QList>
#include <QString>
#include <QTime>

class QDebug;
class VeskAccountConnectionPrivate;
class VeskBuddyContact;
class VeskProtocol;

// One configured account of one protocol: its identity, stored options and presences,
// and its network connection. Every socket event goes on to the protocol; the connection
// itself keeps the login time-out, the retry chain and the keep-alive ping, and writes its
// own account file. Only the account manager makes connections; it and the plug-in
// manager (when the protocol goes away) delete them.
class VESK_PLUGIN_EXPORT VeskAccountConnection : public VeskSocket
{
public:
    QString getProtocolName() const;
    QString getAlias() const;
    QString getUid() const;
    // The uid, then "/" and the resource when there is one.
    QString getUidWithResource() const;
    QString getPassword() const;
    bool rememberPassword() const;
    QString getSID() const;
    void setSID(const QString &sid);
    VeskProtocol *getProtocol() const;
    QString getCurrentAvatarPath() const;
    QTime getLoginTime() const;
    bool isEnabled() const;
    bool isLoggedIn() const;
    bool restoreLastPresence() const;
    bool restoreLastDescription() const;

    // The wanted presence while logged in, else the protocol's unavailable presence with
    // the wanted description.
    VeskPresence getPresence() const;
    VeskPresence getDesiredPresence() const;
    VeskPresence getDefaultPresence() const;
    // The last wanted presence, or the default one while there is none.
    VeskPresence getLastPresence() const;
    // The presence to ask for at start-up.
    VeskPresence getNeededPresence() const;
    // Why the server ended the account's session for good, kept until a presence that logs
    // it in is set; empty otherwise.
    QString getEndReason() const;
    // Anything but unavailable on an account that is not logged in logs it in and arms
    // a retry.
    void setPresence(const VeskPresence &presence);
    void setPresence(VeskPresence::Flag flag, const QString &description);
    void setPresence(const QString &id, const QString &description);
    void setDefaultPresence(const VeskPresence &presence);
    // Goes unavailable while keeping the presence before it as the last one.
    void logoutAccount();

    // The stored form: the global fields, then the protocol's options.
    QList<VeskField> getGlobals() const;
    QList<VeskField> getAccountSettings() const;
    // In the order of the protocol's account form.
    QList<VeskField> getAccountSettingsInOrder();
    // An id not known yet is added as an empty field.
    VeskField getAccountSetting(const QString &id);
    // Only fields whose ids are known are taken; neither call writes the file.
    void setAccountSettings(const QList<VeskField> &settings);
    void setAccountSetting(const QString &id, const VeskField &field);
    void setAlias(const QString &alias);
    // A non-empty password lets the connection retry by itself again.
    void setPassword(const QString &password);
    void setEnabled(bool enabled);
    void setRestoreLastPresence(bool restore);
    void setRestoreLastDescription(bool restore);
    void setRememberPassword(bool remember);

    // Passed on to the protocol.
    void sendMessage(const QString &to, const QString &text, const QString &resource, const QString &extra);
    void sendConferenceMessage(const QString &room, const QString &text, const QList<VeskTextFormat> &formats);
    void sendPrivateConferenceMessage(const QString &room, const QString &nick, const QString &text,
                                      const QList<VeskTextFormat> &formats);
    void getPubdirInfo();
    void setAvatar(const QString &path);
    void getAvatar();
    void removeAvatar();
    // Only a contact of this account.
    void addContact(const VeskBuddyContact &contact);

    // The node form stays the socket's own.
    using VeskSocket::writeData;

private:
    friend class VeskAccountConnectionPrivate;
    friend class VeskAccountManager;
    friend class VeskActionGuard;
    friend class VeskPluginManagerPrivate;
    friend class VeskProtocol;
    friend VESK_PLUGIN_EXPORT VeskLifeWatch vesk_watch(const VeskAccountConnection *connection);

    // A new account, written to its file at once.
    VeskAccountConnection(const QString &alias, const QString &uid, const QString &password, bool rememberPassword,
                          VeskProtocol *protocol, const VeskPresence &defaultPresence);
    // An account read from its file.
    VeskAccountConnection(const QString &uid, VeskProtocol *protocol);
    ~VeskAccountConnection() override;

    void writeData(const QByteArray &data, qint64 length) override;
    void connected() override;
    void disconnected() override;
    void error(VeskSocket::Error socketError) override;
    void peerVerifyError(const QList<VeskSocket::SslError> &errors) override;
    void connectionEncrypted() override;
    void readyRead() override;

    void writeAccount() const;

    VeskAccountConnectionPrivate *d;
};

VESK_PLUGIN_EXPORT QDebug operator<<(QDebug debug, const VeskAccountConnection *connection);

// A connection may be deleted by whatever it or its protocol calls out to: see vesk_callOut.
VESK_PLUGIN_EXPORT VeskLifeWatch vesk_watch(const VeskAccountConnection *connection);
