/*
 * Implements the VeskProtocol base: empty or no-op defaults for the optional virtual operations,
 * plus the registries a protocol fills while it is built (settings and search forms, presence,
 * subscription and resource types, and services). Every type object is created on the heap and
 * also appended to a process-wide list that nothing here frees, so a presence or resource holding
 * a type pointer stays usable after its protocol is gone. Presence types live both in an id-keyed
 * map for lookup and in an ordered list for iteration and sorting. Stored settings come back
 * through setProtocolPrefs, which turns each field kind into a VeskArg and writes it through
 * setProtocolPref.
 */
#include "veskprotocol.h"

#include "veskbuddycontact.h"
#include "veskbuddytemporary.h"
#include "veskplugin_p.h"
#include "veskprotocol_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// All strings of this file are translated in the single context "translation", with the comment
// serving as disambiguation.
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Type objects outlive the protocol that made them: keep them reachable from here.
struct KeptTypes
{
    QList<VeskPresenceType *> presences;
    QList<VeskSubscriptionType *> subscriptions;
    QList<VeskBuddyResourceType *> resources;
};

// Allocated once and never destroyed, not even at exit, so pointers appended to its lists stay
// valid for the whole run.
KeptTypes &keptTypes()
{
    static auto *kept = new KeptTypes;
    return *kept;
}

// The standard contact-details form that every protocol starts with. The stored ids (first,
// surname, phone and so on) are the keys, and the street, number, city, postal code and country
// fields share the address group.
QList<VeskField> buddyExtraInfoForm()
{
    const int maxLength = 32767;
    const QString address = tr("Address", "contact info address group name");
    VeskField phone = VeskField::lineEdit(tr("Phone", "phone number"), QStringLiteral("phone"), QString(), maxLength);
    // Phone input accepts only spaces, plus signs and digits.
    phone.setValidator(QStringLiteral("[ +0123456789]*"));
    return {
        VeskField::lineEdit(tr("Name", "person name"), QStringLiteral("first"), QString(), maxLength),
        VeskField::lineEdit(tr("Surname", "person surname"), QStringLiteral("surname"), QString(), maxLength),
        phone,
        VeskField::lineEdit(tr("Street", "address street"), QStringLiteral("street"), QString(), maxLength, address),
        VeskField::lineEdit(tr("Street number", "address street no"), QStringLiteral("streetno"), QString(), maxLength,
                            address),
        VeskField::lineEdit(tr("City", "address city"), QStringLiteral("city"), QString(), maxLength, address),
        VeskField::lineEdit(tr("Postal code", "address postal code"), QStringLiteral("postalcode"), QString(),
                            maxLength, address),
        VeskField::lineEdit(tr("Country", "address country"), QStringLiteral("country"), QString(), maxLength, address),
        VeskField::lineEdit(tr("E-mail", "nc"), QStringLiteral("email"), QString(), maxLength),
        VeskField::lineEdit(tr("www", "nc"), QStringLiteral("www"), QString(), maxLength),
        VeskField::textEdit(tr("Notes", "nc"), QStringLiteral("notes"), QString()),
        VeskField::date(tr("Birthdate", "nc"), QStringLiteral("birthday"), QDate()),
    };
}
} // namespace

VeskProtocol::VeskProtocol()
    : VeskProtocol(nullptr)
{ }

// The default constructor passes nullptr here, so only a protocol given a receiver counts as an
// XML protocol. The buddy extra-info form starts out filled with the standard fields, which
// addBuddyExtraInfoField then extends.
VeskProtocol::VeskProtocol(VeskPlugin::Slot xmlNodeReceiver)
    : d(new VeskProtocolPrivate)
{
    // Sets the type on the VeskPlugin base's private data, not on d, which in this class names the
    // protocol's own private part.
    VeskPlugin::d->type = VeskPlugin::Protocol;
    d->xmlProtocol = xmlNodeReceiver != nullptr;
    d->xmlNodeReceiver = xmlNodeReceiver;
    d->buddyExtraInfo = buddyExtraInfoForm();
}

VeskProtocol::~VeskProtocol()
{
    delete d;
}

QStringList VeskProtocol::getSettingsTags() const
{
    return {tr("Accounts", "settings tag")};
}

// No bits of VeskProtocolFeatures are set, so a protocol without an override offers none of those
// features.
int VeskProtocol::protocolFeatures() const
{
    return 0;
}

int VeskProtocol::conferencePrivileges(const QString &) const
{
    return 0;
}

QStringList VeskProtocol::predefinedConfigurations()
{
    return {};
}

