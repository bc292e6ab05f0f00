// The server's configuration (service links, avatar token), new-mail notices, the user
// version query and the public directory.
#include "veskprotocolplugin.h"

#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "vesknetdefaults.h"
#include "veskprotocolplugin_p.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QUrl>

namespace {

// Longest text of every line-edit field and result cell.
const int fieldLength = 32767;
// Results per directory page; also the step of the "f" offset in searchPubdir.
const int resultsPerPage = 20;
// Query namespaces: register for the account's own entry, search for searches, info for version
// queries.
const QString registerNamespace = QStringLiteral("jabber:iq:register");
const QString searchNamespace = QStringLiteral("jabber:iq:search");
const QString infoNamespace = QStringLiteral("jabber:iq:info");

// Translates in the "translation" context with a disambiguation comment for translators.
QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// A choice's untranslated label and translator's comment, translated only when choiceField builds
// the box.
struct Choice
{
    const char *label;
    const char *comment;
};

// Builds a combo box whose ids are the choices' positions as text and whose labels are translated,
// and hands those ids back through ids. Example: three choices give ids "0", "1", "2" with "0"
// selected; choices must not be empty, as the first id is the default.
VeskField choiceField(const QString &label, const QString &id, const QList<Choice> &choices, QStringList &ids)
{
    QStringList labels;
    ids.clear();
    for (int i = 0; i < choices.size(); ++i) {
        ids << QString::number(i);
        labels << tr(choices.at(i).label, choices.at(i).comment);
    }
    return VeskField::comboBox(label, id, ids, labels, ids.first());
}

// A line edit that starts empty and holds at most fieldLength characters.
VeskField line(const QString &label, const QString &id)
{
    return VeskField::lineEdit(label, id, QString(), fieldLength);
}

// An iq of the given type and id addressed to the directory service; callers add the query.
VeskXmlNode directoryRequest(const QString &type, const QString &id)
{
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), type);
    iq.setAttribute(QStringLiteral("id"), id);
    iq.setAttribute(QStringLiteral("to"), VeskNetDefaults::directoryService());
    return iq;
}

// Adds a "query" child carrying its namespace and returns it for the caller to fill.
VeskXmlNode addQuery(VeskXmlNode &iq, const QString &nameSpace)
{
    VeskXmlNode query = iq.addChild(QStringLiteral("query"));
    query.setAttribute(QStringLiteral("xmlns"), nameSpace);
    return query;
}

} // namespace

