#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "vesktextformat.h"

#include <QBrush>
#include <QCollator>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QVector>

#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSpinBox;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class VeskAccountConnection;
class VeskActionGuard;
class VeskChatBrowser;
class VeskStyledChat;

// One chat-room window: the room's conversation, its participants, its topic, the input
// with the user's own text format and the room menu. Closing it leaves the room: the
// conference manager deletes it on leaveConference.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskConferenceChatWindowPrivate : public QMainWindow
{
    Q_OBJECT

public:
    VeskConferenceChatWindowPrivate(const QList<VeskBuddy> &members, VeskAccountConnection *account,
                                    const QString &roomId, const QString &ownNick, const QString &roomName,
                                    const QString &roomCaption);
    ~VeskConferenceChatWindowPrivate() override;

    QString getId() const { return m_roomId; }
    QString getName() const { return m_roomName; }

    void addBuddy(const VeskBuddy &participant, int role, const QString &extra);
    void changeBuddy(const VeskBuddy &participant, int role);
    // An empty participant id stands for the user, who has left the room.
    void removeBuddy(const VeskBuddy &participant, const QString &extra);
    // The stamp is UTC, "ddMMyyyyHHmmss".
    void receivedMessage(VeskBuddy sender, QString text, const QString &stamp, QList<VeskTextFormat> formats);
    void sentMessage(QString text);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void sendMessage();
    void openEmoWindow();
    void openChatWindow(QListWidgetItem *entry);
    void clearMessages();
    void enterSendsButtonToggled(bool state);
    void setTopic(QString topic);
    void changeTopic();
    void kickBuddy();
    void revokeAdmin();
    void grantAdmin();
    void grantOwner();
    void changePrivileges(int privileges);
    void changeColor();
    void setBold();
    void setItalic();
    void setUnderline();
    void fontSizeChanged(QString size);
    void fontFamilyChanged(QString family);
    void flashTaskbar(int msec);

protected slots:
    void kickClicked();
    void deleteRoom();
    void listUsers();
    void addRoomToFavorites();
    void addConferenceToRosterSlot();
    // Six strings a user: id, nick, expire seconds, reason, time (seconds since 1970), admin.
    void showUsers(int usersType, QList<VeskArg> users);
    void usersTypeChanged(QString kind);
    void textChanged();
    void toggleLogging();

signals:
    void messageAboutToBeSend(VeskAccountConnection *acc, QString id, QString msg, QList<VeskTextFormat> params);
    void openChatWindowWithBuddy(QString buddyId, VeskAccountConnection *, QString chatId);
    void leaveConference(VeskAccountConnection *acc, QString confId);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    void setBuddyColor(QListWidgetItem *entry, int role);
    // Asks for the title to follow the member count (at the next turn of the event loop).
    void setTitle();
    // Sets the title now.
    void applyTitle();
    void updateColorButton();
    void updateStyle();
    // Whether the room has no roster entry yet; with add set, it gets one.
    bool addConferenceToRoster(bool add);

private:
    friend class VeskConferenceChatWindow;
    friend class VeskConferenceChatManager;
    friend class VeskConferenceChatManagerPrivate;
    friend class VeskConferenceChatWindowTestAccess;

    // The account while it exists, else null: every call out checks it.
    VeskAccountConnection *account() const;
    // joined: the participant came after the window opened, and may get a join line.
    void addParticipant(const VeskBuddy &participant, int role, const QString &extra, bool joined);
    // Writes an information line into the view (and the archive while logging).
    void addInfoLine(const QString &text);
    void followEndIfAtBottom();
    void archive(const QString &sender, const QString &text, int type);
    void finishArchive();
    // Where an entry of this text goes among the sorted entries.
    int insertRow(const QCollatorSortKey &key) const;
    void emitLeave();
    QStringList selectedIds() const;
    void grant(int role);

    QWidget *m_form = nullptr;
    QLabel *m_topicLabel = nullptr;
    QListWidget *m_members = nullptr;
    QTextEdit *m_input = nullptr;
    QList<VeskBuddy> m_initialMembers;
    VeskAccountConnection *m_account;
    VeskActionGuard *m_accountGuard;
    QString m_roomId;
    QString m_ownNick;
    QString m_roomName;
    QString m_roomCaption;
    std::unique_ptr<VeskStyledChat> m_chat;
    VeskChatBrowser *m_browser = nullptr;
    QToolButton *m_emoticonsButton = nullptr;
    QToolButton *m_enterSendsButton = nullptr;
    QPointer<QWidget> m_emoticonChooser;
    bool m_enterSends = true;
    QWidget *m_topicFrame = nullptr;
    QRect m_geometry;
    QComboBox *m_sizeBox = nullptr;
    QComboBox *m_familyBox = nullptr;
    QAbstractButton *m_boldButton = nullptr;
    QAbstractButton *m_italicButton = nullptr;
    QAbstractButton *m_underlineButton = nullptr;
    QAbstractButton *m_colorButton = nullptr;
    QColor m_textColor = QColor(0, 0, 0);
    QToolButton *m_adminButton = nullptr;
    QMenu *m_roomMenu = nullptr;
    QElapsedTimer m_created;
    QTextCharFormat m_inputFormat;
    QAction *m_loggingAction = nullptr;
    QAction *m_favoritesAction = nullptr;
    QAction *m_rosterAction = nullptr;
    // The kick and users forms are windows of their own that act on this room: they go
    // with this window.
    QPointer<QWidget> m_kickForm;
    QSpinBox *m_kickTime = nullptr;
    QLineEdit *m_kickReason = nullptr;
    QPointer<QWidget> m_usersForm;
    QComboBox *m_usersKind = nullptr;
    QTreeWidget *m_usersTree = nullptr;
    bool m_logging = false;
    int m_memberCount = 0;
    QString m_topic;
    // Participant id to its entry; the entries stay sorted by m_collator.
    QHash<QString, QListWidgetItem *> m_entries;
    QCollator m_collator;
    // The entries' sort keys, in the list's order (moved by memmove on insertion).
    QVector<QCollatorSortKey> m_sortKeys;
    // An entry's font and colour by role, shared by the entries of that role.
    struct EntryLook
    {
        QFont font;
        QBrush foreground;
    };
    QHash<int, EntryLook> m_looks;
    const EntryLook &entryLook(int role);
    QHash<QString, QIcon> m_icons;
    // The theme picture's icon, also in m_icons.
    QIcon m_themeIcon;
    bool m_themeIconMade = false;
    QString m_defaultAvatar;
    // The title before and after the member count.
    QString m_titleHead;
    QString m_titleTail;
    bool m_titleCounted = false;
    bool m_titleMade = false;
    bool m_titlePending = false;
    bool m_leavePending = false;
};
