/*
 * Tests each roster filter kind against six items built in init: a group, a meta contact, a plain
 * Alpha contact, a Beta contact inside the meta contact, a temporary contact and a custom item
 * owned by the world's plug-in. Filters come from VeskRosterFiltersManager::createFilter and are
 * set up only through their own field lists. Each data row names the items expected to pass.
 * Further tests check that writing a text filter's configuration back unchanged keeps its pattern
 * and its verdicts, and what filters offer before any configuration. A fresh RosterWorld per test
 * keeps roster contents from carrying over.
 */
#include "vesktest.h"

#include "rosterworld.h"

#include "veskrosterfilterkinds.h"
#include "veskrosterfiltersmanager.h"

#include <memory>

// The filter kinds against every kind of roster item.
class tst_RosterFilters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void matrix_data();
    void matrix();
    void configurationRoundTrip_data();
    void configurationRoundTrip();
    void newFiltersOffer();

private:
    VeskBuddy entry(const QString &name) const;

    std::unique_ptr<RosterWorld> m_world;
    QHash<QString, VeskBuddy> m_entries;
};

// A dot, a bracket and a line break: the display rows check that values are matched literally and
// across lines.
static const QString specialText = QStringLiteral("Ann a.b[1\nEnd");

void tst_RosterFilters::init()
{
    m_world = std::make_unique<RosterWorld>();
    VeskRoster *roster = m_world->roster;
    // The Alpha contact shows specialText and has a description that also holds a dot, brackets
    // and a line break.
    const VeskBuddyContact ann = m_world->contact(m_world->alphaAccount, "ann@alpha", specialText,
                                                  VeskPresence::Available, "Friends", QString(), "busy.[now]\nreally");
    // Tags the contact "work", the only tag the tags rows can find.
    roster->updateContact(ann, ann.getDisplay(), QString(), QString(), {}, {"work"});
    const VeskBuddyContact bob =
        m_world->contact(m_world->betaAccount, "bob@beta", "Bob", VeskPresence::Available, "Friends", "Meta Bob");
    const VeskBuddyTemporary temporary =
        roster->addTemporaryContact(m_world->alphaAccount, "tmp@alpha", m_world->presence(VeskPresence::Away));
    const VeskBuddyCustom custom =
        roster->addCustom("Phone 123", "Friends", "phone", m_world->ownerId(), {}, "call me.", QString(), QString());
    // The contact has no meta, so its parent is the "Friends" group.
    m_entries = {{"group", VeskBuddyContact(ann).getParent()},
                 {"meta", bob.getParent()},
                 {"contact", ann},
                 {"sub", bob},
                 {"temporary", temporary},
                 {"custom", custom}};
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        QVERIFY2(it.value().isValid(), qPrintable(it.key()));
    // Checks that bob's parent really is a meta contact and not a group.
    QCOMPARE(m_entries.value("meta").getType(), VeskBuddy::Meta);
}

void tst_RosterFilters::cleanup()
{
    m_entries.clear();
    m_world.reset();
}

VeskBuddy tst_RosterFilters::entry(const QString &name) const
{
    // An unknown name gives a default-constructed VeskBuddy.
    return m_entries.value(name);
}

// Sets the choice (relation or mode) and the value through the filter's own field list.
static void configure(VeskRosterFilter *filter, const QString &choice, const QString &value)
{
    // Edits a copy of the field list and writes it back in one setConfiguration call.
    QList<VeskField> fields = filter->getConfiguration();
    for (VeskField &field : fields) {
        if (field.getId() == QLatin1String("is_or_not")) {
            field.setSelectedId(choice);
            // Fails if the relation field didn't take the choice, e.g. a mode this filter doesn't
            // offer.
            QCOMPARE(field.getSelectedId(), choice);
        } else if (field.getType() == VeskField::ComboBox) {
            // A combo box gets the value as its only item, labelled value + " label".
            field.setComboBoxItems({value}, {value + " label"});
        } else {
            field.setText(value);
        }
    }
    filter->setConfiguration(fields);
}

