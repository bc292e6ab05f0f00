/*
 * Checks the in-memory caches of archive users and conversations, with no database behind them.
 * The users set is looked up both by a numeric index and by a key built from uid, protocol and
 * owner index; the chats set keeps per-conversation protocol, owner index, start time, recipients,
 * a time flag and a room. Each slot builds its own set, so no state passes between test functions.
 */
#include "vesktest.h"

#include "veskarchivechatsset.h"
#include "veskarchiveusersset.h"

using namespace VeskArchive;

class TestArchiveCaches : public QObject
{
    Q_OBJECT

private slots:
    void usersRefuseTakenKeyOrIndex();
    void usersLookups();
    void buddiesListCorrespondentsWithTheirOwner();
    void openConversations();
    void absentConversation();
};

void TestArchiveCaches::usersRefuseTakenKeyOrIndex()
{
    // The key is uid, protocol and owner index joined with no separator: "john", "xmpp" and 12
    // give "johnxmpp12".
    QCOMPARE(VeskArchiveUsersSet::generateKey("john", "xmpp", 12), QString("johnxmpp12"));
    VeskArchiveUsersSet users;
    QVERIFY(users.addUser(5, "john", "xmpp", 1));
    // A second user with a key that is already taken is refused, even under a free index.
    QVERIFY(!users.addUser(6, "john", "xmpp", 1));
    // A taken index is refused even when its key is new.
    QVERIFY(!users.addUser(5, "jane", "xmpp", 1));
    QVERIFY(users.addUser(6, "john", "xmpp", 2));
    // Keys are case-sensitive, so "John" gets its own entry beside "john".
    QVERIFY(users.addUser(7, "John", "xmpp", 1));
    QCOMPARE(users.count(), 3);
    QCOMPARE(users.getUserIndex("john", "xmpp", 1), 5);
    QCOMPARE(users.getUserIndex("john", "xmpp", 2), 6);
    QCOMPARE(users.getUserIndex("John", "xmpp", 1), 7);
    // A lookup for a key that was never added returns 0.
    QCOMPARE(users.getUserIndex("jane", "xmpp", 1), 0);
    // clear() empties the index side and the key side together, so index 5 and key "jane" can both
    // be used again afterwards.
    users.clear();
    QCOMPARE(users.count(), 0);
    QVERIFY(!users.isUser(5));
    QVERIFY(users.addUser(5, "jane", "xmpp", 1));
}

void TestArchiveCaches::usersLookups()
{
    VeskArchiveUsersSet users;
    QVERIFY(users.addUser(1, "me", "xmpp", 0));
    QVERIFY(users.addUser(9, "bob", "xmpp", 1));
    QVERIFY(users.isUser(9));
    QVERIFY(!users.isUser(8));
    QVERIFY(users.isUser("bob", "xmpp", 1));
    // The owner index is part of the key, so the same uid and protocol under another owner is a
    // different user.
    QVERIFY(!users.isUser("bob", "xmpp", 0));

    QString uid, protocol;
    int owner = -1;
    QVERIFY(users.getUserData(9, &uid, &protocol, &owner));
    QCOMPARE(uid, QString("bob"));
    QCOMPARE(protocol, QString("xmpp"));
    QCOMPARE(owner, 1);
    // Null output pointers are skipped, so a caller can ask for the owner alone.
    QVERIFY(users.getUserData(1, nullptr, nullptr, &owner));
    QCOMPARE(owner, 0);
    uid.clear();
    // A miss returns false and leaves every output untouched, so uid stays empty.
    QVERIFY(!users.getUserData(2, &uid, nullptr, nullptr));
    QVERIFY(uid.isEmpty());
}

