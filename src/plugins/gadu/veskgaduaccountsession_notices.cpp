// What the server tells a session outside chats and statuses: the user list's copy, the
// contacts' user data (birthdays) and its XML event list.
#include "veskgaduaccountsession.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "veskgaduavatars.h"
#include "veskgaduprotocolnew.h"
#include "veskgaduuserdata.h"
#include "veskroster.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>

// Passes the server's stored copy of the user list, inflated, to the protocol's import for this
// session's connection; nothing is imported once the session is no longer live.
void VeskGaduAccountSession::userlistReplyReceived(const QByteArray &data)
{
    if (!live())
        return;
    // An empty reply: the server keeps no list for the account.
    if (data.isEmpty())
        return;
    m_protocol->importUserList(inflateBytes(data), m_connection);
}

// Writes birthdays from the user-data payload into contacts' extra-info fields. Only
// "birthday_data" attributes are used, and only those whose number is above 1000, whose first four
// characters read as a year before the current one, and whose parsed date is valid.
void VeskGaduAccountSession::userDataReceived(const QByteArray &payload)
{
    if (!live())
        return;
    // The year is read once, so every attribute in one payload is compared with the same year.
    const int year = QDate::currentDate().year();
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskGaduUserAttribute &attribute : vesk_constRange(veskGaduUserData(payload))) {
        if (attribute.key != QLatin1String("birthday_data"))
            continue;
        // A value whose leading year is this year or later is skipped, as is any number of 1000 or
        // less.
        const QDate date = veskGaduBirthday(attribute.value);
        // A date that does not exist is no birthday.
        if (attribute.uin <= 1000 || attribute.value.mid(0, 4).toInt() >= year || !date.isValid())
            continue;
        // The attribute's number is looked up as a decimal id on this connection. A buddy that is
        // not a plain contact is never changed.
        const VeskBuddy item = roster->getContactById(QString::number(attribute.uin), m_connection);
        if (!item.isValid() || item.getType() != VeskBuddy::Contact)
            continue;
        const VeskBuddyContact contact(item);
        // The "overwrite_birthday" setting decides whether a birthday already stored may be
        // replaced by a different one.
        const bool overwrite = m_connection->getAccountSetting(QStringLiteral("overwrite_birthday")).isChecked();
        QList<VeskField> fields;
        bool found = false;
        bool changed = false;
        // The whole field list is rebuilt from copies, because the roster update takes the
        // complete list and not just the birthday.
        for (const VeskField &stored : vesk_constRange(contact.getExtraInfo())) {
            // Fields share their data: the roster's own must not change under it.
            VeskField field = stored.deepCopy();
            if (field.getId() == QLatin1String("birthday")) {
                found = true;
                // An empty stored birthday is always filled in. A different one is replaced only
                // with overwrite on, and "changed" is set only when the date really differs.
                if (field.getDate().isNull() || (field.getDate() != date && overwrite)) {
                    changed = changed || field.getDate() != date;
                    field.setDate(date);
                }
            }
            fields.append(field);
        }
        // With no birthday field at all, one with an empty name is appended, so the update always
        // runs.
        if (!found) {
            fields.append(VeskField::date(QString(), QStringLiteral("birthday"), date));
            changed = true;
        }
        // The roster is touched only on a change. A false call-out result, or a session that is no
        // longer live, ends the walk so that no member is used afterwards.
        if (changed && (!vesk_callOut(this, [&] { roster->updateContact(contact, fields); }) || !live()))
            return;
    }
}

// Each child of the parsed root is one event, handled by its "type" text. Type 28 refreshes an
// avatar, 7 posts a notification and 1 delivers a chat message. Any other type is ignored.
void VeskGaduAccountSession::xmlActionReceived(const QByteArray &payload)
{
    if (!live())
        return;
    // What is not XML holds no event.
    VeskXmlNode root;
    if (!root.setContent(payload) || root.isNull())
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskXmlNode &event : vesk_constRange(root.getChildNodes())) {
        if (event.isNull())
            continue;
        const QString type = event.getChild(QStringLiteral("type")).getData();
        const QString sender = event.getChild(QStringLiteral("sender")).getData();
        const QString text = event.getChild(QStringLiteral("bodyXML/msg")).getData();
        if (type == QLatin1String("28")) {
            // An event about the account itself refetches its own avatar. For a contact, the
            // picture is queued in the contact avatar fetcher, but only when that fetcher exists.
            if (sender == m_connection->getUid()) {
                m_protocol->getAccountAvatar(m_connection);
                continue;
            }
            const VeskBuddy item = roster->getContactById(sender, m_connection);
            if (m_avatars && item.isValid() && item.getType() == VeskBuddy::Contact)
                m_avatars->queueContact(VeskBuddyContact(item));
        } else if (type == QLatin1String("7")) {
            // Runs only with "gg_show_blog" on. An unknown sender gives an empty notification
            // title.
            if (!m_connection->getAccountSetting(QStringLiteral("gg_show_blog")).isChecked())
                continue;
            const VeskBuddy item = roster->getContactById(sender, m_connection);
            const QString title = item.isValid() ? item.getDisplay() : QString();
            const QString link = event.getChild(QStringLiteral("bodyXML/link")).getData();
            // The notification's action calls the protocol's openLink with the event's link, which
            // is also passed along with the notification.
            const VeskPluginAction open(static_cast<VeskProtocol *>(m_protocol),
                                        static_cast<VeskPluginAction::Member>(&VeskGaduProtocolNew::openLink),
                                        {VeskArg(link)});
            if (!vesk_callOut(this,
                              [&] {
                                  m_protocol->postNotification(QStringLiteral("info_notify"), singleLineText(title),
                                                               text, QString(), QString(), open, {VeskArg(link)});
                              })
                || !live())
                return;
        } else if (type == QLatin1String("1")) {
            // Runs only with "gg_show_live" on. The sender must parse as a number, and the message
            // is delivered from that number's decimal form, not from the raw sender text.
            if (!m_connection->getAccountSetting(QStringLiteral("gg_show_live")).isChecked())
                continue;
            quint32 uin = 0;
            if (!veskGaduNumber(sender, &uin)) {
                qInfo() << "gadu: a live message without a valid sender was dropped";
                continue;
            }
            // Seconds since the epoch, formatted in UTC as day, month, year, hour, minute, second.
            // A missing or unreadable time reads as 0 and gives the epoch's own stamp.
            const qint64 time = event.getChild(QStringLiteral("time")).getData().toLongLong();
            const QString stamp =
                QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toString(QStringLiteral("ddMMyyyyHHmmss"));
            const QString message = QCoreApplication::translate("translation", "GG live message: %1", "nc").arg(text);
            if (!vesk_callOut(this,
                              [&] {
                                  m_protocol->messageReceived(m_connection, QString::number(uin), message, stamp,
                                                              QString(), QString());
                              })
                || !live())
                return;
        }
    }
}