void tst_RosterFilters::matrix_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("value");
    // Items: group, meta, contact, sub (a contact in the meta contact), temporary, custom.
    QTest::addColumn<QString>("passing");

    // The temporary contact is away, and the group and custom item have no presence, so none of
    // them is available.
    QTest::newRow("presence is") << "presence"
                                 << "is"
                                 << "available"
                                 << "meta contact sub";
    QTest::newRow("presence is not") << "presence"
                                     << "is not"
                                     << "available"
                                     << "group temporary custom";
    QTest::newRow("display contains special") << "display"
                                              << "contains"
                                              << "a.b[1\nE"
                                              << "contact";
    // The dot is not a wildcard: "Ann.a" doesn't match "Ann a".
    QTest::newRow("display contains, dot is literal") << "display"
                                                      << "contains"
                                                      << "Ann.a"
                                                      << "";
    QTest::newRow("display contains, case counts") << "display"
                                                   << "contains"
                                                   << "ANN"
                                                   << "";
    QTest::newRow("display contains") << "display"
                                      << "contains"
                                      << "Bob"
                                      << "meta sub";
    // The inverse of the row above that finds only the contact: every other item passes.
    QTest::newRow("display does not contain") << "display"
                                              << "does not contain"
                                              << "a.b[1\nE"
                                              << "group meta sub temporary custom";
    QTest::newRow("display contains across a line break") << "display"
                                                          << "contains"
                                                          << "End"
                                                          << "contact";
    QTest::newRow("display does not contain across a line break") << "display"
                                                                  << "does not contain"
                                                                  << "End"
                                                                  << "group meta sub temporary custom";
    // Every text contains the empty string, so nothing passes.
    QTest::newRow("display does not contain empty") << "display"
                                                    << "does not contain"
                                                    << ""
                                                    << "";
    // Matches only the whole text; the row below shows that a part of it doesn't.
    QTest::newRow("display match exactly") << "display"
                                           << "match exactly" << specialText << "contact";
    QTest::newRow("display match exactly part") << "display"
                                                << "match exactly"
                                                << "a.b[1"
                                                << "";
    // The group's id is "Friends" and the custom item's is "Phone 123", so only those two have no
    // "@".
    QTest::newRow("id contains") << "id"
                                 << "contains"
                                 << "@"
                                 << "meta contact sub temporary";
    QTest::newRow("id of a group is its name") << "id"
                                               << "match exactly"
                                               << "Friends"
                                               << "group";
    QTest::newRow("id of a custom item") << "id"
                                         << "match exactly"
                                         << "Phone 123"
                                         << "custom";
    QTest::newRow("description contains") << "description"
                                          << "contains"
                                          << ".[now]\nre"
                                          << "contact";
    // Only the contact and the custom item were given descriptions.
    QTest::newRow("description is not empty") << "description"
                                              << "is not empty"
                                              << ""
                                              << "contact custom";
    // Only the three listed pass; the group, meta contact and temporary contact fail even though
    // none contains "zzz".
    QTest::newRow("description does not contain") << "description"
                                                  << "does not contain"
                                                  << "zzz"
                                                  << "contact sub custom";
    QTest::newRow("protocol is") << "protocol"
                                 << "is"
                                 << "Alpha"
                                 << "contact temporary";
    // The group, meta contact and custom item pass "is not" along with Beta's contact.
    QTest::newRow("protocol is not") << "protocol"
                                     << "is not"
                                     << "Alpha"
                                     << "group meta sub custom";
    // The account value joins the account id and the protocol name with "@".
    QTest::newRow("account is") << "account"
                                << "is"
                                << "me@beta@Beta"
                                << "meta sub";
    QTest::newRow("account is not") << "account"
                                    << "is not"
                                    << "me@beta@Beta"
                                    << "group contact temporary custom";
    QTest::newRow("group is") << "group"
                              << "is"
                              << "Friends"
                              << "contact sub custom";
    QTest::newRow("group is not") << "group"
                                  << "is not"
                                  << "Friends"
                                  << "group meta temporary";
    // An empty group value passes the group and the meta contact.
    QTest::newRow("group is empty") << "group"
                                    << "is"
                                    << ""
                                    << "group meta";
    // The value is a comma-separated tag list; the contact tagged "work" passes.
    QTest::newRow("tags") << "tags"
                          << ""
                          << "x,work"
                          << "contact";
    QTest::newRow("empty tag") << "tags"
                               << ""
                               << ""
                               << "";
}

