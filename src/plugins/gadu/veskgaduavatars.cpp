/*
 * Fetches and stores avatar and graphic-status pictures over HTTP, and builds the upload form for
 * the account's own avatar. Every fetch goes through the same helpers: only http and https
 * addresses are fetched, each request has a scaled transfer time-out and manual redirects, and
 * every body is capped by VeskReplyLimit. VeskGaduAccountAvatar and VeskGaduAvatars each first
 * read an XML description from the API's avatars/<uin>/0.xml, then fetch the picture it names and
 * write it into the avatar cache under its MD5. VeskGaduAvatars serves one queued contact at a
 * time, moving Idle → DescriptionAsked → PictureAsked and back to Idle, with a timer pause between
 * contacts. VeskGaduGfxStatus downloads a zip package for a status id, extracts its "about"
 * picture into the images cache and reports it as a received image.
 */
#include "veskgaduavatars.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskdigest.h"
#include "veskgaduhosts.h"
#include "veskgaduprotocolnew.h"
#include "veskgadutext.h"
#include "veskgadutypes.h"
#include "veskoauth.h"
#include "veskpicturebound.h"
#include "veskreplylimit.h"
#include "veskroster.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace {

// In milliseconds, scaled by VeskTimeScale::interval before use.
const int transferTimeout = 30000;
// Cap on a description body; a larger body ends the fetch.
const qint64 maxXmlSize = 1024 * 1024;
// Cap on any picture body, and on the whole graphic-status package.
const qint64 maxPictureSize = 4 * 1024 * 1024;
// More redirect hops than this abandon the current fetch.
const int maxRedirects = 5;
// Milliseconds between two contacts' fetches in VeskGaduAvatars.
const int pauseBetweenContacts = 5000;
// Cap on the "about" entry, checked against both its declared and its actual size.
const qint64 maxAboutSize = 1024 * 1024;

// Callers lower-case first. "jpeg" and "png" pass, while an empty text or "jpg?x=1" fails.
bool shortSuffix(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{1,8}$"));
    return pattern.match(text).hasMatch();
}

bool fetchable(const QUrl &address)
{
    if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
        return true;
    // Logs and refuses, so callers treat the address like a failed request.
    qWarning() << "gadu: an avatar address that is not http or https is not fetched";
    return false;
}

QNetworkRequest avatarRequest(const QUrl &address)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(VeskTimeScale::interval(transferTimeout));
    // Redirects are followed by hand, each target checked like the address itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Writes a picture into the avatar cache under its MD5; the path, or empty on failure.
// announcedAs names a contact's picture before it is fetched (empty: none).
QString storeAvatar(VeskGaduProtocolNew *protocol, const QByteArray &picture, const QString &extension,
                    const QString &announcedAs)
{
    // Some views decode an avatar whole: one that declares too many pixels is not kept, and
    // is not fetched again when announced again.
    if (VeskPictureBound::declaresTooMany(picture, announcedAs))
        return QString();
    // The same picture always gets the same name, so storing it again rewrites identical content.
    const QString folder = protocol->getCacheDir() + QStringLiteral("avatars/");
    const QString path = folder + getArrayMd5(picture) + extension;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write never leaves a half picture under the MD5 name.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size()
        || !file.commit()) {
        qWarning() << "gadu: an avatar could not be stored";
        return QString();
    }
    return path;
}

VeskXmlNode avatarElement(const QByteArray &body)
{
    // A body that does not parse leaves a root with no such child. Callers treat a null element as
    // no avatar.
    VeskXmlNode root;
    root.setContent(body);
    return root.getChild(QStringLiteral("users/user/avatars/avatar"));
}

} // namespace

QByteArray veskGaduAvatarUploadBody(quint32 uin, const QString &fileName, const QByteArray &picture,
                                    QString *contentType)
{
    QByteArray boundary = "---AaB03x";
    // The boundary must not occur inside the picture. If the picture holds "---AaB03x", the
    // boundary becomes "---AaB03x0"; if that also occurs, "---AaB03x01", and so on.
    for (int counter = 0; picture.contains(boundary); ++counter)
        boundary += QByteArray::number(counter);
    // For example, "Photo.JPG" gives "jpg", while a name with no suffix, or a longer one, falls
    // back to "png".
    QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!shortSuffix(suffix))
        suffix = QStringLiteral("png");
    const QByteArray e = suffix.toLatin1();
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"_method\"\r\n";
    body += "\r\nPUT\r\n";
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"avatar\"; filename=\"" + QByteArray::number(uin) + '.' + e + "\"\r\n";
    body += "Content-Type: image/" + e + "\r\n";
    body += "\r\n" + picture + "\r\n";
    body += "--" + boundary + "--\r\n";
    // The content type is optional and is written only when asked for.
    if (contentType)
        *contentType = QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
    return body;
}

