/*
 * Holds the fixed table of voice codecs by index and the per-level Speex tables, and implements
 * the GSM and Speex encoders and decoders behind VeskVoipEncoder and VeskVoipDecoder. The create()
 * functions pick an implementation from the table entry's family. Encoders cut 16-bit samples into
 * whole frames; decoders walk a payload frame by frame into the caller's sample buffer. GSM frames
 * are a fixed 33 bytes for 160 samples, while each Speex frame carries its own length byte.
 */
#include "veskvoipcodecs.h"

#include <gsm.h>
#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace VeskVoipCodecs {

namespace {

// Indexed directly by codec index, so entry n must hold index n; entry 0 is the None fallback
// codec() returns for anything out of range. Index 1 runs the device at 8000 Hz while its nominal
// rate is 4000.
const Codec Codecs[] = {
    {0, "", None, 0, 0, 0},
    {1, "4000Hz GSM", Gsm, 8000, 4000, 160},
    {2, "8000Hz GSM", Gsm, 8000, 8000, 160},
    {3, "11025Hz GSM", Gsm, 11025, 11025, 160},
    {4, "22050Hz GSM", Gsm, 22050, 22050, 160},
    {5, "44100Hz GSM", Gsm, 44100, 44100, 160},
    {6, "8000Hz SPEEX", SpeexNarrow, 8000, 8000, 160},
    {7, "16000Hz SPEEX", SpeexWide, 16000, 16000, 320},
    {8, "32000Hz SPEEX", SpeexUltraWide, 32000, 32000, 640},
};

// Both tables have Levels entries and are read only through clampLevel. Example: level 5 gives
// Speex quality 5 and 5 frames a packet, level 14 gives quality 10 and 1 frame.
const int SpeexQuality[Levels] = {0, 1, 2, 3, 4, 5, 5, 6, 6, 7, 7, 8, 9, 9, 10};
const int FramesPerPacket[Levels] = {5, 5, 5, 5, 5, 5, 4, 4, 3, 3, 2, 2, 2, 1, 1};

// Both sides must use the same three values, or the peer's payloads no longer unscramble.
const unsigned char ScramblerStart = 0x3B;
const unsigned char ScramblerMultiplier = 141;
const unsigned char ScramblerAddend = 39;

int clampLevel(int level)
{
    // Example: -3 gives 0, 20 gives 14.
    return std::max(0, std::min(level, Levels - 1));
}

} // namespace

Codec codec(int index)
{
    // The range check keeps any index from reading past the table.
    if (index < 1 || index > 8)
        return Codecs[0];
    return Codecs[index];
}

bool isSpeex(int index)
{
    const Family family = codec(index).family;
    return family == SpeexNarrow || family == SpeexWide || family == SpeexUltraWide;
}

int speexQualityOf(int level)
{
    return SpeexQuality[clampLevel(level)];
}

int framesPerPacketOf(int codecIndex, int level)
{
    // GSM, index 0 and unknown indices get 5 frames whatever the level.
    return isSpeex(codecIndex) ? FramesPerPacket[clampLevel(level)] : 5;
}

void scramble(unsigned char *bytes, int size)
{
    // The state advances before each byte, so even the first byte is XORed with a derived value;
    // unsigned char arithmetic wraps modulo 256.
    unsigned char state = ScramblerStart;
    for (int i = 0; i < size; ++i) {
        state = static_cast<unsigned char>(state * ScramblerMultiplier + ScramblerAddend);
        bytes[i] ^= state;
    }
}

} // namespace VeskVoipCodecs

