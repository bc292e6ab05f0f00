/*
 * Carries one picture between this client and the picture server, as an upload or a download. The
 * plug-in creates it, then calls start when the chat exchange says to connect; connected sends the
 * pic header, readyRead gathers the answer into a capped buffer, and disconnected or error settles
 * the outcome. An upload waits for the server's acknowledgement, then writes the bytes and tells
 * the peer what to fetch; a download checks what arrived against the offer and caches it. Every
 * ending goes through finish, which hands the object to the plug-in for deferred deletion; a
 * single-shot timer ends any stage that stalls.
 */
#include "veskpicsocket.h"

#include "veskaccountconnection.h"
#include "veskfield.h"
#include "veskpicture.h"
#include "veskpicturerules.h"
#include "veskprotocol.h"
#include "vesktimescale.h"
#include "veskxmlnode.h"

#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcPicSocket, "vesk.picture.socket")

QString resourceOfAccount(VeskAccountConnection *account)
{
    // Uses the account's "resource" setting as the resource in the auth attribute, falling back to
    // "Vesk" when the account has no such field.
    const QList<VeskField> fields = account->getAccountSettings();
    for (const VeskField &field : fields) {
        if (field.getId() == QLatin1String("resource"))
            return field.getSelectedId();
    }
    return QStringLiteral("Vesk");
}

} // namespace

VeskPicSocket::VeskPicSocket(VeskPicture *owner, VeskAccountConnection *account, const QString &peer,
                             const QString &idt, const QString &ext, qint64 size, const QString &crc)
    : owner(owner)
    , account(account)
    , peer(peer)
    , idt(idt)
    , ext(ext)
    , size(size)
    , crcOrPath(crc)
    , peerResource(VeskPictureRules::resourceOf(peer))
    , peerBareId(VeskPictureRules::bareId(peer))
{
    // The timer starts before start is called: with started still false it measures the offer's
    // lifetime, so an offer the other side never follows up ends itself.
    restartTimer();
}

VeskPicSocket::VeskPicSocket(VeskPicture *owner, VeskAccountConnection *account, const QString &peer,
                             const QString &idt, const QByteArray &picture, const QString &cachePath)
    : owner(owner)
    , account(account)
    , peer(peer)
    , idt(idt)
    , size(picture.size())
    , data(picture)
    , crcOrPath(cachePath)
    , peerResource(VeskPictureRules::resourceOf(peer))
    , peerBareId(VeskPictureRules::bareId(peer))
{
    restartTimer();
}

VeskPicSocket::~VeskPicSocket()
{
    // The timer has no Qt parent, so it is deleted here; its timeout connection uses the timer as
    // context and goes with it.
    delete timer;
}

// Until the connection starts, the wait for the other side's step; after, inactivity.
void VeskPicSocket::restartTimer()
{
    if (done)
        return;
    // Created on first use and reused; each later call restarts the same timer, so only the latest
    // activity counts.
    if (!timer) {
        timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            qCWarning(lcPicSocket) << "picture transfer" << idt << "timed out";
            // A time-out is a quiet failure: it only logs, and finish shows no box.
            finish(true);
        });
    }
    timer->start(
        VeskTimeScale::interval(started ? VeskPictureRules::TransferTimeoutMs : VeskPictureRules::OfferLifetimeMs));
}

void VeskPicSocket::start(const QString &host, quint16 port)
{
    // Once done, a late notice from the chat side must not open a connection for an object
    // awaiting deletion.
    if (started || done)
        return;
    started = true;
    // Switches the timer from the offer lifetime to the transfer time-out before connecting.
    restartTimer();
    connectToHost(host, port);
}

void VeskPicSocket::writeServerToken(const QString &st)
{
    VeskXmlNode pic(QStringLiteral("pic"));
    pic.setAttribute(QStringLiteral("st"), st);
    pic.setAttribute(QStringLiteral("idt"), idt);
    writeData(pic);
}

void VeskPicSocket::reportSent()
{
    if (isUpload())
        owner->imageSent(account, peerBareId, crcOrPath, peerResource);
}

void VeskPicSocket::connected()
{
    restartTimer();
    VeskXmlNode pic(QStringLiteral("pic"));
    VeskProtocol *accountProtocol = account->getProtocol();
    const QString uid = accountProtocol ? accountProtocol->toFullId(account->getUid()) : account->getUid();
    // auth is the account's full id, a slash, and its resource setting.
    pic.setAttribute(QStringLiteral("auth"), uid + QLatin1Char('/') + resourceOfAccount(account));
    pic.setAttribute(QStringLiteral("idt"), idt);
    // An upload names its recipient and byte count with t="p"; a download names the sender and the
    // pid and rt from the sender's notice, with t="g".
    if (isUpload()) {
        pic.setAttribute(QStringLiteral("to"), peer);
        pic.setAttribute(QStringLiteral("t"), QStringLiteral("p"));
        pic.setAttribute(QStringLiteral("size"), QString::number(size));
    } else {
        pic.setAttribute(QStringLiteral("from"), peer);
        pic.setAttribute(QStringLiteral("pid"), pid);
        pic.setAttribute(QStringLiteral("rt"), rt);
        pic.setAttribute(QStringLiteral("t"), QStringLiteral("g"));
    }
    writeData(pic);
}

