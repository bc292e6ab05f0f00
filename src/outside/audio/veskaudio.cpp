/*
 * Plays sounds and creates raw audio players and recorders through a replaceable backend held by
 * one lazily created instance. A backend set before the instance exists waits in pendingBackend
 * and is taken over by the next instance; without one, the Qt backend is created on first use.
 * Sounds stored as Qt resources are copied once into temporary files, because a backend needs a
 * real file path, and the copies live until the instance is destroyed. The mute flag is kept here
 * as well, so playFile skips playback and a new backend is muted too.
 */
#include "veskaudio.h"
#include "veskaudio_p.h"

#include "veskaudiobackend.h"
#include "veskaudioframereceiver.h"
#include "veskqtaudiobackend.h"
#include "veskrawaudioplayer.h"
#include "veskrawaudiorecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
VeskAudio *instance = nullptr;
// A backend installed while no instance exists, for the next one.
VeskAudioBackend *pendingBackend = nullptr;
} // namespace

VeskAudioFrameReceiver::~VeskAudioFrameReceiver() = default;
VeskRawAudioPlayer::~VeskRawAudioPlayer() = default;
VeskRawAudioRecorder::~VeskRawAudioRecorder() = default;
VeskAudioBackend::~VeskAudioBackend() = default;

VeskAudioPrivate::VeskAudioPrivate()
    : installed(pendingBackend)
{
    // Ownership moves to this instance, so a later instance does not reuse the backend.
    pendingBackend = nullptr;
}

VeskAudioPrivate::~VeskAudioPrivate()
{
    // The backend is let go before the temporary copies it may have been given are deleted.
    installed.reset();
    qDeleteAll(resourceCopies);
}

VeskAudioBackend *VeskAudioPrivate::backend()
{
    // The Qt backend is the fallback when nothing was installed, or after setBackend(nullptr).
    if (!installed)
        installed.reset(new VeskQtAudioBackend);
    return installed.get();
}

QString VeskAudioPrivate::localFile(const QString &path)
{
    if (path.startsWith(QLatin1String(":/"))) {
        // Each resource path is copied once, and later calls reuse the same file.
        if (QTemporaryFile *copy = resourceCopies.value(path))
            return copy->fileName();
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return QString();
        // Keep the suffix: players pick the decoder by it.
        auto *copy =
            new QTemporaryFile(QDir::tempPath() + QStringLiteral("/vesk-sound-XXXXXX.") + QFileInfo(path).suffix());
        // A failed open, a short write or a failed flush drops the copy. The empty result makes
        // playFile do nothing.
        if (!copy->open() || copy->write(resource.readAll()) != resource.size() || !copy->flush()) {
            delete copy;
            return QString();
        }
        resourceCopies.insert(path, copy);
        return copy->fileName();
    }
    const QFileInfo file(path);
    // Plain paths are used only if they name a readable regular file, and they are returned
    // absolute.
    return file.isFile() && file.isReadable() ? file.absoluteFilePath() : QString();
}

VeskAudio::VeskAudio()
    : d(new VeskAudioPrivate)
{ }

VeskAudio::~VeskAudio()
{
    delete d;
    // Only the registered instance clears the global, so deleting another instance leaves it in
    // place.
    if (instance == this)
        instance = nullptr;
}

VeskAudio *VeskAudio::existingInstance()
{
    return instance;
}

VeskAudio *VeskAudio::getInstance()
{
    if (!instance)
        instance = new VeskAudio;
    return instance;
}

void VeskAudio::playFile(const QString &path)
{
    if (d->muted)
        return;
    const QString file = d->localFile(path);
    if (!file.isEmpty())
        d->backend()->playFile(file);
}

void VeskAudio::mute(bool muted)
{
    d->muted = muted;
    d->backend()->setMuted(muted);
}

bool VeskAudio::isMuted() const
{
    return d->muted;
}

bool VeskAudio::hasOutputDevice()
{
    return d->backend()->hasOutputDevice();
}

VeskRawAudioRecorder *VeskAudio::createVeskRawAudioRecorder(int rate, VeskAudioFrameReceiver *receiver, int bufferBytes)
{
    // A rate or buffer size of zero or below, or a missing receiver, gives nullptr without asking
    // the backend.
    if (rate <= 0 || !receiver || bufferBytes <= 0)
        return nullptr;
    return d->backend()->createRecorder(rate, receiver, bufferBytes);
}

VeskRawAudioPlayer *VeskAudio::createVeskRawAudioPlayer(int rate)
{
    if (rate <= 0)
        return nullptr;
    return d->backend()->createPlayer(rate);
}

void VeskAudio::setBackend(VeskAudioBackend *backend)
{
    if (!instance) {
        // A backend waiting from an earlier call is deleted and replaced.
        delete pendingBackend;
        pendingBackend = backend;
        return;
    }
    instance->d->installed.reset(backend);
    // A new backend starts unmuted, so the stored mute state is applied to it.
    if (backend && instance->d->muted)
        backend->setMuted(true);
}
