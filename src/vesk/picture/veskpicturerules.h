#pragma once

#include <QByteArray>
#include <QString>

class VeskXmlNode;

// What the picture plug-in accepts from peers and the picture server, and how pictures
// are laid out in the cache. Kept apart from the plug-in so that its tests, fuzz targets
// and benchmark drive the same code.
namespace VeskPictureRules {

// Larger pictures are refused on both sides.
constexpr qint64 HardLimit = 1048576;
// Longest "idt", "rt", "pid" or "st" accepted from a peer or the server.
constexpr int MaxValueLength = 64;
// The acknowledgement is 13 bytes; a server that sends more than this is not one.
constexpr int MaxAcknowledgement = 64;
constexpr int MaxPendingPerSender = 32;
constexpr int MaxPendingTotal = 128;
// Before VeskTimeScale.
constexpr int TransferTimeoutMs = 60000;
constexpr int OfferLifetimeMs = 600000;

inline QByteArray acknowledgement()
{
    return QByteArrayLiteral("<pic err=0 />");
}

// 32 lower-case hexadecimal digits.
bool isDigest(const QString &text);
// The extension lower-cased when it is one to three dot-joined parts of [a-z0-9]{1,10}
// ending in a picture type; otherwise empty.
QString checkedExtension(const QString &ext);
// A decimal number from 0 up, without sign or spaces.
bool readSize(const QString &text, qint64 *size);
bool isShortValue(const QString &text);

struct Offer
{
    QString from;
    QString idt;
    QString crc;
    QString ext; // lower-cased
    qint64 size = 0;
};

// The offer's values once every one of them checks out; otherwise false and why.
bool readOffer(const VeskXmlNode &node, Offer *offer, QString *why);

// "from" split at the first "/": the bare id and the resource (empty when there is none).
QString bareId(const QString &peer);
QString resourceOf(const QString &peer);

// "<cache folder>images/"; the protocol's cache folder ends in "/".
QString cacheFolder(const QString &protocolCacheDir);
QString cacheFileName(const QString &digest, const QString &ext);

// Bytes a complete download holds: the server's header ("<pic size="N" />", 15 bytes
// and the digits of N) then the picture.
qint64 downloadLength(qint64 size);

enum class Acknowledgement { Partial, Accepted, Wrong, TooLong };
// Where the upload stands with these bytes received: a prefix of the acknowledgement
// waits for more, anything else that fits waits for the time-out.
Acknowledgement acknowledgementState(const QByteArray &received);

// The picture out of a finished download: the length must match and the picture's
// digest must be the offered one.
bool pictureFromDownload(const QByteArray &received, qint64 size, const QString &crc, QByteArray *picture,
                         QString *why);

// Whether the file holds exactly the picture of this digest. Cache writes do not wait
// for the disk, so after a crash a cached file may be cut or empty: it then counts as
// missing.
bool holdsPicture(const QString &path, const QString &digest);

// Writes the picture into the folder as "<digest>.<ext>" through a temporary file, the
// folder made when missing; keepExisting leaves a file already holding the picture as it is.
bool storePicture(const QString &folder, const QByteArray &picture, const QString &ext, bool keepExisting,
                  QString *path, QString *why);

} // namespace VeskPictureRules