// Declares the directory forms, namely the account's own entry, basic and advanced search and the
// result columns, and adds the resource types the plugin uses.
void VeskProtocolPlugin::setupPubdirFields()
{
    const QList<Choice> sex = {{"Unspecified", "field not specified"}, {"Male", "sex"}, {"Female", "sex"}};
    const QList<Choice> occupation = {{"Unspecified", "field not specified"},
                                      {"School pupil", "student in school below college"},
                                      {"Student", "student of college or university"},
                                      {"Farmer", "occupation name"},
                                      {"Manager", "occupation name"},
                                      {"Specialist/Free proffesion", "occupation name"},
                                      {"Government", "government institution worker"},
                                      {"Unemployed", "nc"},
                                      {"Pensioner/Annuitant", "retired person"},
                                      {"Housewife", "doing house works"},
                                      {"Teacher", "person teaching in school"},
                                      {"Doctor", "medical service"},
                                      {"Other", "other occupation"}};
    const char *lookingComment = "looking for vesk im pubdir field";
    const QList<Choice> lookingFor = {{"Unspecified", "field not specified"},
                                      {"Someone to talk", lookingComment},
                                      {"Friendship", lookingComment},
                                      {"Flirt/Romance", lookingComment},
                                      {"Love", lookingComment},
                                      {"Nothing", lookingComment}};
    const int year = QDate::currentDate().year();
    const QString lookingLabel = tr("Looking for", "who am i looking for vesk im pubdir field");
    const QString occupationLabel = tr("Occupation", "person occupation, work he is doing");

    addPubdirAccountField(line(tr("Name", "person name"), QStringLiteral("first")));
    addPubdirAccountField(line(tr("Surname", "person surname"), QStringLiteral("last")));
    addPubdirAccountField(line(tr("Nick", "person nickname"), QStringLiteral("nick")));
    addPubdirAccountField(line(tr("E-mail", "nc"), QStringLiteral("email")));
    // The own entry's three choice fields keep their ids in sexIds, occupationIds and
    // lookingForIds, which parsePubdirInfo uses to turn the server's numbers back into selections.
    addPubdirAccountField(choiceField(tr("Sex", "nc"), QStringLiteral("s"), sex, sexIds));
    addPubdirAccountField(VeskField::spinBox(tr("Year of birth", "nc"), QStringLiteral("b"), year, 0, 1900));
    addPubdirAccountField(line(tr("City", "nc"), QStringLiteral("c")));
    addPubdirAccountField(line(tr("School", "pubdir field"), QStringLiteral("e")));
    addPubdirAccountField(choiceField(occupationLabel, QStringLiteral("j"), occupation, occupationIds));
    addPubdirAccountField(choiceField(lookingLabel, QStringLiteral("r"), lookingFor, lookingForIds));
    addPubdirAccountField(
        VeskField::checkBox(tr("I can make voicecalls", "vesk im pubdir field"), QStringLiteral("g"), false));
    addPubdirAccountField(
        VeskField::checkBox(tr("I can make videocalls", "vesk im pubdir field"), QStringLiteral("k"), false));
    addPubdirAccountField(VeskField::checkBox(tr("Don't show my presence in public directory", "vesk im pubdir field"),
                                              QStringLiteral("v"), true));

    // Search fields get the same positional ids, so their lists are not kept and go to unused.
    QStringList unused;
    addPubdirBaseSearchField(line(tr("Name", "person name"), QStringLiteral("first")));
    addPubdirBaseSearchField(line(tr("Nick", "person nickname"), QStringLiteral("nick")));
    addPubdirBaseSearchField(choiceField(tr("Sex", "nc"), QStringLiteral("s"), sex, unused));
    addPubdirBaseSearchField(line(tr("City", "address city"), QStringLiteral("c")));
    // "m" has its own ids, "everyone" and "online"; searchPubdir sends it only for "online", as
    // "2".
    addPubdirBaseSearchField(VeskField::comboBox(
        tr("State", "person state, online or everyone"), QStringLiteral("m"),
        {QStringLiteral("everyone"), QStringLiteral("online")},
        {tr("Everyone", "search everyone"), tr("Online only", "search only online")}, QStringLiteral("everyone")));
    addPubdirBaseSearchField(
        VeskField::spinBox(tr("Age from", "vesk im search field, age criteria"), QStringLiteral("d"), year, 0, 0));
    addPubdirBaseSearchField(
        VeskField::spinBox(tr("Age to", "vesk im search field, age criteria"), QStringLiteral("u"), year, 0, 0));

    addPubdirAdvancedSearchField(line(tr("Surname", "person surname"), QStringLiteral("last")));
    addPubdirAdvancedSearchField(line(tr("E-mail", "nc"), QStringLiteral("email")));
    addPubdirAdvancedSearchField(line(tr("School", "pubdir field"), QStringLiteral("e")));
    addPubdirAdvancedSearchField(choiceField(lookingLabel, QStringLiteral("r"), lookingFor, unused));
    addPubdirAdvancedSearchField(choiceField(occupationLabel, QStringLiteral("j"), occupation, unused));
    addPubdirAdvancedSearchField(
        VeskField::checkBox(tr("Can make voicecalls", "vesk im pubdir field"), QStringLiteral("g"), false));
    addPubdirAdvancedSearchField(
        VeskField::checkBox(tr("Can make videocalls", "vesk im pubdir field"), QStringLiteral("k"), false));

    // Result columns use the ids that parseSearchResult gives its cells: first, last, nick, c and
    // b.
    addPubdirResultColumn(line(tr("Name", "person name"), QStringLiteral("first")));
    addPubdirResultColumn(line(tr("Surname", "person surname"), QStringLiteral("last")));
    addPubdirResultColumn(line(tr("Nick", "person nickname"), QStringLiteral("nick")));
    addPubdirResultColumn(line(tr("City", "address city"), QStringLiteral("c")));
    addPubdirResultColumn(line(tr("Age", "age"), QStringLiteral("b")));

    // A type is added only when missing, so a second call adds none twice.
    for (const QString &type : {QStringLiteral("WebVesk"), QStringLiteral("Vesk"), QStringLiteral("Home"),
                                QStringLiteral("Work"), QStringLiteral("School")}) {
        if (!resourceTypeExists(type))
            addResourceType(type, QString());
    }
}