QList<VeskField> VeskProtocol::predefinedConfiguration(const QString &)
{
    return {};
}

QList<VeskField> VeskProtocol::roomConfiguration()
{
    return {};
}

QString VeskProtocol::getProtocolUrl()
{
    return QString();
}

void VeskProtocol::sendConferenceMessage(VeskAccountConnection *, const QString &, const QString &,
                                         const QList<VeskTextFormat> &)
{ }

void VeskProtocol::sendPrivateConferenceMessage(VeskAccountConnection *, const QString &, const QString &,
                                                const QString &, const QList<VeskTextFormat> &)
{ }

void VeskProtocol::setConferenceTopic(VeskAccountConnection *, const QString &, const QString &) { }

void VeskProtocol::sendTypingNotify(VeskAccountConnection *, const QString &, VeskProtocol::TypingNotify,
                                    const QString &)
{ }

void VeskProtocol::sendAlert(VeskAccountConnection *, const QString &, const QString &) { }

void VeskProtocol::requestUserVersion(VeskAccountConnection *, const QString &, const QString &) { }

// By default the path goes straight to the accountAvatarSet emitter.
void VeskProtocol::setAccountAvatar(VeskAccountConnection *connection, const QString &path)
{
    accountAvatarSet(connection, path);
}

void VeskProtocol::getAccountAvatar(VeskAccountConnection *) { }

void VeskProtocol::removeAccountAvatar(VeskAccountConnection *) { }

void VeskProtocol::searchPubdir(VeskAccountConnection *, const QString &) { }

void VeskProtocol::searchPubdir(VeskAccountConnection *, const QList<VeskField> &, int) { }

void VeskProtocol::getLastActivity(VeskAccountConnection *, const QString &) { }

void VeskProtocol::peerVerifyError(VeskAccountConnection *, const QList<VeskSocket::SslError> &) { }

void VeskProtocol::accountConnectionEncrypted(VeskAccountConnection *) { }

void VeskProtocol::socketReadyRead(VeskAccountConnection *, const QByteArray &) { }

void VeskProtocol::ping(VeskAccountConnection *) { }

bool VeskProtocol::contactActivated(const VeskBuddyContact &)
{
    return false;
}

bool VeskProtocol::temporaryActivated(const VeskBuddyTemporary &)
{
    return false;
}

// Identity by default: the full id and the short id are the same string.
QString VeskProtocol::toFullId(const QString &id)
{
    return id;
}

QString VeskProtocol::toShortId(const QString &id)
{
    return id;
}

// Default id pattern: one or more characters from the bracketed set, which covers letters, digits
// and a few punctuation marks.
QString VeskProtocol::validIdMask()
{
    return QStringLiteral("[#|A-Z|a-z|0-9|_|\\-|.|@]+");
}

void VeskProtocol::launchMail(VeskAccountConnection *, const QString &) { }

void VeskProtocol::requestAuthorization(const VeskBuddyContact &) { }

void VeskProtocol::startConference(VeskAccountConnection *, const QStringList &) { }

void VeskProtocol::enterConference(VeskAccountConnection *, const QString &, const QString &) { }

void VeskProtocol::leaveConference(VeskAccountConnection *, const QString &) { }

void VeskProtocol::inviteToConference(VeskAccountConnection *, const QString &, const QString &) { }

void VeskProtocol::kickFromConference(VeskAccountConnection *, const QString &, const QString &, const QString &, int)
{ }

void VeskProtocol::conferenceListGroups(VeskAccountConnection *, const QString &) { }

void VeskProtocol::conferenceListRooms(VeskAccountConnection *, const QString &) { }

void VeskProtocol::createConferenceRoom(VeskAccountConnection *, const QString &, const QString &,
                                        const QList<VeskField> &, const QString &)
{ }

void VeskProtocol::listMyRooms(VeskAccountConnection *) { }

void VeskProtocol::listUsers(VeskAccountConnection *, const QString &) { }

void VeskProtocol::listUsers(VeskAccountConnection *, const QString &, VeskConferenceUserStatus::Status) { }

void VeskProtocol::deleteMyRoom(VeskAccountConnection *, const QString &) { }

void VeskProtocol::registerNick(VeskAccountConnection *, const QString &) { }

void VeskProtocol::unregisterNick(VeskAccountConnection *, const QString &) { }

void VeskProtocol::getRegisteredNicks(VeskAccountConnection *) { }

void VeskProtocol::grantBuddyConference(VeskAccountConnection *, const QString &, const QString &,
                                        VeskConferenceUserStatus::Status)
{ }