namespace {

using namespace VeskVoipCodecs;

const int GsmFrameBytes = 33;
const int GsmFrameSamples = 160;

const SpeexMode *speexMode(Family family)
{
    // Every family but narrow and wide gets ultra-wide; only Speex families are passed in.
    switch (family) {
    case SpeexNarrow:
        return &speex_nb_mode;
    case SpeexWide:
        return &speex_wb_mode;
    default:
        return &speex_uwb_mode;
    }
}

class GsmEncoder : public VeskVoipEncoder
{
public:
    GsmEncoder()
        : m_gsm(gsm_create())
    { }
    ~GsmEncoder() override { gsm_destroy(m_gsm); }
    int frameSize() const override { return GsmFrameSamples; }
    void setQuality(int) override { }
    QByteArray encode(const qint16 *samples, int count) override
    {
        // Whole 160-sample frames only: a count of 350 gives 2 frames and 66 bytes, and the last
        // 30 samples are dropped. Each frame is copied into a gsm_signal buffer because gsm_encode
        // takes a non-const frame.
        const int frames = count / GsmFrameSamples;
        QByteArray out(frames * GsmFrameBytes, Qt::Uninitialized);
        gsm_signal frame[GsmFrameSamples];
        for (int f = 0; f < frames; ++f) {
            std::copy(samples + f * GsmFrameSamples, samples + (f + 1) * GsmFrameSamples, frame);
            gsm_encode(m_gsm, frame, reinterpret_cast<gsm_byte *>(out.data() + f * GsmFrameBytes));
        }
        return out;
    }

private:
    gsm m_gsm;
};

class SpeexEncoder : public VeskVoipEncoder
{
public:
    SpeexEncoder(Family family, int quality, bool voiceActivity)
        : m_state(speex_encoder_init(speexMode(family)))
    {
        speex_bits_init(&m_bits);
        // The frame size comes from the Speex mode, not from the codec table; quality and voice
        // activity detection are set before any encode.
        speex_encoder_ctl(m_state, SPEEX_GET_FRAME_SIZE, &m_frameSize);
        setQuality(quality);
        int vad = voiceActivity ? 1 : 0;
        speex_encoder_ctl(m_state, SPEEX_SET_VAD, &vad);
        m_floats.resize(size_t(m_frameSize));
    }
    ~SpeexEncoder() override
    {
        speex_bits_destroy(&m_bits);
        speex_encoder_destroy(m_state);
    }
    int frameSize() const override { return m_frameSize; }
    void setQuality(int quality) override { speex_encoder_ctl(m_state, SPEEX_SET_QUALITY, &quality); }
    QByteArray encode(const qint16 *samples, int count) override
    {
        QByteArray out;
        char frame[255];
        // Speex encodes floats, so each frame's samples are copied into m_floats; samples after
        // the last whole frame are dropped.
        for (int start = 0; start + m_frameSize <= count; start += m_frameSize) {
            for (int i = 0; i < m_frameSize; ++i)
                m_floats[size_t(i)] = samples[start + i];
            speex_bits_reset(&m_bits);
            speex_encode(m_state, m_floats.data(), &m_bits);
            // The length byte bounds a frame: the writer cuts what would not fit.
            const int bytes = speex_bits_write(&m_bits, frame, int(sizeof frame));
            out.append(char(bytes));
            out.append(frame, bytes);
        }
        return out;
    }

private:
    void *m_state;
    SpeexBits m_bits;
    int m_frameSize = 0;
    std::vector<float> m_floats;
};

class GsmDecoder : public VeskVoipDecoder
{
public:
    explicit GsmDecoder(int index)
        : m_index(index)
        , m_gsm(gsm_create())
    { }
    ~GsmDecoder() override { gsm_destroy(m_gsm); }
    int index() const override { return m_index; }
    int decode(const unsigned char *payload, int size, qint16 *samples, int max) override
    {
        // Codec 1 runs the device at twice its nominal rate, so each decoded sample is written
        // twice and only half of max is decoded. Example: max 1000 gives room 500, three frames of
        // 160 (480 samples), and 960 returned.
        const bool doubled = m_index == 1;
        const int room = doubled ? max / 2 : max;
        int written = 0;
        gsm_signal frame[GsmFrameSamples];
        // Stops at the first incomplete 33-byte frame, the first frame that would exceed room, or
        // a frame gsm_decode rejects.
        for (int pos = 0; pos + GsmFrameBytes <= size && written + GsmFrameSamples <= room; pos += GsmFrameBytes) {
            if (gsm_decode(m_gsm, const_cast<gsm_byte *>(payload + pos), frame) < 0)
                break;
            std::copy(frame, frame + GsmFrameSamples, samples + written);
            written += GsmFrameSamples;
        }
        if (!doubled)
            return written;
        // Every sample twice, from the end so nothing is overwritten before it is read.
        for (int i = written - 1; i >= 0; --i) {
            samples[2 * i] = samples[i];
            samples[2 * i + 1] = samples[i];
        }
        return written * 2;
    }

private:
    int m_index;
    gsm m_gsm;
};

class SpeexDecoder : public VeskVoipDecoder
{
public:
    SpeexDecoder(int index, Family family)
        : m_index(index)
        , m_state(speex_decoder_init(speexMode(family)))
    {
        speex_bits_init(&m_bits);
        speex_decoder_ctl(m_state, SPEEX_GET_FRAME_SIZE, &m_frameSize);
        m_floats.resize(size_t(m_frameSize));
    }
    ~SpeexDecoder() override
    {
        speex_bits_destroy(&m_bits);
        speex_decoder_destroy(m_state);
    }
    int index() const override { return m_index; }
    int decode(const unsigned char *payload, int size, qint16 *samples, int max) override
    {
        int written = 0;
        int pos = 0;
        // Each frame is a length byte and that many bytes; a length running past the payload's end
        // stops decoding, as does a -2 from speex_decode.
        while (pos < size && written + m_frameSize <= max) {
            const int length = payload[pos++];
            if (pos + length > size)
                break;
            speex_bits_read_from(&m_bits, reinterpret_cast<const char *>(payload + pos), length);
            pos += length;
            if (speex_decode(m_state, &m_bits, m_floats.data()) == -2)
                break;
            for (int i = 0; i < m_frameSize; ++i) {
                // Clamped to plus or minus 32000 before rounding so the value fits a qint16.
                const float sample = std::max(-32000.0f, std::min(32000.0f, m_floats[size_t(i)]));
                samples[written + i] = qint16(std::lround(sample));
            }
            written += m_frameSize;
        }
        return written;
    }

private:
    int m_index;
    void *m_state;
    SpeexBits m_bits;
    int m_frameSize = 0;
    std::vector<float> m_floats;
};

} // namespace

std::unique_ptr<VeskVoipEncoder> VeskVoipEncoder::create(int index, int speexQuality, bool voiceActivity)
{
    const Codec chosen = codec(index);
    // Index 1 still gets a decoder below, so it can be received.
    if (index == 1 || chosen.family == None)
        return nullptr;
    if (chosen.family == Gsm)
        return std::make_unique<GsmEncoder>();
    return std::make_unique<SpeexEncoder>(chosen.family, speexQuality, voiceActivity);
}

std::unique_ptr<VeskVoipDecoder> VeskVoipDecoder::create(int index)
{
    const Codec chosen = codec(index);
    if (chosen.family == None)
        return nullptr;
    // The GSM decoder keeps its index because index 1 decodes differently from the other GSM
    // rates.
    if (chosen.family == Gsm)
        return std::make_unique<GsmDecoder>(index);
    return std::make_unique<SpeexDecoder>(index, chosen.family);
}
