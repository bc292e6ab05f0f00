/*
 * Checks the protocol base through VeskTestProtocol: its settings forms and setProtocolPref calls,
 * its presence, subscription and resource type tables, its services, the debug printer,
 * registration with the plug-in manager and each signal emitter. A protocol that has entered the
 * bus table and is passed to protocolRegister is stored under its lower-cased name and gets its
 * bus signals (38 for a plain protocol, 40 for an XML one). Registration also restores stored
 * settings, takes matching services from loaded plug-ins and then announces the protocol on the
 * core's protocol_loaded. protocolUnregister drops the protocol from the table, writes its
 * settings back and announces protocol_unloaded, while its signals remain. Receivers are
 * VeskBusRecorder objects, and cleanup deletes the singletons so every test starts from new
 * managers.
 */
#include "vesktest.h"

#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprotocol_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestprotocol.h"
#include "veskxmlnode.h"

#include <functional>

namespace {
// The name under which the manager's core plug-in owns its signals; listeners connect to it for
// protocol_loaded and protocol_unloaded.
const QString coreId = QStringLiteral("__VeskPluginCore");

// Fetched anew on each call, so after cleanup has deleted the manager the next call builds a new
// one.
VeskPluginManagerPrivate *manager()
{
    return VeskPluginManager::getInstance()->d;
}

// Lists signal names in table order; true gives the XML table and false the plain one, and the
// registered lists are compared with these.
QStringList signalNames(bool xml)
{
    QStringList names;
    for (const auto &busSignal : vesk_constRange(VeskProtocolPrivate::busSignals(xml)))
        names.append(busSignal.first);
    return names;
}

// Reduces an emission's arguments to their types so they can be compared with the signal's
// declared types.
QList<VeskArg::Type> typesOf(const QList<VeskArg> &args)
{
    QList<VeskArg::Type> types;
    for (const VeskArg &arg : args)
        types.append(arg.getType());
    return types;
}

// Stands in for an account connection where an emitter only carries the pointer.
VeskAccountConnection *fakeAccount()
{
    // A static gives one fixed, non-null address for the whole run, so emitters that skip a null
    // account still emit.
    static int anchor;
    return reinterpret_cast<VeskAccountConnection *>(&anchor);
}

// A plug-in that offers services, as a loaded plug-in would.
class ServiceProvider : public VeskBusRecorder
{
public:
    using VeskBusRecorder::VeskBusRecorder;
    // The manager reads this list when a protocol registers and hands over the services whose
    // protocol name matches.
    QList<VeskService> getProvidedServices() const override { return services; }
    QList<VeskService> services;
};

VeskService service(const QString &id, const QString &protocol)
{
    // The display is the id plus " display", so the service pictures shows as pictures display.
    return VeskService(id, id + QStringLiteral(" display"), QString(), protocol, VeskPluginAction());
}

void makeFile(const QString &path)
{
    // Parent directories are created first, and the file is left empty. On failure, QVERIFY inside
    // this helper returns only from the helper, not from the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}
} // namespace

// The protocol base: its forms, presence vocabulary, services, signals and registration.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void newProtocolDefaults();
    void setProtocolPrefMatchesLowerCaseIds();
    void setProtocolPrefsByKind();
    void debugPrinter();

    void requiredPresenceTypes();
    void extraPresenceTypesAreStoredInLowerCase();
    void standardTypeAddedTwice();
    void allPresencesByPriority();
    void servicesById();
    void subscriptionAndResourceTypes();
    void resourceTypesCappedAt1024();
    void typesOutliveTheProtocol();
    void themeOverridesPresenceIcons();

    void plainProtocolOwns38Signals();
    void xmlProtocolOwns40SignalsAndReceivesItsNodesLast();
    void registrationAnnouncesNameWithItsCase();
    void sameNameInOtherCaseIsIgnored();
    void servicesOnOfferAreHandedOver();
    void storedSettingsRestoredAndWrittenBack();
    void unregisterAnnouncesIdAndName();
    void protocolOutsideTheTableRegistersNoSignals();

    void everyEmitterMatchesItsSignal();
    void imageMessages();
    void searchResultsAreConcatenated();
    void emittersWithoutTheirSignalEmitNothing();
};

void TestProtocol::cleanup()
{
    // Each of these singletons is rebuilt on first use by the next test.
    delete VeskAccountManagerPrivate::amInstance;
    delete VeskPluginManager::instance;
    // Registration made the settings manager over the run's data root; a test with a
    // profile fixture of its own needs a fresh one.
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
}

void TestProtocol::newProtocolDefaults()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    QCOMPARE(protocol.getType(), VeskPlugin::Protocol);
    QVERIFY(!protocol.isXmlProtocol());
    QCOMPARE(protocol.getSettingsTags(), QStringList {"Accounts"});
    QCOMPARE(protocol.validIdMask(), QStringLiteral("[#|A-Z|a-z|0-9|_|\\-|.|@]+"));
    // Full and short ids are the id unchanged: a@b stays a@b both ways.
    QCOMPARE(protocol.toFullId("a@b"), QStringLiteral("a@b"));
    QCOMPARE(protocol.toShortId("a@b"), QStringLiteral("a@b"));
    QCOMPARE(protocol.protocolFeatures(), 0);
    QVERIFY(protocol.getAllPresences().isEmpty());
    // Without presence types the Available and Unavailable pair is missing, so the required check
    // fails.
    QVERIFY(!protocol.hasRequiredPresenceTypes());
    QVERIFY(protocol.getProtocolSettings().isEmpty());
    QVERIFY(protocol.getAccountSettings().isEmpty());
    QVERIFY(protocol.getPubdirAccountFields().isEmpty());
    QVERIFY(protocol.getPubdirBaseSearchFields().isEmpty());
    QVERIFY(protocol.getPubdirAdvancedSearchFields().isEmpty());
    QVERIFY(protocol.getPubdirResultColumns().isEmpty());
    QVERIFY(protocol.getServices().isEmpty());

    // Twelve contact detail fields in a fixed order; the id list pins that order.
    const QList<VeskField> details = protocol.getBuddyExtraInfo();
    QStringList ids;
    for (const VeskField &field : details)
        ids.append(field.getId());
    QCOMPARE(ids,
             QStringList({"first", "surname", "phone", "street", "streetno", "city", "postalcode", "country", "email",
                          "www", "notes", "birthday"}));
    // The first ten are single-line fields of at most 32767 characters that start empty. Indices 3
    // to 7, street to country, form the Address group, and the others have no group.
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(details.at(i).getType(), VeskField::LineEdit);
        QCOMPARE(details.at(i).getMaxTextLength(), 32767);
        QVERIFY(details.at(i).getText().isEmpty());
        QCOMPARE(details.at(i).getGroup(), (i >= 3 && i <= 7) ? QStringLiteral("Address") : QString());
    }
    // The phone field accepts only spaces, plus signs and digits.
    QCOMPARE(details.at(2).getValidator(), QStringLiteral("[ +0123456789]*"));
    QCOMPARE(details.at(0).getLabel(), QStringLiteral("Name"));
    QCOMPARE(details.at(11).getLabel(), QStringLiteral("Birthdate"));
    // Notes is the one multi-line field and birthday the one date field, whose date stays null
    // until set.
    QCOMPARE(details.at(10).getType(), VeskField::TextEdit);
    QCOMPARE(details.at(11).getType(), VeskField::Date);
    QVERIFY(details.at(11).getDate().isNull());

    // Account settings are a separate list; adding one leaves the twelve detail fields as they
    // were.
    protocol.addAccountSettingsField(VeskField::lineEdit("Server", "server", "example.org"));
    QCOMPARE(protocol.getAccountSettings().size(), 1);
    QCOMPARE(protocol.getBuddyExtraInfo().size(), 12);
}

