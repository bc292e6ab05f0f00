#pragma once

#include "vesk_gui_chat_window_export.h"

#include "veskarg.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class VeskAccountConnection;
class VeskActionGuard;
class VeskFieldWidget;

// A room of the rooms tree: the people column sorts as a number.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskSortTreeWidgetItem : public QTreeWidgetItem
{
public:
    VeskSortTreeWidgetItem(QTreeWidget *parent, const QStringList &texts);
    bool operator<(const QTreeWidgetItem &other) const override;
};

// The nick dialog shown before a room is entered or created. Not modal; it deletes itself
// with its form.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatsEnter : public QObject
{
    Q_OBJECT

public:
    explicit VeskChatsEnter(const QStringList &nicks);
    ~VeskChatsEnter() override;

    QWidget *form() const { return m_dialog; }

signals:
    void chosenName(QString name);

public slots:
    void enterRoomClicked();

private:
    QComboBox *m_nicks = nullptr;
    QPointer<QWidget> m_dialog;
};

// The chat-room browser of the accounts whose protocol offers rooms: public rooms by
// group, room creation, own and favourite rooms, private rooms and registered nicks. It
// only asks the protocol; the lists come back through the list operations.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChats : public QMainWindow
{
    Q_OBJECT

public:
    // Built (hidden) on first use.
    static VeskChats *getInstance();
    static VeskChats *instance;
    ~VeskChats() override;

    // The account in use, chosen when none is; null when no account offers rooms.
    VeskAccountConnection *getAccount();
    void addAccount(VeskAccountConnection *account);
    void removeAccount(VeskAccountConnection *account);

    // Lists as the protocol sends them: flat lists of strings, a fixed number per entry.
    void listGroups(const QString &parentId, const QList<VeskArg> &groups);
    void listRooms(const QString &groupId, const QList<VeskArg> &rooms);
    void listMyRooms(const QList<VeskArg> &rooms);
    void listNicks(const QStringList &nicks);

    void addToFavorites(const QString &roomId, const QString &name);
    static QString getChatNick();

signals:
    void favoriteRoomAdded(QString name, QString roomId);

public slots:
    void enterRoom(QString roomId);
    void conferenceInvited(VeskAccountConnection *account, QString roomId);

protected slots:
    void groupExpaned(QTreeWidgetItem *item);
    void groupActivated(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void roomActivated(QTreeWidgetItem *item, int column);
    void myRoomsActivated(QListWidgetItem *item);
    void enterRoomClicked();
    void enterMyRoomClicked();
    void createRoomClicked();
    void currentPanelChanged(int row);
    void deleteRoom();
    void removeFavoriteRoom();
    void removeFavoriteRoom(QString roomId);
    void privateRoomClicked();
    void registerNickClicked();
    void unregisterNick();
    void addToFavorites();
    void accountChanged(int index);

protected:
    VeskChats();
    void getFavorites();

private:
    friend class VeskChatsTestAccess;

    VeskAccountConnection *account() const;
    void setAccount(VeskAccountConnection *account);
    void setupAccount();
    // A nick dialog bound to what it was opened for.
    void askNick(const QString &room, bool create, const QString &group);

    QTreeWidget *m_groups = nullptr;
    QTreeWidget *m_createGroups = nullptr;
    QTreeWidget *m_rooms = nullptr;
    QListWidget *m_myRooms = nullptr;
    QListWidget *m_panels = nullptr;
    QListWidget *m_nicks = nullptr;
    QListWidget *m_favorites = nullptr;
    VeskAccountConnection *m_account = nullptr;
    VeskActionGuard *m_accountGuard = nullptr;
    QLineEdit *m_roomName = nullptr;
    QLineEdit *m_privateRoom = nullptr;
    QLineEdit *m_nickEdit = nullptr;
    QWidget *m_configurationHost = nullptr;
    QHash<QString, QTreeWidgetItem *> m_groupItems;
    VeskFieldWidget *m_configuration = nullptr;
    QComboBox *m_accounts = nullptr;
    QStringList m_registeredNicks;
};