// The URL stored under key by parseConfiguration, or an empty string when the account has no state
// or the key is unknown.
QString VeskProtocolPlugin::configurationUrl(VeskAccountConnection *connection, const QString &key) const
{
    const VeskNetConnectionState *entry = connections.value(connection);
    return entry ? entry->serverConfiguration.value(key).url : QString();
}

// The method stored under key, empty on the same conditions as configurationUrl.
QString VeskProtocolPlugin::configurationMethod(VeskAccountConnection *connection, const QString &key) const
{
    const VeskNetConnectionState *entry = connections.value(connection);
    return entry ? entry->serverConfiguration.value(key).method : QString();
}

// True only when the account has state and every key is stored; with state, an empty key list
// gives true.
bool VeskProtocolPlugin::hasConfiguration(VeskAccountConnection *connection, const QStringList &keys) const
{
    const VeskNetConnectionState *entry = connections.value(connection);
    if (!entry)
        return false;
    for (const QString &key : keys) {
        if (!entry->serverConfiguration.contains(key))
            return false;
    }
    return true;
}

// Keeps the links of the "web-mail" and "mini-mail" sections, web-mail keys with a "web-mail."
// prefix and mini-mail keys without. Example: a "msg" link inside web-mail is stored as
// "web-mail.msg", inside mini-mail as "msg", the key notifyAboutNewMail reads. A key seen twice
// keeps the later link.
void VeskProtocolPlugin::parseConfiguration(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskNetConnectionState &entry = state(connection);
    for (const VeskXmlNode &section : vesk_constRange(query.getChildNodes())) {
        if (section.isNull())
            continue;
        QString prefix;
        if (section.name() == QLatin1String("web-mail"))
            prefix = QStringLiteral("web-mail.");
        else if (section.name() != QLatin1String("mini-mail"))
            continue;
        for (const VeskXmlNode &link : vesk_constRange(section.getChildNodes())) {
            if (link.isNull())
                continue;
            // Each link stores its method attribute and its decoded text as the URL.
            entry.serverConfiguration.insert(
                prefix + link.name(), {link.getAttribute(QStringLiteral("method")), decodeString(link.getData())});
        }
    }
    // After the configuration the account's own picture is fetched when no path is stored or its
    // file is gone.
    const QString avatar = connection->getCurrentAvatarPath();
    if (avatar.isEmpty() || !QFileInfo::exists(avatar))
        getAccountAvatar(connection);
}

void VeskProtocolPlugin::setAvatarToken(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    const VeskXmlNode token = node.getChild(QString());
    // Without a token the stored one stays.
    if (token.isNull())
        return;
    // The token is stored like a link, with an empty method, under "avatar-token".
    state(connection).serverConfiguration.insert(QStringLiteral("avatar-token"), {QString(), token.getData()});
}