void TestProtocol::setProtocolPrefMatchesLowerCaseIds()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    // Two ids that differ only in case, Host and host, show which one a lower-cased lookup
    // matches.
    protocol.addProtocolSettingsField(VeskField::lineEdit("", "Host", "written as given"));
    protocol.addProtocolSettingsField(VeskField::lineEdit("", "host", "old"));
    protocol.addProtocolSettingsField(VeskField::checkBox("", "tls", false));

    // The given id is lower-cased to host and compared with field ids as written, so only the
    // second field changes and Host keeps its text.
    QVERIFY(protocol.setProtocolPref(QStringLiteral("HOST"), VeskArg("new")));
    QCOMPARE(protocol.getProtocolSettings().at(0).getText(), QStringLiteral("written as given"));
    QCOMPARE(protocol.getProtocolSettings().at(1).getText(), QStringLiteral("new"));
    // An unchanged value still counts as a match.
    QVERIFY(protocol.setProtocolPref(QStringLiteral("host"), VeskArg("new")));
    // An id with no field returns false.
    QVERIFY(!protocol.setProtocolPref(QStringLiteral("port"), VeskArg(5222)));

    // A value of another kind is refused without throwing and without a change.
    QVERIFY(!protocol.setProtocolPref(QStringLiteral("tls"), VeskArg("yes")));
    QVERIFY(!protocol.getProtocolSettings().at(2).isChecked());
    // A boolean matches a check box and sets it.
    QVERIFY(protocol.setProtocolPref(QStringLiteral("tls"), VeskArg(true)));
    QVERIFY(protocol.getProtocolSettings().at(2).isChecked());
}

void TestProtocol::setProtocolPrefsByKind()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    protocol.addProtocolSettingsField(VeskField::comboBox("", "mode", {"a", "b"}, {}, "a"));
    protocol.addProtocolSettingsField(VeskField::checkBox("", "check", false));
    protocol.addProtocolSettingsField(VeskField::radioButton("", "radio", false));
    protocol.addProtocolSettingsField(VeskField::lineEdit("", "line", ""));
    protocol.addProtocolSettingsField(VeskField::textEdit("", "text", ""));
    protocol.addProtocolSettingsField(VeskField::spinBox("", "spin", 100, 0, 1));
    protocol.addProtocolSettingsField(VeskField::doubleSpinBox("", "double", 10.0, 0.0, 1.0));
    protocol.addProtocolSettingsField(VeskField::passwordEdit("", "secret", "kept"));
    protocol.addProtocolSettingsField(VeskField::fileEdit("", "file", "/kept"));

    // Each given field is matched by id and kind and takes the given value.
    protocol.setProtocolPrefs(
        {VeskField::comboBox("", "mode", {"a", "b"}, {}, "b"), VeskField::checkBox("", "check", true),
         VeskField::radioButton("", "radio", true), VeskField::lineEdit("", "line", "l"),
         VeskField::textEdit("", "text", "t"), VeskField::spinBox("", "spin", 100, 0, 42),
         VeskField::doubleSpinBox("", "double", 10.0, 0.0, 2.5), VeskField::passwordEdit("", "secret", "changed"),
         VeskField::fileEdit("", "file", "/changed"),
         // Another kind under an existing id changes nothing.
         VeskField::lineEdit("", "check", "x")});
    const QList<VeskField> fields = protocol.getProtocolSettings();
    QCOMPARE(fields.at(0).getSelectedId(), QStringLiteral("b"));
    QVERIFY(fields.at(1).isChecked());
    QVERIFY(fields.at(2).isChecked());
    QCOMPARE(fields.at(3).getText(), QStringLiteral("l"));
    QCOMPARE(fields.at(4).getText(), QStringLiteral("t"));
    QCOMPARE(fields.at(5).getIntValue(), 42);
    QCOMPARE(fields.at(6).getDoubleValue(), 2.5);
    // Password and file fields keep their values: the test expects setProtocolPrefs to leave them
    // unchanged while the other kinds take the new values.
    QCOMPARE(fields.at(7).getText(), QStringLiteral("kept"));
    QCOMPARE(fields.at(8).getText(), QStringLiteral("/kept"));
}

void TestProtocol::debugPrinter()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    // The pointer as printed by %p, which the expected text embeds.
    const QString address = QString::asprintf("%p", static_cast<const void *>(&protocol));
    QString text;
    QDebug(&text) << static_cast<const VeskProtocol *>(&protocol);
    // The block puts the address, name, the test protocol's second string and the version each on
    // a tab-indented line between the type name and the closing bracket.
    QCOMPARE(text, QStringLiteral("VeskProtocol (\n\t%1\n\t\"Test\"\n\t\"tests\"\n\t1.0.0\n) ").arg(address));
    QString plain;
    QDebug(&plain) << static_cast<const VeskPlugin *>(&protocol);
    // Printing the same object as a plug-in gives the identical block with only the heading
    // changed.
    QCOMPARE(plain, QString(text).replace(QStringLiteral("VeskProtocol"), QStringLiteral("VeskPlugin")));
}

