// The synchronous part of an import: profiles, accounts, contacts and settings. Only the
// profile that was running when import() began is changed through live objects; every
// other profile is loaded just long enough to write its files, and the running profile is
// loaded again before import() returns.
#include "veskarchiveimporter.h"
#include "veskarchivemanager.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskarchivemodule.h"
#include "veskaudio.h"
#include "veskchatwindownotificationmethod.h"
#include "veskconstrange.h"
#include "veskhintnotificationmethod.h"
#include "veskimporterthread.h"
#include "veskmessagebox.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrulesfile.h"
#include "veskplugin.h"
#include "veskpluginmanager.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprotocol.h"
#include "veskregistry.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksoundnotificationmethod.h"
#include "vesktaskbarnotificationmethod.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QSettings>

#include <memory>

// The category is only declared here; in this file it is used only to warn about a sound file that
// could not be copied.
Q_DECLARE_LOGGING_CATEGORY(lcVeskImporter)

namespace {

// The ids editRule looks up among its built-in methods and passes to the notification module for
// the sound and hint rules.
const QString soundMethodId = QStringLiteral("vesk_sound_notification_method");
const QString hintMethodId = QStringLiteral("vesk_hint_notification_method");
// The owner under which phone entries are kept as custom buddies; it is also the plug-in name
// looked up for the SMS sender preference.
const QString smsOwner = QStringLiteral("VeskPluginLoader.SMS");
const QString mainProtocol = QStringLiteral("VeskNet");
const QString gaduProtocol = QStringLiteral("gadu");
// The length cap given to every line and password edit built in this file.
const int maxLength = 32767;

QString translated(const char *text, const char *comment)
{
    // Every string goes through the context "translation"; the comment argument tells apart
    // strings with the same text.
    return QCoreApplication::translate("translation", text, comment);
}

// A key's steps from the options tree's root; a bare number N names the element "_N".
QString option(const VeskXmlNode &root, const QString &key)
{
    // A null root, an empty step (as in "a//b" or a trailing slash) or any missing element gives a
    // null string, which callers treat like an absent option.
    if (root.isNull())
        return QString();
    VeskXmlNode node = root;
    const QStringList steps = key.split(QLatin1Char('/'));
    for (QString step : steps) {
        if (step.isEmpty())
            return QString();
        // Only steps that start with a digit are changed: "s/7" reads "s" then "_7", and
        // "Roster/10" reads "_10". "Archive/_1" already starts with '_' and is used as it is, so
        // "s/_1" and "s/1" name the same element.
        if (step.at(0).isDigit())
            step.prepend(QLatin1Char('_'));
        node = node.getChild(step);
        if (node.isNull())
            return QString();
    }
    return node.getData();
}

bool isTrue(const QString &text)
{
    // Only the exact lowercase text counts: "True", "1" or a missing option all give false.
    return text == QLatin1String("true");
}

int number(const QString &text)
{
    bool ok = false;
    // White space is trimmed first, so " 15 " gives 15. Text that is not a whole number, and an
    // empty string from a missing option, both give 0. Callers cannot tell a stored 0 from a
    // failure.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The child elements of a node (text and comments left out).
QList<VeskXmlNode> elements(const VeskXmlNode &node)
{
    QList<VeskXmlNode> result;
    // A null node gives an empty list, so callers can loop over the children of a missing element
    // without checking for it.
    if (node.isNull())
        return result;
    const QList<VeskXmlNode> children = node.getChildNodes();
    for (const VeskXmlNode &child : children) {
        if (!child.isNull())
            result << child;
    }
    return result;
}

// Old numbers below a spin box's minimum would make the factory refuse the field.
VeskField spin(const QString &id, int maximum, int value, const QString &group, const QString &suffix)
{
    // The minimum is always 0 and the value is clamped into [0, maximum]. With maximum 60, an old
    // 75 becomes 60 and -5 becomes 0.
    return VeskField::spinBox(QString(), id, maximum, 0, qBound(0, value, maximum), group, suffix);
}

QString startupStatus(int value)
{
    // Values 1 to 6 map to the named statuses. Anything else, including the 0 that number()
    // returns for a missing option, gives "available".
    switch (value) {
    case 1:
        return QStringLiteral("chat");
    case 2:
        return QStringLiteral("away");
    case 3:
        return QStringLiteral("xa");
    case 4:
        return QStringLiteral("dnd");
    case 5:
        return QStringLiteral("invisible");
    case 6:
        return QStringLiteral("unavailable");
    default:
        return QStringLiteral("available");
    }
}

QString gaduStatus(const QString &text)
{
    // The raw text is compared without trimming. "0", "4" and "2" get their own statuses; every
    // other value, including an empty one, gives "away".
    if (text == QLatin1String("0"))
        return QStringLiteral("unavailable");
    if (text == QLatin1String("4"))
        return QStringLiteral("invisible");
    if (text == QLatin1String("2"))
        return QStringLiteral("available");
    return QStringLiteral("away");
}

QList<VeskField> personalFields(const VeskXmlNode &data)
{
    QList<VeskField> fields;
    const auto add = [&](const QString &element, const QString &id, const QString &label, bool multiLine) {
        // A null data node or an empty element adds no field, so a contact with no stored details
        // gets an empty list.
        const QString text = data.isNull() ? QString() : data.getChild(element).getData();
        if (text.isEmpty())
            return;
        fields << (multiLine ? VeskField::textEdit(label, id, text) : VeskField::lineEdit(label, id, text, maxLength));
    };
    add(QStringLiteral("first"), QStringLiteral("first"), translated("Name", "person name"), false);
    // The older element "last" is stored under the id "surname". Every other element keeps its
    // name as the id.
    add(QStringLiteral("last"), QStringLiteral("surname"), translated("Surname", "person surname"), false);
    add(QStringLiteral("email"), QStringLiteral("email"), translated("E-mail", "nc"), false);
    add(QStringLiteral("city"), QStringLiteral("city"), translated("City", "address city"), false);
    // Only the notes become a multi-line text edit. The other fields are single-line edits capped
    // at maxLength.
    add(QStringLiteral("notes"), QStringLiteral("notes"), translated("Notes", "nc"), true);
    return fields;
}

VeskField phoneField(const QString &number)
{
    // The number is taken as it is, so an empty element still gives a phone field with empty text.
    return VeskField::lineEdit(translated("Phone", "phone number"), QStringLiteral("phone"), number, maxLength);
}

// A sound-set folder name from the old installation becomes a folder name here.
bool isSafeFolderName(const QString &name)
{
    // Sound-set folder names are held to the same rule as profile names before they are used as
    // folders below the themes directory.
    return VeskProfileManagerPrivate::isValidProfileName(name);
}

// The name each profile of the older installation gets here. Older versions took names
// with white space around them, which this one refuses: such a name is trimmed, and numbered
// where another older profile holds the trimmed name. The older list alone decides, so a later
// import of the same profiles finds the same names. A name that cannot be used maps to null.
QHash<QString, QString> profileNamesHere(const QList<VeskXmlNode> &entries)
{
    // There are two passes so that a name that is already usable always keeps itself, even when a
    // padded name that trims to it comes earlier in the list.
    QHash<QString, QString> names;
    QSet<QString> taken;
    QStringList padded;
    for (const VeskXmlNode &entry : entries) {
        const QString name = entry.getAttribute(QStringLiteral("name"));
        // A name is usable as it stands when usableProfileName returns it unchanged. Its
        // case-folded form is reserved, so "anna" also blocks "Anna" later on.
        if (VeskProfileManager::usableProfileName(name) == name) {
            names.insert(name, name);
            taken.insert(name.toCaseFolded());
        } else if (!padded.contains(name)) {
            padded << name;
        }
    }
    for (const QString &name : qAsConst(padded)) {
        const QString trimmed = VeskProfileManager::usableProfileName(name);
        QString here = trimmed;
        // Numbers start at 2 and always follow the trimmed name. With "Anna" and " Anna " in the
        // older list, " Anna " becomes "Anna (2)", or "Anna (3)" if "Anna (2)" is also taken. A
        // null trimmed name skips the loop and maps to null.
        for (int number = 2; !trimmed.isNull() && taken.contains(here.toCaseFolded()); ++number)
            here = QStringLiteral("%1 (%2)").arg(trimmed).arg(number);
        names.insert(name, here);
        // Each assigned name is reserved at once, so two padded names that trim to the same text
        // get different numbers.
        if (!here.isNull())
            taken.insert(here.toCaseFolded());
    }
    return names;
}

} // namespace

// What one imported profile needs across the steps.
struct VeskImportTarget
{
    // The profile's name here, and in the older installation (the key of the per-profile maps).
    QString name;
    // The name in the older installation. It builds the older profile folder and keys ownerIds,
    // gaduNumbers and archivePaths.
    QString oldName;
    // Set for the profile that was current when import() began. Its accounts, rules and plug-in
    // preferences are changed through live objects instead of files.
    bool running = false;
    // The profile's parsed options.dat. It is a null node when the file cannot be read, and then
    // every option reads as empty.
    VeskXmlNode options;
    QString folder;
    // The login from profiles.dat. When it is empty, no main account is written and contacts are
    // not written for that protocol.
    QString jid;
    // A live connection, set only for the running profile when the protocol plug-in is loaded.
    // When it is non-null, importContacts goes through the live roster.
    VeskAccountConnection *mainAccount = nullptr;
    VeskAccountConnection *gaduAccount = nullptr;
    // Read from the options even when accounts are not imported, so that contacts still read
    // gg.dat.
    bool useGadu = false;
    QString gaduNumber;
};

void VeskArchiveImporter::import(bool history, bool accounts, bool settings, bool contacts)
{
    // An import needs a chosen settings folder that holds options.dat. Without it the user is
    // told, and the run ends at once.
    if (oldSettingsDir.isEmpty() || !QFileInfo(oldSettingsDir + QStringLiteral("/options.dat")).isFile()) {
        VeskMessageBox::critical(translated("Import", "importer"),
                                 translated("Can't find options.dat file", "archive importer"), QMessageBox::Ok,
                                 QMessageBox::Ok);
        // The caller waits for finished(): without it the wizard could never close.
        emit setStatus(translated("Can't find options.dat file", "archive importer"));
        // Emitted even though nothing ran: the caller waits for finished().
        emit finished();
        return;
    }

    VeskSettingsManager::getInstance();
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    const QString running = profiles->getCurrentProfile();
    // The returned tree is dropped, so this read matters only for what the reader keeps between
    // files. It is done before any other file of the installation is read.
    readOldVeskOptions(oldSettingsDir + QStringLiteral("/options.dat"));
    // Each element of profiles.dat is one older profile, named by its "name" attribute. An
    // unreadable file gives no entries, so nothing is imported.
    const QList<VeskXmlNode> entries = elements(readOldVeskOptions(oldSettingsDir + QStringLiteral("/profiles.dat")));
    // Names are chosen from the whole older list, not only from the chosen profiles, so the result
    // does not depend on which profiles are picked.
    profileNames = profileNamesHere(entries);
    const auto isRunning = [this, &running](const QString &oldName) {
        // Compares the name the profile gets here with the running profile, ignoring case, and
        // falls back to the older name when no mapping exists. With no running profile, no name
        // matches.
        return !running.isEmpty() && profileNames.value(oldName, oldName).compare(running, Qt::CaseInsensitive) == 0;
    };
    // The running profile goes first: its archive module is detached for the thread.
    QStringList order = importProfiles;
    // The comparator only puts running profiles before the others, and stable_sort keeps the order
    // of everything else. For example, ["B", "Run", "C"] becomes ["Run", "B", "C"].
    std::stable_sort(order.begin(), order.end(),
                     [&isRunning](const QString &a, const QString &b) { return isRunning(a) && !isRunning(b); });
    // Stored back so the archive thread walks the profiles in this same order.
    importProfiles = order;

    QStringList imported;
    for (const QString &name : qAsConst(order)) {
        const auto here = profileNames.constFind(name);
        // The older name becomes a folder below the older settings folder, so unsafe names are
        // refused here. A name missing from profiles.dat passes this check but matches no entry
        // below. Every entry name is a key of profileNames, so *here is read only after a match.
        if (!isSafeProfileName(name) || (here != profileNames.cend() && here->isNull())) {
            emit setStatus(
                translated("Profile name %1 cannot be used: not imported", "archive importer").arg(name.left(64)));
            continue;
        }
        // Every entry with a matching name is handled, so duplicate entries in profiles.dat are
        // imported once for each entry.
        for (const VeskXmlNode &entry : entries) {
            if (entry.getAttribute(QStringLiteral("name")) != name)
                continue;
            VeskImportTarget target;
            target.name = *here;
            target.oldName = name;
            target.running = isRunning(name);
            // Only other profiles are created and loaded. The running profile is never reloaded in
            // the middle of the run.
            if (!target.running) {
                profiles->addProfile(target.name);
                profiles->loadProfile(target.name);
                // Failure is detected only by the current profile not being the target afterwards.
                // That profile is skipped, and the running profile is loaded again at the end.
                if (profiles->getCurrentProfile().compare(target.name, Qt::CaseInsensitive) != 0) {
                    emit setStatus(translated("Profile %1 could not be created", "archive importer").arg(target.name));
                    continue;
                }
            }
            if (target.name != name)
                emit setStatus(translated("Profile \"%1\" imported under the name \"%2\"", "archive importer")
                                   .arg(name.left(64), target.name));
            // Marks the profile as default only when the older entry's "default" text is exactly
            // "true".
            profiles->setProfileDefault(target.name, isTrue(entry.getChild(QStringLiteral("default")).getData()));
            target.jid = entry.getChild(QStringLiteral("jid")).getData();
            ownerIds.insert(name, target.jid);
            // The older profile folder, from which options.dat, gg.dat, smsbook.dat,
            // contactsdata.dat and roster.dat are read.
            target.folder = oldSettingsDir + QStringLiteral("/Profiles/") + name;
            target.options = readOldVeskOptions(target.folder + QStringLiteral("/options.dat"));

            // The accounts come first because importContacts uses the connections these two calls
            // leave in target. The archive comes last, after the settings.
            importMainAccount(target, entry, accounts);
            importGaduAccount(target, accounts);
            if (contacts) {
                importContacts(target);
                emit setStatus(translated("Imported contacts for profile %1", "archive importer").arg(target.name));
            }
            if (settings) {
                importSettings(target);
                emit setStatus(translated("Imported settings for profile %1", "archive importer").arg(target.name));
            }
            if (history)
                prepareArchive(target);
            if (!imported.contains(name))
                imported << name;
        }
    }

    // Loading other profiles changed the current one, so the running profile is loaded again. With
    // no running profile, the last profile imported stays loaded.
    if (!running.isEmpty() && profiles->getCurrentProfile() != running)
        profiles->loadProfile(running);

    // Without history the run ends here. With history, the archive thread reports finished().
    if (!history) {
        emit finished();
        return;
    }
    startArchiveThread();
}

void VeskArchiveImporter::importMainAccount(VeskImportTarget &target, const VeskXmlNode &entry, bool accounts)
{
    VeskPluginManager *plugins = VeskPluginManager::getInstance();
    // Checked before the jid, but only used when a live connection is wanted for the running
    // profile.
    const bool loaded = plugins->getProtocolByName(mainProtocol) != nullptr;
    // With no login there is no main account. mainAccount stays null, so contacts are written to
    // files.
    if (target.jid.isEmpty())
        return;
    if (accounts) {
        // The stored password is copied only when the older profile remembered it; otherwise an
        // empty password is written.
        const bool remember = isTrue(entry.getChild(QStringLiteral("rememberpassword")).getData());
        // The older startup status goes through startupStatus. A missing option reads as 0 and
        // gives "available".
        const QString status =
            startupStatus(number(option(target.options, QStringLiteral("System/DefaultStatusOnLogIn"))));
        const QList<VeskField> fields = {
            VeskField::lineEdit(QString(), QStringLiteral("alias"), target.name + QStringLiteral(" (VeskNet)"),
                                maxLength),
            VeskField::passwordEdit(QString(), QStringLiteral("password"),
                                    remember ? entry.getChild(QStringLiteral("password")).getData() : QString(),
                                    maxLength),
            VeskField::checkBox(QString(), QStringLiteral("password/remember"), remember),
            VeskField::checkBox(QString(), QStringLiteral("enabled"), true),
            VeskField::lineEdit(QString(), QStringLiteral("presence/default/type"), status, maxLength),
            VeskField::lineEdit(QString(), QStringLiteral("presence/last/type"), status, maxLength),
        };
        // Written to the loaded profile's account files for every target. The running profile also
        // gets the live connection below.
        VeskSettingsManagerPrivate::getInstance()->writeAccount(target.jid, mainProtocol, fields, {});
        if (target.running && loaded)
            target.mainAccount = loadLive(target.jid, mainProtocol, status);
    } else if (target.running && loaded) {
        target.mainAccount = VeskAccountManager::getInstance()->getAccount(target.jid, mainProtocol);
    }
}

void VeskArchiveImporter::importGaduAccount(VeskImportTarget &target, bool accounts)
{
    target.useGadu = isTrue(option(target.options, QStringLiteral("GG/GGUseGG")));
    if (!target.useGadu)
        return;
    target.gaduNumber = option(target.options, QStringLiteral("GG/GGNumber"));
    // Recorded by older name even when the number is empty or accounts are off, for use by the
    // archive thread.
    gaduNumbers.insert(target.oldName, target.gaduNumber);
    // No Gadu account is written without the accounts switch or a number, and gaduAccount stays
    // null, so Gadu contacts go to files or are dropped.
    if (!accounts || target.gaduNumber.isEmpty())
        return;
    const QString status = gaduStatus(option(target.options, QStringLiteral("GG/GGStatus")));
    const QList<VeskField> fields = {
        VeskField::lineEdit(QString(), QStringLiteral("alias"), target.name + QStringLiteral(" (GG)"), maxLength),
        VeskField::passwordEdit(QString(), QStringLiteral("password"),
                                option(target.options, QStringLiteral("GG/GGPassword")), maxLength),
        VeskField::checkBox(QString(), QStringLiteral("password/remember"), true),
        VeskField::checkBox(QString(), QStringLiteral("enabled"), true),
        VeskField::lineEdit(QString(), QStringLiteral("presence/default/type"), status, maxLength),
        VeskField::lineEdit(QString(), QStringLiteral("presence/last/type"), status, maxLength),
    };
    QList<VeskField> protocolFields;
    // The private status field is added only when the older option is exactly "true". Otherwise
    // there are no protocol fields.
    if (isTrue(option(target.options, QStringLiteral("GG/GGOnlyFriends"))))
        protocolFields << VeskField::checkBox(translated("Private status", "gg private status"),
                                              QStringLiteral("private_status"), true);
    VeskSettingsManagerPrivate::getInstance()->writeAccount(target.gaduNumber, gaduProtocol, fields, protocolFields);
    // Unlike the main account, an existing live Gadu account is not picked up when accounts are
    // off.
    if (target.running && VeskPluginManager::getInstance()->getProtocolByName(gaduProtocol))
        target.gaduAccount = loadLive(target.gaduNumber, gaduProtocol, status);
}

VeskAccountConnection *VeskArchiveImporter::loadLive(const QString &id, const QString &protocol, const QString &status)
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    // Checked before loading, so that only an account new to the manager gets a row in the
    // accounts tab. This keeps a second import from adding a duplicate row.
    const bool listed = manager->getAccount(id, protocol) != nullptr;
    VeskAccountConnection *account = manager->loadAccount(id, protocol);
    // A failed load gives null, and the profile's contacts then take the file path.
    if (!account)
        return nullptr;
    // The default presence is built from the imported status id. It is skipped when the account
    // has no protocol.
    if (VeskProtocol *proto = account->getProtocol())
        account->setDefaultPresence(proto->createPresenceWithId(status, QString()));
    // The accounts tab is only updated when it exists.
    if (!listed && VeskAccountsTab::instance)
        VeskAccountsTab::instance->addAccountEntry(account);
    return account;
}

