#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// The voice codecs of a call, by the index kind 150 packets carry, and the Speex quality
// levels the sender steps through under congestion.
namespace VeskVoipCodecs {

enum Family { None, Gsm, SpeexNarrow, SpeexWide, SpeexUltraWide };

struct Codec
{
    int index;
    const char *label;
    Family family;
    // The rate the recorder and the player run at.
    int deviceRate;
    int nominalRate;
    int samplesPerFrame;
};

// The codec of an index 1 to 8; index 0 and every other value give family None, rate 0.
Codec codec(int index);
bool isSpeex(int index);

const int Levels = 15;
// Level 0 to 14 (clamped).
int speexQualityOf(int level);
// Speex codecs by level; GSM codecs always 5.
int framesPerPacketOf(int codecIndex, int level);

// The payload scrambler both sides share: an 8-bit linear congruential keystream
// (start 0x3B, state = state * 141 + 39 before each byte) XORed over the bytes, restarted
// for every packet. Scrambling twice gives the bytes back.
void scramble(unsigned char *bytes, int size);

// The largest decoded packet: samples, and for codec 1 the count before the doubling.
const int MaxDecodedSamples = 32768;

} // namespace VeskVoipCodecs

// One sending codec: whole frames of 16-bit samples to a payload (not yet scrambled).
class VeskVoipEncoder
{
public:
    // Null for index 1 (never sent) and for indices without a codec.
    static std::unique_ptr<VeskVoipEncoder> create(int index, int speexQuality, bool voiceActivity);
    virtual ~VeskVoipEncoder() = default;
    virtual int frameSize() const = 0;
    virtual void setQuality(int speexQuality) = 0;
    // Samples beyond the last whole frame are left out. GSM: 33 bytes a frame; Speex: a
    // length byte and at most 255 bytes a frame.
    virtual QByteArray encode(const qint16 *samples, int count) = 0;
};

// One receiving codec: an unscrambled payload to 16-bit samples.
class VeskVoipDecoder
{
public:
    // Null for indices without a codec.
    static std::unique_ptr<VeskVoipDecoder> create(int index);
    virtual ~VeskVoipDecoder() = default;
    virtual int index() const = 0;
    // Decodes the frames that fit into `max` samples (codec 1 doubles each sample and
    // fits half as many before doubling); a frame cut off by the payload's end ends it.
    // Returns the samples written.
    virtual int decode(const unsigned char *payload, int size, qint16 *samples, int max) = 0;
};