// Turns a new-mail notice into emailReceived, but only when the account's check_mail setting is on
// and the configuration holds a "msg" link.
void VeskProtocolPlugin::notifyAboutNewMail(const VeskXmlNode &node, VeskAccountConnection *connection)
{
    if (!connection || !connection->getAccountSetting(QStringLiteral("check_mail")).isChecked())
        return;
    const VeskNetConnectionState *entry = connections.value(connection);
    if (!entry || !entry->serverConfiguration.contains(QStringLiteral("msg")))
        return;
    // The values come from the notice: encoded, they cannot change the link's path or query.
    QString link = entry->serverConfiguration.value(QStringLiteral("msg")).url;
    // Example: an id "a/b" is inserted as "a%2Fb", and every "^id^" in the link is replaced, not
    // only the first.
    link.replace(QLatin1String("^id^"),
                 QString::fromLatin1(QUrl::toPercentEncoding(node.getAttribute(QStringLiteral("id")))));
    link.replace(QLatin1String("^fld^"),
                 QString::fromLatin1(QUrl::toPercentEncoding(node.getAttribute(QStringLiteral("fld")))));
    // Sender "f", subject "s" and body "b" are decoded; the link is the one built above.
    emailReceived(connection, decodeString(node.getAttribute(QStringLiteral("f"))),
                  decodeString(node.getAttribute(QStringLiteral("s"))),
                  decodeString(node.getAttribute(QStringLiteral("b"))), link);
}

// Asks for the version used by a contact, or by one of its resources as "id/resource"; the target
// is put in the query's "to" attribute, not the iq's.
void VeskProtocolPlugin::requestUserVersion(VeskAccountConnection *connection, const QString &id,
                                            const QString &resource)
{
    if (!connection)
        return;
    VeskXmlNode iq(QStringLiteral("iq"));
    iq.setAttribute(QStringLiteral("type"), QStringLiteral("get"));
    iq.setAttribute(QStringLiteral("id"), getIdForQuery(infoNamespace, connection, 6));
    VeskXmlNode query = addQuery(iq, infoNamespace);
    query.setAttribute(QStringLiteral("to"), resource.isEmpty() ? id : id + QLatin1Char('/') + resource);
    writeData(connection, iq);
}

void VeskProtocolPlugin::parseInfoResult(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    // split gives at least one part, so at(0) exists; value(1) gives an empty resource when from
    // has no slash.
    const QStringList from = query.getAttribute(QStringLiteral("from")).split(QLatin1Char('/'));
    const VeskXmlNode version = query.getChild(QStringLiteral("version"));
    // A missing "version" child or non-numeric text reports 0.
    signalEmit(QStringLiteral("user_version_checked"),
               {VeskArg(connection), VeskArg(from.at(0)), VeskArg(from.value(1)),
                VeskArg(version.isNull() ? 0 : version.getData().toInt())});
}

// Sends a search built from a form: each field becomes a child named by its id, holding its
// encoded value.
void VeskProtocolPlugin::searchPubdir(VeskAccountConnection *connection, const QList<VeskField> &form, int page)
{
    if (!connection)
        return;
    VeskXmlNode iq = directoryRequest(QStringLiteral("get"), getIdForQuery(searchNamespace, connection, 6));
    VeskXmlNode query = addQuery(iq, searchNamespace);
    for (const VeskField &field : form) {
        QString value;
        // Check boxes send "1" or "0", combo boxes their selected id, spin boxes their number,
        // double spin boxes up to six significant digits; fields of other types are not sent.
        switch (field.getType()) {
        case VeskField::ComboBox:
            value = field.getSelectedId();
            break;
        case VeskField::CheckBox:
        case VeskField::RadioButton:
            value = field.isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case VeskField::LineEdit:
        case VeskField::TextEdit:
            value = field.getText();
            break;
        case VeskField::SpinBox:
            value = QString::number(field.getIntValue());
            break;
        case VeskField::DoubleSpinBox:
            value = QString::number(field.getValue().toDouble(), 'g', 6);
            break;
        default:
            continue;
        }
        // The state filter is sent only for "online", as "2"; "everyone" sends no "m" child at
        // all.
        if (field.getId() == QLatin1String("m")) {
            if (value != QLatin1String("online"))
                continue;
            value = QStringLiteral("2");
        }
        query.addChild(field.getId()).insertData(encodeString(value));
    }
    // Page 0 sends no offset; page p starts at p × 20 + 1, so page 2 asks from result 41.
    if (page > 0)
        query.addChild(QStringLiteral("f")).insertData(QString::number(page * resultsPerPage + 1));
    writeData(connection, iq);
}