void VeskArchiveImporter::importContacts(VeskImportTarget &target)
{
    // gg.dat is read only when the profile used Gadu. A missing file gives no Gadu roster items.
    const VeskXmlNode gg =
        target.useGadu ? readOldVeskOptions(target.folder + QStringLiteral("/gg.dat")) : VeskXmlNode();
    const QList<VeskXmlNode> ggItems =
        gg.isNull() ? QList<VeskXmlNode>() : elements(gg.getChild(QStringLiteral("RosterItems")));
    // smsbook.dat lists phone entries ("SMS") and phone numbers of contacts ("VESK" or "GG") in
    // its "sms" element.
    const VeskXmlNode sms = readOldVeskOptions(target.folder + QStringLiteral("/smsbook.dat"));
    const QList<VeskXmlNode> smsItems =
        sms.isNull() ? QList<VeskXmlNode>() : elements(sms.getChild(QStringLiteral("sms")));
    // contactsdata.dat holds personal details per contact. Its attribute "p" gives the kind and
    // "i" the id.
    const VeskXmlNode data = readOldVeskOptions(target.folder + QStringLiteral("/contactsdata.dat"));
    const QList<VeskXmlNode> dataItems =
        data.isNull() ? QList<VeskXmlNode>() : elements(data.getChild(QStringLiteral("contacts")));
    const QString phones = translated("Phones", "group name");
    const QHash<QString, VeskArg> noAttribs;

    // The live roster is used only with a live main account. A live Gadu account alone still takes
    // the file path below.
    if (target.mainAccount && VeskRoster::instance) {
        VeskRoster *roster = VeskRoster::instance;
        // Contacts added here start out offline. If the account has no protocol, a default
        // presence is used.
        const auto unavailable = [](VeskAccountConnection *account) {
            VeskProtocol *protocol = account->getProtocol();
            return protocol ? protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()) : VeskPresence();
        };
        if (target.gaduAccount) {
            for (const VeskXmlNode &item : ggItems) {
                // The id is the element name without its first character: "_123" gives "123". A
                // one-character name gives an empty id, and that item is skipped.
                const QString id = item.name().mid(1);
                if (id.isEmpty())
                    continue;
                // The element's text is the display name and its "group" child is the group.
                roster->addContact(target.gaduAccount, id, item.getData(), unavailable(target.gaduAccount),
                                   item.getChild(QStringLiteral("group")).getData(), QString(), VeskSubscriptionType());
            }
        }
        // SMS entries the roster refuses, kept so they can still be written to the owner's file.
        QList<VeskBuddyCustom> refused;
        for (const VeskXmlNode &item : smsItems) {
            const QString kind = item.getAttribute(QStringLiteral("pt"));
            const QString id = item.getAttribute(QStringLiteral("id"));
            if (kind == QLatin1String("SMS")) {
                const QString name = item.getAttribute(QStringLiteral("name"));
                const QHash<QString, VeskArg> attribs = {{QStringLiteral("phone"), VeskArg(item.getData())}};
                // The icon comes from the current roster theme folder. The file path below uses a
                // fixed relative path instead.
                const QString icon =
                    VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/phone.png");
                const VeskBuddyCustom added = roster->addCustom(name, phones, QStringLiteral("phone"), smsOwner,
                                                                attribs, QString(), icon, QString());
                // Kept in the owner's file when the roster refuses it (no SMS plug-in).
                if (!added.isValid() && !name.isEmpty())
                    refused << VeskRosterPrivate::makeDetachedCustom(name, phones, QStringLiteral("phone"), smsOwner,
                                                                     attribs, icon);
                continue;
            }
            // The kind picks the account. A "GG" entry with no live Gadu account, or any other
            // kind, is skipped.
            VeskAccountConnection *account = kind == QLatin1String("VESK") ? target.mainAccount
                : kind == QLatin1String("GG")                              ? target.gaduAccount
                                                                           : nullptr;
            if (!account || id.isEmpty())
                continue;
            // An existing contact is reused. Otherwise it is added with the entry's name and its
            // "grp" group.
            VeskBuddyContact contact = roster->getContactById(id, account);
            if (!contact.isValid())
                contact =
                    roster->addContact(account, id, item.getAttribute(QStringLiteral("name")), unavailable(account),
                                       item.getAttribute(QStringLiteral("grp")), QString(), VeskSubscriptionType());
            // Display and tags are kept, and the phone field is passed as the contact's field
            // list. smsbook is handled before contactsdata, so the personal fields below are added
            // after the phone.
            if (contact.isValid())
                roster->updateContact(contact, contact.VeskBuddy::getDisplay(), QString(), QString(),
                                      {phoneField(item.getData())}, contact.getTags());
        }
        for (const VeskXmlNode &item : dataItems) {
            const QString kind = item.getAttribute(QStringLiteral("p"));
            const QString id = item.getAttribute(QStringLiteral("i"));
            VeskAccountConnection *account = kind == QLatin1String("VESK") ? target.mainAccount
                : kind == QLatin1String("GG")                              ? target.gaduAccount
                                                                           : nullptr;
            if (!account || id.isEmpty())
                continue;
            VeskBuddyContact contact = roster->getContactById(id, account);
            // A contact known only from contactsdata is added with its id as its display name and
            // no group.
            if (!contact.isValid())
                contact = roster->addContact(account, id, id, unavailable(account), QString(), QString(),
                                             VeskSubscriptionType());
            if (contact.isValid())
                roster->updateContact(contact,
                                      contact.getExtraInfo() + personalFields(item.getChild(QStringLiteral("m/s"))));
        }
        // Each live account's roster is saved once, after all three files are handled.
        roster->saveRoster(target.mainAccount);
        if (target.gaduAccount)
            roster->saveRoster(target.gaduAccount);
        if (!refused.isEmpty()) {
            QHash<QString, VeskBuddyCustom> byName;
            // The SMS owner's current customs are keyed by display name. The refused entries are
            // inserted after them, so they replace any with the same name.
            for (const VeskBuddyCustom &item : vesk_constRange(roster->getCustomBuddiesByOwner(smsOwner)))
                byName.insert(item.getDisplay(), item);
            for (const VeskBuddyCustom &item : qAsConst(refused))
                byName.insert(item.getDisplay(), item);
            VeskRosterPrivate::writeCustomBuddyList(smsOwner, byName.values());
        }
        return;
    }

    // No live account: the roster files of the profile are written whole.
    QStringList known;
    const VeskXmlNode rosterFile = readOldVeskOptions(target.folder + QStringLiteral("/roster.dat"));
    for (const VeskXmlNode &item : vesk_constRange(elements(rosterFile)))
        known << item.getChild(QStringLiteral("jid")).getData();
    // The group for Gadu items without one, and for main contacts first seen in contactsdata.
    const QString defaultGroup = translated("default", "nc");
    QHash<QString, VeskBuddyContact> mainTable;
    QHash<QString, VeskBuddyContact> gaduTable;
    QHash<QString, VeskBuddyCustom> phoneTable;
    for (const VeskXmlNode &item : ggItems) {
        const QString id = item.name().mid(1);
        if (id.isEmpty())
            continue;
        // An empty display name falls back to the id.
        const QString display = item.getData().isEmpty() ? id : item.getData();
        QString group = item.getChild(QStringLiteral("group")).getData();
        if (group.isEmpty())
            group = defaultGroup;
        // Keyed by id, so a later item with the same id replaces an earlier one.
        gaduTable.insert(id, VeskRosterPrivate::makeDetachedContact(id, display, group));
    }
    for (const VeskXmlNode &item : smsItems) {
        const QString kind = item.getAttribute(QStringLiteral("pt"));
        if (kind == QLatin1String("SMS")) {
            const QString name = item.getAttribute(QStringLiteral("name"));
            if (name.isEmpty())
                continue;
            // Keyed by name: a later entry with the same name replaces the earlier one.
            phoneTable.insert(
                name,
                VeskRosterPrivate::makeDetachedCustom(name, phones, QStringLiteral("phone"), smsOwner,
                                                      {{QStringLiteral("phone"), VeskArg(item.getData())}},
                                                      QStringLiteral("/icons/phone.png")));
            continue;
        }
        QHash<QString, VeskBuddyContact> *table = kind == QLatin1String("VESK") ? &mainTable
            : kind == QLatin1String("GG")                                       ? &gaduTable
                                                                                : nullptr;
        const QString id = item.getAttribute(QStringLiteral("id"));
        if (!table || id.isEmpty())
            continue;
        // A contact already in the table, for example from gg.dat, keeps its name and group and
        // gains the phone field. Otherwise a new contact is made from the entry.
        VeskBuddyContact contact = table->value(id);
        if (!contact.isValid())
            contact = VeskRosterPrivate::makeDetachedContact(id, item.getAttribute(QStringLiteral("name")),
                                                             item.getAttribute(QStringLiteral("grp")));
        // getExtraInfo returns a list that `<<` extends before it is passed to setFieldValues, so
        // earlier fields are kept.
        contact.setFieldValues(contact.getExtraInfo() << phoneField(item.getData()));
        table->insert(id, contact);
    }
    for (const VeskXmlNode &item : dataItems) {
        const QString kind = item.getAttribute(QStringLiteral("p"));
        const QString id = item.getAttribute(QStringLiteral("i"));
        if (id.isEmpty())
            continue;
        QHash<QString, VeskBuddyContact> *table = nullptr;
        VeskBuddyContact contact;
        // Main-network details are taken only for logins in roster.dat. Gadu details are taken
        // only for ids already in the table from gg.dat or smsbook. Everything else is skipped.
        if (kind == QLatin1String("VESK") && known.contains(id)) {
            table = &mainTable;
            contact = mainTable.value(id);
            if (!contact.isValid())
                contact = VeskRosterPrivate::makeDetachedContact(id, id, defaultGroup);
        } else if (kind == QLatin1String("GG") && gaduTable.contains(id)) {
            table = &gaduTable;
            contact = gaduTable.value(id);
        }
        if (!table)
            continue;
        contact.setFieldValues(contact.getExtraInfo() + personalFields(item.getChild(QStringLiteral("m/s"))));
        table->insert(id, contact);
    }
    const auto buddies = [](const QHash<QString, VeskBuddyContact> &table) {
        QList<VeskBuddy> list;
        for (const VeskBuddyContact &contact : table)
            list << contact;
        return list;
    };
    // Each list is written only when its account has an id. The SMS list below is written even
    // when it is empty.
    if (target.useGadu && !target.gaduNumber.isEmpty())
        VeskRosterPrivate::writeBuddyList(target.gaduNumber, gaduProtocol, buddies(gaduTable));
    if (!target.jid.isEmpty())
        VeskRosterPrivate::writeBuddyList(target.jid, mainProtocol, buddies(mainTable));
    VeskRosterPrivate::writeCustomBuddyList(smsOwner, phoneTable.values());
}