void TestProtocol::requiredPresenceTypes()
{
    VeskTestProtocol both(QStringLiteral("Both"));
    // Available alone is not enough; the required pair is Available and Unavailable.
    both.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    QVERIFY(!both.hasRequiredPresenceTypes());
    both.addPresenceType(QStringLiteral("unavail.png"), VeskPresence::Unavailable);
    QVERIFY(both.hasRequiredPresenceTypes());
    QVERIFY(both.hasRequiredPresenceType(VeskPresence::Available));
    QVERIFY(!both.hasRequiredPresenceType(VeskPresence::Away));
    // The string form looks up the stored ids, which are lower case, so available matches and
    // Available does not.
    QVERIFY(both.hasRequiredPresenceType(QStringLiteral("available")));
    QVERIFY(!both.hasRequiredPresenceType(QStringLiteral("Available")));

    VeskTestProtocol noUnavailable(QStringLiteral("Other"));
    noUnavailable.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    noUnavailable.addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
    QVERIFY(!noUnavailable.hasRequiredPresenceTypes());

    // Flags without a standard type register nothing.
    noUnavailable.addPresenceType(QStringLiteral("x.png"), VeskPresence::Extra);
    noUnavailable.addPresenceType(QStringLiteral("x.png"), VeskPresence::NoFlag);
    // Only the Available and Away types were stored.
    QCOMPARE(noUnavailable.getAllPresences().size(), 2);
}

void TestProtocol::extraPresenceTypesAreStoredInLowerCase()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    // The id CHATTY is stored as chatty, with priority 8 and the Extra flag.
    protocol.addPresenceType(QStringLiteral("Free for chat"), QStringLiteral("CHATTY"), QStringLiteral("chatty.png"),
                             8);
    // Chatty lower-cases to the same id, so this type is refused and the first one keeps its
    // display and icon.
    protocol.addPresenceType(QStringLiteral("Other display"), QStringLiteral("Chatty"), QStringLiteral("x.png"), 3);
    protocol.addPresenceType(QStringLiteral("Away"), VeskPresence::Away);

    // Lookup by id does not lower-case its argument: CHATTY misses and chatty hits.
    QVERIFY(!protocol.createPresenceWithId(QStringLiteral("CHATTY"), QString()).isValid());
    const VeskPresence chatty = protocol.createPresenceWithId(QStringLiteral("chatty"), QStringLiteral("hi"));
    QVERIFY(chatty.isValid());
    QCOMPARE(chatty.getId(), QStringLiteral("chatty"));
    QCOMPARE(chatty.getDisplay(), QStringLiteral("Free for chat"));
    QCOMPARE(chatty.getIcon(), QStringLiteral("chatty.png"));
    QCOMPARE(chatty.getPriority(), 8u);
    QCOMPARE(chatty.getFlag(), VeskPresence::Extra);
    QCOMPARE(chatty.getDescription(), QStringLiteral("hi"));
    // chatty and Away; the refused duplicate is not in the list.
    QCOMPARE(protocol.getAllPresences().size(), 2);

    // Extra types are not found by flag.
    QVERIFY(!protocol.createPresenceWithFlag(VeskPresence::Extra, QString()).isValid());
    // Available was never added, so its flag finds nothing.
    QVERIFY(!protocol.createPresenceWithFlag(VeskPresence::Available, QString()).isValid());
    const VeskPresence away = protocol.createPresenceWithFlag(VeskPresence::Away, QStringLiteral("out"));
    QCOMPARE(away.getId(), QStringLiteral("away"));
    QCOMPARE(away.getDescription(), QStringLiteral("out"));

    // checkPresence accepts only presences made from this protocol's own types. A default presence
    // fails, and so does chatty on another protocol that registers the same id with the same data.
    QVERIFY(protocol.checkPresence(chatty));
    QVERIFY(!protocol.checkPresence(VeskPresence()));
    VeskTestProtocol other(QStringLiteral("Other"));
    other.addPresenceType(QStringLiteral("Free for chat"), QStringLiteral("chatty"), QStringLiteral("chatty.png"), 8);
    QVERIFY(!other.checkPresence(chatty));
}

void TestProtocol::standardTypeAddedTwice()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    protocol.addPresenceType(QStringLiteral("first.png"), VeskPresence::Away);
    // Made while only the first Away type exists.
    const VeskPresence first = protocol.createPresenceWithFlag(VeskPresence::Away, QString());
    protocol.addPresenceType(QStringLiteral("second.png"), VeskPresence::Away);

    // Unlike an extra id, a repeated standard type is added again, so the list holds two Away
    // entries.
    QCOMPARE(protocol.getAllPresences().size(), 2);
    // The flag finds the first in list order, the id the one the table points at.
    QCOMPARE(protocol.createPresenceWithFlag(VeskPresence::Away, QString()).getIcon(), QStringLiteral("first.png"));
    QCOMPARE(protocol.createPresenceWithId(QStringLiteral("away"), QString()).getIcon(), QStringLiteral("second.png"));
    // The id table now points at the second entry, so a presence made from the first no longer
    // checks.
    QVERIFY(!protocol.checkPresence(first));
    QVERIFY(protocol.checkPresence(protocol.createPresenceWithId(QStringLiteral("away"), QString())));
}

void TestProtocol::allPresencesByPriority()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    protocol.addPresenceType(QStringLiteral("unavail.png"), VeskPresence::Unavailable);
    protocol.addPresenceType(QStringLiteral("away.png"), VeskPresence::Away);
    protocol.addPresenceType(QStringLiteral("Chatty"), QStringLiteral("chatty"), QStringLiteral("chatty.png"), 7);
    protocol.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    protocol.addPresenceType(QStringLiteral("Busy"), QStringLiteral("busy"), QStringLiteral("busy.png"), 5);

    QStringList order;
    // getAllPresences gives presences with no description, sorted by priority.
    for (const VeskPresence &presence : vesk_constRange(protocol.getAllPresences())) {
        order.append(presence.getId());
        QVERIFY(presence.getDescription().isEmpty());
    }
    // Equal priorities keep the order their types were added in.
    QCOMPARE(order, QStringList({"available", "chatty", "away", "busy", "unavailable"}));
    // A standard type added with only an icon takes its display from its flag, so Available reads
    // Available.
    QCOMPARE(protocol.createPresenceWithFlag(VeskPresence::Available, QString()).getDisplay(),
             QStringLiteral("Available"));
    // Unavailable carries priority 0, which puts it last in the sorted list.
    QCOMPARE(protocol.createPresenceWithFlag(VeskPresence::Unavailable, QString()).getPriority(), 0u);
}