void tst_RosterFilters::matrix()
{
    QFETCH(QString, kind);
    QFETCH(QString, choice);
    QFETCH(QString, value);
    QFETCH(QString, passing);

    // The unique_ptr owns the filter made by the manager.
    std::unique_ptr<VeskRosterFilter> filter(VeskRosterFiltersManager::createFilter(kind, VeskRosterFilter::Single));
    QVERIFY(filter);
    QCOMPARE(filter->id(), kind);
    QCOMPARE(filter->getType(), VeskRosterFilter::Single);
    configure(filter.get(), choice, value);

    // SkipEmptyParts makes an empty "passing" mean that no item passes.
    const QStringList expected = passing.split(' ', Qt::SkipEmptyParts);
    for (const QString &name : {"group", "meta", "contact", "sub", "temporary", "custom"})
        QVERIFY2(filter->filter(entry(name)) == expected.contains(name), qPrintable(name));
}

void tst_RosterFilters::configurationRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mode");
    // Three text kinds times three modes make nine rows.
    for (const char *kind : {"display", "id", "description"}) {
        for (const char *mode : {"contains", "does not contain", "match exactly"})
            QTest::addRow("%s %s", kind, mode) << kind << mode;
    }
    QTest::newRow("description is not empty") << "description"
                                              << "is not empty";
}

void tst_RosterFilters::configurationRoundTrip()
{
    QFETCH(QString, kind);
    QFETCH(QString, mode);
    std::unique_ptr<VeskRosterFilter> filter(VeskRosterFiltersManager::createFilter(kind, VeskRosterFilter::Single));
    // The value holds regular-expression characters, so the pattern built from it is checked to
    // survive the round trip.
    configure(filter.get(), mode, "a.b[1\n(x)*");
    auto *text = dynamic_cast<VeskTextFilter *>(filter.get());
    QVERIFY(text);
    const VeskTextPattern before = text->textPattern();
    // Verdicts follow the QHash's iteration order; the hash isn't changed before the second pass,
    // so both passes visit the items in the same order.
    const QStringList verdicts = [&] {
        QStringList list;
        for (const VeskBuddy &buddy : qAsConst(m_entries))
            list << QString::number(filter->filter(buddy));
        return list;
    }();

    // The round trip: the filter's own configuration written straight back.
    filter->setConfiguration(filter->getConfiguration());
    const VeskTextPattern after = text->textPattern();
    QCOMPARE(after.text, before.text);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.pattern, before.pattern);
    QCOMPARE(after.inverted, before.inverted);
    QStringList again;
    for (const VeskBuddy &buddy : qAsConst(m_entries))
        again << QString::number(filter->filter(buddy));
    QCOMPARE(again, verdicts);
}

void tst_RosterFilters::newFiltersOffer()
{
    VeskDisplayFilter display;
    // Never configured: the empty pattern passes only an empty name.
    QVERIFY(!display.filter(entry("contact")));
    // An unconfigured display filter offers "contains" as its first choice.
    QCOMPARE(display.getConfiguration().constFirst().getSelectedId(), QString("contains"));
    display.setConfiguration(display.getConfiguration());
    QCOMPARE(display.textPattern().mode, QString("contains"));
    QVERIFY(display.filter(entry("contact"))); // contains ""

    VeskPresenceFilter presence;
    const QList<VeskField> fields = presence.getConfiguration();
    // Two fields: the relation choice and the combo box of presence types.
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(0).getSelectedId(), QString("is"));
    // Both protocols register the same types: each offered once, invisible never.
    QCOMPARE(fields.at(1).getComboBoxIds(), QStringList({"available", "away", "unavailable"}));

    VeskProtocolFilter protocol;
    QStringList protocols = protocol.getConfiguration().at(1).getComboBoxIds();
    // Sorted because the offered order is not what is tested.
    protocols.sort();
    QCOMPARE(protocols, QStringList({"Alpha", "Beta"}));
    VeskGroupFilter group;
    // The group filter offers the roster's "Friends" group.
    QVERIFY(group.getConfiguration().at(1).getComboBoxIds().contains("Friends"));
    QVERIFY(presence.display().contains("presence"));
}

VESK_TEST_MAIN(tst_RosterFilters)
#include "tst_rosterfilters.moc"