// Rules of the running profile go through its module when there is one; any other
// profile's rules files are edited directly, starting from the methods' defaults.
void VeskArchiveImporter::editRule(const VeskImportTarget &target, const QString &eventId, const QString &methodId,
                                   const QList<VeskField> &config, bool keep)
{
    // The module may not exist. Then even the running profile's rules are edited in its files.
    VeskNotificationModule *module = VeskNotificationModule::existingInstance();
    if (target.running && module) {
        QList<VeskField> fields = config;
        if (keep)
            module->updateNotificationRule(eventId, methodId, fields);
        else
            module->removeNotificationRule(eventId, methodId);
        return;
    }
    // The method objects are made once and reused for every rule and every profile of the run.
    if (m_methods.empty()) {
        m_methods.push_back(std::make_unique<VeskHintNotificationMethod>());
        m_methods.push_back(std::make_unique<VeskSoundNotificationMethod>());
        m_methods.push_back(std::make_unique<VeskChatWindowNotificationMethod>());
        m_methods.push_back(std::make_unique<VeskTaskbarNotificationMethod>());
    }
    QList<VeskNotificationMethod *> methods;
    VeskNotificationMethod *method = nullptr;
    // methods gets every built-in method for parsing the file. method is the one whose rule
    // changes, and it stays null for an unknown id, which changes nothing.
    for (const auto &candidate : m_methods) {
        methods << candidate.get();
        if (candidate->getId() == methodId)
            method = candidate.get();
    }
    if (!method)
        return;
    // The settings folder of the profile that is loaded now, which import() made the target
    // profile.
    const QString settingsDir = VeskSettingsManager::getInstance()->getSettingsDir();
    QList<VeskNotificationRule> rules;
    QString error;
    // A file that cannot be parsed is left as it is and the reason is shown in the status.
    if (!VeskNotificationRulesFile::load(settingsDir, eventId, methods, &rules, &error)) {
        emit setStatus(
            translated("Notification rules of %1 left as they were: %2", "archive importer").arg(eventId, error));
        return;
    }
    if (keep)
        VeskNotificationRulesFile::update(rules, method, config);
    else if (!VeskNotificationRulesFile::remove(rules, methodId))
        return;
    if (!VeskNotificationRulesFile::store(settingsDir, eventId, rules, &error))
        emit setStatus(translated("Notification rules of %1 not stored: %2", "archive importer").arg(eventId, error));
}

