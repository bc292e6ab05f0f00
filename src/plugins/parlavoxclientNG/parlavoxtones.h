#pragma once

#include <QByteArray>
#include <QString>

// The two call tones, rendered as 16-bit mono WAV files at 16000 Hz that the SIP library
// loops: the ringback heard while an outgoing call rings and the ring of an incoming call.
enum class ParlavoxTone {
    Ringback, // 440 Hz + 480 Hz, on 2000 ms, off 4000 ms
    Ring, // three times 800 Hz + 640 Hz on 200 ms, off 100 ms; the last off 3000 ms
};

// One period of the tone as a complete WAV file.
QByteArray parlavoxToneWav(ParlavoxTone tone);

// The tone's file in the folder, written there when missing or different. Empty when it
// cannot be written.
QString parlavoxToneFile(ParlavoxTone tone, const QString &folder);