QString veskGaduAvatarExtension(const QString &origin)
{
    // Only the text after the last dot counts. An address whose last dot lies before a slash gives
    // text with "/" in it, which fails the pattern and yields no extension.
    const int dot = origin.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString suffix = origin.mid(dot + 1).toLower();
    return shortSuffix(suffix) ? QLatin1Char('.') + suffix : QString();
}

VeskGaduAccountAvatar::VeskGaduAccountAvatar(VeskAccountConnection *account, VeskGaduProtocolNew *protocol)
    : m_network(new QNetworkAccessManager(this))
    , m_account(account)
    , m_watch(vesk_watch(account))
    , m_protocol(protocol)
{
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduAccountAvatar::requestFinished);
    // The description address is built from the account's own number.
    const quint32 uin = VeskGaduUin(account->getUid(), 3, false).uin;
    // If the first request cannot even start, the object deletes itself at once.
    if (!get(QUrl(VeskGaduHosts::apiUrl() + QStringLiteral("/avatars/%1/0.xml").arg(uin)), maxXmlSize))
        deleteLater();
}

VeskGaduAccountAvatar::~VeskGaduAccountAvatar() = default;

bool VeskGaduAccountAvatar::get(const QUrl &address, qint64 maxBytes)
{
    if (!fetchable(address))
        return false;
    // The size cap is attached to the reply before any data can arrive.
    VeskReplyLimit::limit(m_network->get(avatarRequest(address)), maxBytes);
    return true;
}

void VeskGaduAccountAvatar::finish(QNetworkReply *reply)
{
    // Both the reply and this one-shot object are released through the event loop, so the rest of
    // the current call may still use members.
    reply->deleteLater();
    deleteLater();
}

void VeskGaduAccountAvatar::requestFinished(QNetworkReply *reply)
{
    // The cap follows the phase: 1 MiB while reading the description, 4 MiB for the picture.
    const qint64 limit = m_picturePhase ? maxPictureSize : maxXmlSize;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Redirects are followed by hand. The target is resolved against the reply's own address, so
    // relative targets work, and it must pass the same scheme check.
    if (status >= 300 && status < 400 && target.isValid()) {
        reply->deleteLater();
        if (++m_redirects > maxRedirects || !get(reply->url().resolved(target), limit))
            deleteLater();
        return;
    }
    QByteArray body;
    // A network error, or a body over the cap, ends the whole fetch.
    if (reply->error() != QNetworkReply::NoError || !VeskReplyLimit::readBody(reply, limit, &body)) {
        finish(reply);
        return;
    }
    if (!m_picturePhase) {
        const VeskXmlNode avatar = avatarElement(body);
        // A missing element, or one marked blank="1", means there is no picture to fetch.
        if (avatar.isNull() || avatar.getAttribute(QStringLiteral("blank")) == QLatin1String("1")) {
            finish(reply);
            return;
        }
        // The extension comes from the small picture's origin address, and the redirect count
        // restarts, so the picture gets its own five hops.
        m_extension = veskGaduAvatarExtension(avatar.getChild(QStringLiteral("originSmallAvatar")).getData());
        m_picturePhase = true;
        m_redirects = 0;
        reply->deleteLater();
        if (!get(QUrl(avatar.getChild(QStringLiteral("smallAvatar")).getData()), maxPictureSize))
            deleteLater();
        return;
    }
    finish(reply);
    // Only a 200 reply with a body is stored.
    if (status != 200 || body.isEmpty())
        return;
    const QString path = storeAvatar(m_protocol, body, m_extension, QString());
    // The account pointer is plain, so it is used only while the watch says it is alive and the
    // manager still lists it.
    if (!path.isEmpty() && m_watch.isAlive() && VeskAccountManager::getInstance()->getAccounts().contains(m_account))
        m_protocol->accountAvatarReceived(m_account, path);
}

VeskGaduAvatars::VeskGaduAvatars(VeskGaduProtocolNew *protocol)
    : m_network(new QNetworkAccessManager(this))
    , m_protocol(protocol)
    , m_pause(new QTimer(this))
{
    // When the pause between contacts ends, the next queued contact is started.
    m_pause->setSingleShot(true);
    connect(m_pause, &QTimer::timeout, this, &VeskGaduAvatars::getNextAvatar);
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduAvatars::requestFinished);
}

VeskGaduAvatars::~VeskGaduAvatars() = default;

