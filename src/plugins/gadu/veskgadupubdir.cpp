/*
 * Runs one look-up in the public directory over plain HTTP GET and turns the XML reply into result
 * rows for the protocol. searchUsers builds the query from the search form's fields, and fetchUser
 * builds the address from one number. Both go through get, which remembers the account and a life
 * watch on it. The manager's finished signal brings the reply to requestFinished, which schedules
 * this object's deletion first, so each instance serves a single request and must not be reused.
 * Rows reach the protocol only when the reply succeeded and the account still exists.
 */
#include "veskgadupubdir.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolnew.h"
#include "veskoauth.h"
#include "veskreplylimit.h"
#include "vesksettingsmanager.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Milliseconds, scaled by VeskTimeScale before it becomes the request's transfer timeout.
const int transferTimeout = 30000;
// The same cap goes to VeskReplyLimit when the request starts and again when the body is read.
const qint64 maxReplySize = 1024 * 1024;

} // namespace

VeskGaduPubdir::VeskGaduPubdir(VeskGaduProtocolNew *protocol)
    : m_network(new QNetworkAccessManager(this))
    , m_protocol(protocol)
{
    // Every reply of this object's own manager arrives here.
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduPubdir::requestFinished);
}

VeskGaduPubdir::~VeskGaduPubdir() = default;

QString VeskGaduPubdir::searchQuery(const QList<VeskField> &fields, int page)
{
    // Twenty results a page: page 2 gives "offset=40".
    QString query = QStringLiteral("offset=%1").arg(page * 20);
    // Values go as percent-encoded UTF-8, so "&" or "=" in a field cannot add pairs: "Ann Lee"
    // becomes "Ann%20Lee".
    const auto encoded = [](const VeskField &field) {
        return QString::fromLatin1(VeskOAuth::percentEncoded(field.getText()));
    };
    // Fields with other ids are skipped, and a gender selection other than "male" or "female" adds
    // nothing; a first name "Ann" on page 0 gives "offset=0&name=Ann".
    for (const VeskField &field : fields) {
        const QString id = field.getId();
        if (id == QLatin1String("first"))
            query += QStringLiteral("&name=") + encoded(field);
        else if (id == QLatin1String("nick"))
            query += QStringLiteral("&nick=") + encoded(field);
        else if (id == QLatin1String("last"))
            query += QStringLiteral("&surname=") + encoded(field);
        else if (id == QLatin1String("c"))
            query += QStringLiteral("&city=") + encoded(field);
        else if (id == QLatin1String("s") && field.getSelectedId() == QLatin1String("male"))
            query += QStringLiteral("&gender=2");
        else if (id == QLatin1String("s") && field.getSelectedId() == QLatin1String("female"))
            query += QStringLiteral("&gender=1");
        else if (id == QLatin1String("d"))
            query += QStringLiteral("&ageFrom=%1").arg(field.getIntValue());
        else if (id == QLatin1String("u"))
            query += QStringLiteral("&ageTo=%1").arg(field.getIntValue());
        else if (id == QLatin1String("onlyavail") && field.isChecked())
            query += QStringLiteral("&onlyAvailable=1");
    }
    return query;
}

void VeskGaduPubdir::searchUsers(VeskAccountConnection *account, const QList<VeskField> &fields, int page)
{
    get(account, VeskGaduHosts::apiUrl() + QStringLiteral("/users.xml?") + searchQuery(fields, page));
}

void VeskGaduPubdir::fetchUser(VeskAccountConnection *account, const QString &id)
{
    // A number only: the id becomes part of the address.
    bool ok = false;
    // Base 10 only, so "12a", an empty id or a number past 32 bits fails.
    const quint32 uin = id.toUInt(&ok, 10);
    if (!ok) {
        // No request starts, so nothing else would delete the object, and no result is reported
        // for such an id.
        deleteLater();
        return;
    }
    get(account, VeskGaduHosts::apiUrl() + QStringLiteral("/users/%1.xml").arg(uin));
}

void VeskGaduPubdir::get(VeskAccountConnection *account, const QString &address)
{
    // Kept for requestFinished, which checks the watch and the account list before it uses this
    // pointer.
    m_account = account;
    m_watch = vesk_watch(account);
    QNetworkRequest request {QUrl(address)};
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeout));
    // The reply is not kept here; it comes back through the finished signal.
    VeskReplyLimit::limit(m_network->get(request), maxReplySize);
}

void VeskGaduPubdir::requestFinished(QNetworkReply *reply)
{
    // Both deletions are scheduled before any early return, so a failed request still frees the
    // reply and this one-shot object.
    reply->deleteLater();
    deleteLater();
    QByteArray body;
    // A network error or a body that readBody refuses ends the request silently, and the protocol
    // gets no call.
    if (reply->error() != QNetworkReply::NoError || !VeskReplyLimit::readBody(reply, maxReplySize, &body))
        return;
    VeskAccountConnection *account = m_account;
    // The account may have gone while the request ran, so the life watch and the manager's account
    // list must both still confirm it.
    if (!m_watch.isAlive() || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    VeskXmlNode root;
    root.setContent(body);
    const QString themeIcons =
        VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    QList<VeskArg> rows;
    // Each child of the "users" element becomes one result row.
    for (const VeskXmlNode &user : vesk_constRange(root.getChild(QStringLiteral("users")).getChildNodes())) {
        if (user.isNull())
            continue;
        // The number is read from the attribute first and from a child element only when the
        // attribute is empty.
        QString uin = user.getAttribute(QStringLiteral("uin"));
        if (uin.isEmpty())
            uin = user.getChild(QStringLiteral("uin")).getData();
        const auto text = [&user](const char *name) { return user.getChild(QString::fromLatin1(name)).getData(); };
        const QString status = text("status");
        // Status "2" shows as available and "3" as away; anything else, a missing status included,
        // shows as unavailable.
        const VeskPresence::Flag flag = status == QLatin1String("2") ? VeskPresence::Available
            : status == QLatin1String("3")                           ? VeskPresence::Away
                                                                     : VeskPresence::Unavailable;
        const VeskPresence presence = m_protocol->presenceWithFlag(flag, QString());
        // The ids match the search form's field ids, so "first", "last", "nick" and "c" come back
        // under the names searchQuery reads them from; the age goes under "b".
        const QList<VeskField> row {
            VeskField::lineEdit(QString(), QStringLiteral("id"), uin),
            VeskField::lineEdit(QString(), QStringLiteral("first"), text("name")),
            VeskField::lineEdit(QString(), QStringLiteral("last"), text("surname")),
            VeskField::lineEdit(QString(), QStringLiteral("nick"), text("nick")),
            VeskField::lineEdit(QString(), QStringLiteral("b"), text("age")),
            VeskField::lineEdit(QString(), QStringLiteral("c"), text("city")),
            VeskField::lineEdit(QString(), QStringLiteral("icon"), themeIcons + presence.getIcon()),
            veskGaduGenderField(text("gender")),
        };
        rows.append(VeskArg(row));
    }
    // The count equals the row count, and the last argument is false for an empty list, as with a
    // reply that has no "users" element.
    m_protocol->pubdirSearchResultReceived(account, rows.size(), rows, !rows.isEmpty());
}
