#pragma once

#include "vesk_archive_importer_plugin_export.h"

#include "veskxmlnode.h"

#include <QByteArray>
#include <QList>

// The older version's option files (".dat"): two bytes, the little-endian count n of
// keystream steps to skip, then the body, XORed with an 8-bit keystream k = k x M + A
// (mod 256) that starts at the body's length (mod 256). Unscrambled, the body is
// Windows-1250 text: XML elements without a common root, whose names may begin with a
// digit. Plain functions of the file's bytes, so that any input can be fed to them.

struct VeskOldKeystream
{
    int multiplier = 0;
    int addend = 0;
    bool operator==(const VeskOldKeystream &other) const
    {
        return multiplier == other.multiplier && addend == other.addend;
    }
};

// Files above this many bytes are not read.
constexpr qint64 veskOldOptionsMaxSize = 16 * 1024 * 1024;

// The body unscrambled; empty for a file shorter than the two count bytes.
VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT QByteArray vesk_unscrambleOldOptions(const QByteArray &file,
                                                                         const VeskOldKeystream &keystream);
// An unscrambled body as the tree "vesk" holding the file's elements ("12" read as "_12");
// a null node when the text is not well-formed.
VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT VeskXmlNode vesk_parseOldOptions(const QByteArray &body);
// Both steps; a null node for a file too short, too large or not well-formed.
VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT VeskXmlNode vesk_readOldOptions(const QByteArray &file,
                                                                    const VeskOldKeystream &keystream);
// Every keystream (of the 65,536) under which the file reads as at least one element.
VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT QList<VeskOldKeystream> vesk_findOldOptionsKeystreams(const QByteArray &file);
// Whether the file reads as at least one element under that keystream.
VESK_ARCHIVE_IMPORTER_PLUGIN_EXPORT bool vesk_readsOldOptions(const QByteArray &file,
                                                              const VeskOldKeystream &keystream);