// A preference of a loaded plug-in: set live for the running profile, else written into
// the profile's file of that plug-in with the plug-in's own field as template.
void VeskArchiveImporter::setPluginPreference(const VeskImportTarget &target, VeskPlugin *plugin,
                                              const QList<VeskField> &values)
{
    // Nothing is done without a plug-in or with no values.
    if (!plugin || values.isEmpty())
        return;
    if (target.running) {
        // Each preference is set live, then writeSettings stores them for the running profile.
        for (const VeskField &value : values)
            plugin->setPluginPref(value.getId(), value.getValue(), true);
        plugin->writeSettings();
    } else {
        // For other profiles the values go into the loaded profile's settings for this plug-in,
        // keyed by the plug-in's id.
        VeskSettingsManagerPrivate::getInstance()->writePluginSettings(plugin->getPluginId(), values);
    }
}

void VeskArchiveImporter::importSettings(const VeskImportTarget &target)
{
    const VeskXmlNode &options = target.options;
    // Helpers over the profile's options. A missing key gives empty text, so flag() gives false
    // and number() gives 0.
    const auto text = [&options](const char *key) { return option(options, QLatin1String(key)); };
    const auto flag = [&text](const char *key) { return isTrue(text(key)); };
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();
    const QString status = translated("status", "account presence preferences group in settings panel");
    const QString archive = translated("archive", "archive settings group name in preferences panel");
    const QString chat = translated("chat", "chat settings group name");
    const QString rosterGroup = translated("roster", "contact list perferences in settings panel");

    // Without auto-away, both times are written as 0. Otherwise each older time is clamped to
    // 0..60 by spin().
    const bool autoAway = flag("AutoAway/UseAutoAway");
    store->writeGlobalSetting(spin(QStringLiteral("change_to_away"), 60,
                                   autoAway ? number(text("AutoAway/AutoAwayTime")) : 0, status, QStringLiteral("m")));
    store->writeGlobalSetting(spin(QStringLiteral("change_to_extended_away"), 60,
                                   autoAway ? number(text("AutoAway/AutoExtAwayTime")) : 0, status,
                                   QStringLiteral("m")));

    // The stored descriptions are read first, and the older ones from "Values/cstates" (attribute
    // "o") are appended after them.
    QStringList descriptions = store
                                   ->readGlobalSetting(VeskField::comboBox(
                                       QString(), QStringLiteral("status_window/descriptions"), {}, {}, QString()))
                                   .getComboBoxIds();
    for (const VeskXmlNode &item : vesk_constRange(
             elements(options.isNull() ? VeskXmlNode() : options.getChild(QStringLiteral("Values/cstates")))))
        descriptions << item.getAttribute(QStringLiteral("o"));
    store->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("status_window/descriptions"), descriptions, {}, QString()));

    store->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("add_to_archive_chats"), flag("Archive/ChatHistory"), archive));
    // Emoticons are shown only when "Archive/_1" is exactly "false". A missing option gives false.
    store->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("archive_show_emoticons"),
                                                  text("Archive/_1") == QLatin1String("false"), archive));

    VeskPluginManager *plugins = VeskPluginManager::getInstance();
    // A missing size reads as 0 and is then clamped into each plug-in's own spin range.
    const int pictureSize = number(text("pc/size"));
    const QList<VeskPlugin *> senders = plugins->getPluginsWithService(QStringLiteral("picsend"));
    for (VeskPlugin *plugin : senders) {
        VeskField pref = plugin->getPluginPref(QStringLiteral("maximum_picture_size"));
        // A preference returned under another id means the plug-in has none by that name, and that
        // plug-in is skipped.
        if (pref.getId() != QLatin1String("maximum_picture_size"))
            continue;
        pref.setIntValue(qBound(pref.getSpinBoxMin(), pictureSize, pref.getSpinBoxMax()));
        setPluginPreference(target, plugin, {pref});
    }
    if (VeskPlugin *sms = plugins->getPluginByName(smsOwner)) {
        VeskField sender = sms->getPluginPref(QStringLiteral("sender"));
        if (sender.getId() == QLatin1String("sender")) {
            // The sender text comes from the element "_1" under "s"; "s/_1" and "s/1" read the
            // same element.
            sender.setText(text("s/_1"));
            setPluginPreference(target, sms, {sender});
        }
    }

    store->writeGlobalSetting(VeskField::radioButton(QString(), QStringLiteral("chat_bring_to_front"),
                                                     flag("Message/BringToFrontMessageWindow"), chat));
    store->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("chat_show"), flag("Message/ShowIncomingMessageWindow"), chat));
    store->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("group_chat"), flag("Chat/GroupMessages"), chat));
    // The avatar size is clamped to 0..128.
    store->writeGlobalSetting(
        spin(QStringLiteral("avatar_size"), 128, number(text("PeopleBox/pbAvatarSize")), rosterGroup, QString()));

    if (VeskPlugin *era = plugins->getPluginByName(QStringLiteral("VeskPluginLoader.SMSEra"))) {
        QList<VeskField> values;
        VeskField user = era->getPluginPref(QStringLiteral("user"));
        VeskField password = era->getPluginPref(QStringLiteral("password"));
        // Only the preferences the plug-in has are written. With neither, the list is empty and
        // setPluginPreference does nothing.
        if (user.getId() == QLatin1String("user")) {
            // "s/7" and "s/8" read the elements "_7" and "_8" under "s".
            user.setText(text("s/7"));
            values << user;
        }
        if (password.getId() == QLatin1String("password")) {
            password.setText(text("s/8"));
            values << password;
        }
        setPluginPreference(target, era, values);
    }

    // Enter sends unless the option is exactly "0", so a missing option gives true.
    store->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("enter_sends"), text("Chat/9") != QLatin1String("0")));

    // One row per older sound option: the option key, the events it covers and the sound file used
    // in their rules.
    struct SoundRow
    {
        const char *key;
        QStringList events;
        const char *file;
    };
    const QList<SoundRow> sounds = {
        {"Snd/OnLogIn", {QStringLiteral("logged_in")}, "login.wav"},
        {"Snd/OnUserOnline", {QStringLiteral("buddy_connected")}, "online.wav"},
        {"Message/PlaySoundOnIncomingMessage",
         {QStringLiteral("message_received"), QStringLiteral("message_received_initial"),
          QStringLiteral("message_received_background")},
         "message.wav"},
        {"p/2", {QStringLiteral("email_notify")}, "mail.wav"},
    };
    // Each event's sound rule is kept with the row's file or removed, depending on the option. The
    // incoming-message option sets three events at once.
    for (const SoundRow &row : sounds) {
        const QList<VeskField> config = {VeskField::soundEdit(translated("sound file", "nc"),
                                                              QStringLiteral("sound_file"), QLatin1String(row.file))};
        for (const QString &event : row.events)
            editRule(target, event, soundMethodId, config, flag(row.key));
    }

    // The mute setting is always written. The audio is muted live only for the running profile.
    const bool muted = flag("Sound/Muted");
    store->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("mute"), muted));
    if (target.running)
        VeskAudio::getInstance()->mute(muted);

    // Hints are never sticky. Only the mail hint groups similar notifications.
    const auto hintConfig = [](bool group) {
        return QList<VeskField> {
            VeskField::checkBox(translated("Sticky", "sticky notification, stays visible until user accepts it"),
                                QStringLiteral("sticky"), false),
            VeskField::checkBox(translated("Group", "group similar notifications into one notification"),
                                QStringLiteral("group"), group),
        };
    };
    editRule(target, QStringLiteral("email_notify"), hintMethodId, hintConfig(true),
             flag("notify/nfMailNotificationEnabled"));
    editRule(target, QStringLiteral("buddy_connected"), hintMethodId, hintConfig(false), flag("Roster/10"));

    // 0, 1 and 2 give "never", "buddies_only" and "always", and any other number selects a null
    // id. A missing option reads as 0, so it gives "never".
    const int alerts = number(text("p/4"));
    const QString selected = alerts == 0 ? QStringLiteral("never")
        : alerts == 1                    ? QStringLiteral("buddies_only")
        : alerts == 2                    ? QStringLiteral("always")
                                         : QString();
    store->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("alerts"),
                            {QStringLiteral("never"), QStringLiteral("always"), QStringLiteral("buddies_only")},
                            {translated("Mute", "turn off all"), translated("Notify always", "turn on all"),
                             translated("Notify from buddies only", "turn on only from contacts at my list")},
                            selected));

    importSoundSets(text("Snd/1"));
}

