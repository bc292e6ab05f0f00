/*
 * Fetches avatars, and uploads or removes the account's own. A VeskAvatarDownload serves either
 * the contacts waiting for one digest or, with an empty digest, the account itself. start builds
 * the link from the server's configuration and takes a place in a process-wide count of active
 * downloads; each place adds two seconds of wait before the fetch, so simultaneous downloads are
 * staggered. requestFinished retries some statuses, store checks and caches the bytes and tells
 * the waiting contacts, and end gives back the count, the plug-in's table entry and the object.
 * VeskAvatarPut and VeskAvatarRemove fill in the transfer steps of VeskAvatarSession.
 */
#include "veskavatartransfers.h"

#include "veskaccountconnection.h"
#include "veskavatarlinks_p.h"
#include "veskdigest.h"
#include "veskfilesystem.h"
#include "vesknetdefaults.h"
#include "vesknethttp_p.h"
#include "veskpicturebound.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "vesktimescale.h"
#include "veskweblink.h"
#include "veskxmlnode.h"
#include "veskxmlscanner.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcVeskNet)

using namespace VeskAvatarLinks;

namespace {

// Counts downloads between start and leave across every account; a download's position in this
// count sets its delay.
QAtomicInt activeCount;

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("translation", text, comment);
}

constexpr qint64 maxPictureSize = 16 * 1024 * 1024;

QString withLeadingSlash(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// The service's answer: a small XML element; null when it is none.
VeskXmlNode answerElement(QNetworkReply *reply)
{
    QByteArray body;
    VeskXmlNode node;
    VeskXmlLimits limits;
    // Caps the parse at 64 KiB, 16 levels and 256 elements; a body beyond any of them gives a null
    // node, which matches neither "ok" nor "error" in the callers.
    limits.maxSize = 64 * 1024;
    limits.maxDepth = 16;
    limits.maxElements = 256;
    if (!VeskNetHttp::readBody(reply, &body) || !node.setContent(body, limits))
        return VeskXmlNode();
    return node;
}

QString errorText(const VeskXmlNode &error)
{
    const QString text = error.getAttribute(QStringLiteral("errstr"));
    return text.isEmpty() ? tr("Unknown error", "setting avatar occured unknown error") : text;
}

} // namespace

// ---- VeskAvatarDownload

VeskAvatarDownload::VeskAvatarDownload()
    : network(VeskNetHttp::newNetwork(this))
    , timer(new QTimer(this))
{
    // Single-shot, so each schedule call arms exactly one requestAvatar.
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &VeskAvatarDownload::requestAvatar);
    connect(network, &QNetworkAccessManager::finished, this, &VeskAvatarDownload::requestFinished);
}

VeskAvatarDownload::~VeskAvatarDownload()
{
    // A download deleted without end still gives back its count and the plug-in's table entry.
    leave();
}

int VeskAvatarDownload::activeDownloads()
{
    return activeCount.loadRelaxed();
}

namespace {

bool sameContact(const VeskBuddyContact &a, const VeskBuddyContact &b)
{
    // Contacts match on account pointer and id only, so addContact keeps one entry per contact.
    return a.getAccount() == b.getAccount() && a.getId() == b.getId();
}

} // namespace

void VeskAvatarDownload::addContact(const VeskBuddyContact &contact)
{
    if (!waitsFor(contact))
        contacts.append(contact);
}

bool VeskAvatarDownload::waitsFor(const VeskBuddyContact &contact) const
{
    return std::any_of(contacts.cbegin(), contacts.cend(),
                       [&](const VeskBuddyContact &waiting) { return sameContact(waiting, contact); });
}

bool VeskAvatarDownload::dropContact(const VeskBuddyContact &contact)
{
    const int before = contacts.size();
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](const VeskBuddyContact &waiting) { return sameContact(waiting, contact); }),
                   contacts.end());
    if (contacts.size() == before)
        return false;
    // Only a contact download, with a non-empty digest, stops once nobody waits; the account's own
    // download runs on with no contacts.
    if (contacts.isEmpty() && !expectedDigest.isEmpty())
        end();
    return true;
}

