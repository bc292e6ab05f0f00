#pragma once

#include "veskaudio.h"

#include <QHash>
#include <QString>

#include <memory>

class QTemporaryFile;

class VeskAudioPrivate
{
public:
    VeskAudioPrivate();
    ~VeskAudioPrivate();

    VeskAudioBackend *backend();
    // The local file to play for a path: resources are copied out once and the copy
    // reused; empty when there is nothing readable.
    QString localFile(const QString &path);

    std::unique_ptr<VeskAudioBackend> installed;
    QHash<QString, QTemporaryFile *> resourceCopies;
    bool muted = false;
};