void VeskArchiveImporter::importSoundSets(const QString &oldSet)
{
    // The install folder comes from the registry value, read as UTF-8. It falls back to the fixed
    // path when the value is empty.
    QString installDir = QString::fromUtf8(
        vesk_registryValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\VeskNet"), QStringLiteral("Install_Dir")));
    if (installDir.isEmpty())
        installDir = QStringLiteral("C:\\Program Files\\VeskNet");
    const QString setsDir = installDir + QStringLiteral("/skins/sound_sets");
    // Every subfolder of the older sound sets, in no set order.
    const QStringList sets = QDir(setsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString themes = VeskSettingsManager::getInstance()->getThemesDir();
    QStringList remembered;
    static const char *const files[] = {"auth.wav", "bell.wav",    "file.wav",   "login.wav", "logingg.wav",
                                        "mail.wav", "message.wav", "online.wav", "phone.wav"};
    for (const QString &set : sets) {
        // Folders that fail the name rule are neither copied nor offered in the theme list.
        if (!isSafeFolderName(set))
            continue;
        // A set is listed even when its folder cannot be made or its files are not copied.
        remembered << set;
        const QString target = themes + QStringLiteral("/sounds/") + set;
        if (themes.isEmpty() || !QDir().mkpath(target))
            continue;
        for (const char *file : files) {
            const QString source = setsDir + QLatin1Char('/') + set + QLatin1Char('/') + QLatin1String(file);
            const QString copy = target + QLatin1Char('/') + QLatin1String(file);
            // Only files that exist in the source and not yet in the copy are copied. Existing
            // files are never overwritten, so a second import leaves earlier copies as they are.
            if (QFileInfo(source).isFile() && !QFileInfo::exists(copy) && !QFile::copy(source, copy))
                qCWarning(lcVeskImporter) << "sound file not copied:" << copy;
        }
    }
    // For the older set named "standardowy" the theme setting is not written at all.
    if (oldSet == QLatin1String("standardowy"))
        return;
    // The ids are "default" plus the remembered sets, and the labels are the same with "default"
    // translated. oldSet is selected even when it is not among them.
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(VeskField::comboBox(
        QString(), QStringLiteral("sounds_theme"), QStringList {QStringLiteral("default")} + remembered,
        QStringList {translated("default", "nc")} + remembered, oldSet));
}

// The archive file of the loaded profile, made with its tables when it is missing.
void VeskArchiveImporter::prepareArchive(const VeskImportTarget &target)
{
    // Built from the settings folder of the profile loaded now, so this must run while the target
    // profile is loaded.
    const QString path = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("archive.db");
    if (!QFileInfo::exists(path))
        VeskArchive::VeskArchiveModule module(path);
    // Keyed by older name, the key the thread uses.
    archivePaths.insert(target.oldName, path);
}

void VeskArchiveImporter::startArchiveThread()
{
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();
    // An empty combo box used to read "last_imported_id". Its ids are older profile names and its
    // labels are the last imported ids as numbers.
    const VeskField empty = VeskField::comboBox(QString(), QStringLiteral("last_imported_id"), {}, {}, QString());
    {
        QMutexLocker locker(&resultMutex);
        // doneProfiles is cleared under the same lock, so a new run starts with no profile counted
        // as done.
        doneProfiles.clear();
        for (const QString &name : qAsConst(importProfiles)) {
            // Read from the globals of the profile made here, found through profileNames.
            const VeskField stored =
                store->readProfileGlobalSettings(profileNames.value(name, name), {empty}).value(empty.getId(), empty);
            const int at = stored.getComboBoxIds().indexOf(name);
            // The label at the older name's index is parsed. With ids ["Anna", "Bob"] and labels
            // ["120", "7"], "Bob" gets 7 and "Cleo" gets -1. A missing or non-numeric label gives
            // 0.
            lastImportedIds.insert(name, at < 0 ? -1 : number(stored.getComboBoxLabels().value(at)));
        }
    }
    // The running profile's open archive lets go of its file while the thread writes it;
    // that profile goes first, so it is back as soon as the thread is done with it.
    const QString running = VeskProfileManager::getInstance()->getCurrentProfile();
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    // Only the first profile that matches the running one is detached, and only if the archive
    // manager lets go of that file.
    for (const QString &name : qAsConst(importProfiles)) {
        if (archive && !running.isEmpty() && profileNames.value(name, name).compare(running, Qt::CaseInsensitive) == 0
            && archive->detachDatabase(archivePaths.value(name))) {
            detachedProfile = name;
            break;
        }
    }
    // The thread reads this object's fields while it runs. finish() has to stop it before the
    // importer is destroyed.
    importThread = new VeskImporterThread(this);
    importThread->start(QThread::InheritPriority);
}
