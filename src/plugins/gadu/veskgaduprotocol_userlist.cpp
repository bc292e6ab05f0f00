// The contact list's copy on the server (compressed) and in files (plain): the contact book.
#include "veskgaduprotocolnew.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "veskgaduaccountsession.h"
#include "veskgaduavatars.h"
#include "veskgadupacket.h"
#include "veskgaduuserdata.h"
#include "veskmessagebox.h"
#include "veskroster.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Owner name given to the phone-only entries that importUserList adds as custom roster items.
const QString smsPlugin = QStringLiteral("VeskPluginLoader.SMS");

// Uses the same lookup as the other files: the "translation" context, with the second argument as
// the disambiguating comment.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Builds fixed-shape identifiers for the contact book. The kind is one digit (buildContactBook
// uses 1 for groups and 2 for contacts), and the counter is padded to twelve digits. For example,
// bookId(2, 7) gives "00000000-0000-0000-0002-000000000007".
QString bookId(int kind, int counter)
{
    return QStringLiteral("00000000-0000-0000-000%1-%2").arg(kind).arg(counter, 12, 10, QLatin1Char('0'));
}

// The child element is always added, but text goes in only when it is non-empty. An empty name
// therefore yields an empty element rather than a missing one.
void addText(VeskXmlNode &parent, const QString &name, const QString &text)
{
    VeskXmlNode child = parent.addChild(name);
    if (!text.isEmpty())
        child.insertData(text);
}

} // namespace

// The account of an action's argument, only while it is still one of this protocol's: a
// question or a file dialog may have outlived it.
static VeskAccountConnection *ownAccount(VeskGaduProtocolNew *protocol, const VeskArg &arg)
{
    // An argument of any other kind gives null. The pointer is only compared against the
    // protocol's current accounts from the account manager, so an account removed meanwhile is not
    // returned.
    VeskAccountConnection *connection = arg.getType() == VeskArg::Account ? arg.toAccount() : nullptr;
    if (!connection
        || !VeskAccountManager::getInstance()->getAccountsForProtocol(protocol->name()).contains(connection))
        return nullptr;
    return connection;
}

// Answering the question runs requestUserList with the chosen button first and this account
// second, which is the order requestUserList reads.
void VeskGaduProtocolNew::askImportUserList(QList<VeskArg> &args)
{
    if (!ownAccount(this, args.value(0)))
        return;
    VeskMessageBox::question(
        translated("Import user list", "nc"), translated("Do you want to import user list from server?", "nc"),
        QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes,
        VeskPluginAction(static_cast<VeskProtocol *>(this),
                         static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::requestUserList), {args.at(0)}));
}

void VeskGaduProtocolNew::requestUserList(QList<VeskArg> &args)
{
    VeskAccountConnection *connection = ownAccount(this, args.value(1));
    // Any button other than Yes, or an account that is gone by now, sends nothing.
    if (args.value(0).toInt() != QMessageBox::Yes || !connection)
        return;
    // A Get request carries an empty body; it only asks the server for its copy.
    sendPacket(connection, VeskGaduUserlistRequestPacket(VeskGaduUserlistRequestPacket::Get, QByteArray()).wireBytes());
}

void VeskGaduProtocolNew::askExportUserList(QList<VeskArg> &args)
{
    // This follows the same pattern as the import question: the answer reaches exportUserList as
    // button first, then account.
    if (!ownAccount(this, args.value(0)))
        return;
    VeskMessageBox::question(
        translated("Export user list", "nc"), translated("Do you want to export user list to server?", "nc"),
        QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes,
        VeskPluginAction(static_cast<VeskProtocol *>(this),
                         static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::exportUserList), {args.at(0)}));
}

