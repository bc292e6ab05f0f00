/*
 * Checks the value semantics of presences, subscription types, buddy resources, plugin actions,
 * services and text formats. The tests cover what the getters return, when two values compare
 * equal, and how presences are ordered. Presences and resources are built through VeskProtocol
 * from the types in a StandardPresences. That object is declared first in each test, since a
 * presence points at its type. The action tests call VeskPlugin::record and read back plugin.calls
 * to see which argument list each call received, and what record added to that list.
 */
#include "vesktest.h"

#include "standins.h"

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void invalidPresence();
    void presenceReadsItsType();
    void presenceEquality();
    void presenceOrder_data();
    void presenceOrder();
    void subscriptionType();
    void resources();
    void actionValidity();
    void actionCallArguments();
    void actionBoundDataStaysWithTheAction();
    void actionEquality();
    void services();
    void textFormat();
};

void TestValues::invalidPresence()
{
    // A default presence is invalid, and each getter returns an empty string, zero or NoFlag.
    VeskPresence presence;
    QVERIFY(!presence.isValid());
    QCOMPARE(presence.getDisplay(), QString());
    QCOMPARE(presence.getId(), QString());
    QCOMPARE(presence.getIcon(), QString());
    QCOMPARE(presence.getPriority(), 0u);
    QCOMPARE(presence.getFlag(), VeskPresence::NoFlag);

    StandardPresences types;
    // A null type gives an invalid presence that still keeps its description. It differs from a
    // presence built on the unavailable type with the same text.
    const VeskPresence described = VeskProtocol::presence(nullptr, "gone fishing");
    QVERIFY(!described.isValid());
    QCOMPARE(described.getDescription(), QString("gone fishing"));
    QVERIFY(described != VeskProtocol::presence(&types.unavailable, "gone fishing"));
}

void TestValues::presenceReadsItsType()
{
    StandardPresences types;
    const VeskPresence away = VeskProtocol::presence(&types.away, "back soon");
    QVERIFY(away.isValid());
    QCOMPARE(away.getDisplay(), QString("Away"));
    QCOMPARE(away.getId(), QString("away"));
    QCOMPARE(away.getIcon(), QString("b.png"));
    QCOMPARE(away.getPriority(), 5u);
    QCOMPARE(away.getFlag(), VeskPresence::Away);
    QCOMPARE(away.getDescription(), QString("back soon"));

    // A presence points at its type: a copy of the type is another type.
    VeskPresenceType copy(types.away);
    // Equality compares the type pointer, so a presence on the copy differs from away despite the
    // same id and description. Its getters still read the copied data.
    QVERIFY(VeskProtocol::presence(&copy, "back soon") != away);
    QCOMPARE(VeskProtocol::presence(&copy).getId(), QString("away"));
}

void TestValues::presenceEquality()
{
    StandardPresences types;
    // Two default presences compare equal. With null types, only the description decides.
    QVERIFY(VeskPresence() == VeskPresence());
    QVERIFY(VeskProtocol::presence(nullptr, "x") == VeskProtocol::presence(nullptr, "x"));
    QVERIFY(VeskProtocol::presence(nullptr, "x") != VeskProtocol::presence(nullptr, "y"));
    QVERIFY(VeskProtocol::presence(&types.away, "x") == VeskProtocol::presence(&types.away, "x"));
    QVERIFY(VeskProtocol::presence(&types.away, "x") != VeskProtocol::presence(&types.away, "y"));
    // An invalid presence differs from one on the unavailable type, yet the last order row finds
    // neither of them below the other.
    QVERIFY(VeskPresence() != VeskProtocol::presence(&types.unavailable));
}

void TestValues::presenceOrder_data()
{
    // Each row gives two type ids, then the expected results of lower < higher and of higher <
    // lower. From lowest to highest the order is unavailable, invisible, away, available.
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("greater");
    QTest::newRow("away < available") << "away"
                                      << "available" << true << false;
    QTest::newRow("invisible < away") << "invisible"
                                      << "away" << true << false;
    QTest::newRow("unavailable < invisible") << "unavailable"
                                             << "invisible" << true << false;
    QTest::newRow("invalid ~ unavailable") << ""
                                           << "unavailable" << false << false;
}