bool VeskAvatarDownload::checkConfiguration()
{
    plugin = pluginOf(account);
    pluginWatch = vesk_watch(plugin);
    // Failing here ends the download before counted is set, so leave takes nothing from
    // activeCount.
    if (!account || !plugin || !pluginWatch.isAlive()
        || !plugin->hasConfiguration(account, {baseKey, loginKey, tokenKey, QStringLiteral("avatar-get")})) {
        end();
        return false;
    }
    return true;
}

void VeskAvatarDownload::startForContact(const VeskBuddyContact &contact, const QString &type, const QString &digest)
{
    expectedDigest = digest;
    addContact(contact);
    QString login = contact.getId();
    // Every case-insensitive occurrence of "@" plus the network's domain is removed, so an id on
    // the home network becomes its bare login.
    login.remove(QLatin1Char('@') + VeskNetDefaults::domain(), Qt::CaseInsensitive);
    start(contact.getAccount(), type, login);
}

void VeskAvatarDownload::startForAccount(VeskAccountConnection *connection, const QString &type)
{
    VeskProtocolPlugin *owner = pluginOf(connection);
    // Without a plug-in the login stays empty, and checkConfiguration in start then ends the
    // download.
    start(connection, type, owner ? owner->toShortId(connection->getUid()) : QString());
}

void VeskAvatarDownload::start(VeskAccountConnection *connection, const QString &type, const QString &login)
{
    account = connection;
    accountWatch = vesk_watch(account);
    if (!checkConfiguration())
        return;
    url = plugin->configurationUrl(account, baseKey) + plugin->configurationUrl(account, QStringLiteral("avatar-get"));
    url.replace(QLatin1String("^token^"), plugin->configurationUrl(account, tokenKey));
    url.replace(QLatin1String("^type^"), VeskNetHttp::encodedValue(type));
    url.replace(QLatin1String("^login^"), VeskNetHttp::encodedValue(login));
    counted = true;
    // fetchAndAddOrdered returns the count before adding, so the first download gets place 1 and
    // waits 2000 ms, and the third waits 6000 ms, both before VeskTimeScale.
    queuePosition = activeCount.fetchAndAddOrdered(1) + 1;
    schedule(queuePosition * 2000);
}

void VeskAvatarDownload::schedule(int msec)
{
    timer->start(VeskTimeScale::interval(msec));
}

void VeskAvatarDownload::requestAvatar()
{
    if (ended)
        return;
    // Refreshed to the current count, so retries wait by the present load and not by the place
    // taken at start.
    queuePosition = activeCount.loadRelaxed();
    const QUrl link(url);
    // Downloads carry no credentials, but only web links are fetched: a file link would
    // read the machine's own files into the cache.
    if (!VeskWebLink::isWebLink(link)) {
        qCWarning(lcVeskNet) << "avatar link is not a web link:" << link.scheme();
        end();
        return;
    }
    ++requests;
    VeskNetHttp::limitBody(network->get(VeskNetHttp::request(link)));
}

void VeskAvatarDownload::requestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (ended)
        return;
    if (!VeskNetHttp::liveAccount(account, accountWatch) || !pluginWatch.isAlive()) {
        end();
        return;
    }
    const int status = VeskNetHttp::status(reply);
    // Only these statuses are retried, three times at most, with the wait growing by 5 s per
    // retry: at place 2 the second retry waits 4000 + 10000 = 14000 ms. A fourth such answer ends
    // the download.
    if (status == 500 || status == 400 || status == 403) {
        if (retries < 3) {
            ++retries;
            schedule(queuePosition * 2000 + retries * 5000);
            return;
        }
        end();
        return;
    }
    QByteArray body;
    // Any other failure, or an empty body, ends the download without storing or retrying.
    if (reply->error() != QNetworkReply::NoError || !VeskNetHttp::readBody(reply, &body) || body.isEmpty()) {
        end();
        return;
    }
    store(body);
    end();
}