void VeskGaduProtocolNew::exportUserList(QList<VeskArg> &args)
{
    // Also reached from autoExport, which supplies a Yes answer itself, so no question is asked
    // there.
    VeskAccountConnection *connection = ownAccount(this, args.value(1));
    if (args.value(0).toInt() != QMessageBox::Yes || !connection)
        return;
    int count = 0;
    // buildContactBook fills the count with the number of contacts written. The whole book then
    // goes to the server compressed, in one Put request.
    const QByteArray compressed = deflateBytes(buildContactBook(connection, &count));
    // An empty result is treated as a failed compression and nothing is sent, so the server's copy
    // stays as it was.
    if (compressed.isEmpty()) {
        qWarning() << "gadu: the contact list could not be compressed";
        return;
    }
    sendPacket(connection, VeskGaduUserlistRequestPacket(VeskGaduUserlistRequestPacket::Put, compressed).wireBytes());
    notify(translated("Gadu", "message box title"), translated("exported %1 users to server", "gg").arg(count));
}

void VeskGaduProtocolNew::askEraseUserList(QList<VeskArg> &args)
{
    if (!ownAccount(this, args.value(0)))
        return;
    VeskMessageBox::question(
        translated("Erase user list", "nc"), translated("Do you want to erase user list on server?", "nc"),
        QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes,
        VeskPluginAction(static_cast<VeskProtocol *>(this),
                         static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::eraseUserList), {args.at(0)}));
}

void VeskGaduProtocolNew::eraseUserList(QList<VeskArg> &args)
{
    VeskAccountConnection *connection = ownAccount(this, args.value(1));
    if (args.value(0).toInt() != QMessageBox::Yes || !connection)
        return;
    // Erasing is a Put of an empty book: a ContactBook with empty Groups and Contacts replaces the
    // server's copy.
    VeskXmlNode root(QStringLiteral("ContactBook"));
    root.addChild(QStringLiteral("Groups"));
    root.addChild(QStringLiteral("Contacts"));
    const QByteArray compressed = deflateBytes(root.toByteArray(-1));
    // Here a failed compression returns with neither a warning nor a notification.
    if (compressed.isEmpty())
        return;
    sendPacket(connection, VeskGaduUserlistRequestPacket(VeskGaduUserlistRequestPacket::Put, compressed).wireBytes());
    notify(translated("Gadu", "message box title"), translated("erased user list on server", "gg"));
}

void VeskGaduProtocolNew::chooseImportFile(QList<VeskArg> &args)
{
    if (!ownAccount(this, args.value(0)))
        return;
    // The file chooser hands the chosen path first and the bound account second to
    // importUserListFromFile.
    VeskMessageBox::chooseFileToOpen(
        VeskPluginAction(static_cast<VeskProtocol *>(this),
                         static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::importUserListFromFile),
                         {args.at(0)}),
        translated("Choose file", "nc"), QDir::homePath(), QString());
}

void VeskGaduProtocolNew::importUserListFromFile(QList<VeskArg> &args)
{
    const QString path = args.value(0).getType() == VeskArg::String ? args.value(0).toString() : QString();
    VeskAccountConnection *connection = ownAccount(this, args.value(1));
    // Besides an account of this protocol, a live session is required, so an account without a
    // session imports nothing.
    if (path.isEmpty() || !connection || !m_sessions.contains(connection))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Read one byte past the limit: a larger file is refused, not cut.
    const QByteArray bytes = file.read(qint64(maxInflatedBytes) + 1);
    // With a limit of L bytes, a file of exactly L bytes is read in full. A file of L + 1 bytes or
    // more reads L + 1 bytes and is refused.
    if (bytes.size() > maxInflatedBytes) {
        qWarning() << "gadu: a contact list file above 16 MiB is not read";
        return;
    }
    // The file content is taken as a plain, uncompressed contact book.
    importUserList(bytes, connection);
}

void VeskGaduProtocolNew::chooseExportFile(QList<VeskArg> &args)
{
    if (!ownAccount(this, args.value(0)))
        return;
    // The chosen path reaches exportUserListToFile first and the account second.
    VeskMessageBox::chooseFileToSave(
        VeskPluginAction(static_cast<VeskProtocol *>(this),
                         static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::exportUserListToFile),
                         {args.at(0)}),
        translated("Save file", "nc"), QDir::homePath(), QString());
}

