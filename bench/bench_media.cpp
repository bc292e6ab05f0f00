// A call's media through the engines against the bare codecs on the same data: 352 x 288
// frames through the video engine's send and receive paths against the Theora encoder and
// decoder alone, and 100 ms Speex wideband packets through both voice engines against bare
// speex_encode and speex_decode. Runs alternate; each ratio is the median of the per-pair
// ratios.
//
// bench_media

#include "benchtiming.h"

#include "veskaudio.h"
#include "veskaudioframer.h"
#include "veskbuffer.h"
#include "veskfakeaudiobackend.h"
#include "veskvideocodec.h"
#include "veskvideoengine.h"
#include "veskvoipcodecs.h"
#include "veskvoipengine.h"
#include "veskvvstreamtransmitter.h"

#include <speex/speex.h>

#include <QCoreApplication>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 352 x 288 is the frame size that both the engine path and the bare codecs are set up for; each
// RGBA frame is 352 * 288 * 4 = 405,504 bytes.
const int Width = 352;
const int Height = 288;
const int FrameCount = benchSize<int>(30, 2);
const int VoicePackets = benchSize<int>(200, 10);
const int Rounds = benchSize<int>(9, 1);

using Bytes = std::vector<unsigned char>;

// Gradients sliding by 4 pixels a frame over a 16-pixel checkerboard.
Bytes rgbFrame(int frame)
{
    // Four bytes a pixel, row by row, so pixel (x, y) starts at byte (y * 352 + x) * 4.
    Bytes picture(size_t(Width) * Height * 4);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            unsigned char *pixel = picture.data() + (size_t(y) * Width + x) * 4;
            // Red climbs left to right and shifts 4 pixels a frame, and the cast wraps values past
            // 255. For example, x = 351 at frame 29 gives 467 * 255 / 352 = 338, stored as 82.
            pixel[0] = static_cast<unsigned char>((x + frame * 4) * 255 / Width);
            // Green runs diagonally and never wraps: its largest value, at y = 287 and x / 2 =
            // 175, is 462 * 255 / 464 = 253.
            pixel[1] = static_cast<unsigned char>((y + x / 2) * 255 / (Height + Width / 2));
            // Blue is the checkerboard: 16-pixel cells of 200 and 60 whose parity flips every
            // frame.
            pixel[2] = static_cast<unsigned char>(((x / 16 + y / 16 + frame) % 2) ? 200 : 60);
            pixel[3] = 255;
        }
    }
    return picture;
}

// Hands each packet straight to the peer engine, as the transmission would, less the
// transmission's header.
class Loop : public VeskVVStreamTransmitter
{
public:
    // Drops the first 8 bytes, the size headerSize reports, and reads the first four bytes of the
    // rest as a little-endian kind. It passes the kind and the whole remainder to whichever
    // engines are set, so a Loop with neither set discards the packet.
    void send(QByteArray &packet, int) override
    {
        const QByteArray media = packet.mid(8);
        const int kind = qFromLittleEndian<qint32>(media.constData());
        if (video)
            video->receive(kind, media);
        if (voice)
            voice->receive(kind, media);
    }
    int headerSize() override { return 8; }
    void close() override { }
    void finished(int) override { }

    VeskVideoEngine *video = nullptr;
    VeskVoipEngine *voice = nullptr;
};

// The ratio is the median of the per-round ratios, while ms and baseMs are only the last round's
// totals.
struct Pair
{
    double ratio;
    double ms;
    double baseMs;
};

// Times ours, then base, once per round, so the two alternate, and keeps each round's ours / base
// ratio. The printed times come from the final round only.
Pair alternate(const std::function<void()> &ours, const std::function<void()> &base)
{
    std::vector<double> ratios;
    double ms = 0;
    double baseMs = 0;
    for (int round = 0; round < Rounds; ++round) {
        ms = seconds(ours) * 1000;
        baseMs = seconds(base) * 1000;
        ratios.push_back(ms / baseMs);
    }
    return {median(ratios), ms, baseMs};
}

void row(const char *what, const Pair &pair, int count, double target, const char *baseline)
{
    // Totals are divided by count to give per-frame or per-packet figures. The verdict is yes when
    // the ratio is at or under target, e.g. 1.25 against 1.3.
    std::printf("| %-42s | %8.3f | %8.3f | %6.3f | %-5.2f | %-3s | %s |\n", what, pair.ms / count, pair.baseMs / count,
                pair.ratio, target, pair.ratio <= target ? "yes" : "NO", baseline);
}