// Looks up one directory entry by its id, sent without encoding in an "i" child.
void VeskProtocolPlugin::searchPubdir(VeskAccountConnection *connection, const QString &id)
{
    if (!connection)
        return;
    VeskXmlNode iq = directoryRequest(QStringLiteral("get"), getIdForQuery(searchNamespace, connection, 6));
    addQuery(iq, searchNamespace).addChild(QStringLiteral("i")).insertData(id);
    writeData(connection, iq);
}

// Asks for the account's own directory entry, naming the account's uid as "from".
void VeskProtocolPlugin::getAccountPubdirInfo(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskXmlNode iq = directoryRequest(QStringLiteral("get"), getIdForQuery(registerNamespace, connection, 6));
    iq.setAttribute(QStringLiteral("from"), connection->getUid());
    addQuery(iq, registerNamespace);
    writeData(connection, iq);
}

// Sends the whole own-entry form; setting pubdirEditPending makes an empty answer read as a
// finished edit in parsePubdirInfo.
void VeskProtocolPlugin::updateAccountPubdirInfo(VeskAccountConnection *connection, const QList<VeskField> &fields)
{
    if (!connection)
        return;
    state(connection).pubdirEditPending = true;
    VeskXmlNode iq = directoryRequest(QStringLiteral("set"), getIdForQuery(registerNamespace, connection, 6));
    VeskXmlNode query = addQuery(iq, registerNamespace);
    for (const VeskField &field : fields) {
        const QString id = field.getId();
        QString value;
        switch (field.getType()) {
        case VeskField::ComboBox:
            // The three choice fields send the position of their selected id, and 0 when it is not
            // in the list; any other combo box sends "0".
            value = id == QLatin1String("s") || id == QLatin1String("r") || id == QLatin1String("j")
                ? QString::number(qMax(0, field.getComboBoxIds().indexOf(field.getSelectedId())))
                : QStringLiteral("0");
            break;
        case VeskField::CheckBox:
            // "v" is inverted: checking "Don't show my presence" sends 0, while checked g and k
            // send 1.
            value = field.isChecked() != (id == QLatin1String("v")) ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case VeskField::LineEdit:
            value = encodeString(field.getText());
            break;
        case VeskField::SpinBox:
            value = QString::number(field.getIntValue());
            break;
        default:
            break;
        }
        // Every field gets an element, even one with an empty value or an unhandled type, which is
        // then left without data.
        VeskXmlNode child = query.addChild(id);
        if (!value.isEmpty())
            child.insertData(value);
    }
    writeData(connection, iq);
}

void VeskProtocolPlugin::removeAccountPubdirInfo(VeskAccountConnection *connection)
{
    if (!connection)
        return;
    // Clearing the flag makes the empty answer read as a removal.
    state(connection).pubdirEditPending = false;
    VeskXmlNode iq = directoryRequest(QStringLiteral("set"), getIdForQuery(registerNamespace, connection, 6));
    addQuery(iq, registerNamespace).addChild(QStringLiteral("remove"));
    writeData(connection, iq);
}

