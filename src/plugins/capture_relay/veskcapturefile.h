#pragma once

#include <QString>

class QImage;

// A picture written for the picture service: a new file "imageXXXXXX.<format>" in the folder,
// kept after the call (the service reads it again later). Empty, with nothing left behind and
// the reason in `error`, when the file cannot be made or written in full.
QString vesk_saveCapture(const QString &folder, const QImage &image, const QString &format, int quality,
                         QString *error);