void TestProtocol::servicesById()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    // An unknown id gives an invalid service, and hasService returns false.
    QVERIFY(!protocol.getService(QStringLiteral("voip")).isValid());
    QVERIFY(!protocol.hasService(QStringLiteral("voip")));
    QVERIFY(protocol.getServices().isEmpty());

    protocol.addService(service(QStringLiteral("voip"), QStringLiteral("Test")));
    VeskService replacement(QStringLiteral("voip"), QStringLiteral("Call"), QString(), QStringLiteral("Test"),
                            VeskPluginAction());
    // A service whose id is already present replaces the stored one, so voip now shows Call, and
    // with sms the count is 2.
    protocol.addService(replacement);
    protocol.addService(service(QStringLiteral("sms"), QStringLiteral("Test")));
    QCOMPARE(protocol.getServices().size(), 2);
    QCOMPARE(protocol.getService(QStringLiteral("voip")).getDisplay(), QStringLiteral("Call"));

    // Removal goes by id: the service passed in shows voip display while the stored one shows
    // Call, yet voip still goes.
    protocol.removeService(service(QStringLiteral("voip"), QStringLiteral("Test")));
    QVERIFY(!protocol.hasService(QStringLiteral("voip")));
    QVERIFY(protocol.hasService(QStringLiteral("sms")));
}

void TestProtocol::subscriptionAndResourceTypes()
{
    VeskTestProtocol protocol(QStringLiteral("Test"));
    protocol.addSubscriptionType(QStringLiteral("Both"), QStringLiteral("both"), 3, QStringLiteral("both.png"));
    // A repeated subscription id is ignored, so both keeps the display Both, priority 3 and
    // both.png.
    protocol.addSubscriptionType(QStringLiteral("Again"), QStringLiteral("both"), 1, QString());
    const VeskSubscriptionType both = protocol.getSubscriptionWithId(QStringLiteral("both"));
    QCOMPARE(both.getDisplay(), QStringLiteral("Both"));
    QCOMPARE(both.getPriority(), 3u);
    QCOMPARE(both.getIcon(), QStringLiteral("both.png"));
    // Subscription ids are case-sensitive: Both finds nothing.
    QVERIFY(!protocol.getSubscriptionWithId(QStringLiteral("Both")).isValid());

    protocol.addResourceType(QStringLiteral("Mobile"), QStringLiteral("mobile.png"));
    // A repeated resource name is ignored, so Mobile keeps mobile.png; resource names are
    // case-sensitive too.
    protocol.addResourceType(QStringLiteral("Mobile"), QStringLiteral("other.png"));
    QVERIFY(protocol.resourceTypeExists(QStringLiteral("Mobile")));
    QVERIFY(!protocol.resourceTypeExists(QStringLiteral("mobile")));

    protocol.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    const VeskPresence available = protocol.createPresenceWithFlag(VeskPresence::Available, QString());
    // The resource takes the type's name and icon and the presence passed in.
    const VeskBuddyResource resource = protocol.createResourceWithId(QStringLiteral("Mobile"), available);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.getName(), QStringLiteral("Mobile"));
    QCOMPARE(resource.getIcon(), QStringLiteral("mobile.png"));
    QCOMPARE(resource.getPresence(), available);
    // A name with no type gives an invalid resource.
    QVERIFY(!protocol.createResourceWithId(QStringLiteral("Desk"), available).isValid());
}

// Contacts name their resources freely and types are kept for good: a contact cycling
// 10,000 names leaves 1024 types; further names share one type, earlier ones keep theirs.
void TestProtocol::resourceTypesCappedAt1024()
{
    // The cap is a constant of the private class, and the counts below depend on its being 1024.
    QCOMPARE(VeskProtocolPrivate::maxResourceTypes, 1024);
    VeskTestProtocol protocol(QStringLiteral("Test"));
    protocol.addPresenceType(QStringLiteral("avail.png"), VeskPresence::Available);
    const VeskPresence available = protocol.createPresenceWithFlag(VeskPresence::Available, QString());
    int ownTypes = 0;
    QList<VeskBuddyResource> shared;
    for (int i = 0; i < 10000; ++i) {
        const QString name = QStringLiteral("r%1").arg(i);
        // Each new name is added only when it is absent, as a client meeting an unknown resource
        // would do.
        if (!protocol.resourceTypeExists(name))
            protocol.addResourceType(name, QString());
        const VeskBuddyResource resource = protocol.createResourceWithId(name, available);
        QVERIFY(resource.isValid());
        // A resource that comes back under its own name got its own type; once the cap is reached,
        // it comes back under the shared type instead.
        if (resource.getName() == name)
            ++ownTypes;
        else
            shared << resource;
    }
    QCOMPARE(ownTypes, 1024);
    // 10000 names minus 1024 own types leaves 8976 shared resources.
    QCOMPARE(shared.size(), 10000 - 1024);
    // Every shared resource carries the same type, named other, so the first and last compare
    // equal.
    QCOMPARE(shared.first().getName(), QStringLiteral("other"));
    QVERIFY(shared.first() == shared.last());
    // Past the cap addResourceType stores nothing, so the last name was never added.
    QVERIFY(!protocol.resourceTypeExists(QStringLiteral("r9999")));
    // The types live resources use stay.
    QCOMPARE(protocol.createResourceWithId(QStringLiteral("r0"), available).getName(), QStringLiteral("r0"));
    QCOMPARE(protocol.createResourceWithId(QStringLiteral("r1023"), available).getName(), QStringLiteral("r1023"));
    // An empty name gives an invalid resource rather than the shared type.
    QVERIFY(!protocol.createResourceWithId(QString(), available).isValid());
}

void TestProtocol::typesOutliveTheProtocol()
{
    VeskPresence presence;
    VeskBuddyResource resource;
    {
        // The protocol is destroyed at the end of this block, before the values are read.
        auto protocol = std::make_unique<VeskTestProtocol>(QStringLiteral("Gone"));
        protocol->addPresenceType(QStringLiteral("Chatty"), QStringLiteral("chatty"), QStringLiteral("c.png"), 7);
        protocol->addResourceType(QStringLiteral("Desk"), QStringLiteral("desk.png"));
        presence = protocol->createPresenceWithId(QStringLiteral("chatty"), QStringLiteral("d"));
        resource = protocol->createResourceWithId(QStringLiteral("Desk"), presence);
    }
    // Values held elsewhere still read their types after the protocol is gone.
    QCOMPARE(presence.getDisplay(), QStringLiteral("Chatty"));
    QCOMPARE(resource.getName(), QStringLiteral("Desk"));
    QCOMPARE(resource.getIcon(), QStringLiteral("desk.png"));
    QCOMPARE(resource.getPresence().getIcon(), QStringLiteral("c.png"));
}

