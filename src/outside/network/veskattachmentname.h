#pragma once

#include "vesk_network_export.h"

class QByteArray;
class QString;

// The file name that an HTTP answer's "Content-Disposition" header offers for saving.
namespace VeskAttachmentName {

// "filename*" (RFC 5987, UTF-8) before "filename" (quoted or bare). Only the base name is
// kept, without "/", "\" and control characters or a leading dot, so the name stays one
// file inside the folder it is saved in; "attachment" when nothing usable remains.
VESK_NETWORK_EXPORT QString fromContentDisposition(const QByteArray &header);

} // namespace VeskAttachmentName