void VeskAvatarDownload::store(const QByteArray &body)
{
    const QString digest = getArrayMd5(body);
    // Bytes that differ from the announced digest are dropped without caching.
    if (!expectedDigest.isEmpty() && digest != expectedDigest)
        return;
    // Some views decode an avatar whole: one that declares too many pixels is not kept,
    // and the picture shown stays what it was. Its digest is remembered: announced again,
    // it is not fetched again.
    if (VeskPictureBound::declaresTooMany(body, expectedDigest))
        return;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The extension comes from the detected format, not from the server; an unrecognised format
    // leaves the file without one.
    const QByteArray format = reader.format();
    const QString dir = plugin->avatarCacheDir();
    const QString path =
        dir + digest + (format.isEmpty() ? QString() : QLatin1Char('.') + QString::fromLatin1(format).toLower());
    QString error;
    if (!QDir().mkpath(dir) || !vesk_writeWholeFile(path, body, &error)) {
        qCWarning(lcVeskNet) << "avatar not cached:" << error;
        return;
    }
    // An empty digest marks the account's own avatar, which is reported to the plug-in instead of
    // to contacts.
    if (expectedDigest.isEmpty()) {
        plugin->accountAvatarReceived(account, path);
        return;
    }
    // Works on a copy, since telling a contact may run code that changes contacts, for example
    // through dropContact.
    const QList<VeskBuddyContact> waiting = contacts;
    for (const VeskBuddyContact &contact : waiting) {
        // Telling one contact may end its account, or the plug-in.
        if (!pluginWatch.isAlive())
            return;
        if (!VeskNetHttp::liveAccount(contact.getAccount(), vesk_watch(contact.getAccount())))
            continue;
        // A false return from vesk_callOut stops the loop before any member is touched again.
        if (!vesk_callOut(this, [&] { VeskRoster::getInstance()->updateContactAvatar(contact, path); }))
            return;
    }
}

void VeskAvatarDownload::leave()
{
    if (ended)
        return;
    // Set first, so a second leave, from end and then from the destructor, does nothing.
    ended = true;
    if (counted)
        activeCount.fetchAndSubOrdered(1);
    if (pluginWatch.isAlive()) {
        const auto found = plugin->avatarDownloads.constFind(expectedDigest);
        // The entry is removed only while it still points to this object, so a newer download
        // registered for the same digest keeps its place.
        if (found != plugin->avatarDownloads.constEnd() && found.value() == this)
            plugin->avatarDownloads.remove(expectedDigest);
    }
}

void VeskAvatarDownload::end()
{
    if (ended)
        return;
    // leave sets ended, so end also runs only once; stopping the timer means no fetch follows.
    leave();
    timer->stop();
    deleteLater();
    // The account has room for a picture that waits.
    if (pluginWatch.isAlive() && !expectedDigest.isEmpty())
        plugin->startWaitingAvatars(account);
}

// ---- VeskAvatarPut

VeskAvatarPut::VeskAvatarPut(VeskAccountConnection *account, const QString &type, const QString &path)
    : VeskAvatarPut(account, type, path, 0)
{ }

VeskAvatarPut::VeskAvatarPut(VeskAccountConnection *account, const QString &type, const QString &path, int attempt)
    : VeskAvatarSession(account, type)
    , path(path)
    , attempt(attempt)
{
    start();
}

VeskAvatarPut::~VeskAvatarPut() = default;