void TestProtocol::themeOverridesPresenceIcons()
{
    VeskProfileFixture fixture;
    // Two theme roots: one holds an icon prefixed with the lower-cased protocol name, and the
    // other holds only the plain name.
    const QString overriding = fixture.root().subdir(QStringLiteral("overriding"));
    const QString plain = fixture.root().subdir(QStringLiteral("plain"));
    makeFile(overriding + QStringLiteral("/icons/xmpp_away.png"));
    makeFile(plain + QStringLiteral("/icons/away.png"));
    // The roster theme directory is set here with a trailing slash and later without one, and the
    // lookup finds the file both ways.
    VeskSettingsManager::getInstance()->d->themeDirs.insert(QStringLiteral("roster"), overriding + QLatin1Char('/'));

    VeskTestProtocol protocol(QStringLiteral("XMPP"));
    // For protocol XMPP and icon away.png, the lookup looks for xmpp_away.png in the roster
    // theme's icons directory and returns that name because the file exists.
    QCOMPARE(protocol.getProtocolPresenceIcon(QStringLiteral("away.png")), QStringLiteral("xmpp_away.png"));
    // No xmpp_avail.png exists, so the plain name comes back.
    QCOMPARE(protocol.getProtocolPresenceIcon(QStringLiteral("avail.png")), QStringLiteral("avail.png"));

    protocol.addPresenceType(protocol.getProtocolPresenceIcon(QStringLiteral("away.png")), VeskPresence::Away);
    protocol.addPresenceType(protocol.getProtocolPresenceIcon(QStringLiteral("avail.png")), VeskPresence::Available);
    const auto icons = [&protocol] {
        QStringList names;
        for (const VeskPresence &presence : vesk_constRange(protocol.getAllPresences()))
            names.append(presence.getIcon());
        return names;
    };
    // Available sorts first by priority and Away second.
    QCOMPARE(icons(), QStringList({"avail.png", "xmpp_away.png"}));

    // A theme without the override shows the plain icon again, and back.
    VeskSettingsManager::getInstance()->d->themeDirs.insert(QStringLiteral("roster"), plain);
    // After a theme change, the stored types' icons are recomputed: xmpp_away.png becomes
    // away.png, and then turns back.
    protocol.updateProtocolPresenceIcons();
    QCOMPARE(icons(), QStringList({"avail.png", "away.png"}));
    VeskSettingsManager::getInstance()->d->themeDirs.insert(QStringLiteral("roster"), overriding);
    protocol.updateProtocolPresenceIcons();
    QCOMPARE(icons(), QStringList({"avail.png", "xmpp_away.png"}));
}

void TestProtocol::plainProtocolOwns38Signals()
{
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    // A protocol has to be on the bus table before registration for its signals to be registered,
    // as protocolOutsideTheTableRegistersNoSignals shows.
    protocol.enterTable();
    manager()->protocolRegister(&protocol);

    const QStringList registered = protocol.getRegisteredSignals();
    // The registered list equals the plain table in its order, with spot checks at both ends and
    // at advertise_received.
    QCOMPARE(registered.size(), 38);
    QCOMPARE(registered, signalNames(false));
    QCOMPARE(registered.at(0), QStringLiteral("message_received"));
    QCOMPARE(registered.at(32), QStringLiteral("new_mail_sig"));
    QCOMPARE(registered.at(33), QStringLiteral("advertise_received"));
    QCOMPARE(registered.at(37), QStringLiteral("user_version_checked"));
    // The two XML node signals belong only to XML protocols.
    QVERIFY(!registered.contains(QStringLiteral("xml_protocol_on_node")));
    QVERIFY(!registered.contains(QStringLiteral("xml_protocol_node_sent")));
}

void TestProtocol::xmlProtocolOwns40SignalsAndReceivesItsNodesLast()
{
    // The second constructor argument makes the protocol an XML one.
    VeskTestProtocol protocol(QStringLiteral("XMPP"), true);
    QVERIFY(protocol.isXmlProtocol());
    protocol.enterTable();
    manager()->protocolRegister(&protocol);

    const QStringList registered = protocol.getRegisteredSignals();
    QCOMPARE(registered.size(), 40);
    QCOMPARE(registered, signalNames(true));
    // In the XML table the node signals take indices 33 and 34, the place where the plain table
    // has advertise_received.
    QCOMPARE(registered.at(33), QStringLiteral("xml_protocol_on_node"));
    QCOMPARE(registered.at(34), QStringLiteral("xml_protocol_node_sent"));

    // The argument type codes receivers in other plug-ins rely on, row by row.
    const QList<QList<int>> codes = {
        {21, 9, 9, 9, 9, 9},
        {21, 9, 9, 9},
        {21, 9, 3, 9},
        {21, 9, 9},
        {21},
        {21},
        {21, 9},
        {21},
        {21},
        {21},
        {21},
        {21, 9},
        {21},
        {21, 17},
        {21},
        {21},
        {21, 3, 17, 12},
        {21, 9, 3},
        {21, 9, 9, 9, 9, 11},
        {21, 9, 9, 9, 9, 27},
        {21, 9, 9},
        {21, 9, 9},
        {21, 9, 9, 3, 9},
        {21, 9, 9, 9},
        {21, 9, 9, 3},
        {21, 9, 3},
        {21, 9, 3, 24},
        {21, 9, 24},
        {21, 9, 24},
        {21, 24},
        {21, 11},
        {21, 9},
        {21, 9, 9, 9, 9},
        {21, 18},
        {21, 18},
        {21, 9, 9, 3, 3, 3},
        {21, 9},
        {21, 9, 10},
        {9, 3},
        {21, 9, 9, 3},
    };
    // Each row's types must equal its expected codes in order, and a failure names the signal.
    const QList<VeskProtocolPrivate::BusSignal> table = VeskProtocolPrivate::busSignals(true);
    QCOMPARE(table.size(), codes.size());
    for (int row = 0; row < table.size(); ++row) {
        QList<int> types;
        for (VeskArg::Type type : table.at(row).second)
            types.append(type);
        QVERIFY2(types == codes.at(row), qPrintable(table.at(row).first));
    }

    // The protocol's own connection is its only one: one emission reaches it once.
    VeskXmlNode node;
    node.setContent(QStringLiteral("<message to='a'/>"));
    // Emitted by the protocol itself with an account pointer and a node whose to attribute is a.
    protocol.signalEmit(QStringLiteral("xml_protocol_on_node"), {VeskArg(fakeAccount()), VeskArg(node)});
    // The protocol's own handler ran once and logged the call under the protocol's name.
    QCOMPARE(protocol.calls, QStringList {"onXmlNode:XMPP"});
    QCOMPARE(protocol.xmlNodes.at(0).at(1).toXmlNode().getAttribute(QStringLiteral("to")), QStringLiteral("a"));

    // Another receiver comes first and what it leaves is what the protocol gets.
    VeskBusRecorder picture(QStringLiteral("Picture"));
    picture.enterTable();
    QVERIFY(picture.connectTo(QStringLiteral("XMPP"), QStringLiteral("xml_protocol_on_node")));
    picture.reaction = [&protocol](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        // Runs before the protocol's handler, so the protocol still holds only the first node when
        // this fires.
        QVERIFY(protocol.xmlNodes.size() == 1);
        args[1] = VeskArg(VeskXmlNode());
    };
    protocol.signalEmit(QStringLiteral("xml_protocol_on_node"), {VeskArg(fakeAccount()), VeskArg(node)});
    // The other receiver saw the emission once.
    QCOMPARE(picture.log->size(), 1);
    QCOMPARE(protocol.xmlNodes.size(), 2);
    // The protocol got the null node that the other receiver left.
    QVERIFY(protocol.xmlNodes.at(1).at(1).toXmlNode().isNull());
    picture.leaveTable();
}