void VeskPicSocket::readyRead()
{
    if (done)
        return;
    const QByteArray bytes = readRawData(-1);
    // For an upload the bound is the longest acknowledgement, for a download the length the
    // offered size gives; e.g. if downloadLength(size) is 1000, room is 1001, and a buffer of 1001
    // bytes is already known to be too long.
    const qint64 room =
        isUpload() ? VeskPictureRules::MaxAcknowledgement + 1 : VeskPictureRules::downloadLength(size) + 1;
    // Never hold more than one byte past what a right answer can be.
    buffer.append(bytes.left(int(qMax<qint64>(0, room - buffer.size()))));
    // Any incoming data, even data that was cut off, counts as activity.
    restartTimer();
    if (isUpload()) {
        // After the acknowledgement an upload ignores further bytes from the server.
        if (!sent)
            acknowledge();
    } else if (buffer.size() > VeskPictureRules::downloadLength(size)) {
        qCWarning(lcPicSocket) << "picture download" << idt << "is longer than offered";
        finish(true);
    }
}

void VeskPicSocket::acknowledge()
{
    using VeskPictureRules::Acknowledgement;
    // The buffer is judged as a whole each time new bytes arrive; Partial waits for more.
    switch (VeskPictureRules::acknowledgementState(buffer)) {
    case Acknowledgement::Partial:
        return;
    case Acknowledgement::Wrong:
        // Not the server's acceptance: nothing goes out; the time-out ends it.
        return;
    case Acknowledgement::TooLong:
        qCWarning(lcPicSocket) << "picture upload" << idt << "got no acknowledgement";
        finish(true);
        return;
    case Acknowledgement::Accepted:
        break;
    }
    // The acknowledgement is consumed, and sent makes disconnected and error treat the upload as
    // delivered from here on.
    buffer.clear();
    sent = true;
    // reportSent calls into the protocol; the watch on life tells whether this object is still
    // alive for the rest.
    const VeskLifeWatch watch(life);
    reportSent();
    if (!watch.isAlive())
        return;
    // The whole picture goes out in one write, then the held copy is freed.
    writeData(data, -1);
    data.clear();
    // The peer learns through the chat connection which pid and rt to fetch; these were set from
    // the server's notice before the token was written.
    VeskXmlNode notice(QStringLiteral("message"));
    notice.setAttribute(QStringLiteral("type"), QStringLiteral("pic"));
    notice.setAttribute(QStringLiteral("idt"), idt);
    notice.setAttribute(QStringLiteral("pid"), pid);
    notice.setAttribute(QStringLiteral("rt"), rt);
    notice.setAttribute(QStringLiteral("to"), peer);
    owner->writeNode(account, notice);
    // The server closes once it has the bytes; the time-out ends a server that does not.
}

void VeskPicSocket::disconnected()
{
    if (done)
        return;
    // An upload closed before the acknowledgement failed; one closed after it succeeded.
    if (isUpload()) {
        finish(!sent);
        return;
    }
    // A download ends when the server closes, so the close is where its bytes are checked.
    complete();
}

void VeskPicSocket::complete()
{
    QByteArray picture;
    QString why;
    // A short or long download is dropped without a word; other bytes than the offered
    // picture are a failed transfer the user hears of.
    const bool whole = buffer.size() == VeskPictureRules::downloadLength(size);
    // pictureFromDownload checks the bytes against the offered size and crc and extracts the
    // picture; why tells the reason for a refusal.
    if (!VeskPictureRules::pictureFromDownload(buffer, size, crcOrPath, &picture, &why)) {
        qCWarning(lcPicSocket) << "picture download" << idt << "dropped:" << why;
        // Taken before finish so nothing after it reads the finished object.
        VeskPicture *const plugin = owner;
        finish(true);
        if (whole)
            plugin->showTransferError();
        return;
    }
    QString path;
    VeskProtocol *accountProtocol = account->getProtocol();
    const QString folder = VeskPictureRules::cacheFolder(accountProtocol ? accountProtocol->getCacheDir() : QString());
    // Without the account's protocol there is no cache to store into; that too ends quietly.
    if (!accountProtocol || !VeskPictureRules::storePicture(folder, picture, ext, false, &path, &why)) {
        qCWarning(lcPicSocket) << "picture" << idt << "not stored:" << why;
        finish(true);
        return;
    }
    // Copied out before finish for the same reason as above.
    VeskAccountConnection *const to = account;
    const QString from = peerBareId;
    const QString resource = peerResource;
    VeskPicture *const plugin = owner;
    // The transfer is finished and released before the protocol hears of the picture.
    finish(false);
    plugin->imageReceived(to, from, path, resource);
}

void VeskPicSocket::error(VeskSocket::Error socketError)
{
    if (done)
        return;
    qCWarning(lcPicSocket) << "picture connection" << idt << "failed:" << int(socketError);
    // The server's close ends a download, and an upload once the bytes are out:
    // disconnected decides.
    if (socketError == RemoteHostClosedError && (!isUpload() || sent))
        return;
    // Any other error, or a close before an upload's acknowledgement, is a failure the user is
    // told of.
    VeskPicture *const plugin = owner;
    finish(true);
    plugin->showTransferError();
}

// Once over, the object is only waiting for its deferred deletion.
void VeskPicSocket::finish(bool failed)
{
    // failed is not read: every ending takes the same path, and the callers report failures
    // themselves.
    Q_UNUSED(failed)
    if (done)
        return;
    // done is set first, so a disconnected or error that disconnectFromHost may cause returns at
    // once.
    done = true;
    if (timer)
        timer->stop();
    disconnectFromHost();
    // The plug-in removes the object from its maps and deletes it later from the event loop, since
    // this may be running inside the object's own handler or timer.
    owner->release(this);
}