void benchVideo()
{
    std::vector<Bytes> frames;
    for (int i = 0; i < FrameCount; ++i)
        frames.push_back(rgbFrame(i));

    // Each call builds a fresh sender and receiver pair, so engine setup falls inside the timed
    // run.
    const auto engines = [&] {
        Loop toReceiver, toSender;
        VeskVideoEngine sender(&toReceiver), receiver(&toSender);
        toReceiver.video = &receiver;
        sender.startLocalVideo();
        // With the receiver unset, whatever the sender passes to toReceiver while initEncoder runs
        // is dropped. The receiver is reattached before the first frame.
        toReceiver.video = nullptr;
        sender.initEncoder(Width, Height, 15, 60);
        toReceiver.video = &receiver;
        for (int i = 0; i < FrameCount; ++i) {
            // The camera's side: a buffer of the frame, posted to the engine.
            auto *buffer = new VeskBuffer(long(frames[size_t(i)].size()), frames[size_t(i)].data(), false);
            sender.newFrame(buffer, Width, Height, quint64(i));
            // Delivers the frame event now, inside the timed call and before the buffer is
            // deleted; nothing else runs the event loop in this program.
            QCoreApplication::sendPostedEvents(&sender, VeskVideoEngineFrameEvent::EventType);
            delete buffer;
        }
        // A short count is only reported; the timing still stands.
        if (receiver.framesShown() != FrameCount)
            std::fprintf(stderr, "only %d of %d frames shown\n", receiver.framesShown(), FrameCount);
    };
    const auto bare = [&] {
        std::unique_ptr<VeskVideoEncoder> encoder(VeskVideoEncoderFactory::getVideoEncoder(VideoCodecs::Theora));
        std::unique_ptr<VeskVideoDecoder> decoder(VeskVideoDecoderFactory::getVideoDecoder(VideoCodecs::Theora));
        // Theora on both sides at the same frame size, with the encoder at 60 % of its maximum
        // quality and no transmission in between.
        encoder->init(Width, Height, encoder->getMaxQuality() * 60 / 100);
        decoder->init(Width, Height);
        VeskBuffer out(long(Width) * Height * 4, false);
        VeskBuffer picture(long(Width) * Height * 4, false);
        for (int i = 0; i < FrameCount; ++i) {
            VeskBuffer in(long(frames[size_t(i)].size()), frames[size_t(i)].data(), false);
            // encode returns the packet length n, and the decoder reads those n bytes of out as
            // the packet.
            const int n = encoder->encode(&in, &out);
            VeskBuffer packet(n, out.getData(), false);
            decoder->decode(&packet, &picture);
        }
    };
    row("352 x 288 frame, send and receive paths", alternate(engines, bare), FrameCount, 1.3,
        "VeskVideoEncoder::encode + VeskVideoDecoder::decode");
}

void benchVoice(VeskFakeAudioBackend *audio)
{
    const int samples = 1600; // 100 ms at 16 kHz: five Speex wideband frames
    std::vector<qint16> tone(size_t(samples) * VoicePackets);
    // A 1 kHz sine at amplitude 8000; at 16,000 samples a second, one cycle is 16 samples.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = qint16(8000 * std::sin(2 * M_PI * 1000 * double(i) / 16000));

    const auto engines = [&] {
        // Only b is attached, to toB; toA has no engine, so anything b sends back is dropped.
        Loop toB, toA;
        VeskVoipEngine a(&toB), b(&toA);
        toB.voice = &b;
        a.start();
        // The newest recorder on the fake backend, taken after a.start(); samples appended to its
        // framer are what engine a encodes.
        const auto recorder = audio->recorders.last();
        for (int p = 0; p < VoicePackets; ++p) {
            // The length is samples * 2 because each qint16 sample is two bytes, giving 3200 bytes
            // a packet.
            recorder->framer->append(reinterpret_cast<const char *>(tone.data() + p * samples), samples * 2);
            QCoreApplication::sendPostedEvents(&a, VeskVoipEngineFrameEvent::EventType);
        }
        const long long played = audio->players.isEmpty() ? 0 : audio->players.last()->written.size();
        // written counts bytes, so a full run expects 2 * 1600 * VoicePackets. A shortfall or
        // another decoder codec is only reported.
        if (b.decoderCodec() != 7 || played != 2LL * samples * VoicePackets)
            std::fprintf(stderr, "only %lld of %d samples played\n", played / 2, samples * VoicePackets);
        a.stop();
        // Clearing both lists makes the next round's last() calls pick that round's recorder and
        // player.
        audio->players.clear();
        audio->recorders.clear();
    };
    const auto bare = [&] {
        void *encoder = speex_encoder_init(&speex_wb_mode);
        void *decoder = speex_decoder_init(&speex_wb_mode);
        // Quality comes through VeskVoipCodecs::speexQualityOf and VAD is switched off, both set
        // before any frame is encoded.
        int quality = VeskVoipCodecs::speexQualityOf(5);
        int vad = 0;
        speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
        speex_encoder_ctl(encoder, SPEEX_SET_VAD, &vad);
        SpeexBits bits;
        speex_bits_init(&bits);
        std::vector<float> in(320), out(320);
        std::vector<qint16> played(samples);
        char frame[256];
        for (int p = 0; p < VoicePackets; ++p) {
            // Five 320-sample frames make one 1600-sample packet.
            for (int f = 0; f < 5; ++f) {
                const qint16 *source = tone.data() + p * samples + f * 320;
                for (int i = 0; i < 320; ++i)
                    in[size_t(i)] = source[i];
                // Each frame gets its own bit stream: it is written out to bytes, then read back
                // before decoding.
                speex_bits_reset(&bits);
                speex_encode(encoder, in.data(), &bits);
                const int bytes = speex_bits_write(&bits, frame, int(sizeof frame));
                speex_bits_read_from(&bits, frame, bytes);
                speex_decode(decoder, &bits, out.data());
                for (int i = 0; i < 320; ++i)
                    played[size_t(f * 320 + i)] = qint16(out[size_t(i)]);
            }
        }
        speex_bits_destroy(&bits);
        speex_decoder_destroy(decoder);
        speex_encoder_destroy(encoder);
    };
    row("100 ms Speex wideband packet, both engines", alternate(engines, bare), VoicePackets, 1.2,
        "speex_encode + speex_decode");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Installed before either benchmark runs, so the recorders and players that benchVoice reads
    // appear in audio's lists.
    auto *audio = new VeskFakeAudioBackend;
    VeskAudio::setBackend(audio);
    // Prints the header of a pipe table; each row call adds one line under it.
    std::printf("| %-42s | %8s | %8s | %6s | %-5s | %-3s | %s |\n", "path", "ms each", "base ms", "ratio", "goal", "ok",
                "baseline");
    std::printf("|---|---|---|---|---|---|---|\n");
    benchVideo();
    benchVoice(audio);
    return 0;
}