void TestProtocol::registrationAnnouncesNameWithItsCase()
{
    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    QVERIFY(listener.connectTo(coreId, QStringLiteral("protocol_loaded")));
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    listener.reaction = [&protocol](VeskBusRecorder *self, const QString &, QList<VeskArg> &) {
        // Announced last: the protocol is reachable and its signals accept receivers.
        QCOMPARE(VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("vesknet")),
                 static_cast<VeskProtocol *>(&protocol));
        QVERIFY(self->connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_received"), true));
    };
    // Registration fires protocol_loaded, which runs the reaction above before protocolRegister
    // returns.
    manager()->protocolRegister(&protocol);

    QCOMPARE(listener.log->size(), 1);
    const QList<VeskArg> args = listener.log->at(0).args;
    QCOMPARE(args.size(), 2);
    // protocol_loaded carries the name as written, VeskNet, and the protocol as a plug-in pointer,
    // while the table key is lower case.
    QCOMPARE(args.at(0).toString(), QStringLiteral("VeskNet"));
    QCOMPARE(args.at(1).toPlugin(), static_cast<VeskPlugin *>(&protocol));
    QCOMPARE(manager()->protocols.keys(), QStringList {"vesknet"});
    QCOMPARE(VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("VESKNET")),
             static_cast<VeskProtocol *>(&protocol));
    listener.leaveTable();
}

void TestProtocol::sameNameInOtherCaseIsIgnored()
{
    VeskTestProtocol first(QStringLiteral("VeskNet"));
    first.enterTable();
    manager()->protocolRegister(&first);

    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    QVERIFY(listener.connectTo(coreId, QStringLiteral("protocol_loaded")));
    VeskTestProtocol second(QStringLiteral("VESKNET"));
    second.enterTable();
    second.addProtocolSettingsField(VeskField::lineEdit("", "host", "h"));
    // VESKNET lower-cases to vesknet, which is taken, so the second protocol gets no signals and
    // no announcement.
    manager()->protocolRegister(&second);
    // Registering the stored protocol a second time is also silent.
    manager()->protocolRegister(&first);

    QVERIFY(listener.log->isEmpty());
    QVERIFY(second.getRegisteredSignals().isEmpty());
    QCOMPARE(first.getRegisteredSignals().size(), 38);
    QCOMPARE(manager()->protocols.value(QStringLiteral("vesknet")), static_cast<VeskProtocol *>(&first));
    listener.leaveTable();
}

void TestProtocol::servicesOnOfferAreHandedOver()
{
    ServiceProvider provider(QStringLiteral("Provider"));
    // Service protocol names are compared as written: VeskNet matches, while XMPP and the
    // lower-case vesknet do not.
    provider.services = {service(QStringLiteral("pictures"), QStringLiteral("VeskNet")),
                         service(QStringLiteral("voip"), QStringLiteral("XMPP")),
                         service(QStringLiteral("files"), QStringLiteral("vesknet"))};
    ServiceProvider second(QStringLiteral("Second"));
    second.services = {service(QStringLiteral("sms"), QStringLiteral("VeskNet"))};
    _VeskPluginData providerData;
    _VeskPluginData secondData;
    // Filling the loaded table directly makes both recorders count as loaded, so their services
    // are offered at registration.
    manager()->loadedPlugins.insert(&providerData, &provider);
    manager()->loadedPlugins.insert(&secondData, &second);

    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);

    QStringList ids;
    for (const VeskService &offered : vesk_constRange(protocol.getServices()))
        ids.append(offered.getService());
    ids.sort();
    // One service from each provider: pictures and sms.
    QCOMPARE(ids, QStringList({"pictures", "sms"}));
    QCOMPARE(protocol.getService(QStringLiteral("pictures")).getDisplay(), QStringLiteral("pictures display"));
    // Emptied before the stack objects go out of scope, so the manager keeps no pointers to them.
    manager()->loadedPlugins.clear();
}

void TestProtocol::storedSettingsRestoredAndWrittenBack()
{
    VeskProfileFixture fixture;
    VeskSettingsManagerPrivate *store = VeskSettingsManager::getInstance()->d;
    // Stored under VeskNet and read back below under vesknet; the test expects the same values
    // both times.
    store->writeProtocolSettings(
        QStringLiteral("VeskNet"),
        {VeskField::lineEdit("", "server", "stored.example.org"), VeskField::spinBox("", "port", 65535, 1, 443)});

    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.addProtocolSettingsField(VeskField::lineEdit("", "server", "default.example.org"));
    protocol.addProtocolSettingsField(VeskField::spinBox("", "port", 65535, 1, 5222));
    protocol.addProtocolSettingsField(VeskField::checkBox("", "compress", true));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);

    QList<VeskField> fields = protocol.getProtocolSettings();
    // Registration restored server and port from storage.
    QCOMPARE(fields.at(0).getText(), QStringLiteral("stored.example.org"));
    QCOMPARE(fields.at(1).getIntValue(), 443);
    // Not stored: keeps the protocol's own default.
    QVERIFY(fields.at(2).isChecked());

    QVERIFY(protocol.setProtocolPref(QStringLiteral("port"), VeskArg(8080)));
    // Unregistering writes the current settings, including port 8080, back to storage.
    manager()->protocolUnregister(&protocol);
    // Read with defaults that differ from the protocol's, 1 and false, so the values found can
    // only come from storage.
    fields = store->readProtocolSettings(
        QStringLiteral("vesknet"),
        {VeskField::spinBox("", "port", 65535, 1, 1), VeskField::checkBox("", "compress", false)});
    QCOMPARE(fields.size(), 2);
    // The test does not assume the order of the returned fields, so it checks each field by id.
    for (const VeskField &field : qAsConst(fields)) {
        if (field.getId() == QLatin1String("port"))
            QCOMPARE(field.getIntValue(), 8080);
        else
            QVERIFY(field.isChecked());
    }
}