void VeskGaduProtocolNew::exportUserListToFile(QList<VeskArg> &args)
{
    const QString path = args.value(0).getType() == VeskArg::String ? args.value(0).toString() : QString();
    VeskAccountConnection *connection = ownAccount(this, args.value(1));
    if (path.isEmpty() || !connection || !m_sessions.contains(connection))
        return;
    // The file gets the plain XML book, without the compression used for the server.
    const QByteArray book = buildContactBook(connection);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write therefore leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(book) != book.size() || !file.commit())
        qWarning() << "gadu: the contact list file could not be written";
}

// Works in two passes over two parallel lists. written holds this account's roster contacts, and
// parents holds the display name of each contact's parent at the same index. Groups then get ids
// in order of first appearance, and each contact is written with its group's id. For example,
// parents "Work", "Home", "Work" give Work bookId(1, 0) and Home bookId(1, 1), and contacts 0 and
// 2 both point to Work's id. Groups with the same display name merge into one.
QByteArray VeskGaduProtocolNew::buildContactBook(VeskAccountConnection *connection, int *count)
{
    VeskXmlNode root(QStringLiteral("ContactBook"));
    VeskXmlNode groups = root.addChild(QStringLiteral("Groups"));
    VeskXmlNode contacts = root.addChild(QStringLiteral("Contacts"));
    QList<VeskBuddyContact> written;
    QStringList parents;
    for (const VeskBuddy &item : vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(connection))) {
        if (!item.isValid() || item.getType() != VeskBuddy::Contact)
            continue;
        const VeskBuddyContact contact(item);
        written.append(contact);
        parents.append(contact.getParent().getDisplay());
    }
    QHash<QString, QString> groupIds;
    for (const QString &name : qAsConst(parents)) {
        if (groupIds.contains(name))
            continue;
        // The map's current size is the next counter, so ids run 0, 1, 2 in the order the group
        // names first appear.
        const QString id = bookId(1, groupIds.size());
        groupIds.insert(name, id);
        VeskXmlNode group = groups.addChild(QStringLiteral("Group"));
        addText(group, QStringLiteral("Id"), id);
        addText(group, QStringLiteral("Name"), name);
    }
    for (int i = 0; i < written.size(); ++i) {
        VeskXmlNode contact = contacts.addChild(QStringLiteral("Contact"));
        addText(contact, QStringLiteral("Guid"), bookId(2, i));
        addText(contact, QStringLiteral("GGNumber"), written.at(i).getId());
        addText(contact, QStringLiteral("ShowName"), written.at(i).getDisplay());
        VeskXmlNode ids = contact.addChild(QStringLiteral("Groups"));
        // Each contact lists exactly one group id: the id of its parent's display name.
        addText(ids, QStringLiteral("GroupId"), groupIds.value(parents.at(i)));
        contact.addChild(QStringLiteral("Avatars"));
    }
    // The count is optional; a null pointer leaves it unset.
    if (count)
        *count = written.size();
    return root.toByteArray(-1);
}