void VeskProtocol::exportAdditionalContactsInfo(VeskProtocol::InfoType, VeskAccountConnection *) { }

void VeskProtocol::addContact(const VeskBuddyContact &) { }

void VeskProtocol::removeContact(const VeskBuddyContact &) { }

void VeskProtocol::updateContact(const VeskBuddyContact &) { }

bool VeskProtocol::isXmlProtocol() const
{
    return d->xmlProtocol;
}

// NoFlag and Extra give an invalid presence: Extra is the flag of every custom type, so it names
// no single one. For a standard flag, the first type in registration order that carries it is
// used; if none does, the presence is invalid.
VeskPresence VeskProtocol::createPresenceWithFlag(VeskPresence::Flag flag, const QString &description)
{
    if (flag == VeskPresence::NoFlag || flag == VeskPresence::Extra)
        return VeskPresence();
    for (VeskPresenceType *type : qAsConst(d->presenceTypeList)) {
        if (type->flag == flag)
            return VeskPresence(type, description);
    }
    return VeskPresence();
}

VeskPresence VeskProtocol::createPresenceWithId(const QString &id, const QString &description)
{
    // Lookup is exact, and addPresenceType stores ids in lower case, so "Away" finds nothing where
    // "away" does.
    VeskPresenceType *type = d->presenceTypes.value(id);
    return type ? VeskPresence(type, description) : VeskPresence();
}

// Builds one presence for each registered type with an empty description, then sorts with the
// arguments swapped, which gives descending order. With the four standard types this yields
// available (10), away (5), invisible (1) and unavailable (0).
QList<VeskPresence> VeskProtocol::getAllPresences()
{
    QList<VeskPresence> presences;
    presences.reserve(d->presenceTypeList.size());
    for (VeskPresenceType *type : qAsConst(d->presenceTypeList))
        presences.append(VeskPresence(type, QString()));
    // Equal priorities keep the order in which their types were added.
    std::stable_sort(presences.begin(), presences.end(),
                     [](const VeskPresence &a, const VeskPresence &b) { return b < a; });
    return presences;
}

// Counts the types whose flag is Available or Unavailable and requires exactly two, as with one
// type of each.
bool VeskProtocol::hasRequiredPresenceTypes() const
{
    const auto required =
        std::count_if(d->presenceTypeList.cbegin(), d->presenceTypeList.cend(), [](const VeskPresenceType *type) {
            return type->flag == VeskPresence::Available || type->flag == VeskPresence::Unavailable;
        });
    return required == 2;
}

bool VeskProtocol::hasRequiredPresenceType(VeskPresence::Flag flag) const
{
    return std::any_of(d->presenceTypeList.cbegin(), d->presenceTypeList.cend(),
                       [flag](const VeskPresenceType *type) { return type->flag == flag; });
}

// Compares the id exactly, so a caller passing mixed case never matches an id registered in lower
// case.
bool VeskProtocol::hasRequiredPresenceType(const QString &id) const
{
    return std::any_of(d->presenceTypeList.cbegin(), d->presenceTypeList.cend(),
                       [&id](const VeskPresenceType *type) { return type->id == id; });
}

void VeskProtocol::updateProtocolPresenceIcons()
{
    // An icon the previous theme overrode goes back to its plain name first, so that a
    // theme without the override shows the plain icon again.
    const QString prefix = name().toLower() + QLatin1Char('_');
    for (VeskPresenceType *type : qAsConst(d->presenceTypeList)) {
        // For a protocol named "Xyz" the prefix is "xyz_". An icon "xyz_away" is cut back to
        // "away" and looked up again, which gives "xyz_away" if the new theme has that file and
        // "away" otherwise.
        const QString plain = type->icon.startsWith(prefix) ? type->icon.mid(prefix.size()) : type->icon;
        type->icon = getProtocolPresenceIcon(plain);
    }
}

// Services are keyed by their service id; adding one whose id is already present replaces it.
void VeskProtocol::addService(const VeskService &service)
{
    d->services.insert(service.getService(), service);
}

void VeskProtocol::removeService(const VeskService &service)
{
    d->services.remove(service.getService());
}

bool VeskProtocol::hasService(const QString &id)
{
    return d->services.contains(id);
}

VeskService VeskProtocol::getService(const QString &id)
{
    return d->services.value(id);
}

QList<VeskService> VeskProtocol::getServices()
{
    return d->services.values();
}

QList<VeskField> VeskProtocol::getProtocolSettings()
{
    return d->protocolSettings;
}