void TestProtocol::unregisterAnnouncesIdAndName()
{
    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    QVERIFY(listener.connectTo(coreId, QStringLiteral("protocol_unloaded")));
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);
    // Set after registration, so only the unload announcement runs it, and by then the protocol
    // has to be gone from the table.
    listener.reaction = [](VeskBusRecorder *, const QString &, QList<VeskArg> &) {
        QVERIFY(!VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("VeskNet")));
    };

    // A null protocol is ignored and announces nothing.
    manager()->protocolUnregister(nullptr);
    QVERIFY(listener.log->isEmpty());
    manager()->protocolUnregister(&protocol);
    QCOMPARE(listener.log->size(), 1);
    // For this protocol both announced arguments read VeskNet.
    QCOMPARE(listener.log->at(0).args.at(0).toString(), QStringLiteral("VeskNet"));
    QCOMPARE(listener.log->at(0).args.at(1).toString(), QStringLiteral("VeskNet"));
    // The table is empty afterwards.
    QVERIFY(manager()->protocols.isEmpty());
    // Its signals stay until the plug-in is stopped.
    QCOMPARE(protocol.getRegisteredSignals().size(), 38);
    QVERIFY(listener.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_received")));

    // Registered again later, it is announced again.
    manager()->protocolRegister(&protocol);
    QCOMPARE(VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("vesknet")),
             static_cast<VeskProtocol *>(&protocol));
    listener.leaveTable();
}

void TestProtocol::protocolOutsideTheTableRegistersNoSignals()
{
    VeskBusRecorder listener(QStringLiteral("Listener"));
    listener.enterTable();
    QVERIFY(listener.connectTo(coreId, QStringLiteral("protocol_loaded")));
    VeskTestProtocol protocol(QStringLiteral("Outside"), true);
    // This protocol never entered the bus table, so registration stores and announces it but
    // registers none of its signals.
    manager()->protocolRegister(&protocol);

    QVERIFY(protocol.getRegisteredSignals().isEmpty());
    // With no registered signals, connecting to one of them fails.
    QVERIFY(!listener.connectTo(QStringLiteral("Outside"), QStringLiteral("message_received")));
    QCOMPARE(listener.log->size(), 1);
    QCOMPARE(manager()->protocols.value(QStringLiteral("outside")), static_cast<VeskProtocol *>(&protocol));
    listener.leaveTable();
}

void TestProtocol::everyEmitterMatchesItsSignal()
{
    VeskTestProtocol protocol(QStringLiteral("XMPP"), true);
    protocol.enterTable();
    manager()->protocolRegister(&protocol);
    VeskBusRecorder receiver(QStringLiteral("Receiver"));
    receiver.enterTable();

    // Several emitters change the connection's state, so it must be a real one.
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("me"), QStringLiteral("me@example.org"), QString(), false, &protocol, VeskPresence(), {});
    QVERIFY(account);
    // Shared values for the emitters that take a field or a list.
    const VeskField field = VeskField::lineEdit("", "id", "1");
    const QList<VeskArg> list {VeskArg("room")};
    // Each signal name is paired with a call that should emit it; account_avatar_set appears twice
    // because accountAvatarSet and setAccountAvatar both emit it.
    const QList<QPair<QString, std::function<void()>>> emitters = {
        {"message_received", [&] { protocol.messageReceived(account, "a", "text", "01012020101010", "r", "s"); }},
        {"message_sent", [&] { protocol.messageSent(account, "a", "text", "r"); }},
        {"typing_notify", [&] { protocol.typingNotifyReceived(account, "a", VeskProtocol::TypingPaused, "r"); }},
        {"alert_received", [&] { protocol.alertReceived(account, "a", "r"); }},
        {"account_logged_in", [&] { protocol.accountLoggedIn(account); }},
        {"account_resource_changed", [&] { protocol.accountResourceChanged(account, "home"); }},
        {"account_authorization_error", [&] { protocol.accountAuthorizationError(account); }},
        {"account_presence_changed", [&] { protocol.accountPresenceChanged(account); }},
        {"account_avatar_set", [&] { protocol.accountAvatarSet(account, "/a.png"); }},
        {"account_avatar_set", [&] { protocol.setAccountAvatar(account, "/a.png"); }},
        {"account_avatar_received", [&] { protocol.accountAvatarReceived(account, "/a.png"); }},
        {"account_avatar_set_error", [&] { protocol.accountAvatarSetError(account, "too big"); }},
        {"account_avatar_removed", [&] { protocol.accountAvatarRemoved(account); }},
        {"pubdir_account_data_received", [&] { protocol.accountPubdirInfoReceived(account, {field}); }},
        {"pubdir_account_data_removed", [&] { protocol.accountPubdirInfoRemoved(account); }},
        {"pubdir_account_data_edited", [&] { protocol.accountPubdirInfoEdited(account); }},
        {"pubdir_search_result_received",
         [&] { protocol.pubdirSearchResultReceived(account, 20, {VeskArg(QList<VeskField> {field})}, true); }},
        {"last_activity_received", [&] { protocol.lastActivityReceived(account, "a", 60); }},
        {"conference_started",
         [&] {
             protocol.conferenceStarted(account, "c", "me", "room", "x", {"a", "b"});
         }},
        {"conference_message_received",
         [&] { protocol.conferenceMessageReceived(account, "c", "system", "t", "01012020101010", {}); }},
        {"conference_message_sent", [&] { protocol.conferenceMessageSent(account, "c", "t"); }},
        {"conference_topic_changed", [&] { protocol.conferenceTopicChanged(account, "c", "topic"); }},
        {"conference_buddy_joined",
         [&] { protocol.conferenceBuddyJoined(account, "c", "a", VeskConferenceUserStatus::Admin, "x"); }},
        {"conference_buddy_left", [&] { protocol.conferenceBuddyLeft(account, "c", "a", "x"); }},
        {"conference_buddy_changed",
         [&] { protocol.conferenceBuddyChanged(account, "c", "a", VeskConferenceUserStatus::Owner); }},
        {"conference_privileges_changed", [&] { protocol.conferencePrivilegesChanged(account, "c", 0x3fe); }},
        {"conference_received_user_list",
         [&] { protocol.conferenceListedUsers(account, "c", VeskConferenceUserStatus::Banned, list); }},
        {"conference_received_rooms", [&] { protocol.conferenceReceivedRooms(account, "t", list); }},
        {"conference_received_groups", [&] { protocol.conferenceReceivedGroups(account, "", list); }},
        {"conference_received_my_rooms", [&] { protocol.conferenceReceivedMyRooms(account, list); }},
        {"conference_received_my_nicks", [&] { protocol.conferenceReceivedMyNicks(account, {"me"}); }},
        {"conference_invited", [&] { protocol.conferenceInvited(account, "c"); }},
        {"new_mail_sig", [&] { protocol.emailReceived(account, "from", "subject", "text", "https://mail"); }},
        {"xml_protocol_node_sent", [&] { protocol.xmlNodeSent(account, VeskXmlNode()); }},
        {"open_mail_sig", [&] { protocol.emailOpened(account, "t", QByteArray("data")); }},
    };
    // Declared argument types by signal name, taken from the XML table.
    QHash<QString, QList<VeskArg::Type>> declared;
    for (const auto &busSignal : vesk_constRange(VeskProtocolPrivate::busSignals(true)))
        declared.insert(busSignal.first, busSignal.second);

    for (const auto &emitter : emitters) {
        // Each emitter gets its own connect, emit and disconnect, so each emission is logged by
        // exactly one connection and nothing carries into the next round.
        receiver.log->clear();
        QVERIFY(receiver.connectTo(QStringLiteral("XMPP"), emitter.first));
        emitter.second();
        receiver.disconnectFrom(QStringLiteral("XMPP"), emitter.first);
        QVERIFY2(receiver.log->size() == 1, qPrintable(emitter.first));
        QCOMPARE(receiver.log->at(0).ownerId, QStringLiteral("XMPP"));
        const QList<VeskArg> &args = receiver.log->at(0).args;
        // The emitted argument types must match the table entry for that signal, and the first
        // argument must be the account.
        QCOMPARE(typesOf(args), declared.value(emitter.first));
        QCOMPARE(args.at(0).toAccount(), account);
    }

    // Logging out announces the presence change first.
    const auto log = std::make_shared<VeskBusRecorder::Log>();
    VeskBusRecorder presence(QStringLiteral("Presence"), log);
    VeskBusRecorder loggedOut(QStringLiteral("LoggedOut"), log);
    presence.enterTable();
    loggedOut.enterTable();
    QVERIFY(presence.connectTo(QStringLiteral("XMPP"), QStringLiteral("account_presence_changed")));
    QVERIFY(loggedOut.connectTo(QStringLiteral("XMPP"), QStringLiteral("account_logged_out")));
    protocol.accountLoggedOut(account);
    // accountLoggedOut emits account_presence_changed before account_logged_out.
    QCOMPARE(presence.order(), QStringList({"Presence", "LoggedOut"}));
    presence.leaveTable();
    loggedOut.leaveTable();
    receiver.leaveTable();
    manager()->protocolUnregister(&protocol);
}

