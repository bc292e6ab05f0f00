/*
 * Finds texts in the profile's state whose characters still lie in a mapped plug-in library (a
 * ".jvx"), by asking dladdr which loaded object holds each string's data. A Walk collects
 * "<place>: <text>" lines as it goes through the roster's tables, every buddy they reach, and
 * those buddies' fields, attributes, services and tags, visiting each buddy once through its seen
 * set; the accounts' names follow. vesk_checkKeptTextsAtRelease installs checkBeforeRelease as the
 * plug-in loader's beforeLibraryRelease hook and chains to the hook that was set before it, so the
 * walk runs while the library is still mapped.
 */
#include "veskkepttexts.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskpluginloader.h"
#include "veskroster_p.h"
#include "veskservice.h"
#include "vesktextformat.h"

#include <QSet>

#include <dlfcn.h>

namespace {

// A null address is never in a library. dladdr gives nonzero only for an address inside a mapped
// object, and only objects whose file name ends in ".jvx" count, so texts in the program or in Qt
// are not reported.
bool inPluginLibrary(const void *address)
{
    Dl_info info {};
    return address && dladdr(address, &info) && info.dli_fname && QByteArray(info.dli_fname).endsWith(".jvx");
}

class Walk
{
public:
    QStringList found;

    // Reports where the characters live, not what they say: a literal compiled into the plug-in
    // points into the library, while a copy made by the program lives elsewhere and passes.
    void text(const QString &place, const QString &text)
    {
        if (vesk_textInPluginLibrary(text))
            found << place + QStringLiteral(": ") + text;
    }
    // The list is reported once as a whole when its own data block lies in the library, and then
    // each of its texts is checked under the same place.
    void texts(const QString &place, const QStringList &texts)
    {
        // The list's own block is the plug-in's too when it came from an initialiser there.
        if (inPluginLibrary(texts.constBegin().operator->()))
            found << place + QStringLiteral(": list");
        for (const QString &each : texts)
            text(place, each);
    }
    // The place gets ".<id>" appended, so every text of a field is reported as "<place>.<id>:
    // <text>", including the id itself when that is a plug-in literal.
    void field(const QString &place, const VeskField &field)
    {
        const QString at = place + QLatin1Char('.') + field.getId();
        for (const QString &each : {field.getId(), field.getLabel(), field.getGroup(), field.getSuffix(),
                                    field.getExtendedDescription(), field.getValidator(), field.getText()})
            text(at, each);
        texts(at, field.getComboBoxIds());
        texts(at, field.getComboBoxLabels());
        texts(at, field.getDepends());
    }
    void fields(const QString &place, const QList<VeskField> &fields)
    {
        for (const VeskField &each : fields)
            field(place, each);
    }
    // Only the kinds of value that carry texts are walked; any other type falls to default and is
    // skipped. Argument lists recurse, so nested lists are checked to any depth.
    void arg(const QString &place, const VeskArg &value)
    {
        switch (value.getType()) {
        case VeskArg::String:
            text(place, value.toString());
            break;
        case VeskArg::StringList:
            texts(place, value.toStringList());
            break;
        case VeskArg::ByteArray:
            // Bytes are judged like strings, by the address of their data.
            if (inPluginLibrary(value.toByteArray().constData()))
                found << place + QStringLiteral(": bytes");
            break;
        case VeskArg::Field:
            field(place, value.toField());
            break;
        case VeskArg::FieldList:
            fields(place, value.toFieldList());
            break;
        case VeskArg::ArgList: {
            const QList<VeskArg> list = value.toArgList();
            for (const VeskArg &each : list)
                arg(place, each);
            break;
        }
        case VeskArg::Service:
            service(place, value.toService());
            break;
        case VeskArg::ServiceList: {
            const QList<VeskService> list = value.toServiceList();
            for (const VeskService &each : list)
                service(place, each);
            break;
        }
        case VeskArg::TextFormatList: {
            const QList<VeskTextFormat> list = value.toTextFormatList();
            for (const VeskTextFormat &each : list) {
                // Of a text format only the colour and the family are texts; the other members are
                // not checked.
                text(place, each.color);
                text(place, each.family);
            }
            break;
        }
        default:
            break;
        }
    }
    void service(const QString &place, const VeskService &service)
    {
        for (const QString &each :
             {service.getService(), service.getDisplay(), service.getIcon(), service.getProtocol()})
            text(place, each);
    }
    void attribs(const QString &place, const QHash<QString, VeskArg> &attribs)
    {
        for (auto it = attribs.cbegin(); it != attribs.cend(); ++it) {
            // Both the key and the value are checked, and the value's place names its key, e.g.
            // "contact x attribute foo: <text>".
            text(place + QStringLiteral(" attribute key"), it.key());
            arg(place + QStringLiteral(" attribute ") + it.key(), it.value());
        }
    }