QList<VeskField> VeskProtocol::getAccountSettings()
{
    return d->accountSettings;
}

QList<VeskField> VeskProtocol::getPubdirAccountFields()
{
    return d->pubdirAccountFields;
}

QList<VeskField> VeskProtocol::getPubdirBaseSearchFields()
{
    return d->pubdirBaseSearchFields;
}

QList<VeskField> VeskProtocol::getPubdirAdvancedSearchFields()
{
    return d->pubdirAdvancedSearchFields;
}

QList<VeskField> VeskProtocol::getPubdirResultColumns()
{
    return d->pubdirResultColumns;
}

QList<VeskField> VeskProtocol::getBuddyExtraInfo()
{
    return d->buddyExtraInfo;
}

// Walks every protocol setting, so all fields with a duplicate id receive the value. Returns false
// when no field has the id, or when any matching field refused the value even though another one
// took it.
bool VeskProtocol::setProtocolPref(const QString &id, const VeskArg &value)
{
    const QString key = id.toLower();
    bool matched = false;
    bool refused = false;
    for (VeskField &field : d->protocolSettings) {
        if (field.getId() != key)
            continue;
        matched = true;
        try {
            VeskArg::setFieldValue(field, value);
        } catch (const std::exception &error) {
            // A value of another kind than the field's: the field keeps its value.
            qWarning().noquote() << "VeskProtocol:" << name() << "setting" << field.getId()
                                 << "refused a value:" << error.what();
            refused = true;
        }
    }
    return matched && !refused;
}

// Takes each stored field's value in the form its kind holds it (selected id, checked state, text,
// int or double) and writes it by id into the live settings. Fields of other kinds are skipped,
// and the result of setProtocolPref is not checked here.
void VeskProtocol::setProtocolPrefs(const QList<VeskField> &stored)
{
    for (const VeskField &field : stored) {
        switch (field.getType()) {
        case VeskField::ComboBox:
            setProtocolPref(field.getId(), VeskArg(field.getSelectedId()));
            break;
        case VeskField::CheckBox:
        case VeskField::RadioButton:
            setProtocolPref(field.getId(), VeskArg(field.isChecked()));
            break;
        case VeskField::LineEdit:
        case VeskField::TextEdit:
            setProtocolPref(field.getId(), VeskArg(field.getText()));
            break;
        case VeskField::SpinBox:
            setProtocolPref(field.getId(), VeskArg(field.getIntValue()));
            break;
        case VeskField::DoubleSpinBox:
            setProtocolPref(field.getId(), VeskArg(field.getDoubleValue()));
            break;
        default:
            break;
        }
    }
}

// Fields are appended, so each form keeps the order in which the protocol adds its fields.
void VeskProtocol::addProtocolSettingsField(const VeskField &field)
{
    d->protocolSettings.append(field);
}

void VeskProtocol::addAccountSettingsField(const VeskField &field)
{
    d->accountSettings.append(field);
}

void VeskProtocol::addBuddyExtraInfoField(const VeskField &field)
{
    d->buddyExtraInfo.append(field);
}

void VeskProtocol::addPubdirAccountField(const VeskField &field)
{
    d->pubdirAccountFields.append(field);
}

void VeskProtocol::addPubdirBaseSearchField(const VeskField &field)
{
    d->pubdirBaseSearchFields.append(field);
}

void VeskProtocol::addPubdirAdvancedSearchField(const VeskField &field)
{
    d->pubdirAdvancedSearchFields.append(field);
}

void VeskProtocol::addPubdirResultColumn(const VeskField &field)
{
    d->pubdirResultColumns.append(field);
}

// Custom types always carry the Extra flag, so createPresenceWithFlag never finds them and they
// are reached by id. Each type goes into the process-wide list as well as into this protocol's map
// and ordered list.
void VeskProtocol::addPresenceType(const QString &display, const QString &id, const QString &icon,
                                   unsigned int priority)
{
    const QString key = id.toLower();
    if (d->presenceTypes.contains(key))
        return;
    auto *type = new VeskPresenceType(display, key, icon, priority, VeskPresence::Extra);
    keptTypes().presences.append(type);
    d->presenceTypes.insert(key, type);
    d->presenceTypeList.append(type);
}

