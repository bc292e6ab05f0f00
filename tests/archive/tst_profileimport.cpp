/*
 * Runs VeskArchiveImporter over an older installation that VeskOldInstallation writes into a
 * temporary folder. It then checks what the import leaves behind: profiles, global and account
 * settings, notification rule files, roster files and archive databases. Each test builds a
 * VeskProfileFixture, where an empty name means no profile is running, writes the older files,
 * points the importer at them with setOldVeskSettingsDir and setProfiles, and calls import.
 * Reports listens to the importer's status and finished signals, so the tests can compare the
 * reported lines and count the ends. With history on, the work ends on the importer's thread, so
 * those tests wait with QTRY_ before they read shared results under resultMutex and call finish.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarchiveimporter.h"
#include "veskarchivemanager.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrulesfile.h"
#include "veskoldinstallation.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestaccounts.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// Records every status line and counts finished emissions. The importer is the connection context,
// so both connections go away with the importer.
struct Reports
{
    explicit Reports(VeskArchiveImporter *importer)
    {
        QObject::connect(importer, &VeskArchiveImporter::setStatus, importer,
                         [this](const QString &line) { statuses << line; });
        QObject::connect(importer, &VeskArchiveImporter::finished, importer, [this] { ++finished; });
    }
    QStringList statuses;
    int finished = 0;
};

// Old options for the imported profile, with values chosen to hit the edges: an away time of 90
// and an extended away time of -5, an avatar size of 200, a sound set named nice that
// writeInstallation also creates on disk, and a GG section whose number becomes the id of a second
// account.
const char *const annaOptions = "<AutoAway><UseAutoAway>true</UseAutoAway><AutoAwayTime>90</AutoAwayTime>"
                                "<AutoExtAwayTime>-5</AutoExtAwayTime></AutoAway>"
                                "<Archive><1>false</1><ChatHistory>True</ChatHistory></Archive>"
                                "<PeopleBox><pbAvatarSize>200</pbAvatarSize></PeopleBox>"
                                "<p><4>3</4><2>true</2></p>"
                                "<Values><cstates><c o=\"busy\"/><c o=\"out\"/></cstates></Values>"
                                "<System><DefaultStatusOnLogIn>5</DefaultStatusOnLogIn></System>"
                                "<GG><GGUseGG>true</GGUseGG><GGNumber>12345</GGNumber><GGPassword>ggpass</GGPassword>"
                                "<GGStatus>4</GGStatus><GGOnlyFriends>true</GGOnlyFriends></GG>"
                                "<Snd><1>nice</1><OnLogIn>true</OnLogIn></Snd>"
                                "<Message><PlaySoundOnIncomingMessage>false</PlaySoundOnIncomingMessage></Message>"
                                "<notify><nfMailNotificationEnabled>true</nfMailNotificationEnabled></notify>";

// Reads a setting back from the global settings of whatever profile is loaded. The field passed in
// names the setting to read.
VeskField stored(const VeskField &field)
{
    return VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(field);
}

// Lists the method names in the rules file for one event in the settings folder. A read failure
// returns a single line starting with unreadable:, so contains() checks fail and QCOMPARE shows
// the error text.
QStringList ruleMethods(const QString &eventId)
{
    QList<VeskNotificationRulesFile::Element> elements;
    QString error;
    const QString path = VeskNotificationRulesFile::path(VeskSettingsManager::getInstance()->getSettingsDir(), eventId);
    if (!VeskNotificationRulesFile::read(path, &elements, &error))
        return {QStringLiteral("unreadable: ") + error};
    QStringList names;
    for (const auto &element : qAsConst(elements))
        names << element.name;
    return names;
}

} // namespace

class tst_ProfileImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartWritesFiles();
    void runningProfileStaysLoaded();
    void missingOptionsEnds();
    void historyGoesToTheThread();
    void reimportIntoTheRunningProfile();
    void paddedNamesAreTrimmed();

private:
    void writeInstallation(VeskOldInstallation &old);

    // Owns the profile environment. cleanup resets it before the temporary folders are removed.
    std::unique_ptr<VeskProfileFixture> m_profile;
    // The older settings folder that VeskOldInstallation writes into.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The older program folder holding the sound sets; writeInstallation makes it the install dir.
    std::unique_ptr<QTemporaryDir> m_install;
};

void tst_ProfileImport::init()
{
    // Fresh temporary folders for each test, so files from one test never reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_install = std::make_unique<QTemporaryDir>();
}

void tst_ProfileImport::cleanup()
{
    // The install dir is static state. Clearing it keeps later tests from seeing a folder that
    // m_install is about to delete.
    VeskOldInstallation::setInstallDir(QString());
    m_profile.reset();
    m_install.reset();
    m_dir.reset();
}

// Writes a complete older installation: a global options file and two profiles, anna as default
// with a remembered password and one named ../x that points outside the profiles folder, plus
// anna's options, GG roster, phone book, contact data and roster.
void tst_ProfileImport::writeInstallation(VeskOldInstallation &old)
{
    old.writeOptions(QStringLiteral("options.dat"), QStringLiteral("<x>1</x>"), 3);
    old.writeOptions(QStringLiteral("profiles.dat"),
                     QStringLiteral("<p name=\"anna\"><jid>anna</jid><password>secret</password>"
                                    "<rememberpassword>true</rememberpassword><default>true</default></p>"
                                    "<p name=\"../x\"><jid>x</jid></p>"),
                     3);
    old.writeOptions(QStringLiteral("Profiles/anna/options.dat"), QLatin1String(annaOptions), 9);
    // Entry 111 has a name and a group, while 222 is bare; the import fills in 222's number as its
    // name and default as its group.
    old.writeOptions(QStringLiteral("Profiles/anna/gg.dat"),
                     QStringLiteral("<RosterItems><111>Ola<group>Friends</group></111><222/></RosterItems>"), 4);
    // The phone book rows are a plain SMS entry, a contact with a group, a GG entry, a second SMS
    // entry under the same name and a contact with an empty id.
    old.writeOptions(QStringLiteral("Profiles/anna/smsbook.dat"),
                     QStringLiteral("<sms><e pt=\"SMS\" name=\"Mum\">600100200</e>"
                                    "<e pt=\"VESK\" id=\"bob\" name=\"Bob\" grp=\"Work\">700</e>"
                                    "<e pt=\"GG\" id=\"111\">800</e><e pt=\"SMS\" name=\"Mum\">600999</e>"
                                    "<e pt=\"VESK\" id=\"\">1</e></sms>"),
                     5);
    // bob is also in the roster file and gets its personal data. carl is in no roster, so it gets
    // no roster entry. 111 gets its email.
    old.writeOptions(QStringLiteral("Profiles/anna/contactsdata.dat"),
                     QStringLiteral("<contacts><c p=\"VESK\" i=\"bob\"><m><s><first>Robert</first>"
                                    "<city>Gdansk</city></s></m></c>"
                                    "<c p=\"VESK\" i=\"carl\"><m><s><first>C</first></s></m></c>"
                                    "<c p=\"GG\" i=\"111\"><m><s><email>o@x</email></s></m></c></contacts>"),
                     6);
    old.writeOptions(QStringLiteral("Profiles/anna/roster.dat"), QStringLiteral("<i><jid>bob</jid></i>"), 7);

    // A sound set under the install dir, so the import can copy it into the themes folder; the
    // file only has to exist.
    QDir().mkpath(m_install->path() + QStringLiteral("/skins/sound_sets/nice"));
    QFile wav(m_install->path() + QStringLiteral("/skins/sound_sets/nice/login.wav"));
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    VeskOldInstallation::setInstallDir(m_install->path());
}

// At the first start no profile runs: each imported one gets its files, and the last stays
// loaded.
void tst_ProfileImport::firstStartWritesFiles()
{
    // An empty profile name starts the test with no profile running.
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    VeskOldInstallation old(m_dir->path());
    writeInstallation(old);
    VeskArchiveImporter importer;
    Reports reports(&importer);
    // Both names come back in the order of profiles.dat, the unusable one included; refusing it is
    // left to import.
    QCOMPARE(importer.setOldVeskSettingsDir(m_dir->path()), QStringList({"anna", "../x"}));
    importer.setProfiles({QStringLiteral("anna"), QStringLiteral("../x")});
    // With the first flag false no thread is started, so everything, the finished signal included,
    // happens before import returns.
    importer.import(false, true, true, true);
    QCOMPARE(reports.finished, 1);
    // Three lines: contacts, then settings for anna, then one naming ../x, which is not made into
    // a profile.
    QCOMPARE(reports.statuses.size(), 3);
    QCOMPARE(reports.statuses.mid(0, 2),
             QStringList({"Imported contacts for profile anna", "Imported settings for profile anna"}));
    QVERIFY(reports.statuses.at(2).contains(QLatin1String("../x")));
    // Only anna exists afterwards. Its <default> mark makes it the default, and as the last one
    // imported it stays loaded.
    QCOMPARE(VeskProfileManager::getInstance()->getProfilesList(), QStringList({"anna"}));
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("anna"));
    QCOMPARE(VeskProfileManager::getInstance()->getDefaultProfile(), QStringLiteral("anna"));

    // Settings rows.
    QCOMPARE(stored(VeskField::spinBox(QString(), "change_to_away", 60, 0, 5)).getIntValue(), 60);
    // The old times are held inside the stored range: 90 reads back as 60 above, and -5 as 0 here.
    QCOMPARE(stored(VeskField::spinBox(QString(), "change_to_extended_away", 60, 0, 5)).getIntValue(), 0);
    QCOMPARE(stored(VeskField::checkBox(QString(), "archive_show_emoticons", false)).isChecked(), true);
    QCOMPARE(stored(VeskField::checkBox(QString(), "add_to_archive_chats", true)).isChecked(), false);
    QCOMPARE(stored(VeskField::checkBox(QString(), "enter_sends", false)).isChecked(), true);
    // The old avatar size of 200 comes in as 128.
    QCOMPARE(stored(VeskField::spinBox(QString(), "avatar_size", 128, 0, 5)).getIntValue(), 128);
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance();
    QCOMPARE(
        settings->readGlobalSetting(VeskField::comboBox(QString(), "alerts", {"x", "never"}, {}, "x")).getSelectedId(),
        QStringLiteral("never"));
    // The states listed under cstates become the description ids, in the same order.
    QCOMPARE(settings->readGlobalSetting(VeskField::comboBox(QString(), "status_window/descriptions", {}, {}, {}))
                 .getComboBoxIds(),
             QStringList({"busy", "out"}));
    // The theme list keeps default, adds the copied set and selects it.
    const VeskField theme = settings->readGlobalSetting(VeskField::comboBox(QString(), "sounds_theme", {}, {}, {}));
    QCOMPARE(theme.getComboBoxIds(), QStringList({"default", "nice"}));
    QCOMPARE(theme.getSelectedId(), QStringLiteral("nice"));
    // The sound file is copied from the install dir into the user's themes folder.
    QVERIFY(QFile::exists(VeskSettingsManager::getInstance()->getThemesDir() + "/sounds/nice/login.wav"));

    // Rules, edited in the files: the module is not made for it.
    QVERIFY(!VeskNotificationModule::existingInstance());
    // OnLogIn true adds the sound method for logging in; PlaySoundOnIncomingMessage false keeps it
    // off incoming messages.
    QVERIFY(ruleMethods("logged_in").contains("vesk_sound_notification_method"));
    QVERIFY(!ruleMethods("message_received").contains("vesk_sound_notification_method"));
    // Turning on mail notification gives mail both the hint and the sound method.
    QVERIFY(ruleMethods("email_notify").contains("vesk_hint_notification_method"));
    QVERIFY(ruleMethods("email_notify").contains("vesk_sound_notification_method"));
    // These options give buddy_connected no hint.
    QVERIFY(!ruleMethods("buddy_connected").contains("vesk_hint_notification_method"));
    // A file made from the defaults has every built-in method's default rules, not only
    // those of the methods the import changes.
    QCOMPARE(ruleMethods("message_received_initial"),
             QStringList({"vesk_taskbar_notification_method", "vesk_hint_notification_method"}));

    // Accounts: passwords scrambled in the files.
    const QList<VeskField> main = settings->readAccountGlobals("anna", "VeskNet");
    // Indexes the account fields by id so each can be checked by name; QHash::value gives a
    // default field for a missing id.
    QHash<QString, VeskField> byId;
    for (const VeskField &field : main)
        byId.insert(field.getId(), field);
    // The password reads back in clear through the settings layer, while the raw account file
    // checked below must not hold it.
    QCOMPARE(byId.value("password").getText(), QStringLiteral("secret"));
    // Both presence fields start with the option the import takes from DefaultStatusOnLogIn.
    QCOMPARE(byId.value("presence/default").getComboBoxIds().value(0), QStringLiteral("invisible"));
    QCOMPARE(byId.value("presence/last").getComboBoxIds().value(0), QStringLiteral("invisible"));
    QVERIFY(byId.value("password/remember").isChecked());
    // The alias joins the profile name and the protocol name.
    QCOMPARE(byId.value("alias").getText(), QStringLiteral("anna (VeskNet)"));
    QFile mainFile(settings->accountFilePath("anna", "VeskNet"));
    QVERIFY(mainFile.open(QIODevice::ReadOnly));
    // The raw bytes of the account file are searched for the plain password, so it must be stored
    // scrambled.
    QVERIFY(!mainFile.readAll().contains("secret"));
    // The second account is keyed by GGNumber, and GGOnlyFriends true comes in as private_status
    // checked.
    const QList<VeskField> gaduProto =
        settings->readAccountProtocolFields("12345", "gadu", {VeskField::checkBox(QString(), "private_status", false)});
    QCOMPARE(gaduProto.size(), 1);
    QVERIFY(gaduProto.first().isChecked());

    // Roster files, the file way.
    const QString rosterDir = VeskSettingsManager::getInstance()->getAccountsDir() + "roster/";
    QSettings mainRoster(rosterDir + "anna.vesknet.blist", QSettings::IniFormat);
    // Only bob gets an entry: neither the phone-book row with an empty id nor carl from the
    // contact data makes one.
    QCOMPARE(mainRoster.childGroups(), QStringList({"bob"}));
    // Display name, group and phone come from bob's phone-book row; the city comes from the
    // contact data.
    QCOMPARE(mainRoster.value("bob/display").toString(), QStringLiteral("Bob"));
    QCOMPARE(mainRoster.value("bob/group").toString(), QStringLiteral("Work"));
    QCOMPARE(mainRoster.value("bob/extrainfo/phone").toString(), QStringLiteral("700"));
    QCOMPARE(mainRoster.value("bob/extrainfo/city").toString(), QStringLiteral("Gdansk"));
    QSettings gaduRoster(rosterDir + "12345.gadu.blist", QSettings::IniFormat);
    // 222 has nothing but its number, so the number is also its name and its group is default.
    QCOMPARE(gaduRoster.childGroups(), QStringList({"111", "222"}));
    QCOMPARE(gaduRoster.value("111/group").toString(), QStringLiteral("Friends"));
    QCOMPARE(gaduRoster.value("222/display").toString(), QStringLiteral("222"));
    QCOMPARE(gaduRoster.value("222/group").toString(), QStringLiteral("default"));
    QCOMPARE(gaduRoster.value("111/extrainfo/email").toString(), QStringLiteral("o@x"));
    // Entries with only a phone go to a file of their own. The two rows with the same name end up
    // as one entry holding the later number.
    QSettings phones(rosterDir + "custom_VeskPluginLoader.SMS.blist", QSettings::IniFormat);
    QCOMPARE(phones.childGroups().size(), 1);
    QCOMPARE(phones.value(phones.childGroups().constFirst() + "/attribs/phone").toString(), QStringLiteral("600999"));
}

// The profile running when the import starts is loaded again, and nothing of it changes.
void tst_ProfileImport::runningProfileStaysLoaded()
{
    // A running profile named test, with an avatar size of 33 written before the import.
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::spinBox(QString(), "avatar_size", 128, 0, 33));
    VeskOldInstallation old(m_dir->path());
    writeInstallation(old);
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.setOldVeskSettingsDir(m_dir->path());
    importer.setProfiles({QStringLiteral("anna")});
    // Every flag is false: nothing is reported, yet the profile is still made and its ids are
    // still read.
    importer.import(false, false, false, false);
    QCOMPARE(reports.finished, 1);
    QVERIFY(reports.statuses.isEmpty());
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));
    // Still 33: importing another profile does not touch the running profile's settings.
    QCOMPARE(stored(VeskField::spinBox(QString(), "avatar_size", 128, 0, 5)).getIntValue(), 33);
    QVERIFY(VeskProfileManager::getInstance()->getProfilesList().contains(QStringLiteral("anna")));
    // ownerIds and gaduNumbers are filled from profiles.dat and the GG section even with every
    // flag off.
    QCOMPARE(importer.ownerIds.value("anna"), QStringLiteral("anna"));
    QCOMPARE(importer.gaduNumbers.value("anna"), QStringLiteral("12345"));
}

void tst_ProfileImport::missingOptionsEnds()
{
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    VeskOldInstallation old(m_dir->path());
    // Only profiles.dat is written, so options.dat is missing.
    old.writeProfiles({QStringLiteral("anna")});
    // The scripted modals answer the one message box with Ok and record what it showed.
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.setOldVeskSettingsDir(m_dir->path());
    importer.setProfiles({QStringLiteral("anna")});
    // The missing file ends the run at once: a message box, the same text as a status line, one
    // finished signal and no thread.
    importer.import(true, true, true, true);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().text, QStringLiteral("Can't find options.dat file"));
    QCOMPARE(reports.statuses, QStringList({"Can't find options.dat file"}));
    QCOMPARE(reports.finished, 1);
    // No profile is added; the list still holds only the running one.
    QCOMPARE(VeskProfileManager::getInstance()->getProfilesList(), QStringList({"test"}));
    QVERIFY(!importer.importThread);
}

// With history, each imported profile gets an archive file and the thread takes the
// profiles from -1 (nothing stored yet) and ends the run.
void tst_ProfileImport::historyGoesToTheThread()
{
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    VeskOldInstallation old(m_dir->path());
    writeInstallation(old);
    const double stamp = VeskOldInstallation::stamp(QDateTime(QDate(2009, 1, 15), QTime(12, 0), Qt::LocalTime));
    // One conversation with bob holding one message.
    old.writeChats(QStringLiteral("anna"), {{QStringLiteral("bob"), stamp, 0, -1, -1, 1}},
                   {{1, stamp, 0, QStringLiteral("hello")}});
    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.setOldVeskSettingsDir(m_dir->path());
    importer.setProfiles({QStringLiteral("anna")});
    // With history on, import hands the work to importThread and returns before finished is
    // emitted.
    importer.import(true, true, false, false);
    QVERIFY(importer.importThread);
    QCOMPARE(reports.finished, 0);
    // The archive file is made before import returns, not by the thread.
    QVERIFY(QFile::exists(importer.archivePaths.value("anna")));
    // QTRY_COMPARE spins the event loop until the thread's finished signal is delivered.
    QTRY_COMPARE(reports.finished, 1);
    QVERIFY(reports.statuses.contains(QStringLiteral("Finished")));
    {
        // The thread writes doneProfiles and lastImportedIds, so they are read under its mutex.
        QMutexLocker locker(&importer.resultMutex);
        QCOMPARE(importer.doneProfiles, QStringList({"anna"}));
        // 1 is the id of the one conversation written above.
        QCOMPARE(importer.lastImportedIds.value("anna"), 1);
    }
    // Stored as soon as the profile is committed, before the wizard ends.
    QTRY_VERIFY(importer.committedProfiles.isEmpty());
    // finish ends the run. Posted deferred deletes are then processed, so any object scheduled for
    // deletion is gone before the settings are read.
    importer.finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The committed id is kept for the next run.
    const VeskField stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(
        VeskField::comboBox(QString(), "last_imported_id", {}, {}, QString()));
    // Stored as a combo box: profile names as ids, and the last imported ids as labels.
    QCOMPARE(stored.getComboBoxIds(), QStringList({"anna"}));
    QCOMPARE(stored.getComboBoxLabels(), QStringList({"1"}));
}

// Importing into the running profile works on its live accounts and roster; a second run
// takes only the conversations not imported yet, and the open archive is back with them.
void tst_ProfileImport::reimportIntoTheRunningProfile()
{
    // The imported profile is the running one, so the import must work on the live accounts,
    // roster and archive.
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("anna"));
    VeskRoster *roster = VeskRoster::getInstance();
    {
        // Test accounts for both protocols live until the end of this block.
        VeskTestAccounts main(QStringLiteral("VeskNet"));
        VeskTestAccounts gadu(QStringLiteral("gadu"));
        // Loads the running profile's archive, which import must release for the thread and take
        // back afterwards.
        VeskArchiveManager::load(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("archive.db"),
                                 30);
        VeskArchiveManager *archive = VeskArchiveManager::getInstance();
        VeskOldInstallation old(m_dir->path());
        writeInstallation(old);
        const double first = VeskOldInstallation::stamp(QDateTime(QDate(2009, 1, 15), QTime(12, 0), Qt::LocalTime));
        const double second = VeskOldInstallation::stamp(QDateTime(QDate(2009, 2, 1), QTime(9, 0), Qt::LocalTime));
        old.writeChats(QStringLiteral("anna"), {{QStringLiteral("bob"), first, 0, -1, -1, 1}},
                       {{1, first, 0, QStringLiteral("hello")}});

        // Each run uses a fresh importer with history and contacts on; accounts are imported only
        // when asked.
        const auto run = [this](bool accounts) {
            VeskArchiveImporter importer;
            Reports reports(&importer);
            importer.setOldVeskSettingsDir(m_dir->path());
            importer.setProfiles({QStringLiteral("anna")});
            importer.import(true, accounts, false, true);
            // The open archive let go of the file for the thread.
            QVERIFY(VeskArchiveManager::getInstance()->getBuddies().isEmpty());
            QTRY_COMPARE(reports.finished, 1);
            // Waits until the profile is no longer detached, not only until finished, before
            // finish runs.
            QTRY_VERIFY(importer.detachedProfile.isEmpty());
            importer.finish();
        };
        run(true);
        // The first run made both accounts in the live account manager: the profile's own and the
        // one keyed by GGNumber.
        VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccount("anna", "VeskNet");
        VeskAccountConnection *gg = VeskAccountManager::getInstance()->getAccount("12345", "gadu");
        QVERIFY(account);
        QVERIFY(gg);
        QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("anna"));
        QStringList buddies;
        for (const VeskArchiveBuddy &buddy : vesk_constRange(archive->getBuddies()))
            buddies << buddy.getID();
        // Archive buddy ids carry a domain added to the old peer name.
        QVERIFY2(buddies.contains(QStringLiteral("bob@vesknet.pl")), qPrintable(buddies.join(',')));

        // Live contacts: the phone replaces what was there, then the personal data follow.
        const VeskBuddyContact bob = roster->getContactById("bob", account);
        QVERIFY(bob.isValid());
        QStringList extra;
        for (const VeskField &field : vesk_constRange(bob.getExtraInfo()))
            extra << field.getId() + '=' + field.getText();
        // The phone from the phone book comes first, then the first name and city from the contact
        // data.
        QCOMPARE(extra, QStringList({"phone=700", "first=Robert", "city=Gdansk"}));
        QVERIFY(roster->getContactById("111", gg).isValid());
        // No SMS plug-in takes the phone entries: they are kept in the owner's file.
        QSettings phones(VeskSettingsManager::getInstance()->getAccountsDir()
                             + "roster/custom_VeskPluginLoader.SMS.blist",
                         QSettings::IniFormat);
        // Still one entry, since no SMS handler is loaded.
        QCOMPARE(phones.childGroups().size(), 1);

        // A newer conversation in the older archive: only it comes in the second time.
        old.writeChats(QStringLiteral("anna"),
                       {{QStringLiteral("bob"), first, 0, -1, -1, 1}, {QStringLiteral("carl"), second, 0, -1, -1, 2}},
                       {{1, first, 0, QStringLiteral("hello")}, {2, second, 0, QStringLiteral("later")}});
        // The second run leaves accounts off, as they exist already.
        run(false);
        // 2 and not 3: the first conversation, already imported, is skipped, and the stored mark
        // moves up to 2.
        QCOMPARE(archive->searchForConversations(VeskArchiveBackendSearchCriteria(), false).size(), 2);
        const VeskField mark = VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(
            VeskField::comboBox(QString(), "last_imported_id", {}, {}, QString()));
        QCOMPARE(mark.getComboBoxLabels(), QStringList({"2"}));
        // The phone is not stacked up by the second run.
        extra.clear();
        const VeskBuddyContact bobAgain = roster->getContactById("bob", account);
        for (const VeskField &field : vesk_constRange(bobAgain.getExtraInfo()))
            extra << field.getId() + '=' + field.getText();
        QCOMPARE(extra, QStringList({"phone=700", "first=Robert", "city=Gdansk"}));
        // Recording goes on into the archive that was taken back.
        archive->addMessage(QStringLiteral("carl"), QStringLiteral("anna"), QStringLiteral("VeskNet"),
                            QStringLiteral("now"), VeskArchiveBackendConversationEntry::Received, QDateTime(),
                            QString());
        // The new message made a third conversation, so the archive taken back still records.
        QCOMPARE(archive->searchForConversations(VeskArchiveBackendSearchCriteria(), false).size(), 3);
        // The archive singleton is deleted and cleared by hand, so later code does not find a
        // dangling instance.
        delete VeskArchiveManager::instance;
        VeskArchiveManager::instance = nullptr;
    }
    // The roster is unloaded and deleted after the block that held the accounts and the archive.
    roster->unload();
    delete roster;
}

// Older versions took names with spaces around them; here they are trimmed, and numbered
// where another older profile holds the trimmed name. Settings and archive follow the name.
void tst_ProfileImport::paddedNamesAreTrimmed()
{
    // test stays running, and the old profiles' names carry spaces around them.
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    VeskOldInstallation old(m_dir->path());
    old.writeOptions(QStringLiteral("options.dat"), QStringLiteral("<x>1</x>"), 3);
    // " praca" trims to praca; "dom " trims to dom, which another old profile already holds; the
    // blank name trims to nothing.
    old.writeOptions(QStringLiteral("profiles.dat"),
                     QStringLiteral("<p name=\" praca\"><jid>worker</jid></p><p name=\"dom \"><jid>home2</jid></p>"
                                    "<p name=\"dom\"><jid>home</jid></p><p name=\"  \"><jid>blank</jid></p>"),
                     3);
    // Only praca gets a real option: an avatar size of 40, which is in range and so comes in
    // unchanged.
    old.writeOptions(QStringLiteral("Profiles/ praca/options.dat"),
                     QStringLiteral("<PeopleBox><pbAvatarSize>40</pbAvatarSize></PeopleBox>"), 9);
    // Both dom profiles get an options file, so neither one stops the run.
    for (const char *name : {"dom", "dom "})
        old.writeOptions(QStringLiteral("Profiles/%1/options.dat").arg(QLatin1String(name)), QStringLiteral("<x>1</x>"),
                         5);
    const double stamp = VeskOldInstallation::stamp(QDateTime(QDate(2009, 1, 15), QTime(12, 0), Qt::LocalTime));
    // The chat is stored under the old, untrimmed name.
    old.writeChats(QStringLiteral(" praca"), {{QStringLiteral("bob"), stamp, 0, -1, -1, 1}},
                   {{1, stamp, 0, QStringLiteral("hello")}});

    VeskArchiveImporter importer;
    Reports reports(&importer);
    importer.setOldVeskSettingsDir(m_dir->path());
    // "dom " is listed before "dom", yet the plain one keeps dom and the padded one gets the (2)
    // suffix.
    importer.setProfiles(
        {QStringLiteral(" praca"), QStringLiteral("dom "), QStringLiteral("dom"), QStringLiteral("  ")});
    // History is on, so the test waits for the thread's finished signal before calling finish.
    importer.import(true, true, true, false);
    QTRY_COMPARE(reports.finished, 1);
    importer.finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList profiles = VeskProfileManager::getInstance()->getProfilesList();
    profiles.sort();
    // The blank name is refused, which leaves four profiles: the three imported ones and test.
    QCOMPARE(profiles, QStringList({"dom", "dom (2)", "praca", "test"}));
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));
    QVERIFY2(reports.statuses.contains("Profile \" praca\" imported under the name \"praca\""),
             qPrintable(reports.statuses.join('\n')));
    QVERIFY(reports.statuses.contains("Profile \"dom \" imported under the name \"dom (2)\""));
    // The refused name is printed as it is, hence the run of spaces in the text.
    QVERIFY(reports.statuses.contains("Profile name    cannot be used: not imported"));
    QVERIFY(reports.statuses.contains("Imported settings for profile praca"));

    // The settings, the account and the archive are those of the older " praca".
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance();
    const VeskField size = VeskField::spinBox(QString(), "avatar_size", 128, 0, 5);
    // praca's settings hold the 40 from the old options.
    QCOMPARE(settings->readProfileGlobalSettings("praca", {size}).value("avatar_size").getIntValue(), 40);
    QCOMPARE(settings->readProfileGlobalSettings("dom (2)", {size}).value("avatar_size").getIntValue(), 0);
    const VeskField mark = VeskField::comboBox(QString(), "last_imported_id", {}, {}, QString());
    // The mark is stored in the new profile but keyed by the old, untrimmed name.
    const VeskField stored = settings->readProfileGlobalSettings("praca", {mark}).value("last_imported_id");
    QCOMPARE(stored.getComboBoxIds(), QStringList({" praca"}));
    QCOMPARE(stored.getComboBoxLabels(), QStringList({"1"}));
    // archivePaths is keyed by the old name, while the path itself uses the new one.
    const QString archivePath = importer.archivePaths.value(" praca");
    QVERIFY2(archivePath.contains("/praca/"), qPrintable(archivePath));
    // Opens the new archive and copies out its conversations, then drops the singleton before any
    // QCOMPARE can return early.
    VeskArchiveManager::load(archivePath, 30);
    const QList<VeskArchiveBackendConversation> found =
        VeskArchiveManager::getInstance()->searchForConversations(VeskArchiveBackendSearchCriteria(), true);
    delete VeskArchiveManager::instance;
    VeskArchiveManager::instance = nullptr;
    QCOMPARE(found.size(), 1);
    // The owner comes from the jid in profiles.dat, not from the profile name.
    QCOMPARE(found.first().getOwnerId(), QStringLiteral("worker"));
    QCOMPARE(found.first().getEntries().first()->getMessage(), QStringLiteral("hello"));
}

QTEST_MAIN(tst_ProfileImport)
#include "tst_profileimport.moc"