void VeskGaduAvatars::queueContact(const VeskBuddyContact &contact)
{
    // New contacts go to the front, so the most recently queued is served first. A contact already
    // queued keeps its place.
    if (!m_queue.contains(contact))
        m_queue.prepend(contact);
    // While a fetch runs or the pause timer is active, nothing starts here; the fetch's end or the
    // timer picks up the queue.
    if (m_phase == Idle && !m_pause->isActive())
        getNextAvatar();
}

bool VeskGaduAvatars::get(const QUrl &address, qint64 maxBytes)
{
    if (!fetchable(address))
        return false;
    VeskReplyLimit::limit(m_network->get(avatarRequest(address)), maxBytes);
    return true;
}

void VeskGaduAvatars::pause()
{
    // The phase returns to Idle at once, but queueContact does not start a fetch until the timer
    // has run out.
    m_phase = Idle;
    m_pause->start(VeskTimeScale::interval(pauseBetweenContacts));
}

void VeskGaduAvatars::getNextAvatar()
{
    if (m_phase != Idle)
        return;
    // A contact gone meanwhile holds up nobody behind it.
    do {
        // An empty queue leaves the object Idle until the next queueContact.
        if (m_queue.isEmpty())
            return;
        m_current = VeskBuddyContact(m_queue.takeFirst());
    } while (!m_current.isValid());
    bool ok = false;
    // The contact's id must be a decimal number to build the description address.
    const quint32 uin = m_current.getId().toUInt(&ok, 10);
    m_phase = DescriptionAsked;
    m_redirects = 0;
    // When the id is not numeric or the request cannot start, the next contact is tried at once.
    // The recursion is bounded by the queue, since each call takes one entry.
    if (!ok || !get(QUrl(VeskGaduHosts::apiUrl() + QStringLiteral("/avatars/%1/0.xml").arg(uin)), maxXmlSize)) {
        m_phase = Idle;
        getNextAvatar();
    }
}

void VeskGaduAvatars::requestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply arriving while Idle belongs to nothing current and is only released.
    if (m_phase == Idle)
        return;
    const qint64 limit = m_phase == PictureAsked ? maxPictureSize : maxXmlSize;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Only picture replies follow redirects. Running out of hops, or a refused target, skips the
    // contact after the usual pause.
    if (m_phase == PictureAsked && status >= 300 && status < 400 && target.isValid()) {
        if (++m_redirects > maxRedirects || !get(reply->url().resolved(target), limit))
            pause();
        return;
    }
    QByteArray body;
    if (reply->error() != QNetworkReply::NoError || !VeskReplyLimit::readBody(reply, limit, &body)) {
        // This contact is dropped; the next goes at once.
        m_phase = Idle;
        getNextAvatar();
        return;
    }
    // The picture is fetched only when it is not up to date. Up to date means the contact's
    // "avatar_timestamp" attribute is a string equal to the description's time stamp, and its
    // avatar file still exists on disk.
    if (m_phase == DescriptionAsked) {
        const VeskXmlNode avatar = avatarElement(body);
        if (!avatar.isNull() && avatar.getAttribute(QStringLiteral("blank")) != QLatin1String("1")) {
            m_timestamp = avatar.getChild(QStringLiteral("timestamp")).getData();
            const VeskArg stored = m_current.getAttrib(QStringLiteral("avatar_timestamp"));
            const QString path = m_current.getAvatarPath();
            const bool upToDate = stored.getType() == VeskArg::String && stored.toString() == m_timestamp
                && !path.isEmpty() && QFileInfo::exists(path);
            if (!upToDate) {
                // The big picture is preferred. The small one is taken as a pair with its origin,
                // so the extension always matches the picture actually fetched.
                VeskXmlNode address = avatar.getChild(QStringLiteral("bigAvatar"));
                VeskXmlNode origin = avatar.getChild(QStringLiteral("originBigAvatar"));
                if (address.isNull()) {
                    address = avatar.getChild(QStringLiteral("smallAvatar"));
                    origin = avatar.getChild(QStringLiteral("originSmallAvatar"));
                }
                // The picture's address and time stamp name it before it is fetched.
                m_announcedAs = address.getData() + QLatin1Char('\n') + m_timestamp;
                m_extension = veskGaduAvatarExtension(origin.getData());
                m_phase = PictureAsked;
                m_redirects = 0;
                // One refused for its size is not fetched again.
                if (!VeskPictureBound::wasRefused(m_announcedAs) && get(QUrl(address.getData()), maxPictureSize))
                    return;
            }
        }
        pause();
        return;
    }
    // The picture is stored only if it has a body, the contact is still valid and its account is
    // still listed by the manager.
    if (!body.isEmpty() && m_current.isValid()
        && VeskAccountManager::getInstance()->getAccounts().contains(m_current.getAccount())) {
        const QString path = storeAvatar(m_protocol, body, m_extension, m_announcedAs);
        if (!path.isEmpty()) {
            VeskRoster *roster = VeskRoster::getInstance();
            // The roster calls work on local copies rather than on members.
            const VeskBuddyContact contact = m_current;
            const QString timestamp = m_timestamp;
            // The avatar is updated before the time stamp. When the first call-out reports false,
            // neither the time stamp nor the pause follows.
            if (!vesk_callOut(this, [&] { roster->updateContactAvatar(contact, path); }))
                return;
            if (!vesk_callOut(
                    this, [&] { roster->updateContactAttrib(contact, QStringLiteral("avatar_timestamp"), timestamp); }))
                return;
        }
    }
    pause();
}