    // The item and everything it reaches, once each.
    void buddy(const VeskBuddy &item)
    {
        // The seen set stops the recursion from looping, since items point at each other: a
        // contact reaches its parent, a group its children, a meta its group. An invalid item is
        // skipped before being recorded.
        if (!item.isValid() || seen.contains(item))
            return;
        seen.insert(item);
        const QString place = QStringLiteral("roster item");
        // The name is read through VeskBuddy's own getDisplay for every type of item.
        text(place + QStringLiteral(" name"), item.VeskBuddy::getDisplay());
        switch (item.getType()) {
        case VeskBuddy::Group: {
            // Each case builds the typed view from the same item and walks what that type reaches.
            const VeskBuddyGroup group(item);
            for (int i = 0; i < group.childCount(); ++i)
                buddy(group.buddyAt(i));
            break;
        }
        case VeskBuddy::Meta: {
            const VeskBuddyMeta meta(item);
            for (const VeskBuddy &member : vesk_constRange(meta.getBuddies()))
                buddy(member);
            buddy(meta.getGroup());
            break;
        }
        case VeskBuddy::Contact: {
            const VeskBuddyContact contact(item);
            const QString at = QStringLiteral("contact ") + contact.getId();
            text(at + QStringLiteral(" id"), contact.getId());
            text(at + QStringLiteral(" status"), contact.getPresence().getDescription());
            for (const VeskBuddyResource &resource : vesk_constRange(contact.getResources()))
                text(at + QStringLiteral(" resource status"), resource.getPresence().getDescription());
            text(at + QStringLiteral(" avatar"), contact.getLocalAvatarPath());
            text(at + QStringLiteral(" avatar"), contact.getServerAvatarPath());
            texts(at + QStringLiteral(" tags"), contact.getTags());
            fields(at, contact.getExtraInfo());
            attribs(at, contact.getAttribs());
            // The parent is walked too, so a contact found only through an account table still
            // leads to its group.
            buddy(contact.getParent());
            break;
        }
        case VeskBuddy::Temporary: {
            const VeskBuddyTemporary temporary(item);
            const QString at = QStringLiteral("temporary contact ") + temporary.getId();
            text(at + QStringLiteral(" id"), temporary.getId());
            text(at + QStringLiteral(" status"), temporary.getPresence().getDescription());
            buddy(temporary.getGroup());
            break;
        }
        case VeskBuddy::Custom: {
            const VeskBuddyCustom custom(item);
            const QString at = QStringLiteral("custom item of ") + custom.getOwnerId();
            for (const QString &each : {custom.getSubType(), custom.getOwnerId(), custom.getDescription(),
                                        custom.getPresenceIconPath(), custom.getAvatarPath()})
                text(at, each);
            attribs(at, custom.getAttribs());
            buddy(custom.getParent());
            break;
        }
        default:
            break;
        }
    }

private:
    // Items already walked, kept for the whole Walk, so an item reached from several roster tables
    // is reported only once.
    QSet<VeskBuddy> seen;
};

} // namespace

bool vesk_textInPluginLibrary(const QString &text)
{
    // Checks the address of the string's first character, which tells whether its data was
    // compiled into a plug-in library.
    return inPluginLibrary(text.constData());
}

QStringList vesk_keptPluginTexts()
{
    // One Walk serves every table, so its seen set removes duplicates across the roster's tables
    // and the accounts.
    Walk walk;
    // With no roster instance its tables are skipped; with neither instance the result is empty.
    if (const VeskRosterPrivate *roster = VeskRosterPrivate::instance) {
        for (auto it = roster->groups.cbegin(); it != roster->groups.cend(); ++it) {
            // The keys of the tables are checked as well, since a table keeps its keys past the
            // call that gave them.
            walk.text(QStringLiteral("roster group key"), it.key());
            walk.buddy(it.value());
        }
        walk.texts(QStringLiteral("roster group order"), roster->groupOrder);
        for (const VeskBuddyMeta &meta : roster->metas)
            walk.buddy(meta);
        for (auto it = roster->customs.cbegin(); it != roster->customs.cend(); ++it) {
            walk.text(QStringLiteral("roster custom owner key"), it.key());
            walk.buddy(it.value());
        }
        // The contact tables are held per account: each inner table maps a key to a contact.
        for (const auto &table : roster->accounts) {
            for (auto it = table.cbegin(); it != table.cend(); ++it) {
                walk.text(QStringLiteral("roster contact key"), it.key());
                walk.buddy(it.value());
            }
        }
        for (auto it = roster->byDisplay.cbegin(); it != roster->byDisplay.cend(); ++it)
            walk.text(QStringLiteral("roster name key"), it.key());
    }
    if (VeskAccountManager *accounts = VeskAccountManagerPrivate::amInstance) {
        // Of an account only its protocol name, uid and alias are checked.
        const QList<VeskAccountConnection *> connections = accounts->getAccounts();
        for (const VeskAccountConnection *connection : connections) {
            const QString at = QStringLiteral("account ") + connection->getUid();
            walk.text(at + QStringLiteral(" protocol"), connection->getProtocolName());
            walk.text(at + QStringLiteral(" uid"), connection->getUid());
            walk.text(at + QStringLiteral(" alias"), connection->getAlias());
        }
    }
    return walk.found;
}

namespace {
// The report set by vesk_checkKeptTextsAtRelease, and the release hook that was in place before
// checkBeforeRelease replaced it.
void (*keptTextsReport)(const QStringList &) = nullptr;
void (*hookBefore)() = nullptr;

void checkBeforeRelease()
{
    // Runs before the library is released, so dladdr still finds its mapping and the texts it owns
    // can be told apart.
    const QStringList kept = vesk_keptPluginTexts();
    // The report is called only when something was found and a report has been set.
    if (!kept.isEmpty() && keptTextsReport)
        keptTextsReport(kept);
    // The earlier hook runs after the check, so the check always sees the library before that hook
    // does.
    if (hookBefore)
        hookBefore();
}
} // namespace

void vesk_checkKeptTextsAtRelease(void (*report)(const QStringList &kept))
{
    keptTextsReport = report;
    // Without this test a second call would save checkBeforeRelease as its own earlier hook and
    // recurse without end. On a second call the report is replaced and the hook saved first stays.
    if (VeskPluginLoader::beforeLibraryRelease != checkBeforeRelease)
        hookBefore = VeskPluginLoader::beforeLibraryRelease;
    VeskPluginLoader::beforeLibraryRelease = checkBeforeRelease;
}