// Each standard flag maps to a fixed lower-case id, a translated display name and a priority:
// available 10, away 5, invisible 1, unavailable 0. Any other flag adds nothing.
void VeskProtocol::addPresenceType(const QString &icon, VeskPresence::Flag flag)
{
    QString id;
    QString display;
    unsigned int priority = 0;
    switch (flag) {
    case VeskPresence::Available:
        id = QStringLiteral("available");
        display = tr("Available", "presence name");
        priority = 10;
        break;
    case VeskPresence::Away:
        id = QStringLiteral("away");
        display = tr("Away", "presence name");
        priority = 5;
        break;
    case VeskPresence::Invisible:
        id = QStringLiteral("invisible");
        display = tr("Invisible", "presence name");
        priority = 1;
        break;
    case VeskPresence::Unavailable:
        id = QStringLiteral("unavailable");
        display = tr("Unavailable", "presence name");
        priority = 0;
        break;
    default:
        return;
    }
    auto *type = new VeskPresenceType(display, id, icon, priority, flag);
    keptTypes().presences.append(type);
    d->presenceTypes.insert(id, type);
    d->presenceTypeList.append(type);
}

bool VeskProtocol::checkPresence(const VeskPresence &presence) const
{
    if (!presence.isValid())
        return false;
    // Compares type pointers, not names: a presence whose type another protocol made under the
    // same id does not pass.
    return d->presenceTypes.value(presence.getId().toLower()) == presence.m_type;
}

void VeskProtocol::addSubscriptionType(const QString &display, const QString &id, unsigned int priority,
                                       const QString &icon)
{
    // No check is made for a repeated id; getSubscriptionWithId returns the first type added with
    // it.
    auto *type = new VeskSubscriptionType(display, id, priority, icon);
    keptTypes().subscriptions.append(type);
    d->subscriptionTypes.append(type);
}

// Returns a copy of the first type whose id matches exactly, or a default-constructed type when
// none does.
VeskSubscriptionType VeskProtocol::getSubscriptionWithId(const QString &id)
{
    for (const VeskSubscriptionType *type : qAsConst(d->subscriptionTypes)) {
        if (type->getId() == id)
            return *type;
    }
    return VeskSubscriptionType();
}

// Names are case-sensitive keys. Once the cap is reached, the warning is logged only on the first
// refused name, and resourceTypesFull stays set for createResourceWithId.
void VeskProtocol::addResourceType(const QString &name, const QString &icon)
{
    if (d->resourceTypes.contains(name))
        return;
    // Contacts name their resources freely and types are never freed: past the cap, new
    // names share the one overflow type (see createResourceWithId).
    if (d->resourceTypes.size() >= VeskProtocolPrivate::maxResourceTypes) {
        if (!d->resourceTypesFull)
            qWarning() << "protocol" << this->name() << "holds" << VeskProtocolPrivate::maxResourceTypes
                       << "resource types: further resource names share one";
        d->resourceTypesFull = true;
        return;
    }
    auto *type = new VeskBuddyResourceType(name, icon);
    keptTypes().resources.append(type);
    d->resourceTypes.insert(type->name, type);
}

bool VeskProtocol::resourceTypeExists(const QString &name) const
{
    return d->resourceTypes.contains(name);
}

VeskBuddyResource VeskProtocol::createResourceWithId(const QString &name, const VeskPresence &presence)
{
    VeskBuddyResourceType *type = d->resourceTypes.value(name);
    // Falls back to the overflow type only for a nonempty name that is still unknown after the cap
    // was reached. An unknown name before the cap, or an empty name, yields an invalid resource.
    // The overflow type is made on first need and reused after that.
    if (!type && !name.isEmpty() && d->resourceTypesFull) {
        if (!d->overflowResourceType) {
            d->overflowResourceType =
                new VeskBuddyResourceType(QString::fromLatin1(VeskProtocolPrivate::overflowResourceName), QString());
            keptTypes().resources.append(d->overflowResourceType);
        }
        type = d->overflowResourceType;
    }
    return type ? VeskBuddyResource(type, presence) : VeskBuddyResource();
}

QString VeskProtocol::getProtocolPresenceIcon(const QString &icon)
{
    const QString themed = name().toLower() + QLatin1Char('_') + icon;
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir();
    if (themeDir.isEmpty())
        return icon;
    // For protocol "Xyz" and icon "away" this checks for the file <themeDir>/icons/xyz_away. With
    // no current theme the plain icon is returned without any check.
    return QFileInfo::exists(QDir::cleanPath(themeDir + QLatin1String("/icons/") + themed)) ? themed : icon;
}

QDebug operator<<(QDebug debug, const VeskProtocol *protocol)
{
    // Delegates to the shared plug-in printer, labelled as a VeskProtocol.
    return veskPrintPlugin(debug, protocol, "VeskProtocol");
}