void TestValues::presenceOrder()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    QFETCH(bool, less);
    QFETCH(bool, greater);
    StandardPresences types;
    // Returns the presence whose type has the given id, or an invalid presence if no standard type
    // matches.
    auto make = [&types](const QString &id) {
        for (VeskPresenceType *type : {&types.available, &types.away, &types.invisible, &types.unavailable}) {
            if (VeskProtocol::presence(type).getId() == id)
                return VeskProtocol::presence(type);
        }
        return VeskPresence();
    };
    QCOMPARE(make(lower) < make(higher), less);
    QCOMPARE(make(higher) < make(lower), greater);
}

void TestValues::subscriptionType()
{
    const VeskSubscriptionType none;
    QCOMPARE(none.getDisplay(), QString());
    QCOMPARE(none.getPriority(), 0u);
    QVERIFY(!none.isValid());
    // A valid subscription type needs both a display and an id.
    QVERIFY(!VeskSubscriptionType(QString(), "both").isValid());
    QVERIFY(!VeskSubscriptionType("Both", QString()).isValid());

    const VeskSubscriptionType both("Both", "both", 3, "both.png");
    QVERIFY(both.isValid());
    QCOMPARE(both.getIcon(), QString("both.png"));
    // Equality looks only at the id and the priority, so a different display and icon still
    // compare equal.
    QVERIFY(both == VeskSubscriptionType("Beide", "both", 3, "other.png"));
    QVERIFY(both != VeskSubscriptionType("Both", "both", 4, "both.png"));
    QVERIFY(both != VeskSubscriptionType("Both", "to", 3, "both.png"));
}

void TestValues::resources()
{
    StandardPresences types;
    const VeskBuddyResource invalid;
    QVERIFY(!invalid.isValid());
    // An invalid resource has priority -1, which ranks it below any valid resource.
    QCOMPARE(invalid.getPriority(), -1);
    QCOMPARE(invalid.getName(), QString());
    QCOMPARE(invalid.getIcon(), QString());
    QVERIFY(!invalid.getPresence().isValid());

    QScopedPointer<VeskBuddyResourceType> phone(VeskProtocol::resourceType("phone", "phone.png"));
    const VeskBuddyResource onPhone = VeskProtocol::resource(phone.data(), VeskProtocol::presence(&types.away));
    QVERIFY(onPhone.isValid());
    QCOMPARE(onPhone.getName(), QString("phone"));
    QCOMPARE(onPhone.getIcon(), QString("phone.png"));
    // The resource takes its priority from its presence: 5 for away.
    QCOMPARE(onPhone.getPriority(), 5);
    QCOMPARE(onPhone.getPresence().getId(), QString("away"));
    // A valid resource without a presence type still ranks above an invalid one.
    QCOMPARE(VeskProtocol::resource(phone.data(), VeskPresence()).getPriority(), 0);
    // Resources on the same type compare equal even when their presences differ.
    QVERIFY(onPhone == VeskProtocol::resource(phone.data(), VeskProtocol::presence(&types.available)));
    QVERIFY(onPhone != invalid);
}

void TestValues::actionValidity()
{
    VeskPlugin plugin;
    // An empty action has no receiver, and calling it, with or without arguments, must do nothing.
    VeskPluginAction none;
    QVERIFY(!none.isValid());
    QVERIFY(!none.getReceiver());
    none();
    QList<VeskArg> args {VeskArg(1)};
    none(args);

    // A valid action needs both a receiver and a member.
    QVERIFY(!VeskPluginAction(&plugin, nullptr).isValid());
    QVERIFY(!VeskPluginAction(static_cast<VeskPlugin *>(nullptr), &VeskPlugin::record).isValid());
    // A const receiver is accepted, and getReceiver returns the same object. Building actions
    // never calls the member, so calls stays empty.
    const VeskPluginAction fromConst(static_cast<const VeskPlugin *>(&plugin), &VeskPlugin::record);
    QVERIFY(fromConst.isValid());
    QCOMPARE(fromConst.getReceiver(), &plugin);
    QVERIFY(plugin.calls.isEmpty());
}