// The document is parsed under size and element-count limits. Groups map their Id to a one-line
// name, and each contact entry becomes roster entries. At the end the roster is saved, the user is
// told the count, and the collected numbers go to the server as the notify list.
void VeskGaduProtocolNew::importUserList(const QByteArray &document, VeskAccountConnection *connection)
{
    if (!connection)
        return;
    VeskXmlLimits limits;
    limits.maxSize = maxInflatedBytes;
    limits.maxElements = 1000000;
    VeskXmlNode root;
    // An empty document, a parse failure or a root element other than ContactBook ends the import
    // here.
    if (document.isEmpty() || !root.setContent(document, limits) || root.isNull()
        || root.name() != QLatin1String("ContactBook")) {
        // Nothing is imported, and the server's notify list is left as it is.
        notify(translated("Gadu", "message box title"), translated("could not read the user list", "gg"));
        return;
    }
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskPresence offline = createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskSubscriptionType normal = getSubscriptionWithId(QStringLiteral("normal"));
    QHash<QString, QString> groupNames;
    QList<VeskGaduUin> entries;
    int counter = 0;
    // Every roster change is announced: a receiver may take the account with it.
    const VeskLifeWatch watch = vesk_watch(connection);
    const auto text = [](const VeskXmlNode &node, const char *name) {
        // A missing child is read through getChild and getData like any other, so a missing field
        // gives whatever getData returns for it.
        return node.getChild(QString::fromLatin1(name)).getData();
    };
    for (const VeskXmlNode &part : vesk_constRange(root.getChildNodes())) {
        if (part.isNull())
            continue;
        if (part.name() == QLatin1String("Groups")) {
            for (const VeskXmlNode &group : vesk_constRange(part.getChildNodes())) {
                // A later group with the same Id replaces the earlier name.
                if (!group.isNull())
                    groupNames.insert(text(group, "Id"), singleLineText(text(group, "Name")));
            }
            continue;
        }
        if (part.name() != QLatin1String("Contacts"))
            continue;
        for (const VeskXmlNode &entry : vesk_constRange(part.getChildNodes())) {
            if (entry.isNull())
                continue;
            const QString name = singleLineText(text(entry, "ShowName"));
            const QString numberText = text(entry, "GGNumber");
            const QString phone = singleLineText(text(entry, "MobilePhone"));
            // Entries with a number become contacts, and entries with only a phone become custom
            // items. Entries with neither are skipped and not counted.
            if (!numberText.isEmpty()) {
                quint32 uin = 0;
                if (!veskGaduNumber(numberText, &uin)) {
                    qInfo() << "gadu: a contact list entry without a valid number was skipped";
                    continue;
                }
                // One spelling per number: "007" is contact 7.
                const QString number = QString::number(uin);
                // There is one roster addition per GroupId child. An entry with two group ids is
                // added twice and counted twice, and one with no GroupId child is not added at
                // all.
                for (const VeskXmlNode &groupId :
                     vesk_constRange(entry.getChild(QStringLiteral("Groups")).getChildNodes())) {
                    if (groupId.isNull())
                        continue;
                    // An id that no group declared gives an empty group name.
                    const QString group = groupNames.value(groupId.getData());
                    const VeskBuddyContact contact =
                        roster->addContact(connection, number, name, offline, group, QString(), normal);
                    if (!watch.isAlive())
                        return;
                    if (!phone.isEmpty()) {
                        roster->updateContact(contact,
                                              {VeskField::lineEdit(translated("Phone", "phone number"),
                                                                   QStringLiteral("phone"), phone, 32767)});
                        if (!watch.isAlive())
                            return;
                    }
                    if (VeskGaduAccountSession *current = m_sessions.value(connection)) {
                        if (current->avatars() && contact.isValid())
                            current->avatars()->queueContact(contact);
                    }
                    // A number that parses as 0 is still added to the roster but kept out of the
                    // notify list.
                    if (uin != 0)
                        entries.append(VeskGaduUin(uin, 3, false));
                    // The counter counts roster additions, not book entries.
                    ++counter;
                }
            } else if (!phone.isEmpty()) {
                // Refused while no SMS plug-in is loaded; counted all the same.
                roster->addCustom(name, translated("Phones", "group name"), QStringLiteral("phone"), smsPlugin,
                                  {{QStringLiteral("phone"), VeskArg(phone)}}, QString(), QStringLiteral("phone.png"),
                                  QString());
                if (!watch.isAlive())
                    return;
                ++counter;
            }
        }
    }
    roster->saveRoster(connection);
    notify(translated("Gadu", "message box title"), translated("imported %1 users", "gg").arg(counter));
    // The notification may run other code, so the account is checked once more before the notify
    // list is sent.
    if (!watch.isAlive())
        return;
    sendPacket(connection, notifyListBytes(entries));
}