void TestProtocol::imageMessages()
{
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);
    VeskBusRecorder receiver(QStringLiteral("Receiver"));
    receiver.enterTable();
    QVERIFY(receiver.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_received")));
    QVERIFY(receiver.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_sent"), true));

    // imageReceived emits message_received with the image id wrapped as image>id<image in the text
    // argument, so 12345 becomes image>12345<image.
    protocol.imageReceived(fakeAccount(), QStringLiteral("bob"), QStringLiteral("12345"),
                           QStringLiteral("14122026101500"), QStringLiteral("desk"));
    protocol.imageSent(fakeAccount(), QStringLiteral("bob"), QStringLiteral("678"), QStringLiteral("desk"));
    // The two deliveries arrive in emit order: received first, then sent through the second
    // connection, which is logged as Receiver/2.
    QCOMPARE(receiver.order(), QStringList({"Receiver", "Receiver/2"}));
    const QList<VeskArg> received = receiver.log->at(0).args;
    QCOMPARE(received.at(1).toString(), QStringLiteral("bob"));
    QCOMPARE(received.at(2).toString(), QStringLiteral("image>12345<image"));
    QCOMPARE(received.at(3).toString(), QStringLiteral("14122026101500"));
    QCOMPARE(received.at(4).toString(), QStringLiteral("desk"));
    // The last argument is passed empty.
    QVERIFY(received.at(5).toString().isEmpty());
    const QList<VeskArg> sent = receiver.log->at(1).args;
    // imageSent wraps its id the same way on message_sent, with the resource after it.
    QCOMPARE(sent.at(2).toString(), QStringLiteral("image>678<image"));
    QCOMPARE(sent.at(3).toString(), QStringLiteral("desk"));
    receiver.leaveTable();
}

void TestProtocol::searchResultsAreConcatenated()
{
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);
    VeskBusRecorder receiver(QStringLiteral("Receiver"));
    receiver.enterTable();
    QVERIFY(receiver.connectTo(QStringLiteral("VeskNet"), QStringLiteral("pubdir_search_result_received")));

    const auto row = [](const QString &id) {
        return VeskArg(QList<VeskField> {VeskField::lineEdit("", "id", id), VeskField::lineEdit("", "nick", id + "n"),
                                         VeskField::lineEdit("", "city", id + "c")});
    };
    // Two rows of three fields are joined into one list in row order, so the receiver sees a, an,
    // ac, b, bn, bc; the count 2 and the false flag pass through unchanged.
    protocol.pubdirSearchResultReceived(fakeAccount(), 2, {row("a"), row("b")}, false);
    // An empty final batch is still emitted, with the true flag and an empty list.
    protocol.pubdirSearchResultReceived(fakeAccount(), 0, {}, true);
    QCOMPARE(receiver.log->size(), 2);
    const QList<VeskField> fields = receiver.log->at(0).args.at(2).toFieldList();
    QStringList texts;
    for (const VeskField &field : fields)
        texts.append(field.getText());
    QCOMPARE(texts, QStringList({"a", "an", "ac", "b", "bn", "bc"}));
    QCOMPARE(receiver.log->at(0).args.at(1).toInt(), 2);
    QVERIFY(!receiver.log->at(0).args.at(3).toBool());
    QVERIFY(receiver.log->at(1).args.at(2).toFieldList().isEmpty());
    QVERIFY(receiver.log->at(1).args.at(3).toBool());
    receiver.leaveTable();
}

void TestProtocol::emittersWithoutTheirSignalEmitNothing()
{
    VeskTestProtocol protocol(QStringLiteral("VeskNet"));
    protocol.enterTable();
    manager()->protocolRegister(&protocol);
    VeskBusRecorder receiver(QStringLiteral("Receiver"));
    receiver.enterTable();
    QVERIFY(receiver.connectTo(QStringLiteral("VeskNet"), QStringLiteral("account_authorization_error")));
    // A plain protocol has no xml_protocol_node_sent, so connecting to it fails.
    QVERIFY(!receiver.connectTo(QStringLiteral("VeskNet"), QStringLiteral("xml_protocol_node_sent")));

    // A null account makes the emitter skip the emission.
    protocol.accountAuthorizationError(nullptr);
    // Without its signal registered, xmlNodeSent emits nothing.
    protocol.xmlNodeSent(fakeAccount(), VeskXmlNode());
    QVERIFY(receiver.log->isEmpty());
    receiver.leaveTable();
}

VESK_TEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