void TestValues::actionCallArguments()
{
    VeskPlugin plugin;
    VeskPluginAction action(&plugin, &VeskPlugin::record, {VeskArg(7)});

    action();
    QList<VeskArg> empty;
    // An empty list falls back to the bound data, which by now also holds what the first call
    // added. The empty list itself stays untouched.
    action(empty);
    QList<VeskArg> call {VeskArg("x")};
    // A non-empty list is passed in place of the bound data, so the member's addition lands in the
    // caller's list.
    action(call);

    QCOMPARE(plugin.calls.size(), 3);
    QCOMPARE(plugin.calls.at(0), QList<VeskArg> {VeskArg(7)});
    // The member got the bound list itself the first time, and what it added stayed there.
    QCOMPARE(plugin.calls.at(1), (QList<VeskArg> {VeskArg(7), VeskArg("seen")}));
    QCOMPARE(plugin.calls.at(2), QList<VeskArg> {VeskArg("x")});
    QCOMPARE(call, (QList<VeskArg> {VeskArg("x"), VeskArg("seen")}));
    QVERIFY(empty.isEmpty());
}

void TestValues::actionBoundDataStaysWithTheAction()
{
    VeskPlugin plugin;
    VeskPluginAction action(&plugin, &VeskPlugin::record, {VeskArg(7)});
    // The copy is taken before the call. It keeps the single bound item, while the action's own
    // bound data grows to two.
    const VeskPluginAction copy = action;
    action();
    QCOMPARE(action.getActionData().size(), 2);
    QCOMPARE(copy.getActionData(), QList<VeskArg> {VeskArg(7)});
}

void TestValues::actionEquality()
{
    VeskPlugin plugin;
    VeskPlugin another;
    // Equality covers the receiver, the member and the bound data, including each argument's type,
    // so 7 and 7u differ.
    const VeskPluginAction action(&plugin, &VeskPlugin::record, {VeskArg(7)});
    QVERIFY(action == VeskPluginAction(&plugin, &VeskPlugin::record, {VeskArg(7)}));
    QVERIFY(action != VeskPluginAction(&plugin, &VeskPlugin::record, {VeskArg(8)}));
    QVERIFY(action != VeskPluginAction(&plugin, &VeskPlugin::record, {VeskArg(7u)}));
    QVERIFY(action != VeskPluginAction(&plugin, &VeskPlugin::record));
    QVERIFY(action != VeskPluginAction(&plugin, &VeskPlugin::other, {VeskArg(7)}));
    QVERIFY(action != VeskPluginAction(&another, &VeskPlugin::record, {VeskArg(7)}));
    QVERIFY(VeskPluginAction() == VeskPluginAction());
}

void TestValues::services()
{
    VeskPlugin plugin;
    const VeskPluginAction action(&plugin, &VeskPlugin::record);
    const VeskService service("picsend", "Send picture", "pic.png", "VeskNet", action);
    QCOMPARE(service.getService(), QString("picsend"));
    QCOMPARE(service.getDisplay(), QString("Send picture"));
    QCOMPARE(service.getIcon(), QString("pic.png"));
    QCOMPARE(service.getProtocol(), QString("VeskNet"));
    QCOMPARE(service.getAction(), action);
    QVERIFY(service.isValid());
    QVERIFY(!VeskService().isValid());
    // A service without a name is invalid, even when it has a valid action.
    QVERIFY(!VeskService(QString(), "d", "i", "p", action).isValid());
    QVERIFY(!VeskService().getAction().isValid());

    // Service equality looks only at the name and the protocol. The display, icon and action may
    // differ.
    QVERIFY(service == VeskService("picsend", "Bild senden", "x.png", "VeskNet", VeskPluginAction()));
    QVERIFY(service != VeskService("picsend", "Send picture", "pic.png", "XMPP", action));
    QVERIFY(service != VeskService("voip", "Send picture", "pic.png", "VeskNet", action));
}

void TestValues::textFormat()
{
    VeskTextFormat format;
    QCOMPARE(format.color, QString("#000000"));
    QCOMPARE(format.family, QString());
    QCOMPARE(format.style, 0);

    format.start = 0;
    format.length = 5;
    format.size = 10;
    format.family = "Sans";
    // A copy compares equal, and changing only its style or only its colour makes it differ.
    VeskTextFormat bold = format;
    QVERIFY(bold == format);
    bold.style = 1;
    QVERIFY(bold != format);
    VeskTextFormat red = format;
    red.color = "#ff0000";
    QVERIFY(red != format);
}

VESK_TEST_MAIN(TestValues)
#include "tst_values.moc"