QByteArray VeskAvatarPut::formBody(const QByteArray &picture)
{
    // The Content-Type header set in send names this same boundary; changing one means changing
    // the other.
    const QByteArray boundary = "--------AaB03x";
    QByteArray body = "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"filename\"; filename=\"plik.png\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    body += picture;
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

void VeskAvatarPut::start()
{
    if (!isConfigured(QStringLiteral("avatar-upload"))) {
        deleteLater();
        return;
    }
    QFile file(path);
    // A missing file reports size 0 here, so it fails at open instead, with the read error's text.
    if (file.size() > maxPictureSize) {
        fail(tr("The picture file is too large.", "avatar file too large"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(tr("The picture file cannot be read: %1", "avatar file unreadable").arg(file.errorString()));
        return;
    }
    // At most maxPictureSize + 1 bytes are read, whatever the file holds.
    picture = file.read(maxPictureSize + 1);
    if (file.error() != QFileDevice::NoError) {
        fail(tr("The picture file cannot be read: %1", "avatar file unreadable").arg(file.errorString()));
        return;
    }
    QString base = protocol->configurationUrl(account, baseKey);
    // The slash comes off the end of the base and goes onto the front of the login path, so the
    // two join with exactly one "/": "B/" and "in" give "B/in".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    login(base, withLeadingSlash(protocol->configurationUrl(account, loginKey)));
}

QString VeskAvatarPut::requestPath() const
{
    QString upload = filledLink(withLeadingSlash(protocol->configurationUrl(account, QStringLiteral("avatar-upload"))));
    upload.replace(QLatin1String("^w^"), QLatin1String("126"));
    upload.replace(QLatin1String("^h^"), QLatin1String("126"));
    upload.replace(QLatin1String("^access^"), QLatin1String("1"));
    return upload;
}

void VeskAvatarPut::send(QNetworkRequest &request)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("multipart/form-data; boundary=--------AaB03x"));
    network->post(request, formBody(picture));
}

void VeskAvatarPut::answered(QNetworkReply *reply)
{
    // Any status other than 200 reports the network's error text without reading the body.
    if (VeskNetHttp::status(reply) != 200) {
        protocol->accountAvatarSetError(account, reply->errorString());
        return;
    }
    const VeskXmlNode answer = answerElement(reply);
    // A null or unknown element reports nothing, and the session is deleted all the same.
    if (answer.name() == QLatin1String("ok")) {
        protocol->accountAvatarSet(account, path);
    } else if (answer.name() == QLatin1String("error")) {
        // A session the service no longer knows: one fresh login, not more.
        if (answer.getAttribute(QStringLiteral("errno")) == QLatin1String("401") && attempt == 0)
            new VeskAvatarPut(account, type, path, attempt + 1);
        else
            protocol->accountAvatarSetError(account, errorText(answer));
    }
}

// ---- VeskAvatarRemove

VeskAvatarRemove::VeskAvatarRemove(VeskAccountConnection *account, const QString &type)
    : VeskAvatarSession(account, type)
{
    if (!isConfigured(QStringLiteral("avatar-remove"))) {
        deleteLater();
        return;
    }
    // Unlike the upload, the base and login path are joined as configured, with no slash added or
    // removed.
    login(protocol->configurationUrl(account, baseKey), protocol->configurationUrl(account, loginKey));
}

VeskAvatarRemove::~VeskAvatarRemove() = default;

QString VeskAvatarRemove::requestPath() const
{
    return filledLink(protocol->configurationUrl(account, QStringLiteral("avatar-remove")));
}

void VeskAvatarRemove::send(QNetworkRequest &request)
{
    request.setRawHeader("Accept", "text/xml");
    network->get(request);
}

void VeskAvatarRemove::answered(QNetworkReply *reply)
{
    if (VeskNetHttp::status(reply) != 200) {
        protocol->accountAvatarSetError(account, tr("Unknown error", "setting avatar occured unknown error"));
        return;
    }
    const VeskXmlNode answer = answerElement(reply);
    // As in the upload, an answer that is neither "ok" nor "error" reports nothing.
    if (answer.name() == QLatin1String("ok"))
        protocol->accountAvatarRemoved(account);
    else if (answer.name() == QLatin1String("error"))
        protocol->accountAvatarSetError(account, errorText(answer));
}