VeskGaduGfxStatus::VeskGaduGfxStatus(const VeskBuddyContact &contact, VeskGaduProtocolNew *protocol)
    : m_contact(contact)
    , m_protocol(protocol)
{
    // An invalid contact gets no network manager, and the object deletes itself.
    if (!contact.isValid()) {
        deleteLater();
        return;
    }
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::finished, this, &VeskGaduGfxStatus::requestFinished);
    // Only the percent-encoded status id goes into the address.
    m_id = statusId(contact.getPresence().getDescription());
    const QUrl address(VeskGaduHosts::gfxUrl() + QStringLiteral("/userbar/get/id/")
                       + QString::fromLatin1(VeskOAuth::percentEncoded(m_id)));
    if (!fetchable(address)) {
        deleteLater();
        return;
    }
    QNetworkRequest request = avatarRequest(address);
    // Unlike the avatar fetches, Qt follows redirects here itself, never from https to http, and
    // at most five times.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    VeskReplyLimit::limit(m_network->get(request), maxPictureSize);
}

VeskGaduGfxStatus::~VeskGaduGfxStatus() = default;

QString VeskGaduGfxStatus::statusId(const QString &description)
{
    // Every occurrence of the heading is removed. A description made of the heading followed by
    // "abc" gives "abc".
    return QString(description).remove(veskGaduGraphicStatusHeading());
}

void VeskGaduGfxStatus::requestFinished(QNetworkReply *reply)
{
    // Self-deletion is queued first, so every return below ends this one-shot fetch; members stay
    // usable until the event loop runs.
    reply->deleteLater();
    deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body;
    // The address after any redirect is checked again for its scheme.
    if (reply->error() != QNetworkReply::NoError || status != 200 || !fetchable(reply->url())
        || !VeskReplyLimit::readBody(reply, maxPictureSize, &body) || body.isEmpty())
        return;
    VeskAccountConnection *account = m_contact.getAccount();
    if (!m_contact.isValid() || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    const QString folder = m_protocol->getCacheDir() + QStringLiteral("images/");
    // The file names come from the MD5 of the status id, so no description text ever becomes part
    // of a path.
    const QString name = QStringLiteral("gfx_") + getArrayMd5(m_id.toUtf8());
    const QString packagePath = folder + name + QStringLiteral(".zip");
    const QString aboutPath = folder + name + QStringLiteral("_about.png");
    // QuaZip reads from a path, so the package is written to disk first and removed at the end in
    // every case past this point.
    QFile package(packagePath);
    if (!QDir().mkpath(folder) || !package.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = package.write(body) == body.size();
    package.close();
    bool found = false;
    QuaZip zip(packagePath);
    if (written && zip.open(QuaZip::mdUnzip)) {
        for (bool more = zip.goToFirstFile(); more && !found; more = zip.goToNextFile()) {
            QuaZipFileInfo64 info;
            if (!zip.getCurrentFileInfo(&info))
                continue;
            const QString entryName = info.name.section(QLatin1Char('/'), -1);
            // The first entry whose base name contains "about.png" is taken if its declared size
            // is at most 1 MiB.
            if (!entryName.contains(QLatin1String("about.png")) || info.uncompressedSize > quint64(maxAboutSize))
                continue;
            QuaZipFile entry(&zip);
            if (!entry.open(QIODevice::ReadOnly))
                continue;
            // One byte beyond the cap is read, so an entry that yields more than it declared is
            // caught and skipped.
            const QByteArray picture = entry.read(maxAboutSize + 1);
            entry.close();
            if (picture.size() > maxAboutSize)
                continue;
            QSaveFile about(aboutPath);
            // "found" is set before saving, so a failed save still ends the search instead of
            // trying another entry.
            found = true;
            if (about.open(QIODevice::WriteOnly) && about.write(picture) == picture.size() && about.commit())
                m_protocol->imageReceived(account, m_contact.getId(), aboutPath, QString(), QString());
        }
        zip.close();
    }
    QFile::remove(packagePath);
}