void TestArchiveCaches::buddiesListCorrespondentsWithTheirOwner()
{
    VeskArchiveUsersSet users;
    QVERIFY(users.addUser(1, "me", "xmpp", 0));
    QVERIFY(users.addUser(2, "other", "gg", 0));
    // Users with owner index 0 are the own accounts and never show up as buddies.
    QVERIFY(users.getBuddies().isEmpty());

    QVERIFY(users.addUser(3, "bob", "xmpp", 1));
    QVERIFY(users.addUser(4, "bob", "gg", 2));
    // An owner index that matches no user in the set still gives a buddy, with an empty owner
    // name.
    QVERIFY(users.addUser(5, "ghost", "gg", 77));
    const QList<VeskArchiveBuddy> buddies = users.getBuddies();
    QCOMPARE(QSet<VeskArchiveBuddy>(buddies.begin(), buddies.end()),
             (QSet<VeskArchiveBuddy> {VeskArchiveBuddy("bob", "xmpp", "me"), VeskArchiveBuddy("bob", "gg", "other"),
                                      VeskArchiveBuddy("ghost", "gg", "")}));
    // The size check catches duplicates that the QSet comparison above would hide.
    QCOMPARE(buddies.size(), 3);
}

void TestArchiveCaches::openConversations()
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    VeskArchiveChatsSet chats;
    QVERIFY(chats.addChat(10, 1, "me", "xmpp", start, 2));
    // An id that is already taken is refused, and the first conversation's data stays as it was.
    QVERIFY(!chats.addChat(10, 2, "other", "gg", start, 0));
    QVERIFY(chats.isChat(10));
    QCOMPARE(chats.getChatProtocol(10), QString("xmpp"));
    QCOMPARE(chats.getChatOwnerIndex(10), 1);
    QCOMPARE(chats.getChatStartTime(10), start);

    // The own account is in every conversation without being a recipient.
    QVERIFY(chats.isUserInChat(10, "me"));
    // For the own account the recipient lookup returns the conversation's owner index.
    QCOMPARE(chats.getUserIndexFromChat(10, "me"), 1);
    QVERIFY(!chats.isUserInChat(10, "bob"));
    QCOMPARE(chats.getUserIndexFromChat(10, "bob"), 0);

    QVERIFY(chats.addRecipientToChat(10, 3, "bob"));
    // A recipient name that is already in the conversation is refused, even under a new index.
    QVERIFY(!chats.addRecipientToChat(10, 4, "bob"));
    // An index that is already in the conversation is refused, even under a new name.
    QVERIFY(!chats.addRecipientToChat(10, 3, "ann"));
    QCOMPARE(chats.getUserIndexFromChat(10, "bob"), 3);
    QVERIFY(chats.isUserInChat(10, "bob"));

    QVERIFY(!chats.isSetChatTime(10));
    chats.setChatTime(10);
    QVERIFY(chats.isSetChatTime(10));

    chats.setChatRoom(10, "room@conf");
    QCOMPARE(chats.getChatRoom(10), QString("room@conf"));

    QVERIFY(chats.removeChat(10));
    QVERIFY(!chats.removeChat(10));
    QVERIFY(!chats.isChat(10));
}

void TestArchiveCaches::absentConversation()
{
    VeskArchiveChatsSet chats;
    // Setters given an unknown conversation id do nothing, and every getter below returns false, a
    // null or empty value, or 0.
    chats.setChatTime(4);
    chats.setChatRoom(4, "r");
    QVERIFY(!chats.isChat(4));
    QVERIFY(!chats.isSetChatTime(4));
    QVERIFY(chats.getChatStartTime(4).isNull());
    QCOMPARE(chats.getChatProtocol(4), QString());
    QCOMPARE(chats.getChatOwnerIndex(4), 0);
    QCOMPARE(chats.getUserIndexFromChat(4, "me"), 0);
    QVERIFY(!chats.isUserInChat(4, "me"));
    QVERIFY(!chats.addRecipientToChat(4, 1, "me"));
    QCOMPARE(chats.getChatRoom(4), QString());
}

VESK_TEST_MAIN(TestArchiveCaches)
#include "tst_archivecaches.moc"