// Reads the own entry: an empty answer confirms an edit or a removal, as pubdirEditPending says;
// otherwise the first child's elements fill a copy of the own-entry form.
void VeskProtocolPlugin::parsePubdirInfo(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    const QList<VeskXmlNode> children = query.getChildNodes();
    if (children.isEmpty()) {
        const VeskNetConnectionState *entry = connections.value(connection);
        if (entry && entry->pubdirEditPending)
            accountPubdirInfoEdited(connection);
        else
            accountPubdirInfoRemoved(connection);
        return;
    }
    QHash<QString, QString> values;
    // Only the first child is read; of two elements with the same name the later one wins.
    for (const VeskXmlNode &element : vesk_constRange(children.first().getChildNodes())) {
        if (!element.isNull())
            values.insert(element.name(), element.getData());
    }
    QList<VeskField> fields = getPubdirAccountFields();
    for (VeskField &field : fields) {
        const QString id = field.getId();
        const auto found = values.constFind(id);
        // Fields absent from the answer keep the values of the form.
        if (found == values.constEnd())
            continue;
        const QString value = *found;
        if (id == QLatin1String("b")) {
            VeskArg::setFieldValue(field, VeskArg(value.toInt()));
        } else if (id == QLatin1String("v")) {
            // A 0 for "v" checks the field, matching the inversion in updateAccountPubdirInfo.
            VeskArg::setFieldValue(field, VeskArg(value.toInt() == 0));
        } else if (id == QLatin1String("g") || id == QLatin1String("k")) {
            VeskArg::setFieldValue(field, VeskArg(value.toInt() != 0));
        } else if (id == QLatin1String("s") || id == QLatin1String("j") || id == QLatin1String("r")) {
            const QStringList &ids = id == QLatin1String("s") ? sexIds
                : id == QLatin1String("j")                    ? occupationIds
                                                              : lookingForIds;
            // The number indexes the ids made by setupPubdirFields, so occupation "3" selects the
            // fourth choice; a number outside the list leaves the selection unchanged.
            const int index = value.toInt();
            if (index >= 0 && index < ids.size())
                field.setSelectedId(ids.at(index));
        } else {
            VeskArg::setFieldValue(field, VeskArg(decodeString(value)));
        }
    }
    accountPubdirInfoReceived(connection, fields);
}

// Turns each search result into a row of cells: the contact id from "jid", then the decoded first,
// last, nick, b and c children in the order they arrive, and a status icon.
void VeskProtocolPlugin::parseSearchResult(const VeskXmlNode &query, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    const QString icons = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    // Maps a status code to an icon path under the current roster theme: "2" available, "4" away,
    // "3" xa, "5" dnd, "6" chat, any other code unavailable.
    auto iconOf = [&](const QString &code) -> QString {
        VeskPresence presence;
        if (code == QLatin1String("2"))
            presence = createPresenceWithFlag(VeskPresence::Available, QString());
        else if (code == QLatin1String("4"))
            presence = createPresenceWithFlag(VeskPresence::Away, QString());
        else if (code == QLatin1String("3"))
            presence = createPresenceWithId(QStringLiteral("xa"), QString());
        else if (code == QLatin1String("5"))
            presence = createPresenceWithId(QStringLiteral("dnd"), QString());
        else if (code == QLatin1String("6"))
            presence = createPresenceWithId(QStringLiteral("chat"), QString());
        else
            presence = createPresenceWithFlag(VeskPresence::Unavailable, QString());
        return icons + presence.getIcon();
    };
    auto cell = [](const QString &id, const QString &text) {
        return VeskField::lineEdit(QString(), id, text, fieldLength);
    };
    QList<VeskArg> rows;
    for (const VeskXmlNode &item : vesk_constRange(query.getChildNodes())) {
        if (item.isNull())
            continue;
        QList<VeskField> row {cell(QStringLiteral("id"), item.getAttribute(QStringLiteral("jid")))};
        bool hasIcon = false;
        for (const VeskXmlNode &child : vesk_constRange(item.getChildNodes())) {
            if (child.isNull())
                continue;
            const QString name = child.name();
            if (name == QLatin1String("first") || name == QLatin1String("last") || name == QLatin1String("nick")
                || name == QLatin1String("b") || name == QLatin1String("c")) {
                row << cell(name, decodeString(child.getData()));
            } else if (name == QLatin1String("a")) {
                row << cell(QStringLiteral("icon"), iconOf(child.getData()));
                hasIcon = true;
            }
        }
        // An item without "a" gets the unavailable icon, so each row has at least one icon cell.
        if (!hasIcon)
            row << cell(QStringLiteral("icon"), iconOf(QString()));
        rows << VeskArg(row);
    }
    // The last argument is true unless the query's "n" attribute is exactly "1".
    pubdirSearchResultReceived(connection, resultsPerPage, rows,
                               query.getAttribute(QStringLiteral("n")) != QLatin1String("1"));
}
